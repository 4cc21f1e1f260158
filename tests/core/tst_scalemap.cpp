#include "ScaleMap.h"

#include <QTest>

#include <limits>

class tst_ScaleMap : public QObject
{
    Q_OBJECT

private slots:
    void snapPixel_data();
    void snapPixel();
    void mapsBothWays();
    void verticalMapIsReversed();
    void zeroWidthRangeStaysFinite();
};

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
    QCOMPARE(::snapPixel(position), pixel);
}

void tst_ScaleMap::mapsBothWays()
{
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
    QCOMPARE(map.toValue(205.0), 0.5);
}

void tst_ScaleMap::zeroWidthRangeStaysFinite()
{
    const ScaleMap map(5.0, 5.0, 0.0, 100.0);
    QCOMPARE(map.toPixel(123.0), 0.0);
    QCOMPARE(map.toValue(50.0), 5.0);
}

QTEST_APPLESS_MAIN(tst_ScaleMap)
#include "tst_scalemap.moc"
