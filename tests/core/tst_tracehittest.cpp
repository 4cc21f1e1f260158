/*
 * Checks hit testing of a drawn trace: whether a pointer lies within a pick distance of a segment
 * between pixel points, and which sample index a pointer over a whole trace picks, with -1 for no
 * hit. Each trace case runs both the indexed search, hitTestTrace, and the plain walk,
 * hitTestTraceLinear, and requires the same answer, so the walk serves as the reference. Cases are
 * given at device pixel ratio 1, where the fixtures' values are pixels, and at ratio 2, where
 * pointerPick turns one panel pixel into a block of device pixels. The last test compares both
 * searches on long random traces at several ratios and zooms.
 */
#include "MinMaxPyramid.h"
#include "TraceFixtures.h"
#include "TraceHitTest.h"

#include <QTest>

#include <cmath>
#include <random>
#include <vector>

namespace {

using Column = std::vector<double>;

// A trace with its indexes, as a series holds it.
struct Trace
{
    Column x;
    Column y;
    // Built over y for every trace; xIndex is built only when x is not non-decreasing, as the
    // constructor decides.
    MinMaxPyramid yIndex;
    MinMaxPyramid xIndex;
    // Holds raw pointers into this object's columns and indexes, so a Trace is used where it is
    // built: a copy's view would still point at the original.
    TraceView view;

    Trace(Column xs, Column ys) : x(std::move(xs)), y(std::move(ys))
    {
        yIndex.build(y.data(), y.size());
        view.x = x.data();
        view.y = y.data();
        view.count = x.size();
        view.yIndex = &yIndex;
        view.xMonotonic = isNonDecreasing(x.data(), x.size());
        // A non-decreasing x leaves the view without an x index; otherwise the x index is built
        // and linked.
        if (!view.xMonotonic) {
            xIndex.build(x.data(), x.size());
            view.xIndex = &xIndex;
        }
    }
};

// Values are pixels: the fixtures read as drawn.
const ScaleMap identity(0.0, 1000.0, 0.0, 1000.0);

}

// Each test slot with a _data twin runs once per row that twin adds.
class tst_TraceHitTest : public QObject
{
    Q_OBJECT

private slots:
    void segmentDistance_data();
    void segmentDistance();
    void segmentNearThePointersDevicePixels_data();
    void segmentNearThePointersDevicePixels();
    void pick_data();
    void pick();
    void pickOnDevicePixels_data();
    void pickOnDevicePixels();
    void indexedSearchAgreesWithWalk_data();
    void indexedSearchAgreesWithWalk();
};

// Pick distance is 1 pixel: (5, 2) is 2 off, (11, 1) is √2 ≈ 1.41 from the end (10, 0), (5, 6) is
// 1/√2 ≈ 0.71 from the line y = x and (5, 7) is 2/√2 ≈ 1.41 from it.
void tst_TraceHitTest::segmentDistance_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<QPoint>("p");
    QTest::addColumn<bool>("within");

    QTest::newRow("on the segment") << QPoint(0, 0) << QPoint(10, 0) << QPoint(5, 0) << true;
    QTest::newRow("1 pixel off the middle") << QPoint(0, 0) << QPoint(10, 0) << QPoint(5, 1) << true;
    QTest::newRow("2 pixels off the middle") << QPoint(0, 0) << QPoint(10, 0) << QPoint(5, 2) << false;
    QTest::newRow("1 pixel past the end") << QPoint(0, 0) << QPoint(10, 0) << QPoint(11, 0) << true;
    QTest::newRow("diagonally past the end") << QPoint(0, 0) << QPoint(10, 0) << QPoint(11, 1) << false;
    QTest::newRow("1 pixel before the start") << QPoint(0, 0) << QPoint(10, 0) << QPoint(-1, 0) << true;
    QTest::newRow("near a diagonal") << QPoint(0, 0) << QPoint(10, 10) << QPoint(5, 6) << true;
    QTest::newRow("1.41 from a diagonal") << QPoint(0, 0) << QPoint(10, 10) << QPoint(5, 7) << false;
    QTest::newRow("steep, exactly 1 across") << QPoint(0, 0) << QPoint(0, 100) << QPoint(1, 50) << true;
    QTest::newRow("a point segment") << QPoint(3, 3) << QPoint(3, 3) << QPoint(4, 3) << true;
    QTest::newRow("a point segment, diagonal") << QPoint(3, 3) << QPoint(3, 3) << QPoint(4, 4) << false;
}

