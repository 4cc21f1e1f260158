/*
 * Checks chooseAxisTicks, which picks tick values between min and max for an axis of a given pixel
 * length and returns each value with its label. Each call gets the room as an AxisTickRoom, a
 * labelling callback built on axisTickLabel for the same window, and an extent callback that gives
 * each label's size along the axis in pixels. A table of chosen cases fixes exact values and
 * labels, and degenerate windows must give no ticks. A seeded random sweep checks the properties
 * every result must keep: inside the window, strictly rising, distinct labels, and no two labels
 * closer than their half-extents plus the clearance.
 */
#include "AxisTicks.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <vector>

using Values = std::vector<double>;
using Labels = QStringList;

namespace {

// Label extents of a typical 9-point font: 7 pixels per character across, 9 pixels of ink up.
constexpr double CharWidth = 7.0;
constexpr double InkHeight = 9.0;

AxisTickRoom verticalRoom(double length)
{
    return {length, 40.0, 2.0};
}

AxisTickRoom horizontalRoom(double length)
{
    return {length, 70.0, 8.0};
}

// Labels come from axisTickLabel with the same window, so values near zero read "0" as under the
// label rule. The random test can also recompute any label from its value.
TickLabelText windowLabels(double min, double max)
{
    return [min, max](double v) { return axisTickLabel(v, min, max); };
}

// Across the axis, a label's extent is its width at 7 px per character, so "-1.5E-10" takes 56 px.
// Up the axis, every label takes the same 9 px of ink height.
TickLabelExtent extentFor(bool horizontal)
{
    if (horizontal)
        return [](const std::string &label) { return CharWidth * double(label.size()); };
    return [](const std::string &) { return InkHeight; };
}

Values valuesOf(const std::vector<AxisTick> &ticks)
{
    Values v;
    for (const AxisTick &t : ticks)
        v.push_back(t.value);
    return v;
}

Labels labelsOf(const std::vector<AxisTick> &ticks)
{
    Labels l;
    for (const AxisTick &t : ticks)
        l << QString::fromStdString(t.label);
    return l;
}

// Tick values equal up to rounding of the step; a zero tick must be exactly 0.
bool sameValues(const Values &actual, const Values &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // A zero expectation allows no residue, so a tick like 2.5e-17 left from stepping through
        // zero fails. Other ticks may differ by 1e-12 of their size.
        if (expected[i] == 0.0 ? actual[i] != 0.0
                               : std::abs(actual[i] - expected[i]) > 1e-12 * std::abs(expected[i]))
            return false;
    }
    return true;
}

}

class tst_AxisTicks : public QObject
{
    Q_OBJECT

private slots:
    void chosenTicks_data();
    void chosenTicks();
    void noTicksForEmptyRanges_data();
    void noTicksForEmptyRanges();
    void randomRangesAndLengths();
};

void tst_AxisTicks::chosenTicks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("length");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<Values>("values");
    QTest::addColumn<Labels>("labels");

    // The preferred spacing once gave a step larger than the whole range.
    QTest::newRow("y 0.059 to 44.7 on 200 px")
        << 0.059 << 44.7 << 200.0 << false << Values{10, 20, 30, 40} << Labels{"1E1", "2E1", "3E1", "4E1"};
    QTest::newRow("y 4.7e-7 to 0.085 on 200 px")
        << 4.7e-7 << 0.085 << 200.0 << false << Values{0.02, 0.04, 0.06, 0.08}
        << Labels{"2E-2", "4E-2", "6E-2", "8E-2"};
    QTest::newRow("y -0.6 to 1.6 on 190 px")
        << -0.6 << 1.6 << 190.0 << false << Values{-0.5, 0, 0.5, 1, 1.5}
        << Labels{"-5E-1", "0", "5E-1", "1E0", "1.5E0"};
    // Two ticks fit only closer than the preferred spacing.
    QTest::newRow("short y axis takes closer ticks")
        << 0.1001 << 0.2999 << 50.0 << false << Values{0.15, 0.2, 0.25} << Labels{"1.5E-1", "2E-1", "2.5E-1"};
    QTest::newRow("wide x labels")
        << 0.0 << 2e-10 << 250.0 << true << Values{0, 1e-10, 2e-10} << Labels{"0", "1E-10", "2E-10"};
    // Labels as wide as the preferred spacing: every other multiple.
    QTest::newRow("x labels too wide for the preferred step")
        << -1.23 << 1.23 << 200.0 << true << Values{-1, 0, 1} << Labels{"-1E0", "0", "1E0"};
    // The format cannot tell any two values of the range apart: one tick.
    QTest::newRow("deep zoom, one label")
        << 5.98e-5 << 5.98e-5 + 1e-10 << 400.0 << true << Values{5.98e-5} << Labels{"5.98E-5"};
    // A 1e-3 window at 1e10 lies far below three significant digits, so only one tick, labelled
    // 1E10, is expected.
    QTest::newRow("far from zero") << 1e10 << 1e10 + 1e-3 << 300.0 << false << Values{1e10} << Labels{"1E10"};
    // Ticks 0 and 10 span the whole axis, so their gap equals the length. 11 px leaves room beside
    // two 9 px labels, 10 px does not, and then one tick remains.
    QTest::newRow("axis just long enough for two labels")
        << 0.0 << 10.0 << 11.0 << false << Values{0, 10} << Labels{"0", "1E1"};
    QTest::newRow("axis shorter than two labels") << 0.0 << 10.0 << 10.0 << false << Values{0} << Labels{"0"};
    // Even with no length at all one tick is expected; from 3 to 47 it is the round value 20
    // rather than an end of the window.
    QTest::newRow("no length") << 0.0 << 10.0 << 0.0 << true << Values{0} << Labels{"0"};
    QTest::newRow("one tick not at zero") << 3.0 << 47.0 << 0.0 << true << Values{20} << Labels{"2E1"};
    QTest::newRow("huge range")
        << -1e300 << 1e300 << 200.0 << false << Values{-1e300, -5e299, 0, 5e299, 1e300}
        << Labels{"-1E300", "-5E299", "0", "5E299", "1E300"};
}

