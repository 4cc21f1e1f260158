// The whole load path on arbitrary bytes: the bytes as a table through the
// reader, LoadSimulationFile (names, panels, series, tiling), one painting of
// the window into an image and the SVG text of every panel. Run with a
// memory limit, so a shape of header or table whose cost multiplies (a huge
// field copied per vector, a legend measured entry by entry) is a finding.
//
// Input layout: the table's bytes, then one settings byte: bit 0 combines
// every vector on one panel (the -c option), bit 1 the black scheme (-b).
#include "ChartPanel.h"
#include "TForm1.h"
#include "TableReader.h"

#include <QApplication>
#include <QImage>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {
QtMessageHandler previousHandler = nullptr;

void dropOffscreenNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, message);
}

TForm1 *window()
{
    static TForm1 *form = [] {
        auto *f = new TForm1;
        f->setOutputLineWriter([](const QByteArray &) {});
        f->setErrorShower([](QWidget *, const QString &) {});
        f->setMessageShower([](QWidget *, const QString &) {});
        f->setOpenFileChooser([](QWidget *) { return QString(); });
        f->setSaveFileChooser([](QWidget *) { return QString(); });
        f->FormCreate(QStringList());
        f->setAttribute(Qt::WA_DontShowOnScreen);
        f->resize(672, 540);
        f->show();
        return f;
    }();
    return form;
}
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    previousHandler = qInstallMessageHandler(dropOffscreenNoise);
    static int argc = 1;
    static char name[] = "fuzz_loadpath";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    window();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t settings = data[size - 1];
    const std::string_view bytes(reinterpret_cast<const char *>(data), size - 1);
    ReadOptions options;
    options.threads = 1;
    const TableData table = readTableBuffer(bytes, options);

    TForm1 &form = *window();
    form.state().CombineVectors = (settings & 1) != 0;
    form.state().BlackAtStart = (settings & 2) != 0;
    form.runCommand([&] { form.LoadSimulationFile(table); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    static QImage image(672, 512, QImage::Format_ARGB32_Premultiplied);
    form.clientArea()->render(&image);
    for (qsizetype i = 0; i < form.state().Charts.size(); ++i) {
        const std::string text = form.chartSvgText(int(i));
        if (text.empty())
            std::abort();
    }
    return 0;
}
