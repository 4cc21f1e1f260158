/*
 * Qt Test suite that drives a ChartPanel and its LineSeries with synthetic mouse, wheel and leave
 * events and with offscreen renders, then checks the axis ranges, zoom and pan gestures, hover hit
 * tests and signal order, series ownership, and layout results such as ticks, labels, titles and
 * the legend. Most cases build a Fixture, a 671 x 510 panel showing one 101-sample diagonal, and
 * use pixelOf to turn a sample index into the pixel it is drawn at. Cases that depend on real
 * window geometry or on QTest's mouse helpers show the panel and wait until it is exposed. Cases
 * that send events directly or only render skip that step. Series are parented to the application,
 * so they outlive any panel.
 */
#include "AxisValueFormat.h"
#include "ChartPanel.h"
#include "LineSeries.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <memory>
#include <vector>

namespace {

using Column = std::vector<double>;

// The window owns the series, not a panel; here the application does, so a
// series outlives every panel it was shown on.
LineSeries *makeSeries(const Column &x, const Column &y)
{
    // The columns are copied into new shared const vectors, so callers can pass temporaries such
    // as braced lists; the count given is the x column's length.
    auto *s = new LineSeries(qApp);
    s->setData(std::make_shared<const Column>(x), std::make_shared<const Column>(y), x.size());
    return s;
}

// A diagonal from (0, 0) to (100, 50) on a panel of the first tiled size.
struct Fixture
{
    ChartPanel panel;
    LineSeries *series;

    Fixture()
    {
        // The size is set before the series is added, so every layout the fixture triggers uses it
        // even though the panel is never shown unless a test does so.
        panel.resize(671, 510);
        Column x;
        Column y;
        // Sample i is (i, i / 2), so the automatic ranges are 0..100 across and 0..50 up; the
        // unzoom and wheel tests compare against these bounds.
        for (int i = 0; i <= 100; ++i) {
            x.push_back(i);
            y.push_back(i / 2.0);
        }
        series = makeSeries(x, y);
        // The legend stays hidden so the plot keeps its full width; noSeriesEventsOverTheLegend
        // turns it on to see the plot narrow.
        series->setShowInLegend(false);
        panel.AddSeries(series);
    }