void tst_TraceHitTest::segmentDistance()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(QPoint, p);
    QFETCH(bool, within);
    // Ends, pointer pixel and a pick distance of 1 pixel.
    QCOMPARE(segmentWithin({a.x(), a.y()}, {b.x(), b.y()}, p.x(), p.y(), 1.0), within);
    // At ratio 1 the pointer's pixels are the one pixel: the same test.
    QCOMPARE(segmentWithinPick({a.x(), a.y()}, {b.x(), b.y()}, pointerPick({p.x(), p.y()}, 1.0)), within);
}

void tst_TraceHitTest::segmentNearThePointersDevicePixels_data()
{
    QTest::addColumn<QPoint>("a");
    QTest::addColumn<QPoint>("b");
    QTest::addColumn<bool>("within");

    // Panel pixel (10, 10) at ratio 2: device pixels 19..20 both ways, pick
    // distance 2 device pixels.
    QTest::newRow("through the pixels") << QPoint(0, 19) << QPoint(40, 21) << true;
    // The block's bottom row is 20, so a line on row 22 is 2 away and one on row 23 is 3 away.
    QTest::newRow("2 below") << QPoint(0, 22) << QPoint(40, 22) << true;
    QTest::newRow("3 below") << QPoint(0, 23) << QPoint(40, 23) << false;
    QTest::newRow("2 above") << QPoint(0, 17) << QPoint(40, 17) << true;
    QTest::newRow("3 above") << QPoint(0, 16) << QPoint(40, 16) << false;
    QTest::newRow("2 right, vertical") << QPoint(22, 0) << QPoint(22, 40) << true;
    QTest::newRow("3 left, vertical") << QPoint(16, 0) << QPoint(16, 40) << false;
    QTest::newRow("ending 2 left of the pixels") << QPoint(0, 20) << QPoint(17, 20) << true;
    QTest::newRow("ending 3 left of the pixels") << QPoint(0, 20) << QPoint(16, 20) << false;
    // The line x + y = 42 lies 2/√2 ≈ 1.41 from the block's corner (20, 20); x + y = 43 lies 3/√2
    // ≈ 2.12 from it, beyond 2.
    QTest::newRow("diagonal past a corner, 1.41 off") << QPoint(22, 20) << QPoint(20, 22) << true;
    QTest::newRow("diagonal past a corner, 2.12 off") << QPoint(23, 20) << QPoint(20, 23) << false;
    QTest::newRow("a point segment 2 off") << QPoint(22, 20) << QPoint(22, 20) << true;
    // (22, 22) is 2 off in each axis but √8 ≈ 2.83 from the corner (20, 20).
    QTest::newRow("a point segment diagonally off") << QPoint(22, 22) << QPoint(22, 22) << false;
}

void tst_TraceHitTest::segmentNearThePointersDevicePixels()
{
    QFETCH(QPoint, a);
    QFETCH(QPoint, b);
    QFETCH(bool, within);
    // One pick for every row; the two checks pin where its block lies.
    const PointerPick pick = pointerPick({10, 10}, 2.0);
    QCOMPARE(pick.left, Pixel(19));
    QCOMPARE(pick.bottom, Pixel(20));
    QCOMPARE(segmentWithinPick({a.x(), a.y()}, {b.x(), b.y()}, pick), within);
    // Swapped ends must give the same answer.
    QCOMPARE(segmentWithinPick({b.x(), b.y()}, {a.x(), a.y()}, pick), within);
}

