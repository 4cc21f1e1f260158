// zerlo-loadwindow [FILE]: the main window loading FILE as from the command
// line, offscreen, until its first frame is painted; prints the time that
// took and the peak and final resident memory (VmHWM, VmRSS). Without a file,
// the same for the empty window. For tables too big for a benchmark run.
#include "TForm1.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

long statusKilobytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0)
            return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: zerlo-loadwindow [FILE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto start = std::chrono::steady_clock::now();
    TForm1 form;
    form.setOutputLineWriter([](const QString &) {});
    form.setErrorShower([](QWidget *, const QString &message) {
        std::fprintf(stderr, "error: %s\n", message.toLocal8Bit().constData());
    });
    QStringList arguments;
    if (argc == 2)
        arguments << QString::fromLocal8Bit(argv[1]);
    form.FormCreate(arguments);
    form.show();
    const QImage frame = form.grab().toImage();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("first frame after %.3f s (%dx%d)\n", seconds, frame.width(), frame.height());
    std::printf("peak resident: %ld kB\n", statusKilobytes("VmHWM"));
    std::printf("final resident: %ld kB\n", statusKilobytes("VmRSS"));
    return 0;
}