    // The pixel sample i is drawn at.
    QPoint pixelOf(std::size_t i)
    {
        // Forces a layout first so the axes' scale maps match the current size and range before a
        // value is snapped to a pixel.
        panel.ensureLayout();
        return QPoint(int(panel.BottomAxis().scaleMap().snap(series->x(i))),
                      int(panel.LeftAxis().scaleMap().snap(series->y(i))));
    }
};

void hover(QWidget *w, QPoint pos)
{
    // A plain move with no button pressed, sent straight to the widget, so hover can be tested on
    // a panel that was never shown.
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

void leave(QWidget *w)
{
    // A bare Leave event, the same kind the panel receives when the pointer exits it.
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

void drag(QWidget *w, Qt::MouseButton button, QPoint from, QPoint to)
{
    // The two moves give the panel motion while the button is held, first to the midpoint and then
    // to the end, before the release completes the gesture.
    QTest::mousePress(w, button, Qt::NoModifier, from);
    QTest::mouseMove(w, (from + to) / 2);
    QTest::mouseMove(w, to);
    QTest::mouseRelease(w, button, Qt::NoModifier, to);
}

struct Range
{
    // Bottom axis minimum and maximum, then left axis minimum and maximum, taken as a snapshot so
    // a pan can be compared before and after.
    double x1, x2, y1, y2;
};

Range rangeOf(const ChartPanel &p)
{
    return {p.BottomAxis().Minimum(), p.BottomAxis().Maximum(), p.LeftAxis().Minimum(), p.LeftAxis().Maximum()};
}

}

// Each slot ending in _data supplies the rows for the slot of the same name without the suffix;
// the groups cover ranges, gestures, hit testing and signals, ownership, and layout and painting.
class tst_ChartPanel : public QObject
{
    Q_OBJECT

private slots:
    void automaticRangeIsTheDataExtent();
    void emptyAndFlatRangesAreWidened_data();
    void emptyAndFlatRangesAreWidened();

    void zoomRectangleSetsBothRanges();
    void zoomNeedsSixteenPixelsBothWays_data();
    void zoomNeedsSixteenPixelsBothWays();
    void dragLeftOrUpUnzooms_data();
    void dragLeftOrUpUnzooms();
    void rightDragPans();
    void wheelChangesNothing();
    void zoomRectangleIsDrawnWhileDragging_data();
    void zoomRectangleIsDrawnWhileDragging();

    void hitTestThroughThePanel_data();
    void hitTestThroughThePanel();
    void pointerMoveOrderAndOneSignalPerChange();
    void seriesTestedFromLastToFirst();
    void noSeriesEventsWhileDraggingOrPanning_data();
    void noSeriesEventsWhileDraggingOrPanning();
    void noSeriesEventsOverTheLegend();
    void leavingThePanel();
    void movingOntoAChildLeavesThePanel();

    void attachDetachAndOrder();
    void destructorLeavesItsSeriesDetached();
    void destroyedSeriesLeavesItsPanel();

    void tickValuesComeFromTheLayout();
    void labelsUseTheFormatAndTheHook();
    void hiddenTitlesGiveTheirRoom();
    void coloursReachThePixels();
    void panelsWithoutRoomStillPaint();
    void axesKeepTwoDistinctLabels_data();
    void axesKeepTwoDistinctLabels();
    void zoomTooDeepForTheFormatShowsOneLabel();
    void tracesAreDrawnOverTheFrame();
    void titlesKeepClearOfTheReservedCorner();
    void hugeTitlesAndLegendsAreCut();
};

void tst_ChartPanel::automaticRangeIsTheDataExtent()
{
    ChartPanel panel;
    // The first series spans x 2..10 and y -3..5; the second pulls the x minimum to -1 and the y
    // maximum to 7.5.
    panel.AddSeries(makeSeries({2, 5, 10}, {-3, 5, 1}));
    QCOMPARE(panel.BottomAxis().Minimum(), 2.0);
    QCOMPARE(panel.BottomAxis().Maximum(), 10.0);
    QCOMPARE(panel.LeftAxis().Minimum(), -3.0);
    QCOMPARE(panel.LeftAxis().Maximum(), 5.0);
    panel.AddSeries(makeSeries({-1, 3}, {0, 7.5}));
    QCOMPARE(panel.BottomAxis().Minimum(), -1.0);
    QCOMPARE(panel.LeftAxis().Maximum(), 7.5);
    // The right and top axes follow the left and bottom ones.
    QCOMPARE(panel.RightAxis().Maximum(), 7.5);
    QCOMPARE(panel.TopAxis().Minimum(), -1.0);
    // Data added later moves the range.
    panel.Series(0)->AddXY(20, -9);
    QCOMPARE(panel.BottomAxis().Maximum(), 20.0);
    QCOMPARE(panel.LeftAxis().Minimum(), -9.0);
}

void tst_ChartPanel::emptyAndFlatRangesAreWidened_data()
{
    QTest::addColumn<Column>("y");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    // Per the rows, no data gives 0..1, a flat zero gives -1..1, and a flat nonzero value is
    // widened by a tenth of its size on each side: 50 gives 45..55 and -2e-9 gives
    // -2.2e-9..-1.8e-9.
    QTest::newRow("no data") << Column{} << 0.0 << 1.0;
    QTest::newRow("flat at zero") << Column{0, 0, 0} << -1.0 << 1.0;
    QTest::newRow("flat at 50") << Column{50, 50} << 45.0 << 55.0;
    QTest::newRow("flat below zero") << Column{-2e-9, -2e-9} << -2.2e-9 << -1.8e-9;
}

void tst_ChartPanel::emptyAndFlatRangesAreWidened()
{
    QFETCH(Column, y);
    QFETCH(double, min);
    QFETCH(double, max);
    ChartPanel panel;
    // Every x is 1, so the bottom range is flat as well; only the strict inequality below is
    // required of it.
    Column x(y.size(), 1.0);
    panel.AddSeries(makeSeries(x, y));
    QCOMPARE(panel.LeftAxis().Minimum(), min);
    QCOMPARE(panel.LeftAxis().Maximum(), max);
    QVERIFY(panel.BottomAxis().Minimum() < panel.BottomAxis().Maximum());
}

void tst_ChartPanel::zoomRectangleSetsBothRanges()
{
    Fixture f;
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    const QRect plot = f.panel.plotRect();
    // The drag starts 100 x 50 pixels inside the plot and covers 200 x 150 pixels, down and to the
    // right.
    const QPoint from = plot.topLeft() + QPoint(100, 50);
    const QPoint to = from + QPoint(200, 150);
    // The maps are copied before the drag because the zoom replaces the ranges they describe.
    const ScaleMap xm = f.panel.BottomAxis().scaleMap();
    const ScaleMap ym = f.panel.LeftAxis().scaleMap();

    drag(&f.panel, Qt::LeftButton, from, to);
    QVERIFY(!f.panel.BottomAxis().isAutomatic());
    QVERIFY(!f.panel.LeftAxis().isAutomatic());
    QCOMPARE(f.panel.BottomAxis().Minimum(), xm.toValue(from.x()));
    QCOMPARE(f.panel.BottomAxis().Maximum(), xm.toValue(to.x()));
    // Screen y grows downward, so the new left minimum comes from the lower pixel, to.y, and the
    // maximum from from.y.
    QCOMPARE(f.panel.LeftAxis().Minimum(), ym.toValue(to.y()));
    QCOMPARE(f.panel.LeftAxis().Maximum(), ym.toValue(from.y()));
    // The data stay as they are.
    QCOMPARE(f.series->count(), std::size_t(101));
}

void tst_ChartPanel::zoomNeedsSixteenPixelsBothWays_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("zooms");
    // A zoom needs at least 16 pixels both across and down: 15 in either direction, or a flat
    // drag, leaves the axes automatic.
    QTest::newRow("16 x 16 zooms") << QPoint(16, 16) << true;
    QTest::newRow("15 across") << QPoint(15, 80) << false;
    QTest::newRow("15 down") << QPoint(80, 15) << false;
    QTest::newRow("16 across, 80 down") << QPoint(16, 80) << true;
    QTest::newRow("flat drag") << QPoint(200, 0) << false;
}

void tst_ChartPanel::zoomNeedsSixteenPixelsBothWays()
{
    QFETCH(QPoint, move);
    QFETCH(bool, zooms);
    Fixture f;
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    const QPoint from = f.panel.plotRect().center();
    drag(&f.panel, Qt::LeftButton, from, from + move);
    QCOMPARE(!f.panel.BottomAxis().isAutomatic(), zooms);
    QCOMPARE(!f.panel.LeftAxis().isAutomatic(), zooms);
}

void tst_ChartPanel::dragLeftOrUpUnzooms_data()
{
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<bool>("unzooms");
    // Any move at least 16 pixels to the left or up undoes the zoom; (-15, -3) stays within 15
    // pixels both ways and counts as a click that changes nothing.
    QTest::newRow("left") << QPoint(-40, 0) << true;
    QTest::newRow("up") << QPoint(0, -40) << true;
    QTest::newRow("left and down") << QPoint(-30, 30) << true;
    QTest::newRow("up and right") << QPoint(30, -30) << true;
    QTest::newRow("left by 16") << QPoint(-16, 0) << true;
    QTest::newRow("left by 15: a click") << QPoint(-15, -3) << false;
}

void tst_ChartPanel::dragLeftOrUpUnzooms()
{
    QFETCH(QPoint, move);
    QFETCH(bool, unzooms);
    Fixture f;
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    const QPoint c = f.panel.plotRect().center();
    // A first 200 x 200 zoom around the centre gives the second drag a zoom to undo.
    drag(&f.panel, Qt::LeftButton, c - QPoint(100, 100), c + QPoint(100, 100));
    QVERIFY(!f.panel.BottomAxis().isAutomatic());
    drag(&f.panel, Qt::LeftButton, c, c + move);
    QCOMPARE(f.panel.BottomAxis().isAutomatic(), unzooms);
    QCOMPARE(f.panel.LeftAxis().isAutomatic(), unzooms);
    if (unzooms) {
        // After undoing, the ranges return to the fixture's data extent of 0..100 and 0..50.
        QCOMPARE(f.panel.BottomAxis().Minimum(), 0.0);
        QCOMPARE(f.panel.BottomAxis().Maximum(), 100.0);
        QCOMPARE(f.panel.LeftAxis().Maximum(), 50.0);
    }
}

void tst_ChartPanel::rightDragPans()
{
    Fixture f;
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    const ScaleMap xm = f.panel.BottomAxis().scaleMap();
    const ScaleMap ym = f.panel.LeftAxis().scaleMap();
    const Range before = rangeOf(f.panel);
    const QPoint from = f.panel.plotRect().center();
    drag(&f.panel, Qt::RightButton, from, from + QPoint(60, -30));

    const Range after = rangeOf(f.panel);
    // Panning 60 pixels right gives dx = value(from.x) - value(from.x + 60), which is negative, so
    // the range moves left while the content follows the pointer.
    const double dx = xm.toValue(from.x()) - xm.toValue(from.x() + 60); // content follows the pointer
    // Moving up 30 pixels reaches a larger value, so dy is negative as well and the visible range
    // moves down.
    const double dy = ym.toValue(from.y()) - ym.toValue(from.y() - 30);
    QCOMPARE(after.x1, before.x1 + dx);
    QCOMPARE(after.x2, before.x2 + dx);
    QCOMPARE(after.y1, before.y1 + dy);
    QCOMPARE(after.y2, before.y2 + dy);
    QVERIFY(dx < 0 && dy < 0);
    QVERIFY(!f.panel.isPanning());
}

void tst_ChartPanel::wheelChangesNothing()
{
    Fixture f;
    const QPoint c = f.panel.plotRect().center();
    // One notch of vertical wheel delta (120) on an unshown panel; both axes must stay automatic
    // with the bottom maximum still 100.
    QWheelEvent wheel(c, f.panel.mapToGlobal(c), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.panel, &wheel);
    QVERIFY(f.panel.BottomAxis().isAutomatic());
    QVERIFY(f.panel.LeftAxis().isAutomatic());
    QCOMPARE(f.panel.BottomAxis().Maximum(), 100.0);
}

void tst_ChartPanel::zoomRectangleIsDrawnWhileDragging_data()
{
    QTest::addColumn<QPoint>("travel");
    QTest::addColumn<bool>("drawn");
    // The rectangle is expected on exactly the rows whose release would zoom; the row names give
    // what each release does instead.
    QTest::newRow("right and down: zooms") << QPoint(100, 100) << true;
    QTest::newRow("least zoom") << QPoint(16, 16) << true;
    QTest::newRow("right, a little up: undoes the zoom") << QPoint(150, -5) << false;
    QTest::newRow("long and flat: nothing") << QPoint(150, 3) << false;
    QTest::newRow("narrow and tall: nothing") << QPoint(15, 100) << false;
    QTest::newRow("left and up: undoes the zoom") << QPoint(-100, -100) << false;
}

// The dashed rectangle promises a zoom: it shows only while releasing there
// would zoom, and goes with the release.
void tst_ChartPanel::zoomRectangleIsDrawnWhileDragging()
{
    QFETCH(QPoint, travel);
    QFETCH(bool, drawn);
    Fixture f;
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    // The test expects the rectangle in the left axis colour, so it sets that colour to blue and
    // probes for blue pixels.
    f.panel.LeftAxis().setAxisColor(Qt::blue);
    const QPoint from = f.panel.plotRect().topLeft() + QPoint(300, 120);
    const QPoint to = from + travel;
    QTest::mousePress(&f.panel, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(&f.panel, to);
    QVERIFY(f.panel.isZoomDragging());
    QImage image(f.panel.size(), QImage::Format_RGB32);
    // The render happens between the move and the release, so it captures the panel mid-drag.
    f.panel.render(&image);
    // The corner at the press and the middle of the edge along the drag.
    const QPoint edge(from.x() + travel.x() / 2, from.y());
    QCOMPARE(image.pixelColor(from) == QColor(Qt::blue), drawn);
    QCOMPARE(image.pixelColor(edge) == QColor(Qt::blue), drawn);
    QTest::mouseRelease(&f.panel, Qt::LeftButton, Qt::NoModifier, to);
    QVERIFY(!f.panel.isZoomDragging());
    f.panel.render(&image);
    // After the release the press corner must not be blue, so the rectangle must be gone.
    QVERIFY(image.pixelColor(from) != QColor(Qt::blue));
}

void tst_ChartPanel::hitTestThroughThePanel_data()
{
    // An expected value of -2 is a marker, not an index: it accepts either end sample of the
    // segment next to the pointer.
    QTest::addColumn<int>("sample");
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("expected");
    // The diagonal runs right and up: one pixel below-right of the line is a hit.
    QTest::newRow("exactly at a sample") << 40 << QPoint(0, 0) << 40;
    QTest::newRow("1 pixel below the line") << 40 << QPoint(0, 1) << -2;
    // Three pixels below the line is far enough to miss, as is two pixels left of sample 0, which
    // lies outside the plot.
    QTest::newRow("3 pixels below the line") << 40 << QPoint(0, 3) << -1;
    QTest::newRow("the first sample") << 0 << QPoint(0, 0) << 0;
    QTest::newRow("outside the plot") << 0 << QPoint(-2, 0) << -1;
}

void tst_ChartPanel::hitTestThroughThePanel()
{
    QFETCH(int, sample);
    QFETCH(QPoint, offset);
    QFETCH(int, expected);
    Fixture f;
    const QPoint p = f.pixelOf(std::size_t(sample)) + offset;
    // Asks the series directly for the sample under a panel pixel; the layout is already current
    // because pixelOf forced it.
    const std::ptrdiff_t index = f.series->GetCursorValueIndex(p);
    if (expected == -2) {
        // Near the line: the segment's first sample, which is sample - 1 or sample.
        QVERIFY(index == sample - 1 || index == sample);
    } else {
        QCOMPARE(index, std::ptrdiff_t(expected));
    }
    // A series on no panel has no axes to map through, so the same pixel yields -1 even though the
    // series has a point.
    LineSeries detached;
    detached.AddXY(0, 0);
    QCOMPARE(detached.GetCursorValueIndex(p), std::ptrdiff_t(-1));
}

void tst_ChartPanel::pointerMoveOrderAndOneSignalPerChange()
{
    Fixture f;
    QStringList events;
    // Every slot appends its event name, giving the exact emission order. The QCOMPARE inside a
    // slot checks that the sender is passed as the argument.
    connect(&f.panel, &ChartPanel::mouseMoved, this, [&](ChartPanel *p, QPointF) {
        QCOMPARE(p, &f.panel);
        events << "moved";
    });
    connect(f.series, &LineSeries::mouseEntered, this, [&](LineSeries *s) {
        QCOMPARE(s, f.series);
        events << "entered";
    });
    connect(f.series, &LineSeries::mouseLeft, this, [&](LineSeries *) { events << "left"; });

    // Landing on sample 50 emits mouseMoved before mouseEntered and records the position and
    // index.
    const QPoint on = f.pixelOf(50);
    hover(&f.panel, on);
    QCOMPARE(events, QStringList({"moved", "entered"}));
    QVERIFY(f.series->isHit());
    QCOMPARE(f.panel.lastPointerPosition(), on);
    QCOMPARE(f.series->GetCursorValueIndex(), std::ptrdiff_t(50));
    events.clear();
    // Moving to sample 51 stays on the trace, so no second mouseEntered follows.
    hover(&f.panel, f.pixelOf(51));
    QCOMPARE(events, QStringList({"moved"}));
    events.clear();
    // Forty pixels below the trace, the series emits mouseLeft after mouseMoved; ten pixels
    // further, still off the trace, only mouseMoved is emitted.
    hover(&f.panel, on + QPoint(0, 40));
    QCOMPARE(events, QStringList({"moved", "left"}));
    events.clear();
    hover(&f.panel, on + QPoint(0, 50));
    QCOMPARE(events, QStringList({"moved"}));
}

void tst_ChartPanel::seriesTestedFromLastToFirst()
{
    Fixture f;
    // The second series lies exactly on the first diagonal, so one pointer position hits both of
    // them.
    auto *second = makeSeries({0, 100}, {0, 50}); // on top of the first
    f.panel.AddSeries(second);
    QList<LineSeries *> entered;
    for (LineSeries *s : {f.series, second})
        connect(s, &LineSeries::mouseEntered, this, [&](LineSeries *hit) { entered << hit; });
    hover(&f.panel, f.pixelOf(0));
    // Both series report entering, the one added last first.
    QCOMPARE(entered, (QList<LineSeries *>{second, f.series}));
}

void tst_ChartPanel::noSeriesEventsWhileDraggingOrPanning_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("zoom rectangle") << Qt::LeftButton;
    QTest::newRow("panning") << Qt::RightButton;
}

void tst_ChartPanel::noSeriesEventsWhileDraggingOrPanning()
{
    QFETCH(Qt::MouseButton, button);
    Fixture f;
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    QSignalSpy moved(&f.panel, &ChartPanel::mouseMoved);
    QSignalSpy entered(f.series, &LineSeries::mouseEntered);
    // The press is 60 pixels below the trace, and the moves then cross samples 30 and 31.
    // mouseMoved still fires for each move, but no series hit is reported during the gesture.
    const QPoint start = f.pixelOf(20) + QPoint(0, 60);
    QTest::mousePress(&f.panel, button, Qt::NoModifier, start);
    QTest::mouseMove(&f.panel, f.pixelOf(30));
    QTest::mouseMove(&f.panel, f.pixelOf(31));
    QCOMPARE(moved.count(), 2);
    QCOMPARE(entered.count(), 0);
    // Releasing ends the gesture so the fixture is not destroyed mid-drag.
    QTest::mouseRelease(&f.panel, button, Qt::NoModifier, f.pixelOf(31));
}

void tst_ChartPanel::noSeriesEventsOverTheLegend()
{
    Fixture f;
    // Taken with the legend hidden, for comparison with the plot once the legend is shown.
    const QRect withoutLegend = f.panel.plotRect();
    f.series->setShowInLegend(true);
    f.series->setLegendTitle(QStringLiteral("a rather long vector name"));
    // The legend sits right of the plot, which gives up that room: it covers no trace.
    const QRect legend = f.panel.legendRect();
    const QRect plot = f.panel.plotRect();
    QVERIFY(legend.isValid());
    QVERIFY(legend.left() > plot.right() + 1);
    QVERIFY(legend.right() < f.panel.width());
    QCOMPARE(plot.left(), withoutLegend.left());
    QVERIFY(plot.right() < withoutLegend.right() - legend.width());

    // A level trace at the height of the legend's rows.
    const double yAtLegend = f.panel.LeftAxis().scaleMap().toValue(legend.center().y());
    auto *level = makeSeries({0, 100}, {yAtLegend, yAtLegend});
    level->setShowInLegend(false);
    f.panel.AddSeries(level);
    const QPoint inLegend(legend.center().x(), int(f.panel.LeftAxis().scaleMap().snap(yAtLegend)));
    QVERIFY(f.panel.legendRect().contains(inLegend));
    QSignalSpy moved(&f.panel, &ChartPanel::mouseMoved);
    QSignalSpy entered(level, &LineSeries::mouseEntered);
    // Over the legend the panel still reports the move, but the level trace is not hit even at its
    // own height.
    hover(&f.panel, inLegend);
    QCOMPARE(moved.count(), 1);
    QCOMPARE(entered.count(), 0);
    // Five pixels inside the plot's left edge, at the same height, the same trace is hit.
    hover(&f.panel, QPoint(f.panel.plotRect().left() + 5, inLegend.y()));
    QCOMPARE(entered.count(), 1);
}

void tst_ChartPanel::leavingThePanel()
{
    Fixture f;
    QStringList events;
    // The panel's mouseLeft must come before the series' mouseLeft.
    connect(&f.panel, &ChartPanel::mouseLeft, this, [&](ChartPanel *p) {
        QCOMPARE(p, &f.panel);
        events << "panel left";
    });
    connect(f.series, &LineSeries::mouseLeft, this, [&](LineSeries *) { events << "series left"; });
    hover(&f.panel, f.pixelOf(10));
    leave(&f.panel);
    QCOMPARE(events, QStringList({"panel left", "series left"}));
    // Leaving resets the stored position to (-1, -1) and the series index to -1.
    QCOMPARE(f.panel.lastPointerPosition(), QPoint(-1, -1));
    QCOMPARE(f.series->GetCursorValueIndex(), std::ptrdiff_t(-1));
    events.clear();
    leave(&f.panel); // not on the trace any more: only the panel's signal
    QCOMPARE(events, QStringList({"panel left"}));
}

// Qt gives a panel no Leave when the pointer moves onto one of its child
// widgets; for the user the pointer has left the plot all the same.
void tst_ChartPanel::movingOntoAChildLeavesThePanel()
{
    Fixture f;
    // A child widget in the panel's top-left corner, 20 x 20 pixels, away from the sample the
    // pointer uses.
    auto *button = new QPushButton(QStringLiteral("R"), &f.panel);
    button->setGeometry(2, 2, 20, 20);
    f.panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
    QStringList events;
    connect(&f.panel, &ChartPanel::mouseLeft, this, [&](ChartPanel *) { events << "panel left"; });
    connect(f.series, &LineSeries::mouseLeft, this, [&](LineSeries *) { events << "series left"; });
    QTest::mouseMove(&f.panel, f.pixelOf(10));
    QCOMPARE(f.series->GetCursorValueIndex(), std::ptrdiff_t(10));
    QTest::mouseMove(&f.panel, button->geometry().center());
    QCOMPARE(events, QStringList({"panel left", "series left"}));
    QCOMPARE(f.panel.lastPointerPosition(), QPoint(-1, -1));
    QCOMPARE(f.series->GetCursorValueIndex(), std::ptrdiff_t(-1));
    // Back on the panel, the pointer is tracked again.
    QTest::mouseMove(&f.panel, f.pixelOf(20));
    QCOMPARE(f.panel.lastPointerPosition(), f.pixelOf(20));
    // The pointer is back on the panel when the button is deleted, so the next move must emit no
    // leave signals.
    delete button;
    events.clear();
    QTest::mouseMove(&f.panel, f.pixelOf(30));
    QVERIFY(events.isEmpty());
}

void tst_ChartPanel::attachDetachAndOrder()
{
    ChartPanel a;
    ChartPanel b;
    auto *s0 = makeSeries({0, 1}, {0, 1});
    auto *s1 = makeSeries({0, 1}, {2, 3});
    auto *s2 = makeSeries({0, 1}, {4, 5});
    a.AddSeries(s0);
    // setParentChart attaches as AddSeries does, appending, so the order is s0, s1, s2.
    s1->setParentChart(&a);
    a.AddSeries(s2);
    QCOMPARE(a.SeriesCount(), 3);
    QCOMPARE(a.Series(1), s1);

    // Moving takes the series off its panel and appends it to the other.
    b.AddSeries(makeSeries({0, 1}, {9, 9}));
    // Moving s0 removes it from a, leaving s1 first there, and appends it after b's existing
    // series.
    s0->setParentChart(&b);
    QCOMPARE(a.SeriesCount(), 2);
    QCOMPARE(a.Series(0), s1);
    QCOMPARE(b.SeriesCount(), 2);
    QCOMPARE(b.Series(1), s0);
    QCOMPARE(s0->ParentChart(), &b);

    // Detaching keeps the points; the range no longer counts them.
    s2->setParentChart(nullptr);
    QCOMPARE(s2->ParentChart(), nullptr);
    QCOMPARE(s2->count(), std::size_t(2));
    QCOMPARE(a.SeriesCount(), 1);
    // With s2 gone, the left range comes from s0's 0..1 and s1's 2..3, so the maximum is 3.
    QCOMPARE(a.LeftAxis().Maximum(), 3.0);
    // s2 is parented to the application, so the test deletes it itself.
    delete s2;
}

// The series have one owner, never the panel: a panel freed first only lets go of them.
void tst_ChartPanel::destructorLeavesItsSeriesDetached()
{
    auto panel = std::make_unique<ChartPanel>();
    QObject owner;
    // QPointer becomes null if its object is destroyed, so the checks below detect the panel
    // deleting a series.
    QPointer<LineSeries> first = new LineSeries(&owner);
    QPointer<LineSeries> second = new LineSeries(&owner);
    panel->AddSeries(first);
    panel->AddSeries(second);
    panel.reset();
    QVERIFY(!first.isNull());
    QVERIFY(!second.isNull());
    QCOMPARE(first->ParentChart(), nullptr);
    QCOMPARE(second->ParentChart(), nullptr);
}

void tst_ChartPanel::destroyedSeriesLeavesItsPanel()
{
    ChartPanel panel;
    QObject owner;
    auto *s = new LineSeries(&owner);
    s->AddXY(0, 100);
    panel.AddSeries(s);
    panel.AddSeries(makeSeries({0}, {1}));
    delete s;
    QCOMPARE(panel.SeriesCount(), 1);
    // The surviving series is the single point (0, 1); its flat range is widened to 0.9..1.1.
    QCOMPARE(panel.LeftAxis().Maximum(), 1.1);
}

// Ticks are part of the layout: what the panel shows, without a painting.
void tst_ChartPanel::tickValuesComeFromTheLayout()
{
    Fixture f;
    // No ticks exist until a layout has run.
    QVERIFY(f.panel.LeftAxis().tickValues().empty());
    f.panel.ensureLayout();
    for (ChartAxis *axis : {&f.panel.LeftAxis(), &f.panel.BottomAxis()}) {
        const std::vector<double> &ticks = axis->tickValues();
        QVERIFY(ticks.size() >= 3);
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            // Every tick lies within its axis range, and each is strictly greater than the one
            // before.
            QVERIFY(ticks[i] >= axis->Minimum() && ticks[i] <= axis->Maximum());
            if (i > 0)
                QVERIFY(ticks[i] > ticks[i - 1]);
        }
    }
    // The ticks follow a zoom at the next layout.
    f.panel.BottomAxis().setMinMax(10, 20);
    f.panel.ensureLayout();
    QVERIFY(f.panel.BottomAxis().tickValues().front() >= 10);
    QVERIFY(f.panel.BottomAxis().tickValues().back() <= 20);
    // Only the left and bottom axes get ticks here; the right axis list stays empty.
    QVERIFY(f.panel.RightAxis().tickValues().empty());
}

