#include "ChartPanel.h"
#include "LineSeries.h"
#include "TraceReduction.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

// The chart panel on a screen of device pixel ratio 2 (the test runs with
// QT_SCALE_FACTOR=2): grabs of the panel, in device pixels.

namespace {

using Column = std::vector<double>;

constexpr double Ratio = 2.0;
const QColor TraceColour(255, 0, 255);

// Owned by the application, as the window would own it: a panel only shows it.
LineSeries *makeSeries(const Column &x, const Column &y)
{
    auto *s = new LineSeries(qApp);
    s->setData(std::make_shared<const Column>(x), std::make_shared<const Column>(y), x.size());
    s->setShowInLegend(false);
    s->setSeriesColor(TraceColour);
    return s;
}

// The plot area of a panel in device pixels.
QRect devicePlot(ChartPanel &panel)
{
    const QRect r = panel.plotRect();
    const PlotBox box = devicePlotBox({r.left(), r.top(), r.right(), r.bottom()}, Ratio);
    return QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom));
}

QImage grabOf(ChartPanel &panel)
{
    return panel.grab().toImage();
}

bool isDark(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y)).lightness() < 128;
}

// Every sample at its device pixel, each joined to the next by its own
// 1-pixel line: what the panel must draw.
QImage drawEveryPoint(const Column &x, const Column &y, const ScaleMap &xm, const ScaleMap &ym, const QRect &plot,
                      QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setClipRect(plot);
    QPen pen(TraceColour, 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    std::vector<QLine> lines;
    QPoint previous(int(xm.snap(x[0])), int(ym.snap(y[0])));
    lines.emplace_back(previous, previous);
    for (std::size_t i = 1; i < x.size(); ++i) {
        const QPoint point(int(xm.snap(x[i])), int(ym.snap(y[i])));
        lines.emplace_back(previous, point);
        previous = point;
    }
    p.drawLines(lines.data(), int(lines.size()));
    return image;
}

void hover(QWidget *w, QPoint pos)
{
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

}

class tst_ChartPanelHiDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void traceThicknessInDevicePixels_data();
    void traceThicknessInDevicePixels();
    void grabEqualsEveryPointDrawn();
    void ticksAndLabelsScale();
    void hoverPicksOnTheDrawnPixels();
};

void tst_ChartPanelHiDpi::initTestCase()
{
    ChartPanel panel;
    QVERIFY2(panel.devicePixelRatio() == Ratio, "needs QT_SCALE_FACTOR=2, as the CTest registration sets it");
    panel.resize(200, 100);
    QCOMPARE(grabOf(panel).size(), QSize(400, 200));
}

void tst_ChartPanelHiDpi::traceThicknessInDevicePixels_data()
{
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("lineWidth");
    QTest::addColumn<int>("thickness");
    QTest::newRow("horizontal, 1 pixel: one device row") << true << 1 << 1;
    QTest::newRow("vertical, 1 pixel: one device column") << false << 1 << 1;
    QTest::newRow("horizontal, hovered: 2 panel pixels") << true << 2 << 4;
    QTest::newRow("vertical, hovered: 2 panel pixels") << false << 2 << 4;
}

void tst_ChartPanelHiDpi::traceThicknessInDevicePixels()
{
    QFETCH(bool, horizontal);
    QFETCH(int, lineWidth);
    QFETCH(int, thickness);
    ChartPanel panel;
    panel.resize(400, 300);
    panel.setLegendVisible(false);
    // A level trace across the middle of the plot (a flat range is widened around it).
    const Column along{0, 3, 7, 10};
    const Column level(along.size(), 5.0);
    LineSeries *series = horizontal ? makeSeries(along, level) : makeSeries(level, along);
    series->setLineWidth(lineWidth);
    panel.AddSeries(series);
    const QImage image = grabOf(panel);
    const QRect plot = devicePlot(panel);
    const ScaleMap across = (horizontal ? panel.LeftAxis() : panel.BottomAxis()).scaleMap().toDevice(Ratio);
    const int expected = int(across.snap(5.0));

    // Every device line across the trace, away from its ends, meets it in a
    // run of exactly `thickness` pixels around its device pixel.
    const int from = horizontal ? plot.left() + 4 : plot.top() + 4;
    const int to = horizontal ? plot.right() - 4 : plot.bottom() - 4;
    for (int t = from; t <= to; ++t) {
        std::vector<int> hits;
        const int crossFrom = horizontal ? plot.top() : plot.left();
        const int crossTo = horizontal ? plot.bottom() : plot.right();
        for (int c = crossFrom; c <= crossTo; ++c) {
            const QPoint p = horizontal ? QPoint(t, c) : QPoint(c, t);
            if (image.pixelColor(p) == TraceColour)
                hits.push_back(c);
        }
        QCOMPARE(int(hits.size()), thickness);
        QCOMPARE(hits.back() - hits.front() + 1, thickness);
        QVERIFY(hits.front() <= expected && hits.back() >= expected);
    }
}

