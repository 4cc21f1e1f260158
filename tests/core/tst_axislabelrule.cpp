/*
 * Table-driven check of axisLabelRule, which takes a tick's label text and the axis window's
 * minimum and maximum and returns the text to show. The rows fix a threshold of one millionth of
 * the window width. A label whose parsed value is strictly below that threshold in magnitude
 * becomes "0". Text that does not parse, or a window that is empty, reversed or NaN, leaves the
 * label unchanged.
 */
#include "AxisLabelRule.h"

#include <QString>
#include <QTest>

#include <limits>

// The axis-label rule: tiny tick values become "0", everything else stays.
class TestAxisLabelRule : public QObject
{
    Q_OBJECT

private slots:
    void label_data();
    void label();
};

void TestAxisLabelRule::label_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<QString>("expected");

    const double nan = std::numeric_limits<double>::quiet_NaN();

    // Window 0 to 1e6 gives a threshold of 1e6 × 1e-6 = 1, so 0.5 and -0.5 fall below it while 1
    // itself is kept.
    QTest::newRow("0..1e6: 5E-1 below threshold 1") << "5E-1" << 0.0 << 1e6 << "0";
    QTest::newRow("0..1e6: -5E-1 by absolute value") << "-5E-1" << 0.0 << 1e6 << "0";
    QTest::newRow("0..1e6: 1E0 not strictly below") << "1E0" << 0.0 << 1e6 << "1E0";
    QTest::newRow("0..1e6: -1E0 not strictly below") << "-1E0" << 0.0 << 1e6 << "-1E0";
    QTest::newRow("0..1e6: 1.5E3 stays") << "1.5E3" << 0.0 << 1e6 << "1.5E3";
    QTest::newRow("0..1e6: 9.99E-1 becomes 0") << "9.99E-1" << 0.0 << 1e6 << "0";
    // Window -1 to 1 is 2 wide, so the threshold is 2e-6; 2E-6 equals it and stays, while 1.99E-6
    // is below it.
    QTest::newRow("-1..1: 2.5E-17 becomes 0") << "2.5E-17" << -1.0 << 1.0 << "0";
    QTest::newRow("-1..1: -2.5E-17 becomes 0") << "-2.5E-17" << -1.0 << 1.0 << "0";
    QTest::newRow("-1..1: exactly the threshold stays") << "2E-6" << -1.0 << 1.0 << "2E-6";
    QTest::newRow("-1..1: just below the threshold") << "1.99E-6" << -1.0 << 1.0 << "0";
    QTest::newRow("-1..1: 5E-1 stays") << "5E-1" << -1.0 << 1.0 << "5E-1";
    QTest::newRow("-1..1: zero tick") << "0" << -1.0 << 1.0 << "0";
    // The threshold follows the window width, not the value's size: a window 1e-9 wide gives
    // 1e-15, so 1E-16 goes and 1E-14 stays.
    QTest::newRow("range follows zoom: 1e-9 wide") << "1E-16" << 1e-9 << 2e-9 << "0";
    QTest::newRow("range follows zoom: 1e-9 wide, 1E-14 stays") << "1E-14" << 1e-9 << 2e-9 << "1E-14";
    QTest::newRow("empty range changes nothing") << "1E-300" << 5.0 << 5.0 << "1E-300";
    QTest::newRow("empty range keeps zero text") << "0" << 5.0 << 5.0 << "0";
    QTest::newRow("reversed range changes nothing") << "1E-20" << 1.0 << -1.0 << "1E-20";
    QTest::newRow("nan range changes nothing") << "1E-20" << nan << 1.0 << "1E-20";
    // The whole text must parse as a number. A partial parse, a leading blank, a decimal comma or
    // a value that underflows the double range leaves the text as given.
    QTest::newRow("not a number") << "abc" << 0.0 << 1e6 << "abc";
    QTest::newRow("empty text") << "" << 0.0 << 1e6 << "";
    QTest::newRow("trailing garbage") << "5E-1x" << 0.0 << 1e6 << "5E-1x";
    QTest::newRow("leading blank") << " 5E-1" << 0.0 << 1e6 << " 5E-1";
    QTest::newRow("decimal comma is not a number") << "5,5E-1" << 0.0 << 1e6 << "5,5E-1";
    QTest::newRow("out of double range") << "1E-400" << 0.0 << 1e6 << "1E-400";
}

void TestAxisLabelRule::label()
{
    QFETCH(QString, text);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(QString, expected);

    // The round trip through std::string matches the std::string interface of axisLabelRule.
    QCOMPARE(QString::fromStdString(axisLabelRule(text.toStdString(), minimum, maximum)), expected);
}

QTEST_APPLESS_MAIN(TestAxisLabelRule)
#include "tst_axislabelrule.moc"
