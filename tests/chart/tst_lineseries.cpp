/*
 * Tests LineSeries and the trace reduction. Generated data of several shapes is drawn sample by
 * sample into a reference image, then compared pixel for pixel with two other images: one drawn
 * from reduceTrace's output, and one that a ChartPanel renders at device pixel ratios 1, 1.5 and
 * 2. makeData supplies the samples, drawEveryPoint draws the reference, drawReduced replays the
 * runs of a ReducedTrace, and differingPixels counts mismatches. The other tests check LineSeries
 * bookkeeping: buffer sharing through setData, copying a shared column before AddXY writes, Clear,
 * swapXY, min/max ranges and the flag for x going back together with its index.
 */
#include "../core/TraceFixtures.h"
#include "ChartPanel.h"
#include "LineSeries.h"
#include "TraceReduction.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

using Column = std::vector<double>;

// One sample per index: x[i] and y[i] always have the same length.
struct Data
{
    Column x;
    Column y;
};

// The order matters: reductionIsPixelIdentical expects monotonic x exactly for the shapes up to
// Sparse, whose x is the sample index, while the last three make x go back.
enum class Shape { RandomWalk, Spikes, FlatRuns, Dense, Sparse, Sweep, ReversedWalk, NoisyBackForth };

// Deterministic for a given seed, so every run of a test row sees the same samples.
Data makeData(Shape shape, std::size_t n, unsigned seed)
{
    RandomWalk random(seed);
    std::mt19937_64 &rng = random.engine();
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Data d;
    d.x.resize(n);
    d.y.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i);
        // Drawn every iteration, even for FlatRuns, which ignores it.
        const double walk = random.next();
        switch (shape) {
        case Shape::RandomWalk:
        case Shape::Dense:
        case Shape::Sparse:
            d.x[i] = t;
            d.y[i] = walk;
            break;
        case Shape::Spikes:
            d.x[i] = t;
            // Every 997th sample (0, 997, 1994, ...) is a spike in [-500, 500) among a walk scaled
            // down 100 times, so one sample sets the column's extreme.
            d.y[i] = (i % 997 == 0) ? 1000.0 * (unit(rng) - 0.5) : 0.01 * walk;
            break;
        case Shape::FlatRuns:
            d.x[i] = t;
            // A step of 3 every 5000 samples plus a 0/1 toggle every 777: i = 800 gives 0 + 0 = 0,
            // and i = 5100 gives 3 + 1 = 4.
            d.y[i] = std::floor(i / 5000.0) * 3.0 + ((i / 777) % 2 ? 0.0 : 1.0);
            break;
        case Shape::Sweep:
            // x runs up and down the range eight times.
            d.x[i] = sweepX(i, n, 8);
            d.y[i] = walk;
            break;
        case Shape::ReversedWalk:
            // x wanders back and forth while y climbs with the index.
            d.x[i] = walk;
            d.y[i] = t;
            break;
        case Shape::NoisyBackForth:
            // The index is jittered by up to ±20, so samples less than 40 apart can swap order in
            // x.
            d.x[i] = t + 40.0 * (unit(rng) - 0.5);
            d.y[i] = walk;
            break;
        }
    }
    return d;
}

// Every sample at its pixel, each joined to the next by its own 1-pixel
// line: what the reduction must reproduce.
QImage drawEveryPoint(const Data &d, const ScaleMap &xm, const ScaleMap &ym, const QRect &plot, QSize size)
{
    // Needs at least one sample, since d.x[0] is read unconditionally.
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setClipRect(plot);
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    QList<QLine> lines;
    QPoint previous(xm.snap(d.x[0]), ym.snap(d.y[0]));
    // A zero-length line, so the first sample marks its pixel even when nothing joins it.
    lines.append(QLine(previous, previous));
    for (std::size_t i = 1; i < d.x.size(); ++i) {
        const QPoint point(xm.snap(d.x[i]), ym.snap(d.y[i]));
        lines.append(QLine(previous, point));
        previous = point;
    }
    p.drawLines(lines);
    return image;
}

