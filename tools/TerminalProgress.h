#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// A one-line progress report of a long read on a terminal: percentage (when
// the size is known), megabytes read and the rate in MB/s (10^6 bytes per
// second), rewritten in place with a carriage return and erased by finish().
// Nothing is written during the first second, so a quick read leaves the
// terminal untouched, nor more than about ten times a second. The caller
// decides whether its stream is a terminal; times are milliseconds since the
// read began.
class TerminalProgress
{
public:
    TerminalProgress(std::FILE *stream, std::string label);

    void update(std::uint64_t done, std::uint64_t total, std::int64_t elapsedMs);
    // Erases the line if one was written.
    void finish();

    bool isShowing() const { return m_showing; }

    // The text of the line: "Reading rlc.csv: 45% 12.3 MB/s", or, without a
    // known size, "Reading rlc.csv: 3.1 MB 12.3 MB/s".
    static std::string line(const std::string &label, std::uint64_t done, std::uint64_t total,
                            std::int64_t elapsedMs);

    static constexpr std::int64_t DelayMs = 1000;
    static constexpr std::int64_t IntervalMs = 100;

private:
    std::FILE *m_stream;
    std::string m_label;
    bool m_showing = false;
    std::int64_t m_lastMs = 0;
};