void tst_AxisTicks::chosenTicks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, length);
    QFETCH(bool, horizontal);
    QFETCH(Values, values);
    QFETCH(Labels, labels);
    const std::vector<AxisTick> ticks = chooseAxisTicks(
        min, max, horizontal ? horizontalRoom(length) : verticalRoom(length), windowLabels(min, max),
        extentFor(horizontal));
    // Compares with tolerance first; only on failure does it fall back to the exact QCOMPARE,
    // whose message prints both lists.
    if (!sameValues(valuesOf(ticks), values))
        QCOMPARE(valuesOf(ticks), values); // fails, printing both lists
    QCOMPARE(labelsOf(ticks), labels);
}

void tst_AxisTicks::noTicksForEmptyRanges_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("empty") << 1.0 << 1.0;
    QTest::newRow("reversed") << 2.0 << 1.0;
    QTest::newRow("infinite") << 0.0 << inf;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1.0;
}

void tst_AxisTicks::noTicksForEmptyRanges()
{
    QFETCH(double, min);
    QFETCH(double, max);
    // Empty, reversed, infinite and NaN windows must all yield an empty vector, even on a 300 px
    // axis.
    QVERIFY(chooseAxisTicks(min, max, verticalRoom(300), windowLabels(min, max), extentFor(false)).empty());
}

void tst_AxisTicks::randomRangesAndLengths()
{
    // Ranges from 1e-12 to 1e4 in size and place, down to a ten-billionth of
    // their magnitude (deep zooms), on axes of 0 to 1000 pixels, both directions.
    std::mt19937_64 random(20261212);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int round = 0; round < 20000; ++round) {
        // magnitude runs from 10^-12 to 10^4 and min lies within ±magnitude. span runs from 10^-10
        // to about 3.16 times magnitude, so windows range from deep zooms to ones wider than their
        // offset from zero.
        const double magnitude = std::pow(10.0, -12.0 + 16.0 * unit(random));
        const double min = magnitude * (2.0 * unit(random) - 1.0);
        const double span = magnitude * std::pow(10.0, -10.0 + 10.5 * unit(random));
        const double max = min + span;
        const double length = 1000.0 * unit(random);
        // Even rounds test horizontal axes, odd rounds vertical ones.
        const bool horizontal = round % 2 == 0;
        const AxisTickRoom room = horizontal ? horizontalRoom(length) : verticalRoom(length);
        const TickLabelText text = windowLabels(min, max);
        const TickLabelExtent extent = extentFor(horizontal);
        const std::vector<AxisTick> ticks = chooseAxisTicks(min, max, room, text, extent);
        // The message gives min and max with 17 significant digits so the exact doubles can be
        // replayed.
        const QByteArray where = QByteArray::number(min, 'g', 17) + " to " + QByteArray::number(max, 'g', 17)
            + " on " + QByteArray::number(length) + (horizontal ? " px across" : " px up");

        QVERIFY2(!ticks.empty(), where);
        std::set<std::string> seen;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            const AxisTick &t = ticks[i];
            QVERIFY2(t.value >= min && t.value <= max, where);
            // Each returned label must be the callback's text for that tick's value.
            QVERIFY2(t.label == text(t.value), where);
            // insert reports false for a label already seen, which catches two ticks that print
            // the same.
            QVERIFY2(seen.insert(t.label).second, where + " repeats " + t.label.c_str());
            if (i == 0)
                continue;
            const AxisTick &p = ticks[i - 1];
            QVERIFY2(t.value > p.value, where);
            // Converts the value gap to pixels: span 2 on 200 px with ticks 0.5 apart gives 50 px.
            // That must cover half of each neighbour's extent plus the clearance, less 1e-6 px for
            // rounding.
            const double gap = (t.value - p.value) / span * length;
            QVERIFY2(gap >= (extent(p.label) + extent(t.label)) / 2 + room.clearance - 1e-6,
                     where + " crowds " + p.label.c_str() + " and " + t.label.c_str());
        }
        // Room for two of the widest labels five times over, and a range a
        // twentieth of its magnitude (so three digits tell neighbours apart):
        // some 1-2-5 step must give two readable ticks.
        const double widest = horizontal ? CharWidth * 9 : InkHeight;
        const bool roomForTwo = length >= 5 * (widest + room.clearance)
            && span >= 0.05 * std::max(std::abs(min), std::abs(max));
        if (roomForTwo)
            QVERIFY2(ticks.size() >= 2, where);
    }
}

QTEST_APPLESS_MAIN(tst_AxisTicks)
#include "tst_axisticks.moc"