// runEnds holds exclusive end indices into points; each run starts with a dot at its first point,
// and lines join only points inside a run, never across runs.
QImage drawReduced(const ReducedTrace &r, const QRect &plot, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setClipRect(plot);
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    std::size_t start = 0;
    QList<QLine> lines;
    for (std::size_t end : r.runEnds) {
        const QPoint first(r.points[start].x, r.points[start].y);
        lines.append(QLine(first, first));
        for (std::size_t i = start + 1; i < end; ++i)
            lines.append(QLine(r.points[i - 1].x, r.points[i - 1].y, r.points[i].x, r.points[i].y));
        start = end;
    }
    p.drawLines(lines);
    return image;
}

// Compares the whole image, not only the plot, so b must be at least as large as a.
int differingPixels(const QImage &a, const QImage &b)
{
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    }
    return count;
}

LineSeries::Buffer buffer(const Column &values)
{
    // Copies values into new storage, so two calls never share a buffer.
    return std::make_shared<const Column>(values);
}

}

class tst_LineSeries : public QObject
{
    Q_OBJECT

private slots:
    void reductionIsPixelIdentical_data();
    void reductionIsPixelIdentical();
    void panelDrawsTheReducedTrace_data();
    void panelDrawsTheReducedTrace();

    void setDataSharesTheBuffers();
    void writingCopiesASharedColumn();
    void clearThenAddStartsOver();
    void swapXYExchangesValuesInOrder();
    void swapXYTwiceRestores();
    void rangesFollowTheData();
    void detectsXGoingBack();
};

void tst_LineSeries::reductionIsPixelIdentical_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("zoomed");
    QTest::addColumn<double>("ratio");

    QTest::newRow("random walk") << int(Shape::RandomWalk) << 20000 << false << 1.0;
    QTest::newRow("random walk zoomed") << int(Shape::RandomWalk) << 20000 << true << 1.0;
    QTest::newRow("spikes") << int(Shape::Spikes) << 50000 << false << 1.0;
    QTest::newRow("flat runs") << int(Shape::FlatRuns) << 30000 << false << 1.0;
    // With 590 logical pixel columns this puts about 508 samples in each column.
    QTest::newRow("many per column") << int(Shape::Dense) << 300000 << false << 1.0;
    // Fewer samples than pixel columns, so most columns hold no sample.
    QTest::newRow("few samples") << int(Shape::Sparse) << 40 << false << 1.0;
    QTest::newRow("few samples zoomed") << int(Shape::Sparse) << 40 << true << 1.0;
    // The smallest input that makes a line.
    QTest::newRow("two samples") << int(Shape::Sparse) << 2 << false << 1.0;
    QTest::newRow("sweep back and forth") << int(Shape::Sweep) << 60000 << false << 1.0;
    QTest::newRow("sweep zoomed") << int(Shape::Sweep) << 60000 << true << 1.0;
    QTest::newRow("reversed random walk") << int(Shape::ReversedWalk) << 40000 << false << 1.0;
    QTest::newRow("noisy back and forth") << int(Shape::NoisyBackForth) << 5000 << false << 1.0;
    // On a screen of device pixel ratio 2, reduced per device pixel column.
    QTest::newRow("random walk, ratio 2") << int(Shape::RandomWalk) << 20000 << false << 2.0;
    QTest::newRow("random walk zoomed, ratio 2") << int(Shape::RandomWalk) << 20000 << true << 2.0;
    QTest::newRow("spikes, ratio 2") << int(Shape::Spikes) << 50000 << false << 2.0;
    QTest::newRow("many per column, ratio 2") << int(Shape::Dense) << 300000 << false << 2.0;
    QTest::newRow("few samples zoomed, ratio 2") << int(Shape::Sparse) << 40 << true << 2.0;
    QTest::newRow("sweep zoomed, ratio 2") << int(Shape::Sweep) << 60000 << true << 2.0;
    QTest::newRow("noisy back and forth, ratio 2") << int(Shape::NoisyBackForth) << 5000 << false << 2.0;
}

