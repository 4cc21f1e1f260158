/*
 * Unit tests for the mapping between values and pixels: rounding a position to a whole pixel, the
 * linear ScaleMap between a value range and a pixel range in both directions, and the split of one
 * panel pixel into device pixels at whole and fractional device-pixel ratios. The data-driven
 * slots pair a _data table with a test body through QFETCH. The last test draws random values
 * through a panel map and its toDevice counterpart and checks that the two snaps agree. Everything
 * runs without a QApplication.
 */
#include "ScaleMap.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <random>

class tst_ScaleMap : public QObject
{
    Q_OBJECT

private slots:
    void snapPixel_data();
    void snapPixel();
    void mapsBothWays();
    void verticalMapIsReversed();
    void zeroWidthRangeStaysFinite();
    void devicePixelsOfAPanelPixel_data();
    void devicePixelsOfAPanelPixel();
    void devicePixelsTileTheAxis_data();
    void devicePixelsTileTheAxis();
    void deviceMapRefinesThePanelMap_data();
    void deviceMapRefinesThePanelMap();
};

// The expected pixels all fit rounding half towards positive infinity: 7.5 goes to 8 but -7.5 to
// -7, -7.51 to -8 and -0.2 to 0. Positions past ±4503599627370496 and both infinities land on that
// bound, and NaN lands on the positive one.
void tst_ScaleMap::snapPixel_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<Pixel>("pixel");

    QTest::newRow("integer") << 7.0 << Pixel(7);
    QTest::newRow("below half") << 7.49 << Pixel(7);
    QTest::newRow("half rounds up") << 7.5 << Pixel(8);
    QTest::newRow("negative half rounds up") << -7.5 << Pixel(-7);
    QTest::newRow("negative below half") << -7.51 << Pixel(-8);
    QTest::newRow("just below zero") << -0.2 << Pixel(0);
    QTest::newRow("far right clamped") << 1e300 << Pixel(4503599627370496);
    QTest::newRow("far left clamped") << -1e300 << Pixel(-4503599627370496);
    QTest::newRow("infinity clamped") << std::numeric_limits<double>::infinity() << Pixel(4503599627370496);
    QTest::newRow("nan goes to the limit") << std::numeric_limits<double>::quiet_NaN() << Pixel(4503599627370496);
}

void tst_ScaleMap::snapPixel()
{
    QFETCH(double, position);
    QFETCH(Pixel, pixel);
    // The scope operator is needed here: inside the class, snapPixel names this slot and not the
    // free function under test.
    QCOMPARE(::snapPixel(position), pixel);
}

void tst_ScaleMap::mapsBothWays()
{
    // Values -2..8 on pixels 100..600 give a factor of 500 / 10 = 50, so 3 lies 5 × 50 = 250
    // pixels in, at 350; 3.0099 maps to 350.495 and snaps down to 350.
    const ScaleMap map(-2.0, 8.0, 100.0, 600.0);
    QCOMPARE(map.toPixel(-2.0), 100.0);
    QCOMPARE(map.toPixel(8.0), 600.0);
    QCOMPARE(map.toPixel(3.0), 350.0);
    QCOMPARE(map.toValue(350.0), 3.0);
    QCOMPARE(map.snap(3.0 + 0.0099), Pixel(350));
    QCOMPARE(map.factor(), 50.0);
}

void tst_ScaleMap::verticalMapIsReversed()
{
    // The minimum at the bottom pixel row, the maximum at the top one.
    const ScaleMap map(0.0, 1.0, 400.0, 10.0);
    QCOMPARE(map.snap(0.0), Pixel(400));
    QCOMPARE(map.snap(1.0), Pixel(10));
    QVERIFY(map.factor() < 0);
    // With values 0..1 on pixels 400..10 the factor is (10 - 400) / 1 = -390, so pixel 205 maps
    // back to (205 - 400) / -390 = 0.5.
    QCOMPARE(map.toValue(205.0), 0.5);
}

void tst_ScaleMap::zeroWidthRangeStaysFinite()
{
    // With an empty value range, every value maps to the first pixel and every pixel maps back to
    // the first value, so no infinity or NaN comes out of the zero width.
    const ScaleMap map(5.0, 5.0, 0.0, 100.0);
    QCOMPARE(map.toPixel(123.0), 0.0);
    QCOMPARE(map.toValue(50.0), 5.0);
}

void tst_ScaleMap::devicePixelsOfAPanelPixel_data()
{
    // Every expected centre fits p × ratio − (ratio − 1) / 2: ratio 3 and pixel 10 give 30 − 1 =
    // 29, the middle of device pixels 28..30. At ratio 1.5, pixel 1 gets one device pixel and
    // pixel 2 gets two.
    QTest::addColumn<double>("ratio");
    QTest::addColumn<Pixel>("pixel");
    QTest::addColumn<Pixel>("first");
    QTest::addColumn<Pixel>("last");
    QTest::addColumn<double>("centre");

    QTest::newRow("ratio 1: the pixel itself") << 1.0 << Pixel(7) << Pixel(7) << Pixel(7) << 7.0;
    // Where the painter strokes a one-pixel line at panel y = 10 on a ratio-2 screen.
    QTest::newRow("ratio 2") << 2.0 << Pixel(10) << Pixel(19) << Pixel(20) << 19.5;
    QTest::newRow("ratio 2, pixel 0") << 2.0 << Pixel(0) << Pixel(-1) << Pixel(0) << -0.5;
    QTest::newRow("ratio 3") << 3.0 << Pixel(10) << Pixel(28) << Pixel(30) << 29.0;
    QTest::newRow("ratio 1.5, a one-pixel column") << 1.5 << Pixel(1) << Pixel(1) << Pixel(1) << 1.25;
    QTest::newRow("ratio 1.5, a two-pixel column") << 1.5 << Pixel(2) << Pixel(2) << Pixel(3) << 2.75;
}