void tst_ChartPanel::labelsUseTheFormatAndTheHook()
{
    Fixture f;
    QList<ChartAxis *> axesSeen;
    // The hook sees each label after formatting; it wraps the left axis labels in angle brackets
    // and records which axes were asked.
    f.panel.OnGetAxisLabel = [&](ChartAxis &axis, QString &text) {
        axesSeen << &axis;
        if (&axis == &f.panel.LeftAxis())
            text = QStringLiteral("<") + text + QStringLiteral(">");
    };
    f.panel.LeftAxis().setMinMax(-1, 1);
    QImage image(f.panel.size(), QImage::Format_RGB32);
    f.panel.render(&image);
    const QStringList left = f.panel.LeftAxis().tickLabels();
    const std::vector<double> &values = f.panel.LeftAxis().tickValues();
    QCOMPARE(left.size(), qsizetype(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        QCOMPARE(left[qsizetype(i)], "<" + QString::fromStdString(formatAxisValue(values[i])) + ">");
    QVERIFY(left.contains(QStringLiteral("<0>")));
    // The range -1..1 must include a zero label and a half or fifth spacing, depending on the
    // layout; the bottom range of 0..100 must show its end as 1E2.
    QVERIFY(left.contains(QStringLiteral("<5E-1>")) || left.contains(QStringLiteral("<2E-1>")));
    const QStringList bottom = f.panel.BottomAxis().tickLabels();
    QVERIFY(bottom.contains(QStringLiteral("1E2")));
    for (ChartAxis *axis : axesSeen)
        QVERIFY(axis == &f.panel.LeftAxis() || axis == &f.panel.BottomAxis());

    // One call per label kept, however many tick spacings the layout tried.
    axesSeen.clear();
    // A fresh layout may try several tick spacings, but the hook must run only for the labels that
    // are finally kept.
    f.panel.invalidateLayout();
    f.panel.render(&image);
    QCOMPARE(axesSeen.count(&f.panel.LeftAxis()), qsizetype(f.panel.LeftAxis().tickValues().size()));
    QCOMPARE(axesSeen.count(&f.panel.BottomAxis()), qsizetype(f.panel.BottomAxis().tickValues().size()));
}

void tst_ChartPanel::hiddenTitlesGiveTheirRoom()
{
    Fixture f;
    f.panel.Title().addLine(QStringLiteral("V(1) vs time"));
    f.panel.BottomAxis().Title().setCaption(QStringLiteral("time"));
    f.panel.LeftAxis().Title().setCaption(QStringLiteral("V(1)"));
    const QRect withTitles = f.panel.plotRect();
    // Hiding all three titles must enlarge the plot at the top, bottom and left, while the title
    // keeps its text.
    f.panel.Title().setVisible(false);
    f.panel.BottomAxis().Title().setVisible(false);
    f.panel.LeftAxis().Title().setVisible(false);
    const QRect without = f.panel.plotRect();
    QVERIFY(without.top() < withTitles.top());
    QVERIFY(without.bottom() > withTitles.bottom());
    QVERIFY(without.left() < withTitles.left());
    QCOMPARE(f.panel.Title().Text(), QStringList({"V(1) vs time"}));
}

void tst_ChartPanel::coloursReachThePixels()
{
    Fixture f;
    f.panel.setColor(QColor(0, 0, 0));
    f.panel.LeftAxis().setAxisColor(QColor(255, 215, 0));
    f.panel.BottomAxis().setAxisColor(QColor(0, 255, 255));
    f.series->setSeriesColor(QColor(255, 0, 255));
    QImage image(f.panel.size(), QImage::Format_RGB32);
    f.panel.render(&image);
    const QRect plot = f.panel.plotRect();
    // The probes are the panel background at (2, 2), one pixel outside the plot's left and bottom
    // edges for the two axis colours, and sample 50 for the trace.
    QCOMPARE(image.pixelColor(2, 2), QColor(0, 0, 0));
    QCOMPARE(image.pixelColor(plot.left() - 1, plot.center().y()), QColor(255, 215, 0));
    QCOMPARE(image.pixelColor(plot.center().x(), plot.bottom() + 1), QColor(0, 255, 255));
    QCOMPARE(image.pixelColor(f.pixelOf(50)), QColor(255, 0, 255));
}

void tst_ChartPanel::panelsWithoutRoomStillPaint()
{
    // Tiling can hand a panel no room at all; it must neither fail nor draw outside.
    for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(149, 2), QSize(20, 300)}) {
        Fixture f;
        f.panel.resize(size);
        // The image is at least 1 x 1 so there is always a surface to render into, even for a
        // zero-size panel.
        QImage image(QSize(std::max(1, size.width()), std::max(1, size.height())), QImage::Format_RGB32);
        f.panel.render(&image);
        const QRect plot = f.panel.plotRect();
        QVERIFY(plot.width() >= 1 && plot.height() >= 1);
        // A point off the panel must still miss without failing, even on a degenerate layout.
        QVERIFY(f.series->GetCursorValueIndex(QPoint(-5, -5)) < 0);
    }
}

