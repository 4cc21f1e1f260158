#include "MinMaxPyramid.h"
#include "TraceFixtures.h"
#include "TraceReduction.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

using Column = std::vector<double>;

struct Trace
{
    Column x;
    Column y;
    MinMaxPyramid yIndex;
    MinMaxPyramid xIndex;
    TraceView view;

    Trace(Column xs, Column ys, bool withXIndex = true) : x(std::move(xs)), y(std::move(ys))
    {
        yIndex.build(y.data(), y.size());
        view.x = x.data();
        view.y = y.data();
        view.count = x.size();
        view.yIndex = &yIndex;
        view.xMonotonic = isNonDecreasing(x.data(), x.size());
        if (!view.xMonotonic && withXIndex) {
            xIndex.build(x.data(), x.size());
            view.xIndex = &xIndex;
        }
    }
};

const PlotBox box{60, 20, 649, 459};

// One run of consecutive samples drawn in the same pixel column.
struct ColumnRun
{
    Pixel column;
    Pixel first;
    Pixel last;
    Pixel top;
    Pixel bottom;
};

std::vector<ColumnRun> runsOf(const std::vector<PixelPoint> &points)
{
    std::vector<ColumnRun> runs;
    for (const PixelPoint &p : points) {
        if (!runs.empty() && runs.back().column == p.x) {
            ColumnRun &r = runs.back();
            r.last = p.y;
            r.top = std::min(r.top, p.y);
            r.bottom = std::max(r.bottom, p.y);
        } else {
            runs.push_back({p.x, p.y, p.y, p.y, p.y});
        }
    }
    return runs;
}

bool sameRuns(const std::vector<ColumnRun> &a, const std::vector<ColumnRun> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const ColumnRun &l, const ColumnRun &r) {
        return l.column == r.column && l.first == r.first && l.last == r.last && l.top == r.top
            && l.bottom == r.bottom;
    });
}

}

class tst_TraceReduction : public QObject
{
    Q_OBJECT

private slots:
    void keepsFirstLastAndExtremesOfEveryColumn_data();
    void keepsFirstLastAndExtremesOfEveryColumn();
    void monotonicFrameIsBoundedByTheWidth();
    void farNeighboursAreClippedNotLost();
    void excursionsBeyondOneSideAreCut();
    void degenerateTraces();
};

void tst_TraceReduction::keepsFirstLastAndExtremesOfEveryColumn_data()
{
    QTest::addColumn<bool>("sweep");
    QTest::addColumn<bool>("withXIndex");
    QTest::addColumn<int>("count");
    QTest::newRow("monotonic, dense") << false << false << 100000;
    QTest::newRow("monotonic, sparse") << false << false << 200;
    QTest::newRow("swept, one pass") << true << false << 50000;
    QTest::newRow("swept, indexed") << true << true << 50000;
}

// The whole trace in view: the reduction, split into runs of one column, must
// keep each run's first and last pixel and its vertical extent, exactly as
// every sample would give.
void tst_TraceReduction::keepsFirstLastAndExtremesOfEveryColumn()
{
    QFETCH(bool, sweep);
    QFETCH(bool, withXIndex);
    QFETCH(int, count);
    const auto n = std::size_t(count);
    const auto [x, y] = RandomWalk(n).trace(n, sweep ? 5 : 0);
    const Trace t(x, y, withXIndex);
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
    const ScaleMap xm(*xlo, *xhi, box.left, box.right);
    const ScaleMap ym(*ylo, *yhi, box.bottom, box.top);

    std::vector<PixelPoint> every;
    for (std::size_t i = 0; i < n; ++i)
        every.push_back({xm.snap(x[i]), ym.snap(y[i])});
    ReducedTrace reduced;
    reduceTrace(t.view, xm, ym, box, reduced);
    QCOMPARE(reduced.runEnds.size(), std::size_t(1)); // nothing leaves the box: one polyline
    QVERIFY(sameRuns(runsOf(reduced.points), runsOf(every)));
}

