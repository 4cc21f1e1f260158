// zerlo-svg: loads a table as zerlo does, lays the window out off screen and
// writes every graph to SVG, for scripts and build pipelines.
#include "TForm1.h"

#include <QApplication>
#include <QMenuBar>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {
constexpr int ExitWritten = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

const char Usage[] =
    "usage: zerlo-svg [-b] [-c] [--aspect RATIO] [--size WIDTHxHEIGHT] FILE OUTPUT.svg\n"
    "\n"
    "Loads FILE as zerlo does on its command line, lays the graphs out in a window\n"
    "of the given client size (default 672x512) without showing it, and writes one\n"
    "SVG file per graph, named as the export of zerlo names them when OUTPUT.svg is\n"
    "chosen: OUTPUT-0-<title>.svg, OUTPUT-1-<title>.svg, ...\n"
    "\n"
    "  -b               black scheme (as zerlo -b)\n"
    "  -c               all vectors on one graph (as zerlo -c)\n"
    "  --aspect RATIO   height-to-width ratio of the files, 0 to 2 (default 0.6)\n"
    "  --size WxH       client size of the window in pixels (default 672x512)\n"
    "  --help           this text\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be loaded or a file could not be\n"
    "written, 2 bad usage.\n";

QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns that it cannot pass size hints on; nothing here needs them.
void dropOffscreenNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, message);
}

int usageError(const char *message)
{
    std::fprintf(stderr, "zerlo-svg: %s\n%s", message, Usage);
    return ExitUsage;
}
}

int main(int argc, char **argv)
{
    QStringList loadArguments;
    QStringList files;
    double aspect = 0.6;
    QSize clientSize(672, 512);
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--help")) {
            std::fputs(Usage, stdout);
            return ExitWritten;
        } else if (a == QLatin1String("-b") || a == QLatin1String("-c")) {
            loadArguments << a;
        } else if (a == QLatin1String("--aspect") || a == QLatin1String("--size")) {
            if (i + 1 >= argc)
                return usageError("an option is missing its value");
            const QString value = QString::fromLocal8Bit(argv[++i]);
            bool ok = false;
            if (a == QLatin1String("--aspect")) {
                aspect = QLocale::c().toDouble(value, &ok);
                if (!ok || !(aspect >= 0 && aspect <= 2))
                    return usageError("--aspect takes a number from 0 to 2");
            } else {
                const QStringList parts = value.split(QLatin1Char('x'));
                bool okW = false, okH = false;
                if (parts.size() == 2)
                    clientSize = QSize(parts[0].toInt(&okW), parts[1].toInt(&okH));
                if (!okW || !okH || clientSize.width() < 1 || clientSize.height() < 1)
                    return usageError("--size takes WIDTHxHEIGHT, e.g. 1024x768");
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            return usageError("unknown option");
        } else {
            files << a;
        }
    }
    if (files.size() != 2)
        return usageError("give one table and one output name");

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime directory; a batch run may have none.
    QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    previousHandler = qInstallMessageHandler(dropOffscreenNoise);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    bool failed = false;
    TForm1 form;
    form.setOutputLineWriter([&failed](const QString &line) {
        const QByteArray bytes = line.toLocal8Bit() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        std::fflush(stdout);
        failed = true; // both lines the program writes report a failure
    });
    form.setErrorShower([&failed](QWidget *, const QString &text) {
        std::fprintf(stderr, "zerlo-svg: %s\n", text.toLocal8Bit().constData());
        failed = true;
    });
    form.setMessageShower([](QWidget *, const QString &) {});
    form.setOpenFileChooser([](QWidget *) { return QString(); });
    form.setSaveFileChooser([&files](QWidget *) { return files[1]; });

    form.FormCreate(loadArguments << files[0]);
    if (failed)
        return ExitFailed;

    // Lay out at the requested client size without putting anything on a screen,
    // then paint once so every axis has its ticks.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.resize(clientSize.width(), clientSize.height() + form.menuBar()->sizeHint().height());
    form.show();
    QCoreApplication::processEvents();
    form.resize(form.size() + clientSize - form.clientArea()->size());
    QCoreApplication::processEvents();
    form.clientArea()->grab();

    form.state().OutputAspectRatio = aspect;
    form.runCommand([&form] { form.MenuItemOutputSVGClick(); });
    return failed ? ExitFailed : ExitWritten;
}