void tst_ChartPanel::axesKeepTwoDistinctLabels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("yMin");
    QTest::addColumn<double>("yMax");

    // Panel sizes the tiling gives: one, four, ten and twelve graphs in the first window.
    QTest::newRow("rlc V(out), a quarter window") << QSize(335, 255) << -0.6 << 1.6;
    QTest::newRow("0.059 to 44.7, a twelfth") << QSize(335, 85) << 0.059 << 44.7;
    QTest::newRow("4.7e-7 to 0.085, a tenth") << QSize(335, 102) << 4.7e-7 << 0.085;
    QTest::newRow("ends just off the ticks, a tenth") << QSize(335, 102) << 0.1001 << 0.2999;
    QTest::newRow("negative nanoamps, whole window") << QSize(671, 510) << -3.3e-9 << -1.1e-9;
}

void tst_ChartPanel::axesKeepTwoDistinctLabels()
{
    QFETCH(QSize, size);
    QFETCH(double, yMin);
    QFETCH(double, yMax);
    ChartPanel panel;
    panel.resize(size);
    panel.Title().addLine(QStringLiteral("V(n1) vs time"));
    panel.LeftAxis().Title().setCaption(QStringLiteral("V(n1)"));
    // A triangle over 0..2 microseconds that reaches yMin, yMax and yMin again, so the data extent
    // matches the row.
    auto *s = makeSeries({0, 1e-6, 2e-6}, {yMin, yMax, yMin});
    s->setShowInLegend(false);
    panel.AddSeries(s);
    QImage image(panel.size(), QImage::Format_RGB32);
    panel.render(&image);
    for (const ChartAxis *axis : {&panel.LeftAxis(), &panel.BottomAxis()}) {
        const QStringList labels = axis->tickLabels();
        QVERIFY2(labels.size() >= 2, qPrintable(labels.join(' ')));
        // A set built from the labels has as many entries as the list only when no two labels are
        // equal.
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
        for (double v : axis->tickValues())
            QVERIFY(v >= axis->Minimum() && v <= axis->Maximum());
    }
}