void tst_TraceReduction::monotonicFrameIsBoundedByTheWidth()
{
    const std::size_t n = 2000000;
    Column x(n);
    Column y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = double(i);
        y[i] = std::sin(double(i) * 0.001) + ((i * 7919) % 13) * 0.01;
    }
    const Trace t(x, y);
    ReducedTrace reduced;
    reduceTrace(t.view, ScaleMap(0, double(n - 1), box.left, box.right), ScaleMap(-1.2, 1.2, box.bottom, box.top),
                box, reduced);
    const std::size_t columns = std::size_t(box.right - box.left + 1);
    QVERIFY(reduced.points.size() <= 4 * columns);
}

void tst_TraceReduction::farNeighboursAreClippedNotLost()
{
    // Zoomed so far into the middle of one segment that both its ends lie
    // around a billion pixels away: the segment still crosses the box, drawn
    // with coordinates the painter can take.
    const Trace t({0.0, 1.0, 2.0}, {0.0, 1.0, 0.0});
    const ScaleMap xm(0.5 - 1e-9, 0.5 + 1e-9, box.left, box.right);
    const ScaleMap ym(0.5 - 1e-9, 0.5 + 1e-9, box.bottom, box.top);
    ReducedTrace reduced;
    reduceTrace(t.view, xm, ym, box, reduced);
    QCOMPARE(reduced.runEnds.size(), std::size_t(1));
    for (const PixelPoint &p : reduced.points) {
        QVERIFY(std::abs(p.x) < 200000);
        QVERIFY(std::abs(p.y) < 200000);
    }
    // The segment runs corner to corner (slope -1 in pixels: y up means pixel rows down).
    const PixelPoint a = reduced.points.front();
    const PixelPoint b = reduced.points.back();
    const double slope = double(b.y - a.y) / double(b.x - a.x);
    QVERIFY(std::abs(slope + double(box.bottom - box.top) / double(box.right - box.left)) < 1e-3);
}

void tst_TraceReduction::excursionsBeyondOneSideAreCut()
{
    // A trace that leaves the box upward for a long stretch: the stretch's
    // inner segments draw nothing and are left out; the way out and back stays.
    Column x;
    Column y;
    for (int i = 0; i < 600; ++i) {
        x.push_back(i);
        y.push_back(i >= 100 && i < 500 ? 1000.0 + (i % 7) : 0.0);
    }
    const Trace t(x, y);
    const ScaleMap xm(0, 599, box.left, box.right);
    const ScaleMap ym(-1, 1, box.bottom, box.top);
    ReducedTrace reduced;
    reduceTrace(t.view, xm, ym, box, reduced);
    QCOMPARE(reduced.runEnds.size(), std::size_t(2));
    std::size_t start = 0;
    for (std::size_t end : reduced.runEnds) {
        for (std::size_t i = start + 1; i < end; ++i)
            QVERIFY(reduced.points[i - 1].y >= box.top - ReductionMargin || reduced.points[i].y >= box.top - ReductionMargin);
        start = end;
    }
}

void tst_TraceReduction::degenerateTraces()
{
    const ScaleMap xm(0, 10, box.left, box.right);
    const ScaleMap ym(0, 10, box.bottom, box.top);
    ReducedTrace reduced;

    const Trace empty({}, {});
    reduceTrace(empty.view, xm, ym, box, reduced);
    QVERIFY(reduced.points.empty());
    QVERIFY(reduced.runEnds.empty());

    // One pixel inside the box: one run of one point, drawn as a dot.
    const Trace single({5.0, 5.0}, {5.0, 5.0});
    reduceTrace(single.view, xm, ym, box, reduced);
    QCOMPARE(reduced.runEnds.size(), std::size_t(1));
    QCOMPARE(reduced.points.size(), std::size_t(1));
    QCOMPARE(reduced.points[0].x, xm.snap(5.0));

    const Trace outside({50.0}, {5.0});
    reduceTrace(outside.view, xm, ym, box, reduced);
    QVERIFY(reduced.points.empty());
}

QTEST_APPLESS_MAIN(tst_TraceReduction)
#include "tst_tracereduction.moc"
