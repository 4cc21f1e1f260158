/*
 * Runs zerlo-render as a separate process on the bundled example table. PNG output at two scales
 * and two sizes is inspected pixel by pixel against each scheme's colours. PDF output is compared
 * with the PNG through the poppler tools. Bad tables, unwritable outputs and bad options are
 * checked for exit codes, output and files left behind. Expected panel rectangles come from
 * tileCharts, and init() gives every row a fresh temporary directory, which the file counts in
 * statuses() rely on.
 */
#include "Tiling.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// The zerlo-render tool from the outside: the pictures of the bundled example
// in both schemes, as PNG at scales 1 and 2 and as PDF, and its exit statuses.

namespace {

// Expected opaque colours of one scheme; traces[k] belongs to the panel panelCells() returns at
// index k.
struct Scheme
{
    QRgb background;
    QRgb foreground;
    // The trace colours of the example's four graphs, in load order.
    QList<QRgb> traces;
};

const Scheme White{0xFFFFFFFF, 0xFF000000, {0xFF8A2BE2, 0xFFDC143C, 0xFF32CD32, 0xFF4B0082}};
const Scheme Black{0xFF000000, 0xFFFFFFFF, {0xFFFFD700, 0xFFFFA07A, 0xFF90EE90, 0xFFB0C4DE}};

// Result of one run; exitCode stays -1 and both texts stay empty unless the process ended
// normally.
struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Waits up to 60 s; a timeout or crash returns the default Run, so the caller's exit-code
// comparison fails instead of hanging.
Run runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

Run render(const QStringList &arguments)
{
    return runTool(QStringLiteral(ZERLO_RENDER), arguments);
}

// Both edges are included, since QRect's right() and bottom() are the last pixels inside it. Alpha
// is forced to opaque on each pixel, so the comparison matches the opaque scheme colours whatever
// the image's alpha.
int countColour(const QImage &image, const QRect &area, QRgb colour)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += (image.pixel(x, y) | 0xFF000000) == colour;
    return n;
}

// Builds a histogram with alpha forced opaque and returns the most common colour. A tie goes to
// whichever colour the hash visits first, and an empty area returns 0.
QRgb mostFrequentColour(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000];
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return best;
}

// The panel cells of the example's four graphs, in device pixels.
QList<QRect> panelCells(QSize client, double scale)
{
    // Scales each logical cell by truncation: at scale 2 a cell at x 10 with width 100 becomes x
    // 20, width 200.
    QList<QRect> cells;
    for (const TileCell &c : tileCharts(client.width(), client.height(), 4).cells)
        cells << QRect(int(c.x * scale), int(c.y * scale), int(c.width * scale), int(c.height * scale));
    return cells;
}

QString name(QRgb colour)
{
    return QColor::fromRgb(colour).name();
}

}

class tst_ZerloRender : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void png_data();
    void png();
    void pdf_data();
    void pdf();
    void statuses_data();
    void statuses();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    const QString m_example = QStringLiteral(ZERLO_EXAMPLE);
    const QString m_data = QStringLiteral(ZERLO_TEST_DATA_DIR);
};

// QTest calls init() before every data row, so each row writes into its own empty directory.
void tst_ZerloRender::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ZerloRender::png_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<double>("scale");
    QTest::addColumn<bool>("black");

    // Rows without --size expect a 672x512 client, which the written image must then match.
    QTest::newRow("white") << QStringList() << QSize(672, 512) << 1.0 << false;
    QTest::newRow("black") << QStringList{"-b"} << QSize(672, 512) << 1.0 << true;
    QTest::newRow("white at scale 2") << QStringList{"--scale", "2"} << QSize(672, 512) << 2.0 << false;
    QTest::newRow("black at scale 2") << QStringList{"-b", "--scale", "2"} << QSize(672, 512) << 2.0 << true;
    QTest::newRow("white at 800x600") << QStringList{"--size", "800x600"} << QSize(800, 600) << 1.0 << false;
}