void tst_ChartPanel::zoomTooDeepForTheFormatShowsOneLabel()
{
    // Three digits cannot tell any two values of the range apart: one tick, not a row of equal labels.
    Fixture f;
    // A range 1e-10 wide at 5.98e-5: three significant digits show every value in it as the same
    // text, so only one tick is expected.
    f.panel.LeftAxis().setMinMax(5.98e-5, 5.98e-5 + 1e-10);
    QImage image(f.panel.size(), QImage::Format_RGB32);
    f.panel.render(&image);
    QCOMPARE(f.panel.LeftAxis().tickLabels(), QStringList{QStringLiteral("5.98E-5")});
    // Zoomed out again, the axis is back to several ticks.
    f.panel.UndoZoom();
    f.panel.render(&image);
    QVERIFY(f.panel.LeftAxis().tickLabels().size() >= 3);
}

void tst_ChartPanel::tracesAreDrawnOverTheFrame()
{
    // A wide trace along the top of its range reaches over the frame line and is not hidden by it.
    Fixture f;
    f.series->setLineWidth(3);
    f.series->setSeriesColor(QColor(255, 0, 255));
    // A level trace at 50, the top of the left range, drawn 3 pixels wide and added last.
    auto *level = makeSeries({0, 100}, {50, 50});
    level->setShowInLegend(false);
    level->setLineWidth(3);
    level->setSeriesColor(QColor(0, 160, 0));
    f.panel.AddSeries(level);
    QImage image(f.panel.size(), QImage::Format_RGB32);
    f.panel.render(&image);
    const QRect plot = f.panel.plotRect();
    // One pixel above the plot, the frame row is expected to show the level trace's green; three
    // pixels above must still be the white background.
    QCOMPARE(image.pixelColor(plot.center().x(), plot.top() - 1), QColor(0, 160, 0));
    // Nothing beyond the frame.
    QCOMPARE(image.pixelColor(plot.center().x(), plot.top() - 3), QColor(Qt::white));
}