void tst_ScaleMap::devicePixelsOfAPanelPixel()
{
    QFETCH(double, ratio);
    QFETCH(Pixel, pixel);
    QFETCH(Pixel, first);
    QFETCH(Pixel, last);
    QFETCH(double, centre);
    // first and last are both inclusive, so at ratio 1 the span is one device pixel, with first
    // equal to last.
    const PixelSpan span = devicePixelSpan(pixel, ratio);
    QCOMPARE(span.first, first);
    QCOMPARE(span.last, last);
    QCOMPARE(toDevicePosition(double(pixel), ratio), centre);
}

void tst_ScaleMap::devicePixelsTileTheAxis_data()
{
    // The fractional ratios give neighbouring panel pixels different device widths, which is where
    // gaps or overlaps could appear.
    QTest::addColumn<double>("ratio");
    for (const double ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
        QTest::newRow(qPrintable(QStringLiteral("ratio %1").arg(ratio))) << ratio;
}

// Every device pixel belongs to exactly one panel pixel, and each panel pixel
// gets its share: none is left empty.
void tst_ScaleMap::devicePixelsTileTheAxis()
{
    QFETCH(double, ratio);
    // The range crosses zero, so the spans of negative and positive pixels are both checked to
    // join up.
    for (Pixel p = -60; p <= 60; ++p) {
        const PixelSpan span = devicePixelSpan(p, ratio);
        QVERIFY(span.first <= span.last);
        QVERIFY(double(span.last - span.first + 1) <= std::ceil(ratio));
        // The next pixel's span starts right after this one ends; together with first ≤ last, this
        // means no device pixel is shared or skipped.
        QCOMPARE(devicePixelSpan(p + 1, ratio).first, span.last + 1);
        // The centre of the panel pixel lies among its device pixels.
        QVERIFY(toDevicePosition(double(p), ratio) >= double(span.first) - 0.5);
        QVERIFY(toDevicePosition(double(p), ratio) <= double(span.last) + 0.5);
    }
    // 121 panel pixels at ratio r must cover 121 × r device pixels, give or take one for the
    // rounding at the two ends.
    const Pixel total = devicePixelSpan(60, ratio).last - devicePixelSpan(-60, ratio).first + 1;
    QVERIFY(std::abs(double(total) - 121 * ratio) <= 1.0);
}

void tst_ScaleMap::deviceMapRefinesThePanelMap_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("vertical");
    QTest::newRow("ratio 1, horizontal") << 1.0 << false;
    QTest::newRow("ratio 2, horizontal") << 2.0 << false;
    QTest::newRow("ratio 2, vertical") << 2.0 << true;
    QTest::newRow("ratio 3, vertical") << 3.0 << true;
}

// A value's device pixel lies among the device pixels of its panel pixel: the
// device drawing refines the panel one and never moves a sample to a
// neighbouring panel pixel.
void tst_ScaleMap::deviceMapRefinesThePanelMap()
{
    QFETCH(double, ratio);
    QFETCH(bool, vertical);
    // The vertical map runs downwards like a y axis. The horizontal one spreads 589 pixels over a
    // range of about 7.3e-6, so its factor is very large.
    const ScaleMap map = vertical ? ScaleMap(-3.7, 12.9, 459.0, 20.0) : ScaleMap(1e-9, 7.3e-6, 60.0, 649.0);
    const ScaleMap device = map.toDevice(ratio);
    // The fixed seed makes any failing value reproducible, and the failure message prints it with
    // 17 significant digits so it can be fed back exactly.
    std::mt19937_64 rng(5);
    // Drawing from -0.05 to 1.05 of the range also places values just outside it, where the two
    // snaps must still agree.
    std::uniform_real_distribution<double> unit(-0.05, 1.05);
    for (int k = 0; k < 20000; ++k) {
        const double v = map.s1() + unit(rng) * (map.s2() - map.s1());
        const PixelSpan span = devicePixelSpan(map.snap(v), ratio);
        const Pixel d = device.snap(v);
        QVERIFY2(d >= span.first && d <= span.last, qPrintable(QString::number(v, 'g', 17)));
    }
    // At ratio 1 the device map must equal the panel map itself, not just agree with it after
    // snapping.
    if (ratio == 1.0) {
        QCOMPARE(device.p1(), map.p1());
        QCOMPARE(device.p2(), map.p2());
        QCOMPARE(device.factor(), map.factor());
    }
}

QTEST_APPLESS_MAIN(tst_ScaleMap)
#include "tst_scalemap.moc"
