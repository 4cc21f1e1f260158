#pragma once

#include "StartValues.h"

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

// Exit statuses of the batch tools.
namespace ToolExit {
constexpr int Written = 0;
// The table could not be loaded, or an output could not be written.
constexpr int Failed = 1;
constexpr int Usage = 2;
// Written from a table whose read stopped at a field that is not a number.
constexpr int PartlyRead = 3;
}

// The command line the batch tools share: -b, -c, --size WIDTHxHEIGHT and
// --help, options of a tool's own that take a value, and two file names.
struct ToolCommandLine
{
    // Checks and stores an option's value; returns an error text, or an empty one.
    using ValueOption = std::function<QString(const QString &value)>;

    bool black = false;
    bool combine = false;
    bool help = false;
    QSize clientSize{StartValues::ClientWidth, StartValues::ClientHeight};
    QStringList files;
    // Set when the command line is not usable.
    QString error;

    void parse(int argc, char **argv, const std::map<QString, ValueOption> &valueOptions);
    // After parse(): for --help prints `usage` on standard output, for an
    // unusable command line "<tool>: <error>" and `usage` on standard error,
    // and gives the exit status; nothing when the tool goes on.
    std::optional<int> exitBeforeRun(const char *toolName, const char *usage) const;
};