void tst_ChartPanel::titlesKeepClearOfTheReservedCorner()
{
    // A graph of the smallest tiled size, with its buttons' corner reserved.
    const QRect corner(0, 0, 18, 42);
    auto redInCorner = [&](bool reserve) {
        ChartPanel panel;
        panel.resize(335, 85);
        panel.Title().addLine(QStringLiteral("a rather long vector name vs a long time name"));
        panel.LeftAxis().Title().setCaption(QStringLiteral("a rather long vector name"));
        panel.Title().setFontColor(Qt::red);
        panel.LeftAxis().Title().setFontColor(Qt::red);
        panel.AddSeries(makeSeries({0, 1}, {0, 1}));
        if (reserve)
            panel.setReservedCorner(corner.size());
        QImage image(panel.size(), QImage::Format_RGB32);
        panel.render(&image);
        int red = 0;
        for (int y = corner.top(); y <= corner.bottom(); ++y) {
            for (int x = corner.left(); x <= corner.right(); ++x)
                red += image.pixelColor(x, y).red() > 128 && image.pixelColor(x, y).green() < 128;
        }
        return red;
    };
    QVERIFY(redInCorner(false) > 0); // the case the corner is for
    QCOMPARE(redInCorner(true), 0);
}

void tst_ChartPanel::hugeTitlesAndLegendsAreCut()
{
    // A megabyte header field for a name, and fifty thousand names in the legend.
    const QString huge(1 << 20, QLatin1Char('W'));
    ChartPanel panel;
    panel.resize(671, 510);
    panel.Title().addLine(huge + QStringLiteral(" vs time"));
    panel.LeftAxis().Title().setCaption(huge);
    panel.BottomAxis().Title().setCaption(huge);
    // All series share these two columns through the shared pointers, so the 50000 series hold a
    // single copy of the data.
    auto x = std::make_shared<const Column>(Column{0, 1});
    auto y = std::make_shared<const Column>(Column{0, 1});
    constexpr int Count = 50000;
    for (int i = 0; i < Count; ++i) {
        auto *s = new LineSeries(qApp);
        s->setData(x, y, 2);
        s->setLegendTitle(i == 0 ? huge : QStringLiteral("V(n%1)").arg(i));
        panel.AddSeries(s);
    }
    QImage image(panel.size(), QImage::Format_RGB32);
    panel.render(&image);
    const QRect plot = panel.plotRect();
    const QRect legend = panel.legendRect();
    // The legend keeps to its share of the width and to the plot's height, beside the plot.
    QVERIFY(legend.isValid());
    QVERIFY(legend.left() > plot.right() + 1);
    QVERIFY(legend.right() < panel.width());
    // The legend gets at most a third of the width, and the plot keeps more than half the width
    // and starts in the top quarter.
    QVERIFY(legend.width() <= panel.width() / 3);
    QVERIFY(legend.bottom() <= plot.bottom());
    QVERIFY(plot.width() > panel.width() / 2);
    QVERIFY(plot.top() < panel.height() / 4);
    // The texts keep every character; only what is drawn is cut.
    QCOMPARE(panel.Title().Text().constFirst().size(), huge.size() + 8);
    QCOMPARE(panel.Series(0)->LegendTitle(), huge);
}

// QTEST_MAIN supplies main and creates the application object that makeSeries uses as qApp; the
// moc include after it is needed because this file declares a Q_OBJECT class.
QTEST_MAIN(tst_ChartPanel)
#include "tst_chartpanel.moc"