// Each graph in its tile with the scheme's background, its own trace colour
// and no other graph's, its title in the foreground colour; the traces one
// device pixel wide at any scale.
void tst_ZerloRender::png()
{
    QFETCH(QStringList, options);
    QFETCH(QSize, client);
    QFETCH(double, scale);
    QFETCH(bool, black);
    const Scheme &scheme = black ? Black : White;

    const QString out = m_dir->filePath(QStringLiteral("rlc.png"));
    // options is the fetched local copy, so appending to it leaves the data row untouched.
    const Run run = render(options << m_example << out);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QString());
    QCOMPARE(run.err, QString());
    QImage image(out);
    QCOMPARE(image.size(), client * scale);

    const QList<QRect> cells = panelCells(client, scale);
    for (int k = 0; k < cells.size(); ++k) {
        const QRect cell = cells[k];
        QCOMPARE(name(mostFrequentColour(image, cell)), name(scheme.background));
        // A trace needs at least 50 device pixels of its colour, twice that at scale 2.
        QVERIFY2(countColour(image, cell, scheme.traces[k]) >= 50 * scale,
                 qPrintable(QStringLiteral("graph %1 lacks its trace colour %2").arg(k).arg(name(scheme.traces[k]))));
        // The "X" of the black scheme shares light salmon with a trace: its corner is left out.
        const QRect buttons(cell.topLeft(), QSize(int(24 * scale), int(40 * scale)));
        // Every trace colour of both schemes, except this graph's own, must be absent from the
        // cell outside the corner rectangle.
        for (const Scheme *s : {&White, &Black}) {
            for (int other = 0; other < s->traces.size(); ++other) {
                if (s->traces[other] != scheme.traces[k])
                    QCOMPARE(countColour(image, cell, s->traces[other]) - countColour(image, buttons, s->traces[other]), 0);
            }
        }
        // The title: text in the foreground colour across the middle of the cell's top.
        const QRect titleBand(cell.left() + cell.width() / 3, cell.top(), cell.width() / 3, int(18 * scale));
        // The band is the middle third of the cell's width, 18 logical pixels high.
        QVERIFY2(countColour(image, titleBand, scheme.foreground) >= 10 * scale,
                 qPrintable(QStringLiteral("graph %1 shows no title").arg(k)));
    }

    // Halfway up V(in)'s graph only its step at 1E-6 crosses: one device pixel.
    const QRect first = cells[0];
    // Counts on one device row at two fifths of the cell height; a step two pixels wide at scale 2
    // would count 2 and fail.
    const int y = first.top() + first.height() * 2 / 5;
    QCOMPARE(countColour(image, QRect(first.left(), y, first.width(), 1), scheme.traces[0]), 1);
}

void tst_ZerloRender::pdf_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("black");

    QTest::newRow("white") << QStringList() << false;
    QTest::newRow("black") << QStringList{"-b"} << true;
}