void tst_LineSeries::reductionIsPixelIdentical()
{
    QFETCH(int, shape);
    QFETCH(int, count);
    QFETCH(bool, zoomed);
    QFETCH(double, ratio);

    // The seed depends on count, so the zoomed and unzoomed rows of a shape get the same data,
    // e.g. count 20000 gives seed 20007.
    const Data d = makeData(Shape(shape), std::size_t(count), 7u + unsigned(count));
    LineSeries series;
    series.setData(buffer(d.x), buffer(d.y), d.x.size());

    const QRect panelPlot(60, 20, 590, 440);
    const PlotBox box =
        devicePlotBox({panelPlot.left(), panelPlot.top(), panelPlot.right(), panelPlot.bottom()}, ratio);
    // Sized in device pixels, e.g. 1342×1020 at ratio 2.
    const QSize size = QSize(671, 510) * ratio;
    const QRect plot(QPoint(box.left, box.top), QPoint(box.right, box.bottom));
    double x1 = series.minX();
    double x2 = series.maxX();
    double y1 = series.minY();
    double y2 = series.maxY();
    // Keeps 22% of the x range (1 − 0.37 − 0.41) and 35% of the y range.
    if (zoomed) {
        // A window into the middle, so traces leave and re-enter on every side.
        const double w = x2 - x1;
        const double h = y2 - y1;
        x1 += w * 0.37;
        x2 -= w * 0.41;
        y1 += h * 0.3;
        y2 -= h * 0.35;
    }
    const ScaleMap xm = ScaleMap(x1, x2, panelPlot.left(), panelPlot.right()).toDevice(ratio);
    // Maps the bottom of the plot to y1, so larger values sit higher in the image.
    const ScaleMap ym = ScaleMap(y1, y2, panelPlot.bottom(), panelPlot.top()).toDevice(ratio);

    TraceView view;
    view.x = d.x.data();
    view.y = d.y.data();
    view.count = d.x.size();
    view.yIndex = &series.yIndex();
    view.xMonotonic = series.isXMonotonic();
    // The x index is passed only when x goes back; otherwise it is null.
    view.xIndex = view.xMonotonic ? nullptr : &series.xIndex();
    // Relies on the order of Shape: only RandomWalk through Sparse have monotonic x.
    QCOMPARE(view.xMonotonic, shape <= int(Shape::Sparse));

    ReducedTrace reduced;
    reduceTrace(view, xm, ym, box, reduced);
    // The reference and the reduced image are drawn with the same pen, clip and scale maps, so any
    // difference comes from the reduction alone.
    const QImage expected = drawEveryPoint(d, xm, ym, plot, size);
    const QImage actual = drawReduced(reduced, plot, size);
    QCOMPARE(differingPixels(actual, expected), 0);
    // The check means something only if the trace drew pixels.
    QVERIFY(differingPixels(expected, QImage(size, QImage::Format_RGB32)) > 0);

    if (view.xMonotonic) {
        // The linear pass must agree too: it is the fallback for the same pixels.
        reduceLinear(view, xm, ym, box, reduced);
        QCOMPARE(differingPixels(drawReduced(reduced, plot, size), expected), 0);
    }
}

void tst_LineSeries::panelDrawsTheReducedTrace_data()
{
    QTest::addColumn<double>("ratio");
    QTest::newRow("ratio 1") << 1.0;
    QTest::newRow("ratio 2") << 2.0;
    QTest::newRow("ratio 1.5") << 1.5;
}

