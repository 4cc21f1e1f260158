/*
 * Tests for the SVG text writer. Given a SvgChartInput with ranges, tick values, series and an
 * aspect ratio, writeSvgChart appends a complete SVG document to a std::string, and svgFileName
 * builds the name of the file it is saved to. Most checks compare whole lines against a reference
 * chart of 34 CR LF-terminated lines, so any change in number formatting, rounding or element
 * order shows up as a text difference. svgLines splits the output and rejects stray line ends;
 * parseSvg runs the text through QXmlStreamReader to prove it is well-formed XML and to read the
 * title back. Each test varies one input of ExampleChart, which shows which lines that input
 * moves.
 */
#include "SvgChartText.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

#include <limits>
#include <vector>

namespace {

// The reference chart: x 0..2E-10, y -1..1, five ticks per axis
// (one of them floating-point residue next to zero) and one series.
struct ExampleChart
{
    // series below holds raw pointers into x and y, so an ExampleChart must outlive every use of
    // its input.
    std::vector<double> x{0, 5e-11, 1e-10, 2e-10};
    std::vector<double> y{0, 1, 0.25, -1};
    SvgChartInput input;

    explicit ExampleChart(double aspectRatio = 0.6)
    {
        input.title = u"Vout vs Time";
        input.xMinimum = 0;
        input.xMaximum = 2e-10;
        input.yMinimum = -1;
        input.yMaximum = 1;
        // 1e-17 is the residue tick: the reference draws it on the zero line and labels it 0.
        input.yTicks = {-1, -0.5, 1e-17, 0.5, 1};
        input.xTicks = {0, 5e-11, 1e-10, 1.5e-10, 2e-10};
        input.series = {SvgSeriesPoints{x.data(), y.data(), x.size()}};
        // 0.6 makes the frame 1000 wide and 600 high, the numbers seen in the reference lines.
        input.aspectRatio = aspectRatio;
    }
};

std::string svgText(const SvgChartInput &input)
{
    // Starts from an empty string so the result holds the chart alone; appendsToExistingText
    // checks appending separately.
    std::string out;
    writeSvgChart(out, input);
    return out;
}

// The file's lines without their CR LF; fails the test (returns empty) when a
// line does not end in CR LF.
QStringList svgLines(const std::string &text)
{
    const QString all = QString::fromUtf8(text.data(), qsizetype(text.size()));
    // An empty list makes every size comparison in the callers fail, which turns a missing final
    // CR LF into a test failure.
    if (!all.endsWith(QLatin1String("\r\n")))
        return {};
    QStringList lines = all.split(QLatin1String("\r\n"));
    // split leaves an empty string after the final CR LF; dropping it leaves exactly the written
    // lines.
    lines.removeLast();
    // A CR or LF left inside a line means a line end other than CR LF was written.
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            return {};
    }
    return lines;
}

// Reads the whole text with an XML parser; returns the error or the text of
// the title element (the one with class "heavy").
QString parseSvg(const std::string &text, QString *title, QString *namespaceUri)
{
    QXmlStreamReader reader(QByteArray::fromStdString(text));
    // The loop reads to the end even after the title has been found, so an error anywhere in the
    // document is reported. A null title or namespaceUri pointer just skips that capture.
    while (!reader.atEnd()) {
        reader.readNext();
        if (!reader.isStartElement())
            continue;
        if (reader.name() == QLatin1String("svg") && namespaceUri)
            *namespaceUri = reader.namespaceUri().toString();
        if (reader.name() == QLatin1String("text")
            && reader.attributes().value(QLatin1String("class")) == QLatin1String("heavy") && title)
            *title = reader.readElementText();
    }
    // An empty string means the parser reached the end without error.
    return reader.hasError() ? reader.errorString() : QString();
}