void tst_TraceHitTest::pick_data()
{
    QTest::addColumn<Column>("x");
    QTest::addColumn<Column>("y");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("index");

    // Samples (10, 10), (20, 10), (20, 30), (40, 30): a step with a vertical middle segment.
    const Column stepX{10, 20, 20, 40};
    const Column stepY{10, 10, 30, 30};
    // Segment 0 runs along row 10 from x 10 to 20; a hit on a segment reports the index of its
    // first sample.
    QTest::newRow("1 pixel from a segment gives its first sample") << stepX << stepY << QPoint(15, 11) << 0;
    QTest::newRow("2 pixels from a segment is no hit") << stepX << stepY << QPoint(15, 12) << -1;
    // (20, 10) is both the end of segment 0 and sample 1 itself; the sample gives 1, not 0.
    QTest::newRow("a sample exactly at the pixel wins") << stepX << stepY << QPoint(20, 10) << 1;
    QTest::newRow("the first sample exactly") << stepX << stepY << QPoint(10, 10) << 0;
    QTest::newRow("beside a vertical segment") << stepX << stepY << QPoint(21, 20) << 1;
    QTest::newRow("2 pixels beside a vertical segment") << stepX << stepY << QPoint(22, 20) << -1;
    // The 1-pixel band reaches past a segment's end: (41, 30) is 1 from (40, 30) and reports
    // segment 2.
    QTest::newRow("1 pixel past the last sample") << stepX << stepY << QPoint(41, 30) << 2;
    QTest::newRow("far away") << stepX << stepY << QPoint(500, 500) << -1;
    // In sample order: an earlier segment passing near beats a later sample exactly there.
    QTest::newRow("earlier segment beats later exact sample")
        << Column{0, 10, 10, 5} << Column{0, 0, 5, 1} << QPoint(5, 1) << 0;
    // Segment 2 runs back from (10, 4) to (0, 4); with x going back the Trace also builds its x
    // index.
    QTest::newRow("x going back") << Column{0, 10, 10, 0} << Column{0, 0, 4, 4} << QPoint(5, 4) << 2;
    QTest::newRow("x going back, first pass") << Column{0, 10, 10, 0} << Column{0, 0, 4, 4} << QPoint(5, 0) << 0;
    QTest::newRow("single sample") << Column{7} << Column{7} << QPoint(7, 7) << 0;
    // One sample makes no segment, so only its exact pixel picks it, not the 1-pixel band.
    QTest::newRow("single sample, 1 pixel off: no segment") << Column{7} << Column{7} << QPoint(7, 8) << -1;
}

void tst_TraceHitTest::pick()
{
    QFETCH(Column, x);
    QFETCH(Column, y);
    QFETCH(QPoint, pointer);
    QFETCH(int, index);
    const Trace t(x, y);
    const PixelPoint p{pointer.x(), pointer.y()};
    // The indexed search and the walk must agree row by row.
    QCOMPARE(hitTestTrace(t.view, identity, identity, p), std::ptrdiff_t(index));
    QCOMPARE(hitTestTraceLinear(t.view, identity, identity, p), std::ptrdiff_t(index));
}

void tst_TraceHitTest::pickOnDevicePixels_data()
{
    QTest::addColumn<Column>("x");
    QTest::addColumn<Column>("y");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("index");

    // Values are panel pixels, drawn at ratio 2: the samples below land on
    // device pixels (20, 20), (40, 20), (40, 60), (80, 60).
    const Column stepX{10, 20, 20, 40};
    // Segment 0 lies on device row 20; as panel pixel 10 covers device pixels 19..20, panel row 11
    // covers 21..22, 1 away and a hit, and row 12 covers 23..24, 3 away and beyond the 2-pixel
    // pick.
    const Column stepY{10, 10, 30, 30};
    QTest::newRow("on a sample's panel pixel") << stepX << stepY << QPoint(20, 10) << 1;
    QTest::newRow("1 panel pixel above a segment") << stepX << stepY << QPoint(15, 9) << 0;
    QTest::newRow("1 panel pixel below a segment") << stepX << stepY << QPoint(15, 11) << 0;
    QTest::newRow("2 panel pixels above a segment") << stepX << stepY << QPoint(15, 8) << -1;
    QTest::newRow("2 panel pixels below a segment") << stepX << stepY << QPoint(15, 12) << -1;
    QTest::newRow("beside a vertical segment") << stepX << stepY << QPoint(21, 20) << 1;
    QTest::newRow("2 beside a vertical segment") << stepX << stepY << QPoint(22, 20) << -1;
    QTest::newRow("single sample, 1 panel pixel off: no segment") << Column{7} << Column{7} << QPoint(8, 7) << -1;
}

void tst_TraceHitTest::pickOnDevicePixels()
{
    QFETCH(Column, x);
    QFETCH(Column, y);
    QFETCH(QPoint, pointer);
    QFETCH(int, index);
    const Trace t(x, y);
    // Scale maps and pointer are both turned to device pixels at ratio 2, so the searches compare
    // like with like.
    const ScaleMap device = identity.toDevice(2.0);
    const PointerPick pick = pointerPick({pointer.x(), pointer.y()}, 2.0);
    QCOMPARE(hitTestTrace(t.view, device, device, pick), std::ptrdiff_t(index));
    QCOMPARE(hitTestTraceLinear(t.view, device, device, pick), std::ptrdiff_t(index));
}