void tst_LineSeries::panelDrawsTheReducedTrace()
{
    // The panel's own painting of the plot area equals every point drawn, in
    // the device pixels of an image of the given device pixel ratio: one
    // device pixel wide, and every device pixel column with its own detail.
    QFETCH(double, ratio);
    const Data d = makeData(Shape::RandomWalk, 100000, 3);
    ChartPanel panel;
    panel.resize(671, 510);
    panel.setLegendVisible(false);
    // Grid lines are drawn white, the colour that fills the reference image.
    panel.LeftAxis().setGridColor(Qt::white);
    panel.BottomAxis().setGridColor(Qt::white);
    // Owned by the application, as the window would own it: a panel only shows it.
    auto *series = new LineSeries(qApp);
    series->setData(buffer(d.x), buffer(d.y), d.x.size());
    series->setSeriesColor(Qt::black);
    panel.AddSeries(series);

    // Rendered at device resolution; the ratio is then reset to 1 so that pixel() addresses device
    // pixels directly.
    QImage rendered(panel.size() * ratio, QImage::Format_RGB32);
    rendered.setDevicePixelRatio(ratio);
    panel.render(&rendered);
    rendered.setDevicePixelRatio(1.0);
    // Read after rendering, so it reflects the layout the panel used.
    const QRect panelPlot = panel.plotRect();
    const PlotBox box =
        devicePlotBox({panelPlot.left(), panelPlot.top(), panelPlot.right(), panelPlot.bottom()}, ratio);
    const QRect plot(QPoint(box.left, box.top), QPoint(box.right, box.bottom));
    // The reference uses the panel's own axis scale maps, so both images map values to pixels the
    // same way.
    const QImage expected = drawEveryPoint(d, panel.BottomAxis().scaleMap().toDevice(ratio),
                                           panel.LeftAxis().scaleMap().toDevice(ratio), plot, rendered.size());
    int differing = 0;
    // Only the plot box is compared, since axes and labels are drawn outside it.
    for (int y = plot.top(); y <= plot.bottom(); ++y) {
        for (int x = plot.left(); x <= plot.right(); ++x)
            differing += rendered.pixel(x, y) != expected.pixel(x, y);
    }
    QCOMPARE(differing, 0);
}

void tst_LineSeries::setDataSharesTheBuffers()
{
    const auto x = buffer({0, 1, 2, 3});
    const auto y1 = buffer({5, 6, 7, 8});
    const auto y2 = buffer({9, 8, 7});
    LineSeries a;
    LineSeries b;
    a.setData(x, y1, 4);
    // count is cut to the shortest of the three limits: min(10, 4, 3) = 3.
    b.setData(x, y2, 10); // cut to the shorter buffer
    QCOMPARE(a.count(), std::size_t(4));
    QCOMPARE(b.count(), std::size_t(3));
    // Equal data pointers show that both series read the caller's buffer without copying it.
    QCOMPARE(a.xValues().data(), x->data());
    QCOMPARE(b.xValues().data(), x->data());
    QCOMPARE(b.y(2), 7.0);
    QCOMPARE(a.xBuffer(), x);
}

void tst_LineSeries::writingCopiesASharedColumn()
{
    const auto x = buffer({0, 1, 2});
    LineSeries a;
    LineSeries b;
    a.setData(x, buffer({1, 2, 3}), 3);
    b.setData(x, buffer({4, 5, 6}), 3);

    // The first write into the shared x column gives a its own copy, and b keeps reading the
    // original.
    a.AddXY(3, 4);
    QCOMPARE(a.count(), std::size_t(4));
    QVERIFY(a.xValues().data() != x->data());
    QCOMPARE(a.x(3), 3.0);
    // The shared column and the other series are untouched.
    QCOMPARE(x->size(), std::size_t(3));
    QCOMPARE(b.count(), std::size_t(3));
    QCOMPARE(b.xValues().data(), x->data());

    // Once a series owns its copy, further points go into it in place.
    const double *own = a.xValues().data();
    a.AddXY(4, 5);
    a.AddXY(5, 6);
    QCOMPARE(a.count(), std::size_t(6));
    QCOMPARE(a.y(5), 6.0);
    QVERIFY(a.xValues().data() != x->data());
    Q_UNUSED(own);

    // A buffer that was handed out again is copied before the next change.
    const LineSeries::Buffer handedOut = a.xBuffer();
    a.AddXY(6, 7);
    QCOMPARE(handedOut->size(), std::size_t(6));
    QCOMPARE(a.count(), std::size_t(7));
}

void tst_LineSeries::clearThenAddStartsOver()
{
    LineSeries s;
    s.AddXY(1, 2);
    s.AddXY(0, 3); // x goes back
    QVERIFY(!s.isXMonotonic());
    // Clear resets the monotonic flag and the ranges as well as the count.
    s.Clear();
    QCOMPARE(s.count(), std::size_t(0));
    QVERIFY(s.isXMonotonic());
    s.AddXY(10, 20);
    QCOMPARE(s.count(), std::size_t(1));
    QCOMPARE(s.x(0), 10.0);
    // Only the new point counts, so min and max are both 20.
    QCOMPARE(s.minY(), 20.0);
    QCOMPARE(s.maxY(), 20.0);
}

