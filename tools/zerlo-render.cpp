// zerlo-render: loads a table as zerlo does, lays the window out off screen
// and writes a picture of its client area (the graphs, without the menu bar)
// as PNG or as a one-page vector PDF.
#include "OffscreenWindow.h"
#include "ToolCommandLine.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <cmath>

namespace {
// Printed by exitBeforeRun, on standard output for --help and on standard error after the error
// line.
const char Usage[] =
    "usage: zerlo-render [-b] [-c] [--size WIDTHxHEIGHT] [--scale S] FILE OUTPUT.png|OUTPUT.pdf\n"
    "\n"
    "Loads FILE as zerlo does on its command line, lays the graphs out in a window\n"
    "of the given client size (default 672x512) without showing it, and writes\n"
    "what the client area shows, without the menu bar: a PNG image, or a one-page\n"
    "vector PDF whose page is the client size in points. The extension of the\n"
    "output name chooses the format.\n"
    "\n"
    "  -b               black scheme (as zerlo -b)\n"
    "  -c               all vectors on one graph (as zerlo -c)\n"
    "  --size WxH       client size of the window in pixels (default 672x512)\n"
    "  --scale S        device pixels per pixel, 1 to 8 (default 1): the PNG is S\n"
    "                   times as large, and traces are drawn per device pixel as\n"
    "                   on a high-DPI screen, in the PDF too\n"
    "  --help           this text\n"
    "\n"
    "A read that stops at a field that is not a number keeps the rows before it,\n"
    "as the window does: the picture shows them and standard error names the\n"
    "field's line, as zerlo-render: FILE:LINE: MESSAGE.\n"
    "\n"
    "Exit status: 0 written, 1 the file could not be loaded or the picture could\n"
    "not be written, 2 bad usage, 3 written from a partly read table.\n";

// Upper bound for --scale; the error text in main repeats the 8 by hand.
constexpr double MaxScale = 8.0;

enum class Format { Png, Pdf };

// Paints the widget and its children at `scale` device pixels per pixel.
QImage renderImage(QWidget *area, double scale)
{
    // A 672x512 area at scale 1.5 gives a 1008x768 image; std::max keeps at least one pixel on
    // each side when the area is empty.
    const QSize pixels(std::max(1, int(std::lround(area->width() * scale))),
                       std::max(1, int(std::lround(area->height() * scale))));
    QImage image(pixels, QImage::Format_RGB32);
    // With this ratio the painter works in widget pixels while the image holds scale times as
    // many, so render draws at the widget's size but traces are drawn per device pixel.
    image.setDevicePixelRatio(scale);
    // A newly constructed QImage holds uninitialized data, so anything the widget leaves unpainted
    // would otherwise show random pixels.
    image.fill(Qt::white);
    QPainter painter(&image);
    area->render(&painter);
    painter.end();
    return image;
}

// One page of the client size in points (a pixel is a point). The device has
// `scale` dots per point, so the traces keep that much detail.
void renderPdf(QWidget *area, double scale, QIODevice *device, const QString &title)
{
    QPdfWriter writer(device);
    writer.setCreator(QStringLiteral("Zerlo"));
    writer.setTitle(title);
    // Resolution is in dots per inch, and a point is 1/72 inch, so scale 2 gives 144 dpi, which is
    // two dots per point.
    writer.setResolution(int(std::lround(72 * scale)));
    // ExactMatch keeps the page at the widget's size instead of snapping to a standard paper size,
    // and zero margins make the page exactly the client area.
    writer.setPageLayout(QPageLayout(QPageSize(QSizeF(area->size()), QPageSize::Point, QString(),
                                               QPageSize::ExactMatch),
                                     QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    QPainter painter(&writer);
    // The painter works in device dots, so scaling by resolution/72 makes one widget pixel one
    // point. The rounded resolution is used rather than scale, so scale 1.01 gives 73 dpi and a
    // factor of 73/72.
    painter.scale(writer.resolution() / 72.0, writer.resolution() / 72.0);
    area->render(&painter);
    painter.end();
}

// Writes the picture atomically: the file appears whole or not at all.
bool writePicture(OffscreenWindow &window, const QString &fileName, Format format, double scale)
{
    QWidget *area = window.form().clientArea();
    // QSaveFile writes to a temporary file, and only commit() replaces fileName. Returning without
    // commit discards it, so no half-written picture is left behind.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        window.reportError(QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    // renderPdf returns nothing, so for a PDF only the commit result decides success.
    bool written = true;
    if (format == Format::Png)
        written = renderImage(area, scale).save(&file, "PNG");
    else
        renderPdf(area, scale, &file, window.form().windowTitle());
    // The || short-circuits: when saving the PNG fails, commit is never called and the temporary
    // file is dropped.
    if (!written || !file.commit()) {
        window.reportError(QStringLiteral("cannot write %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    return true;
}
}

int main(int argc, char **argv)
{
    // The --scale callback below writes scale even when the value is refused, but the error it
    // returns then stops the tool before scale is used.
    double scale = 1.0;
    ToolCommandLine commandLine;
    commandLine.parse(argc, argv, {{QStringLiteral("--scale"), [&scale](const QString &value) {
                                        bool ok = false;
                                        scale = QLocale::c().toDouble(value, &ok);
                                        return ok && scale >= 1 && scale <= MaxScale
                                                   ? QString()
                                                   : QStringLiteral("--scale takes a number from 1 to 8");
                                    }}});
    Format format = Format::Png;
    // files[1] exists only when parse left no error and help is unset, because help returns before
    // the two-file check.
    if (commandLine.error.isEmpty() && !commandLine.help) {
        // Lower-casing makes "OUT.PDF" count as a PDF. The error set here goes through
        // exitBeforeRun like parse's own errors, so it gives exit status 2.
        const QString out = commandLine.files[1].toLower();
        if (out.endsWith(QLatin1String(".pdf")))
            format = Format::Pdf;
        else if (!out.endsWith(QLatin1String(".png")))
            commandLine.error = QStringLiteral("the output name must end in .png or .pdf");
    }
    if (const auto status = commandLine.exitBeforeRun("zerlo-render", Usage))
        return *status;

    OffscreenWindow::prepareApplication();
    // Qt requires argc and argv to stay valid for the QApplication's lifetime, hence a named
    // variable. A count of 1 shows Qt only the program name, so the tool's options never reach Qt.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    OffscreenWindow window("zerlo-render");
    const OffscreenWindow::Load load =
        window.load(commandLine.files[0], commandLine.black, commandLine.combine);
    // A failed load exits with 1 before any output file is opened.
    if (load == OffscreenWindow::Load::Failed)
        return ToolExit::Failed;
    // Laid out before writing, so the client area has the requested size when it is rendered.
    window.layOut(commandLine.clientSize);
    // A picture that was written still gives exit status 1 when the window has recorded a failure.
    if (!writePicture(window, commandLine.files[1], format, scale) || window.hasFailed())
        return ToolExit::Failed;
    // A partly read table is still drawn and written, but the exit status 3 tells scripts about
    // it.
    return load == OffscreenWindow::Load::PartlyRead ? ToolExit::PartlyRead : ToolExit::Written;
}
