/*
 * Checks niceTicks, which lists tick values inside [min, max], and niceTickStep, which picks the
 * spacing for a given number of intervals. ticks() compares whole lists with a relative tolerance
 * through sameTicks. stepIsNiceAndFitsTheIntervals pins the exact step. The last two tests cover
 * ranges that must give no ticks at all, and a range too narrow for the doubles near it, which
 * must still give a short list that rises strictly.
 */
#include "NiceTicks.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <vector>

using Ticks = std::vector<double>;

namespace {

// Tick values equal up to rounding of the step; a zero tick must be exactly 0.
bool sameTicks(const Ticks &actual, const Ticks &expected)
{
    if (actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        // A relative tolerance of 1e-12 absorbs the rounding from stepping out ticks, such as
        // 0.6000000000000001; zero gets no tolerance, so a residue like 1e-17 in place of 0 fails.
        if (expected[i] == 0.0 ? actual[i] != 0.0
                               : std::abs(actual[i] - expected[i]) > 1e-12 * std::abs(expected[i]))
            return false;
    }
    return true;
}

}

class tst_NiceTicks : public QObject
{
    Q_OBJECT

private slots:
    void ticks_data();
    void ticks();
    void stepIsNiceAndFitsTheIntervals_data();
    void stepIsNiceAndFitsTheIntervals();
    void noTicksForEmptyRanges_data();
    void noTicksForEmptyRanges();
    void tinyRangeFarFromZeroEnds();
};

void tst_NiceTicks::ticks_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<Ticks>("expected");

    QTest::newRow("unit range, 5") << 0.0 << 1.0 << 5 << Ticks{0, 0.2, 0.4, 0.6, 0.8, 1};
    QTest::newRow("symmetric, zero exact") << -1.0 << 1.0 << 4 << Ticks{-1, -0.5, 0, 0.5, 1};
    QTest::newRow("ends off the grid") << 0.13 << 0.97 << 5 << Ticks{0.2, 0.4, 0.6, 0.8};
    QTest::newRow("thousands") << 0.0 << 1000000.0 << 10 << Ticks{0, 100000, 200000, 300000, 400000, 500000,
                                                                   600000, 700000, 800000, 900000, 1000000};
    QTest::newRow("negative only") << -7.0 << -3.0 << 4 << Ticks{-7, -6, -5, -4, -3};
    // One interval over [3, 47] needs a step of at least 44, which rounds up to 50, and no
    // multiple of 50 lies in the range.
    QTest::newRow("one interval may hold no tick") << 3.0 << 47.0 << 1 << Ticks{};
    QTest::newRow("one interval") << 0.0 << 47.0 << 1 << Ticks{0};
    QTest::newRow("nanoseconds") << 0.0 << 2e-10 << 4 << Ticks{0, 5e-11, 1e-10, 1.5e-10, 2e-10};
    // max is the largest double below 1, yet a tick at 1 is still expected, so the end check must
    // allow for rounding.
    QTest::newRow("end a hair below a tick") << 0.0 << 0.9999999999999999 << 5
                                             << Ticks{0, 0.2, 0.4, 0.6, 0.8, 1};
}

void tst_NiceTicks::ticks()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, intervals);
    QFETCH(Ticks, expected);
    const Ticks actual = niceTicks(min, max, intervals);
    // QCOMPARE is reached only on a mismatch, because its exact vector equality would reject lists
    // that sameTicks accepts.
    if (!sameTicks(actual, expected))
        QCOMPARE(actual, expected); // fails, printing both lists
}

void tst_NiceTicks::stepIsNiceAndFitsTheIntervals_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<int>("intervals");
    QTest::addColumn<double>("step");

    QTest::newRow("exact fit") << 0.0 << 10.0 << 10 << 1.0;
    // The rows show span / intervals being rounded up to 1, 2 or 5 times a power of ten: 1.05
    // becomes 2, 2.1 becomes 5 and 5.1 becomes 10.
    QTest::newRow("just over 1 goes to 2") << 0.0 << 10.5 << 10 << 2.0;
    QTest::newRow("just over 2 goes to 5") << 0.0 << 21.0 << 10 << 5.0;
    QTest::newRow("just over 5 goes to 10") << 0.0 << 51.0 << 10 << 10.0;
    // The raw step 0.0003 / 3 is already nice; QCOMPARE's fuzzy double compare absorbs the
    // rounding in 1.0003 - 1.
    QTest::newRow("small") << 1.0 << 1.0003 << 3 << 0.0001;
    QTest::newRow("intervals below one count as one") << 0.0 << 3.0 << 0 << 5.0;
    // max - min overflows to infinity here, so the step cannot come from the raw difference; the
    // expected 5e307 is 2e308 / 4.
    QTest::newRow("huge span") << -1e308 << 1e308 << 4 << 5e307;
}

void tst_NiceTicks::stepIsNiceAndFitsTheIntervals()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(int, intervals);
    QFETCH(double, step);
    QCOMPARE(niceTickStep(min, max, intervals), step);
}

void tst_NiceTicks::noTicksForEmptyRanges_data()
{
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");

    const double inf = std::numeric_limits<double>::infinity();
    // Each of these rows has zero width, max below min, or an end that is not finite, and must
    // produce no ticks.
    QTest::newRow("empty") << 1.0 << 1.0;
    QTest::newRow("reversed") << 2.0 << 1.0;
    QTest::newRow("infinite") << 0.0 << inf;
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 1.0;
}

void tst_NiceTicks::noTicksForEmptyRanges()
{
    QFETCH(double, min);
    QFETCH(double, max);
    QVERIFY(niceTicks(min, max, 5).empty());
}

void tst_NiceTicks::tinyRangeFarFromZeroEnds()
{
    // A step below the spacing of doubles near min must not loop forever or repeat ticks.
    const double min = 1e10;
    // max is two doubles above 1e10, a span of about 3.8e-6; split 8 ways, the step is near 5e-7,
    // which is below the gap of about 1.9e-6 between adjacent doubles there.
    const double max = std::nextafter(std::nextafter(min, 2e10), 2e10);
    const Ticks t = niceTicks(min, max, 8);
    // The loose bound of 10 only catches a runaway loop; the rising check that follows rules out
    // repeated ticks.
    QVERIFY(t.size() <= 10);
    for (std::size_t i = 1; i < t.size(); ++i)
        QVERIFY(t[i] > t[i - 1]);
}

QTEST_APPLESS_MAIN(tst_NiceTicks)
#include "tst_niceticks.moc"