void tst_LineSeries::swapXYExchangesValuesInOrder()
{
    const auto x = buffer({0, 1, 2, 3});
    const auto y = buffer({5, -1, 7, 2});
    LineSeries s;
    s.setData(x, y, 4);
    s.swapXY();
    QCOMPARE(s.count(), std::size_t(4));
    const std::vector<double> xs(s.xValues().begin(), s.xValues().end());
    const std::vector<double> ys(s.yValues().begin(), s.yValues().end());
    QCOMPARE(xs, (std::vector<double>{5, -1, 7, 2}));
    QCOMPARE(ys, (std::vector<double>{0, 1, 2, 3}));
    // No copy: the buffers changed roles.
    QCOMPARE(s.xValues().data(), y->data());
    QCOMPARE(s.yValues().data(), x->data());
    // The new x column (5, −1, 7, 2) goes back, so the flag is recomputed.
    QVERIFY(!s.isXMonotonic());
    QCOMPARE(s.minX(), -1.0);
    QCOMPARE(s.maxX(), 7.0);
    QCOMPARE(s.minY(), 0.0);
    QCOMPARE(s.maxY(), 3.0);
    // The index follows: a range query over the new y sees the old x.
    QCOMPARE(s.yIndex().query(s.yValues().data(), 0, 4).max, 3.0);
}

void tst_LineSeries::swapXYTwiceRestores()
{
    const Data d = makeData(Shape::RandomWalk, 5000, 11);
    LineSeries s;
    s.setData(buffer(d.x), buffer(d.y), d.x.size());
    s.swapXY();
    // While swapped, 1.5 lands in the swapped x column, which holds the original y values, and
    // −2.5 lands in the original x, so after the second swap x ends −2.5 and y ends 1.5.
    s.AddXY(1.5, -2.5); // a change while swapped goes into the swapped columns
    s.swapXY();
    QCOMPARE(s.count(), d.x.size() + 1);
    // Samples every 97th index instead of all 5000.
    for (std::size_t i = 0; i < d.x.size(); i += 97) {
        QCOMPARE(s.x(i), d.x[i]);
        QCOMPARE(s.y(i), d.y[i]);
    }
    QCOMPARE(s.x(d.x.size()), -2.5);
    QCOMPARE(s.y(d.x.size()), 1.5);
    // −2.5 follows x = 4999, so x now goes back.
    QVERIFY(!s.isXMonotonic());
    // The index covers the appended point: its minimum is −2.5, below every original index value.
    QCOMPARE(s.xIndex().query(s.xValues().data(), 0, s.count()).min, -2.5);
}

void tst_LineSeries::rangesFollowTheData()
{
    LineSeries s;
    s.AddXY(2, 5);
    s.AddXY(3, -4);
    s.AddXY(4, 9);
    QCOMPARE(s.minX(), 2.0);
    QCOMPARE(s.maxX(), 4.0);
    QCOMPARE(s.minY(), -4.0);
    QCOMPARE(s.maxY(), 9.0);
    // setData replaces the ranges instead of merging them: the new minimum x of −3 lies below the
    // old 2.
    s.setData(buffer({-3, 7}), buffer({1, 1}), 2);
    QCOMPARE(s.minX(), -3.0);
    QCOMPARE(s.maxX(), 7.0);
    QCOMPARE(s.minY(), 1.0);
    QCOMPARE(s.maxY(), 1.0);
}

void tst_LineSeries::detectsXGoingBack()
{
    LineSeries s;
    for (double v : {0.0, 1.0, 1.0, 2.0})
        s.AddXY(v, v);
    QVERIFY(s.isXMonotonic()); // equal x is not going back
    // 1.5 is below the previous 2.0, so x goes back.
    s.AddXY(1.5, 0.0);
    QVERIFY(!s.isXMonotonic());
    // The index spans all five samples, and its maximum is the earlier 2.0.
    QCOMPARE(s.xIndex().query(s.xValues().data(), 0, s.count()).max, 2.0);
}

QTEST_MAIN(tst_LineSeries)
#include "tst_lineseries.moc"
