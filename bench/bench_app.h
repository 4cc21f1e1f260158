#pragma once

#include <QApplication>

// Benchmarks that paint widgets need one QApplication for the whole run; it is
// created on first use, on the offscreen platform unless one was chosen.
inline QApplication &benchApp()
{
    static int argc = 1;
    static char name[] = "zerlo-bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}