void tst_ChartPanelHiDpi::grabEqualsEveryPointDrawn()
{
    std::mt19937_64 rng(17);
    std::normal_distribution<double> step(0.0, 1.0);
    const std::size_t n = 100000;
    Column x(n);
    Column y(n);
    double walk = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        walk += step(rng);
        x[i] = double(i);
        y[i] = walk;
    }
    ChartPanel panel;
    panel.resize(671, 510);
    panel.setLegendVisible(false);
    panel.LeftAxis().setGridColor(Qt::white);
    panel.BottomAxis().setGridColor(Qt::white);
    panel.AddSeries(makeSeries(x, y));
    // Zoomed into the middle, so the trace also leaves and re-enters the plot.
    panel.BottomAxis().setMinMax(30000, 45000);
    panel.LeftAxis().setMinMax(*std::min_element(y.begin() + 30000, y.begin() + 45000) + 20,
                               *std::max_element(y.begin() + 30000, y.begin() + 45000) - 20);

    const QImage image = grabOf(panel);
    const QRect plot = devicePlot(panel);
    const QImage expected = drawEveryPoint(x, y, panel.BottomAxis().scaleMap().toDevice(Ratio),
                                           panel.LeftAxis().scaleMap().toDevice(Ratio), plot, image.size());
    int differing = 0;
    int traced = 0;
    for (int py = plot.top(); py <= plot.bottom(); ++py) {
        for (int px = plot.left(); px <= plot.right(); ++px) {
            differing += image.pixel(px, py) != expected.pixel(px, py);
            traced += expected.pixelColor(px, py) == TraceColour;
        }
    }
    QCOMPARE(differing, 0);
    QVERIFY(traced > 2 * plot.width());
}