// The expected document at aspect ratio 0.6, one string per line, without CR LF. In order: seven
// lines of prologue and style, four silver frame lines, a red grid line and label for each y tick
// and then each x tick, the title, one polyline per series, and the closing tag. The indices used
// in other tests depend on this order: 7 for the frame bottom, 22 for the first x label, 31 for
// the title and 32 for the polyline.
const char *const kExampleLines[] = {
    R"(<?xml version="1.0" encoding="utf-8"?>)",
    R"(<!-- Generator: Zerlo -->)",
    R"(<svg version="1.1" xmlns="http://www.w3.org/2000/svg" viewBox="-100 -60 1200 720">)",
    R"(<style>)",
    R"(.small { font: normal 15px sans-serif; })",
    R"(.heavy { font: bold 30px sans-serif; })",
    R"(</style>)",
    R"(<line x1="0" y1="600" x2="1E03" y2="600" stroke="silver" stroke-width="2" />)",
    R"(<line x1="0" y1="600" x2="0" y2="0" stroke="silver" stroke-width="2" />)",
    R"(<line x1="0" y1="0" x2="1E03" y2="0" stroke="silver" stroke-width="2" />)",
    R"(<line x1="1E03" y1="600" x2="1E03" y2="0" stroke="silver" stroke-width="2" />)",
    R"(<line x1="0" y1="600" x2="1E03" y2="600" stroke="red" stroke-width="1" />)",
    R"(<text x="-10" y="600" text-anchor="end" dominant-baseline="middle" class="small">-1</text>)",
    R"(<line x1="0" y1="450" x2="1E03" y2="450" stroke="red" stroke-width="1" />)",
    R"(<text x="-10" y="450" text-anchor="end" dominant-baseline="middle" class="small">-0.5</text>)",
    R"(<line x1="0" y1="300" x2="1E03" y2="300" stroke="red" stroke-width="1" />)",
    R"(<text x="-10" y="300" text-anchor="end" dominant-baseline="middle" class="small">0</text>)",
    R"(<line x1="0" y1="150" x2="1E03" y2="150" stroke="red" stroke-width="1" />)",
    R"(<text x="-10" y="150" text-anchor="end" dominant-baseline="middle" class="small">0.5</text>)",
    R"(<line x1="0" y1="0" x2="1E03" y2="0" stroke="red" stroke-width="1" />)",
    R"(<text x="-10" y="0" text-anchor="end" dominant-baseline="middle" class="small">1</text>)",
    R"(<line x1="0" y1="0" x2="0" y2="600" stroke="red" stroke-width="1" />)",
    R"(<text x="0" y="620" text-anchor="middle" class="small">0</text>)",
    R"(<line x1="250" y1="0" x2="250" y2="600" stroke="red" stroke-width="1" />)",
    R"(<text x="250" y="620" text-anchor="middle" class="small">5E-11</text>)",
    R"(<line x1="500" y1="0" x2="500" y2="600" stroke="red" stroke-width="1" />)",
    R"(<text x="500" y="620" text-anchor="middle" class="small">1E-10</text>)",
    R"(<line x1="750" y1="0" x2="750" y2="600" stroke="red" stroke-width="1" />)",
    R"(<text x="750" y="620" text-anchor="middle" class="small">1.5E-10</text>)",
    R"(<line x1="1E03" y1="0" x2="1E03" y2="600" stroke="red" stroke-width="1" />)",
    R"(<text x="1E03" y="620" text-anchor="middle" class="small">2E-10</text>)",
    R"(<text x="500" y="-30" text-anchor="middle" dominant-baseline="middle" class="heavy">Vout vs Time</text>)",
    R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points="0,300 250,0 500,225 1000,600 "/>)",
    R"(</svg>)",
};

} // namespace

// The SVG text of one chart: the reference chart byte for byte, the aspect
// ratios that stress rounding, the title escaping and XML well-formedness.
class TestSvgChartText : public QObject
{
    Q_OBJECT

private slots:
    void referenceChart();
    void appendsToExistingText();
    void aspectRatio_data();
    void aspectRatio();
    void emptySeries();
    void noSeries();
    void noTicks();
    void shiftedAndZoomedRanges();
    void zeroWidthRange();
    void title_data();
    void title();
    void fileName_data();
    void fileName();
};

void TestSvgChartText::referenceChart()
{
    const ExampleChart chart;
    std::string expected;
    // Every line gets its CR LF, the closing tag included.
    for (const char *line : kExampleLines) {
        expected += line;
        expected += "\r\n";
    }
    const std::string actual = svgText(chart.input);
    QCOMPARE(QString::fromStdString(actual), QString::fromStdString(expected));
    QCOMPARE(svgLines(actual).size(), qsizetype(34));

    QString title;
    QString namespaceUri;
    // An empty error string means the whole document parsed, and the root element must sit in the
    // SVG namespace.
    QCOMPARE(parseSvg(actual, &title, &namespaceUri), QString());
    QCOMPARE(title, QString("Vout vs Time"));
    QCOMPARE(namespaceUri, QString("http://www.w3.org/2000/svg"));
}

void TestSvgChartText::appendsToExistingText()
{
    const ExampleChart chart;
    // Text already in the string must stay in front of the chart: the writer appends and neither
    // clears nor overwrites.
    std::string out = "head";
    writeSvgChart(out, chart.input);
    QCOMPARE(QString::fromStdString(out), "head" + QString::fromStdString(svgText(chart.input)));
}