// One page of the client size in points that, rasterised at a pixel per
// point, looks like the PNG: block averages agree, background and traces included.
void tst_ZerloRender::pdf()
{
    QFETCH(QStringList, options);
    QFETCH(bool, black);
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty())
        QSKIP("pdfinfo and pdftoppm (poppler-utils) are not installed");

    const QString pdf = m_dir->filePath(QStringLiteral("rlc.pdf"));
    const QString png = m_dir->filePath(QStringLiteral("rlc.png"));
    // Both files use the same options so the two pictures are comparable; QStringList(options)
    // copies so the list is reused.
    QCOMPARE(render(QStringList(options) << m_example << pdf).exitCode, 0);
    QCOMPARE(render(QStringList(options) << m_example << png).exitCode, 0);

    const Run info = runTool(pdfinfo, {pdf});
    QCOMPARE(info.exitCode, 0);
    // The multiline expressions anchor each field to a whole line of pdfinfo's output: one page of
    // 672 by 512 points.
    QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("^Pages: +1$"),
                                                  QRegularExpression::MultilineOption)),
             qPrintable(info.out));
    QVERIFY2(info.out.contains(QRegularExpression(QStringLiteral("^Page size: +672 x 512 pts$"),
                                                  QRegularExpression::MultilineOption)),
             qPrintable(info.out));

    const QString back = m_dir->filePath(QStringLiteral("back"));
    // At 72 dpi one point is one pixel, so the raster must be 672x512; -singlefile names it
    // back.png with no page number.
    QCOMPARE(runTool(pdftoppm, {"-r", "72", "-png", "-singlefile", pdf, back}).exitCode, 0);
    const QImage fromPdf = QImage(back + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    const QImage fromPng = QImage(png).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(fromPdf.size(), QSize(672, 512));
    QCOMPARE(fromPng.size(), QSize(672, 512));

    constexpr int Block = 16;
    const QSize blocks(672 / Block, 512 / Block);
    // Smooth scaling to 42x32 averages each 16x16 block, so small edge differences blur out and
    // broad colour regions are compared.
    const QImage a = fromPdf.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage b = fromPng.scaled(blocks, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int worst = 0;
    for (int y = 0; y < blocks.height(); ++y) {
        for (int x = 0; x < blocks.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    }
    QVERIFY2(worst <= 24, qPrintable(QStringLiteral("a block differs by %1").arg(worst)));
    const Scheme &scheme = black ? Black : White;
    // Beyond the averages, each panel's most common PDF pixel must be exactly the scheme
    // background.
    for (const QRect &cell : panelCells(QSize(672, 512), 1.0))
        QCOMPARE(name(mostFrequentColour(fromPdf, cell)), name(scheme.background));
}

void tst_ZerloRender::statuses_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("standardOutput");
    QTest::addColumn<QString>("standardError");
    QTest::addColumn<bool>("written");

    const QString data = m_data;
    const QString xyce = data + "/realdata/xyce_tran-prn-comma.cir.prn";
    // Exit code 3 is a partial read that still writes the picture; 1 is a table that cannot be
    // opened or an output that cannot be written; 2 is a bad option or extension with a usage
    // text.
    QTest::newRow("partly read real table")
        << QStringList() << xyce << "x.png" << 3 << QString()
        << "zerlo-render: " + xyce + ":15355: 'End' is not a valid floating point value.\n" << true;
    QTest::newRow("partly read to PDF")
        << QStringList() << data + "/win_bad_number.csv" << "x.pdf" << 3 << QString()
        << "zerlo-render: " + data + "/win_bad_number.csv:4: ' 1.5x ' is not a valid floating point value.\n"
        << true;
    // A table that cannot be opened is reported on standard output, as OffscreenWindow::load
    // writes it.
    QTest::newRow("missing table") << QStringList() << data + "/no such.csv" << "x.png" << 1
                                   << "Cannot open file " + data + "/no such.csv\n" << QString() << false;
    // file is created as an empty regular file by statuses(), so no directory of that name can
    // exist under it.
    QTest::newRow("output under a regular file")
        << QStringList() << m_example << "file/x.png" << 1 << QString() << QStringLiteral("zerlo-render: cannot write ") << false;
    QTest::newRow("other extension") << QStringList() << m_example << "x.jpg" << 2 << QString() << "usage:" << false;
    QTest::newRow("scale below 1") << QStringList{"--scale", "0.5"} << m_example << "x.png" << 2 << QString()
                                   << "usage:" << false;
    QTest::newRow("scale above 8") << QStringList{"--scale", "9"} << m_example << "x.png" << 2 << QString()
                                   << "usage:" << false;
}

void tst_ZerloRender::statuses()
{
    QFETCH(QStringList, options);
    QFETCH(QString, table);
    QFETCH(QString, output);
    QFETCH(int, exitCode);
    QFETCH(QString, standardOutput);
    QFETCH(QString, standardError);
    QFETCH(bool, written);

    // Created for every row; a row that writes nothing leaves only this file, so the final count
    // is 1 or 2.
    QFile regular(m_dir->filePath(QStringLiteral("file")));
    QVERIFY(regular.open(QIODevice::WriteOnly));
    regular.close();
    const QString out = m_dir->filePath(output);
    const Run run = render(options << table << out);
    QCOMPARE(run.exitCode, exitCode);
    QCOMPARE(run.out, standardOutput);
    // A text ending in a newline is the whole expected standard error; otherwise it is a prefix
    // that must open the output or one of its lines.
    if (standardError.endsWith(QLatin1Char('\n')))
        QCOMPARE(run.err, standardError);
    else
        QVERIFY2(run.err.startsWith(standardError) || run.err.contains(QLatin1Char('\n') + standardError),
                 qPrintable(run.err));
    // Failing rows leave no output file, while exit code 3 still leaves one.
    QCOMPARE(QFileInfo::exists(out), written);
    // An atomic write leaves nothing else behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files).size(), written ? 2 : 1);
}

// A QCoreApplication suffices: the test runs a separate process and reads images without widgets.
QTEST_GUILESS_MAIN(tst_ZerloRender)
#include "tst_zerlorender.moc"