void tst_ChartPanelHiDpi::ticksAndLabelsScale()
{
    ChartPanel panel;
    panel.resize(671, 510);
    panel.setLegendVisible(false);
    panel.Title().addLine(QStringLiteral("V(1) vs time"));
    panel.LeftAxis().Title().setCaption(QStringLiteral("V(1)"));
    panel.BottomAxis().Title().setCaption(QStringLiteral("time"));
    panel.AddSeries(makeSeries({0, 100}, {0, 50}));
    const QImage image = grabOf(panel);
    const QRect plot = panel.plotRect();
    QVERIFY(panel.LeftAxis().tickValues().size() >= 3);
    QVERIFY(panel.BottomAxis().tickValues().size() >= 3);

    // Left ticks: 2 device rows thick, as a 1-pixel line at the tick's panel
    // row is stroked, with a label of device-sized text beside them.
    const QRgb tick = panel.LeftAxis().tickColor().rgb();
    QCOMPARE(panel.BottomAxis().tickColor().rgb(), tick);
    const int tickX = int(2 * (plot.left() - 3));
    const int labelFontHeight = QFontMetrics(panel.LeftAxis().labelsFont()).height();
    for (const double v : panel.LeftAxis().tickValues()) {
        const int row = int(panel.LeftAxis().scaleMap().snap(v));
        QCOMPARE(image.pixel(tickX, 2 * row - 1), tick);
        QCOMPARE(image.pixel(tickX, 2 * row), tick);
        QVERIFY(image.pixel(tickX, 2 * row - 2) != tick);
        QVERIFY(image.pixel(tickX, 2 * row + 1) != tick);
        int top = image.height();
        int bottom = -1;
        for (int y = 2 * (row - labelFontHeight / 2); y < 2 * (row + labelFontHeight / 2); ++y) {
            for (int x = 0; x < tickX - 8; ++x) {
                if (y >= 0 && y < image.height() && isDark(image, x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        QVERIFY2(bottom >= 0, "no label beside the tick");
        // Digits are well over half the font height; drawn in device pixels
        // that is more than the whole font height of a ratio-1 label.
        QVERIFY(bottom - top + 1 > labelFontHeight);
    }
    // Bottom ticks: 2 device columns thick, labels below.
    const int tickY = int(2 * (plot.bottom() + 4));
    for (const double v : panel.BottomAxis().tickValues()) {
        const int column = int(panel.BottomAxis().scaleMap().snap(v));
        QCOMPARE(image.pixel(2 * column - 1, tickY), tick);
        QCOMPARE(image.pixel(2 * column, tickY), tick);
        QVERIFY(image.pixel(2 * column - 2, tickY) != tick);
        QVERIFY(image.pixel(2 * column + 1, tickY) != tick);
        bool label = false;
        for (int y = tickY + 8; y < tickY + 8 + 2 * labelFontHeight && !label; ++y) {
            for (int x = 2 * column - 20; x <= 2 * column + 20 && !label; ++x)
                label = x >= 0 && x < image.width() && isDark(image, x, y);
        }
        QVERIFY2(label, "no label below the tick");
    }
}

void tst_ChartPanelHiDpi::hoverPicksOnTheDrawnPixels()
{
    ChartPanel panel;
    panel.resize(400, 300);
    panel.setLegendVisible(false);
    LineSeries *series = makeSeries({0, 2, 5, 10}, {5, 5, 5, 5});
    panel.AddSeries(series);
    panel.ensureLayout();
    const ScaleMap &xm = panel.BottomAxis().scaleMap();
    const int row = int(panel.LeftAxis().scaleMap().snap(5.0));
    const int x = int(xm.snap(3.5));

    // 1 panel pixel either side of the line picks it, 2 do not: the same band
    // as at ratio 1, around the device row the line is drawn on.
    QCOMPARE(series->GetCursorValueIndex(QPoint(x, row)), std::ptrdiff_t(1));
    QCOMPARE(series->GetCursorValueIndex(QPoint(x, row - 1)), std::ptrdiff_t(1));
    QCOMPARE(series->GetCursorValueIndex(QPoint(x, row + 1)), std::ptrdiff_t(1));
    QCOMPARE(series->GetCursorValueIndex(QPoint(x, row - 2)), std::ptrdiff_t(-1));
    QCOMPARE(series->GetCursorValueIndex(QPoint(x, row + 2)), std::ptrdiff_t(-1));
    // A sample's own panel pixel gives the sample.
    QCOMPARE(series->GetCursorValueIndex(QPoint(int(xm.snap(5.0)), row)), std::ptrdiff_t(2));

    // Diagonally beside a line's end: √2 panel pixels from it at ratio 1, but
    // the end is drawn on the corner device pixel of its panel pixel, 1 panel
    // pixel from the nearest device pixel of the pointer's.
    ChartPanel sparse;
    sparse.resize(400, 300);
    LineSeries *upright = makeSeries({50, 50}, {100, 150});
    sparse.AddSeries(upright);
    // Values are panel pixels from the plot's bottom-left corner (the labels,
    // and with them the plot, settle after a relayout).
    QRect plot;
    for (int pass = 0; pass < 3; ++pass) {
        plot = sparse.plotRect();
        sparse.BottomAxis().setMinMax(0, plot.width() - 1);
        sparse.LeftAxis().setMinMax(0, plot.height() - 1);
    }
    QCOMPARE(sparse.plotRect(), plot);
    const QPoint end(plot.left() + 50, plot.bottom() - 100);
    QCOMPARE(upright->GetCursorValueIndex(end), std::ptrdiff_t(0));
    QCOMPARE(upright->GetCursorValueIndex(end + QPoint(1, 1)), std::ptrdiff_t(0));
    QCOMPARE(upright->GetCursorValueIndex(end + QPoint(2, 1)), std::ptrdiff_t(-1));
    QCOMPARE(upright->GetCursorValueIndex(end + QPoint(1, 2)), std::ptrdiff_t(-1));

    // The pointer's move through the panel raises the series' enter and leave.
    QSignalSpy entered(series, &LineSeries::mouseEntered);
    QSignalSpy left(series, &LineSeries::mouseLeft);
    hover(&panel, QPoint(x, row + 1));
    QCOMPARE(entered.count(), 1);
    QCOMPARE(series->GetCursorValueIndex(), std::ptrdiff_t(1));
    hover(&panel, QPoint(x, row + 2));
    QCOMPARE(left.count(), 1);
}

QTEST_MAIN(tst_ChartPanelHiDpi)
#include "tst_chartpanelhidpi.moc"