void TestSvgChartText::aspectRatio_data()
{
    // The frame height H is 1000 × ratio, rounded half to even as the row names state. The viewBox
    // reaches H/10 above the frame and spans 1.2 H, the x labels sit 20 below the frame, and the
    // title sits H/20 above it. Example: ratio 1.7071 gives H 1707, a viewBox of -170.7 and
    // 2048.4, labels at 1727 and the title at -85.35. Frame, label and title coordinates are
    // written with three significant digits, with an exponent from four digits on (1727 as
    // 1.73E03, 1015 as 1.02E03). The viewBox and the polyline points keep more digits (853.5,
    // 640.13, 1000).
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QString>("viewBox");
    QTest::addColumn<QString>("frameBottomY");
    QTest::addColumn<QString>("xLabelY");
    QTest::addColumn<QString>("titleY");
    QTest::addColumn<QString>("points");

    QTest::newRow("0.6") << 0.6 << "-100 -60 1200 720" << "600" << "620" << "-30"
                         << "0,300 250,0 500,225 1000,600 ";
    QTest::newRow("0.9947640359605239: H 995") << 0.9947640359605239 << "-100 -99.5 1200 1194"
                                               << "995" << "1.02E03" << "-49.8"
                                               << "0,497.5 250,0 500,373.13 1000,995 ";
    QTest::newRow("1.7071067811865475: H 1707") << 1.7071067811865475 << "-100 -170.7 1200 2048.4"
                                                << "1.71E03" << "1.73E03" << "-85.4"
                                                << "0,853.5 250,0 500,640.13 1000,1707 ";
    QTest::newRow("2: H 2000") << 2.0 << "-100 -200 1200 2400" << "2E03" << "2.02E03" << "-100"
                               << "0,1000 250,0 500,750 1000,2000 ";
    // A zero ratio collapses every y coordinate to 0, and the document must still parse.
    QTest::newRow("0: zero height") << 0.0 << "-100 0 1200 0" << "0" << "20" << "0"
                                    << "0,0 250,0 500,0 1000,0 ";
    QTest::newRow("0.0025: 2.5 rounds to even 2") << 0.0025 << "-100 -0.2 1200 2.4" << "2" << "22"
                                                  << "-0.1" << "0,1 250,0 500,0.75 1000,2 ";
    QTest::newRow("0.0035: 3.5 rounds to even 4") << 0.0035 << "-100 -0.4 1200 4.8" << "4" << "24"
                                                  << "-0.2" << "0,2 250,0 500,1.5 1000,4 ";
}

