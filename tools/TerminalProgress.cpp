/*
 * Builds and writes the progress line. line() formats the text alone, update() decides when to
 * write it over the previous one, and finish() erases it. m_showing and m_lastMs carry the state
 * between calls.
 */
#include "TerminalProgress.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {
// Moves to the start of the line and clears it (ANSI "erase in line").
constexpr char ClearLine[] = "\r\033[K";

// One decimal, with a point whatever the locale.
std::string oneDecimal(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}
}

TerminalProgress::TerminalProgress(std::FILE *stream, std::string label)
    : m_stream(stream), m_label(std::move(label))
{
}

std::string TerminalProgress::line(const std::string &label, std::uint64_t done, std::uint64_t total,
                                   std::int64_t elapsedMs)
{
    const double megabytes = double(done) / 1e6;
    // A zero or negative elapsed time gives a rate of 0 instead of a division by zero.
    const double rate = elapsedMs > 0 ? megabytes / (double(elapsedMs) / 1000.0) : 0.0;
    std::string text = "Reading " + label + ": ";
    // The percentage truncates and is capped: 300 of 200 bytes gives 150, shown as 100.
    if (total > 0)
        text += std::to_string(std::min<std::uint64_t>(100, done * 100 / total)) + "%";
    else
        text += oneDecimal(megabytes) + " MB";
    return text + " " + oneDecimal(rate) + " MB/s";
}

void TerminalProgress::update(std::uint64_t done, std::uint64_t total, std::int64_t elapsedMs)
{
    // Calls at 999, 1000 and 1050 ms write only at 1000; the next write needs 1100 ms or later.
    if (elapsedMs < DelayMs || (m_showing && elapsedMs - m_lastMs < IntervalMs))
        return;
    const std::string text = ClearLine + line(m_label, done, total, elapsedMs);
    std::fwrite(text.data(), 1, text.size(), m_stream);
    std::fflush(m_stream);
    m_showing = true;
    m_lastMs = elapsedMs;
}

void TerminalProgress::finish()
{
    if (!m_showing)
        return;
    std::fputs(ClearLine, m_stream);
    std::fflush(m_stream);
    m_showing = false;
}
