/*
 * Parses the command line shared by the batch tools into the struct's fields, then decides whether
 * the tool stops before it runs. parse walks argv once, setting flags, the client size, the tool's
 * own value options through their callbacks, and the file list. The first problem stops the walk
 * and leaves its text in error. exitBeforeRun must come after parse, since it turns help or error
 * into printed text and an exit status.
 */
#include "ToolCommandLine.h"

#include <cstdio>

void ToolCommandLine::parse(int argc, char **argv, const std::map<QString, ValueOption> &valueOptions)
{
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        // Returning at once skips every later argument, even a bad one, and skips the two-file
        // check, so files may be empty when help is set.
        if (a == QLatin1String("--help")) {
            help = true;
            return;
        }
        if (a == QLatin1String("-b")) {
            black = true;
        } else if (a == QLatin1String("-c")) {
            combine = true;
        } else if (a == QLatin1String("--size") || valueOptions.count(a)) {
            if (i + 1 >= argc) {
                error = QStringLiteral("an option is missing its value");
                return;
            }
            const QString value = QString::fromLocal8Bit(argv[++i]);
            if (a == QLatin1String("--size")) {
                const QStringList parts = value.split(QLatin1Char('x'));
                bool okW = false, okH = false;
                if (parts.size() == 2)
                    clientSize = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
                // "1024x" splits into "1024" and "", so okH stays false, and "1x2x3" has three
                // parts, so neither flag is set; zero or negative sizes are refused too.
                if (!okW || !okH || clientSize.width() < 1 || clientSize.height() < 1) {
                    error = QStringLiteral("--size takes WIDTHxHEIGHT, e.g. 1024x768");
                    return;
                }
            } else {
                error = valueOptions.at(a)(value);
                if (!error.isEmpty())
                    return;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            error = QStringLiteral("unknown option");
            return;
        } else {
            files << a;
        }
    }
    // Reached only when the loop ends without returning, so one missing or extra name is reported
    // here.
    if (files.size() != 2)
        error = QStringLiteral("give one table and one output name");
}

std::optional<int> ToolCommandLine::exitBeforeRun(const char *toolName, const char *usage) const
{
    if (help) {
        std::fputs(usage, stdout);
        return ToolExit::Written;
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n%s", toolName, error.toLocal8Bit().constData(), usage);
        return ToolExit::Usage;
    }
    return std::nullopt;
}
