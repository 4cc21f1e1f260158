/*
 * Table-driven check of formatAxisValue, the text of one axis value. The rows expect up to three
 * significant digits, rounded, with trailing zeros dropped, always in E form with an unpadded
 * exponent and a sign only when negative. Both zeros print as plain "0", and non-finite values
 * print as INF, -INF and NAN.
 */
#include "AxisValueFormat.h"

#include <QTest>

#include <limits>

class tst_AxisValueFormat : public QObject
{
    Q_OBJECT

private slots:
    void format_data();
    void format();
};

void tst_AxisValueFormat::format_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    QTest::newRow("thousands") << 1500.0 << "1.5E3";
    QTest::newRow("half") << 0.5 << "5E-1";
    QTest::newRow("one") << 1.0 << "1E0";
    QTest::newRow("two decimals kept") << 1.25 << "1.25E0";
    QTest::newRow("third decimal rounded") << 1.256 << "1.26E0";
    QTest::newRow("trailing zero dropped") << 2.5e-10 << "2.5E-10";
    // 9.999 rounds to 10.0 at three digits, so the exponent rises from 0 to 1 and the digits
    // shrink to a single 1.
    QTest::newRow("rounding carries into the exponent") << 9.999 << "1E1";
    QTest::newRow("negative") << -0.000123 << "-1.23E-4";
    QTest::newRow("negative thousands") << -1500.0 << "-1.5E3";
    QTest::newRow("exponent without leading zeros") << 2e-9 << "2E-9";
    QTest::newRow("large exponent") << 1.5e300 << "1.5E300";
    QTest::newRow("tiny tick from stepping") << 2.5e-17 << "2.5E-17";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("negative zero") << -0.0 << "0";
    // 0.1 + 0.2 lands on this double; three digits hide the residue.
    QTest::newRow("stepping artefact") << 0.30000000000000004 << "3E-1";
    QTest::newRow("subnormal") << 4.9406564584124654e-324 << "4.94E-324";
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "INF";
    QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-INF";
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << "NAN";
}

void tst_AxisValueFormat::format()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(formatAxisValue(value)), expected);
}

QTEST_APPLESS_MAIN(tst_AxisValueFormat)
#include "tst_axisvalueformat.moc"
