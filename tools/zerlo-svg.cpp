// zerlo-svg: loads a table as zerlo does, lays the window out off screen and
// writes every graph to SVG, for scripts and build pipelines.
#include "OffscreenWindow.h"
#include "ToolCommandLine.h"

#include <QApplication>
#include <QLocale>


namespace {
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
    "A read that stops at a field that is not a number keeps the rows before it,\n"
    "as the window does: the graphs are written from them and standard error\n"
    "names the field's line, as zerlo-svg: FILE:LINE: MESSAGE.\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be loaded or a file could not be\n"
    "written, 2 bad usage, 3 written from a partly read table.\n";
}

int main(int argc, char **argv)
{
    // Default taken from StartValues. The callback follows the --scale pattern of zerlo-render,
    // but 0 is an accepted ratio here.
    double aspect = StartValues::OutputAspectRatio;
    ToolCommandLine commandLine;
    commandLine.parse(argc, argv, {{QStringLiteral("--aspect"), [&aspect](const QString &value) {
                                        bool ok = false;
                                        aspect = QLocale::c().toDouble(value, &ok);
                                        return ok && aspect >= 0 && aspect <= 2
                                                   ? QString()
                                                   : QStringLiteral("--aspect takes a number from 0 to 2");
                                    }}});
    if (const auto status = commandLine.exitBeforeRun("zerlo-svg", Usage))
        return *status;

    OffscreenWindow::prepareApplication();
    int qtArgc = 1;
    // As in zerlo-render, only the program name reaches Qt, and argc must outlive app.
    QApplication app(qtArgc, argv);

    OffscreenWindow window("zerlo-svg");
    const OffscreenWindow::Load load =
        window.load(commandLine.files[0], commandLine.black, commandLine.combine);
    if (load == OffscreenWindow::Load::Failed)
        return ToolExit::Failed;
    window.layOut(commandLine.clientSize);

    TForm1 &form = window.form();
    // The chooser ignores its widget and returns the output name from the command line, so the SVG
    // export, which takes its file name from the chooser, needs no dialog. It is set before the
    // command runs.
    form.setSaveFileChooser([&commandLine](QWidget *) { return commandLine.files[1]; });
    // Set before the export runs, so every SVG file gets the ratio given by --aspect.
    form.state().OutputAspectRatio = aspect;
    form.runCommand([&form] { form.MenuItemOutputSVGClick(); });
    // The export reports nothing directly, so a write failure is seen only through the window's
    // failure state and gives exit status 1.
    if (window.hasFailed())
        return ToolExit::Failed;
    // Files written from a partly read table give exit status 3 instead of 0.
    return load == OffscreenWindow::Load::PartlyRead ? ToolExit::PartlyRead : ToolExit::Written;
}