void TestSvgChartText::aspectRatio()
{
    QFETCH(double, ratio);
    QFETCH(QString, viewBox);
    QFETCH(QString, frameBottomY);
    QFETCH(QString, xLabelY);
    QFETCH(QString, titleY);
    QFETCH(QString, points);

    const ExampleChart chart(ratio);
    const std::string text = svgText(chart.input);
    const QStringList lines = svgLines(text);
    QCOMPARE(lines.size(), qsizetype(34));
    QCOMPARE(lines.at(2), QString(R"(<svg version="1.1" xmlns="http://www.w3.org/2000/svg" viewBox=")" + viewBox
                                  + R"(">)"));
    QCOMPARE(lines.at(7), QString(R"(<line x1="0" y1=")" + frameBottomY + R"(" x2="1E03" y2=")" + frameBottomY
                                  + R"(" stroke="silver" stroke-width="2" />)"));
    QCOMPARE(lines.at(22), QString(R"(<text x="0" y=")" + xLabelY + R"(" text-anchor="middle" class="small">0</text>)"));
    QCOMPARE(lines.at(31), QString(R"(<text x="500" y=")" + titleY
                                   + R"(" text-anchor="middle" dominant-baseline="middle" class="heavy">Vout vs Time</text>)"));
    QCOMPARE(lines.at(32), QString(R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points=")"
                                   + points + R"("/>)"));
    QCOMPARE(parseSvg(text, nullptr, nullptr), QString());
}

void TestSvgChartText::emptySeries()
{
    ExampleChart chart;
    // A series with null pointers and a zero count still gets its polyline, with an empty points
    // attribute, after the reference series: 35 lines.
    chart.input.series.push_back(SvgSeriesPoints{nullptr, nullptr, 0});
    const QStringList lines = svgLines(svgText(chart.input));
    QCOMPARE(lines.size(), qsizetype(35));
    QCOMPARE(lines.at(33), QString(R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points=""/>)"));
    QCOMPARE(lines.at(34), QString("</svg>"));
}

void TestSvgChartText::noSeries()
{
    ExampleChart chart;
    // Without series no polyline is written, and the title is followed directly by the closing
    // tag: 33 lines.
    chart.input.series.clear();
    const QStringList lines = svgLines(svgText(chart.input));
    QCOMPARE(lines.size(), qsizetype(33));
    QVERIFY(lines.at(31).contains("class=\"heavy\""));
    QCOMPARE(lines.at(32), QString("</svg>"));
}

void TestSvgChartText::noTicks()
{
    // Without ticks only the prologue, frame, title, polyline and closing tag remain, 7 + 4 + 3 =
    // 14 lines, each identical to its reference line; no red grid line is left anywhere.
    ExampleChart chart;
    chart.input.xTicks.clear();
    chart.input.yTicks.clear();
    const std::string text = svgText(chart.input);
    const QStringList lines = svgLines(text);
    QCOMPARE(lines.size(), qsizetype(14));
    for (int i = 0; i < 7; ++i)
        QCOMPARE(lines.at(i), QString(kExampleLines[i]));
    for (int i = 7; i < 11; ++i)
        QCOMPARE(lines.at(i), QString(kExampleLines[i]));
    QCOMPARE(lines.at(11), QString(kExampleLines[31]));
    QCOMPARE(lines.at(12), QString(kExampleLines[32]));
    QCOMPARE(lines.at(13), QString(kExampleLines[33]));
    QVERIFY(!QString::fromStdString(text).contains("red"));
}

void TestSvgChartText::shiftedAndZoomedRanges()
{
    // Scrolled to 1E-9..3E-9 and zoomed in on y: the frame and the ticks
    // follow the ranges, and points outside them are not clipped.
    const std::vector<double> x{1e-9, 2e-9, 3e-9, 4e-9};
    const std::vector<double> y{0, 0.5, 1, 2};
    SvgChartInput input;
    input.title = u"V(1) vs time";
    input.xMinimum = 1e-9;
    input.xMaximum = 3e-9;
    input.yMinimum = 0;
    input.yMaximum = 1;
    input.xTicks = {1e-9, 2e-9, 3e-9};
    input.yTicks = {1e-7, 0.5};
    input.series = {SvgSeriesPoints{x.data(), y.data(), x.size()}};
    // Ratio 0.5 makes the frame 500 high, so y 0..1 maps to 500..0 and the point (4e-9, 2) lands
    // at x 1500, y -500, outside the frame.
    input.aspectRatio = 0.5;

    const QStringList lines = svgLines(svgText(input));
    // 24 lines: 7 of prologue, 4 of frame, 2 y ticks and 3 x ticks at two lines each, then the
    // title, polyline and closing tag.
    QCOMPARE(lines.size(), qsizetype(24));
    // A y tick of 1E-7 is below a millionth of the range 1: drawn at 0, labelled 0.
    QCOMPARE(lines.at(11), QString(R"(<line x1="0" y1="500" x2="1E03" y2="500" stroke="red" stroke-width="1" />)"));
    QCOMPARE(lines.at(12), QString(R"(<text x="-10" y="500" text-anchor="end" dominant-baseline="middle" class="small">0</text>)"));
    // The first x tick, at index 15 after the 11 fixed lines and 4 y-tick lines, lies on the
    // frame's left edge.
    QCOMPARE(lines.at(15), QString(R"(<line x1="0" y1="0" x2="0" y2="500" stroke="red" stroke-width="1" />)"));
    QCOMPARE(lines.at(16), QString(R"(<text x="0" y="520" text-anchor="middle" class="small">1E-09</text>)"));
    QCOMPARE(lines.at(20), QString(R"(<text x="1E03" y="520" text-anchor="middle" class="small">3E-09</text>)"));
    QCOMPARE(lines.at(22), QString(R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points="0,500 500,250 1000,0 1500,-500 "/>)"));
}

void TestSvgChartText::zeroWidthRange()
{
    const std::vector<double> x{0, 1};
    const std::vector<double> y{0, 1};
    SvgChartInput input;
    input.title = u"t";
    input.xMinimum = 0;
    input.xMaximum = 0;
    input.yMinimum = 0;
    input.yMaximum = 2;
    input.series = {SvgSeriesPoints{x.data(), y.data(), x.size()}};
    // Without ticks the polyline is at index 12. With xMinimum equal to xMaximum, the x positions
    // come from 0/0 and 1/0, and the expected text fixes how such coordinates are spelled; y 0 and
    // 1 on the 0..2 range still give 500 and 250.
    input.aspectRatio = 0.5;

    const QStringList lines = svgLines(svgText(input));
    QCOMPARE(lines.at(12), QString(R"(<polyline opacity="1" fill="none" stroke="blue" stroke-width="3" points="NAN,500 INF,250 "/>)"));
}

void TestSvgChartText::title_data()
{
    // written is the bytes of the title element in the file; parsed is what an XML parser gives
    // back. &, <, > and double quotes become entities, while the apostrophe and tab stay. Text
    // beyond ASCII is written as UTF-8, with a surrogate pair as one four-byte character. A
    // control character or unpaired surrogate becomes U+FFFD, which XML accepts.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QString>("parsed");

    QTest::newRow("markup characters escaped")
        << "I(a&b) < V\"x\" > 0" << QByteArray("I(a&amp;b) &lt; V&quot;x&quot; &gt; 0") << "I(a&b) < V\"x\" > 0";
    QTest::newRow("apostrophe kept") << "V'" << QByteArray("V'") << "V'";
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("\u00b5A \u2126") << QByteArray("\xc2\xb5" "A \xe2\x84\xa6")
                                        << QString::fromUtf8("\u00b5A \u2126");
    QTest::newRow("surrogate pair as one character")
        << QString::fromUtf8("\U0001D70F") << QByteArray("\xf0\x9d\x9c\x8f") << QString::fromUtf8("\U0001D70F");
    QTest::newRow("control character replaced") << QString("a") + QChar(1) + "b"
                                                << QByteArray("a\xef\xbf\xbd" "b") << QString::fromUtf8("a\uFFFDb");
    QTest::newRow("unpaired surrogate replaced") << QString("a") + QChar(0xD800) + "b"
                                                 << QByteArray("a\xef\xbf\xbd" "b") << QString::fromUtf8("a\uFFFDb");
    QTest::newRow("tab kept") << "a\tb" << QByteArray("a\tb") << "a\tb";
    // An empty title gives an empty element, which parses to an empty string.
    QTest::newRow("empty") << "" << QByteArray() << "";
}

void TestSvgChartText::title()
{
    QFETCH(QString, title);
    QFETCH(QByteArray, written);
    QFETCH(QString, parsed);

    ExampleChart chart;
    // The chart input holds its title in UTF-16, hence toStdU16String.
    chart.input.title = title.toStdU16String();
    const std::string text = svgText(chart.input);
    // Splitting on LF only, and comparing as bytes, keeps the CR on the line and checks the UTF-8
    // bytes exactly; index 31 is the title line, as in the reference.
    const QByteArray line = QByteArray::fromStdString(text).split('\n').at(31);
    QCOMPARE(line, R"(<text x="500" y="-30" text-anchor="middle" dominant-baseline="middle" class="heavy">)" + written
                       + "</text>\r");

    QString parsedTitle;
    QCOMPARE(parseSvg(text, &parsedTitle, nullptr), QString());
    QCOMPARE(parsedTitle, parsed);
}

void TestSvgChartText::fileName_data()
{
    // The expected name is the directory as given (separator included), the base name (its blank
    // kept), a dash, the index, a dash, the title with blanks, dots and the accented letter
    // removed, and .svg. Parentheses survive, and a title with nothing left still gets both
    // dashes.
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("baseName");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    QTest::newRow("example") << "/home/u/" << "chart" << 0 << "Vout vs Time" << "/home/u/chart-0-VoutvsTime.svg";
    QTest::newRow("blanks and dots filtered") << "/tmp/" << "run" << 12 << "V(1) vs time .."
                                              << "/tmp/run-12-V(1)vstime.svg";
    QTest::newRow("nothing kept of the title") << "C:\\out\\" << "a b" << 3 << QString::fromUtf8("\u00e9 .")
                                               << "C:\\out\\a b-3-.svg";
}

void TestSvgChartText::fileName()
{
    QFETCH(QString, directory);
    QFETCH(QString, baseName);
    QFETCH(int, index);
    QFETCH(QString, title);
    QFETCH(QString, expected);

    QCOMPARE(QString::fromStdU16String(svgFileName(directory.toStdU16String(), baseName.toStdU16String(), index,
                                                   title.toStdU16String())),
             expected);
}

QTEST_APPLESS_MAIN(TestSvgChartText)
#include "tst_svgcharttext.moc"