void tst_TraceHitTest::indexedSearchAgreesWithWalk_data()
{
    QTest::addColumn<bool>("sweep");
    QTest::addColumn<int>("count");
    QTest::addColumn<double>("ratio");
    // Which x range the plot shows: all of it, a slice in the middle (most
    // samples lie beyond the box on both sides), or all of it right to left.
    QTest::addColumn<QString>("view");
    QTest::newRow("monotonic, many per column") << false << 200000 << 1.0 << "all";
    QTest::newRow("monotonic, few per column") << false << 300 << 1.0 << "all";
    QTest::newRow("swept back and forth") << true << 100000 << 1.0 << "all";
    QTest::newRow("monotonic, many per column, ratio 2") << false << 200000 << 2.0 << "all";
    QTest::newRow("monotonic, few per column, ratio 2") << false << 300 << 2.0 << "all";
    QTest::newRow("swept back and forth, ratio 2") << true << 100000 << 2.0 << "all";
    QTest::newRow("monotonic, few per column, ratio 1.5") << false << 300 << 1.5 << "all";
    // The box shows only 1% of the x span.
    QTest::newRow("monotonic, zoomed into the middle") << false << 200000 << 1.0 << "slice";
    QTest::newRow("monotonic, x drawn right to left") << false << 200000 << 1.0 << "reversed";
    QTest::newRow("swept, zoomed into the middle") << true << 100000 << 1.0 << "slice";
}

void tst_TraceHitTest::indexedSearchAgreesWithWalk()
{
    QFETCH(bool, sweep);
    QFETCH(int, count);
    QFETCH(double, ratio);
    QFETCH(QString, view);
    const auto n = std::size_t(count);
    // The seed is the sample count, so each row's trace and pointers repeat on every run.
    RandomWalk walk{std::uint64_t(count)};
    const auto [x, y] = walk.trace(n, sweep ? 6 : 0);
    // The pointers come from the same sequence, after the trace.
    std::mt19937_64 &rng = walk.engine();
    const Trace t(x, y);
    // Scale ranges are the data's extremes, so with "all" every sample maps inside the box.
    const auto [ylo, yhi] = std::minmax_element(y.begin(), y.end());
    const auto [xlo, xhi] = std::minmax_element(x.begin(), x.end());
    const double span = *xhi - *xlo;
    const ScaleMap xm = view == QLatin1String("slice")
                            ? ScaleMap(*xlo + 0.4 * span, *xlo + 0.41 * span, 60, 649)
                            : view == QLatin1String("reversed") ? ScaleMap(*xhi, *xlo, 60, 649)
                                                                : ScaleMap(*xlo, *xhi, 60, 649);
    // The largest y maps to row 20, the top, as pixel rows grow downward.
    const ScaleMap ym(*ylo, *yhi, 459, 20);
    const ScaleMap xd = xm.toDevice(ratio);
    const ScaleMap yd = ym.toDevice(ratio);

    int hits = 0;
    // 200 pointers, alternating between near a sample and anywhere in the box.
    for (int k = 0; k < 200; ++k) {
        PixelPoint p;
        if (k % 2 == 0) {
            // Near a drawn sample, so that many pointers hit.
            std::size_t i = rng() % n;
            // Draws again, up to 10000 times, until the sample's x snaps inside columns 60..649;
            // in the "slice" rows most samples lie outside.
            for (int tries = 0; tries < 10000 && (xm.snap(x[i]) < 60 || xm.snap(x[i]) > 649); ++tries)
                i = rng() % n; // one in view
            // rng() % 5 - 2 is -2..2, so the pointer lands within 2 panel pixels of the sample in
            // each axis.
            p = {xm.snap(x[i]) + int(rng() % 5) - 2, ym.snap(y[i]) + int(rng() % 5) - 2};
        } else {
            // Uniform over columns 60..649 and rows 20..459, the box in panel pixels.
            p = {60 + int(rng() % 590), 20 + int(rng() % 440)};
        }
        // Pointers are chosen in panel pixels with xm and ym, while the searches get the device
        // maps xd and yd.
        const PointerPick pick = pointerPick(p, ratio);
        // The walk's answer is the reference for the indexed search.
        const std::ptrdiff_t expected = hitTestTraceLinear(t.view, xd, yd, pick);
        QCOMPARE(hitTestTrace(t.view, xd, yd, pick), expected);
        hits += expected >= 0;
    }
    QVERIFY(hits > 25); // the comparison covered hits, not only misses
}

// Runs the tests without a QApplication; none of them creates a widget.
QTEST_APPLESS_MAIN(tst_TraceHitTest)
#include "tst_tracehittest.moc"
