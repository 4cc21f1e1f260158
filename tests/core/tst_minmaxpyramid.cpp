#include "MinMaxPyramid.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<double> randomValues(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    std::vector<double> v(n);
    for (double &x : v)
        x = d(rng);
    return v;
}

bool agreesWithScan(const MinMaxPyramid &index, const std::vector<double> &v, std::size_t first, std::size_t last)
{
    const MinMax got = index.query(v.data(), first, last);
    const auto [lo, hi] = std::minmax_element(v.begin() + long(first), v.begin() + long(last));
    return got.min == *lo && got.max == *hi;
}

}

class tst_MinMaxPyramid : public QObject
{
    Q_OBJECT

private slots:
    void queryMatchesScan_data();
    void queryMatchesScan();
    void appendBuildsTheSameIndex_data();
    void appendBuildsTheSameIndex();
};

void tst_MinMaxPyramid::queryMatchesScan_data()
{
    QTest::addColumn<int>("count");
    constexpr int fanout = int(MinMaxPyramid::Fanout);
    QTest::newRow("one value") << 1;
    QTest::newRow("one short block") << fanout - 1;
    QTest::newRow("one full block") << fanout;
    QTest::newRow("a block and one") << fanout + 1;
    QTest::newRow("two levels exactly") << fanout * fanout;
    QTest::newRow("two levels and one") << fanout * fanout + 1;
    QTest::newRow("three levels, partial top") << 3 * fanout * fanout + 5;
    QTest::newRow("four levels") << fanout * fanout * fanout + 7;
}

void tst_MinMaxPyramid::queryMatchesScan()
{
    QFETCH(int, count);
    const std::vector<double> v = randomValues(std::size_t(count), unsigned(count));
    MinMaxPyramid index;
    index.build(v.data(), v.size());
    const std::size_t n = v.size();
    // Every range touching a block edge, and random ones.
    constexpr std::size_t fanout = MinMaxPyramid::Fanout;
    for (std::size_t first : {std::size_t(0), std::size_t(1), fanout - 1, fanout, n / 3, n - 1}) {
        if (first >= n)
            continue;
        for (std::size_t last : {first + 1, first + 2, first + fanout + 1, first + 2 * fanout + 1, n / 2 + 1, n - 1, n}) {
            if (last > first && last <= n)
                QVERIFY2(agreesWithScan(index, v, first, last),
                         qPrintable(QStringLiteral("[%1, %2)").arg(first).arg(last)));
        }
    }
    std::mt19937 rng(5);
    for (int k = 0; k < 2000; ++k) {
        std::size_t a = rng() % n;
        std::size_t b = rng() % n;
        if (a > b)
            std::swap(a, b);
        QVERIFY(agreesWithScan(index, v, a, b + 1));
    }
}

void tst_MinMaxPyramid::appendBuildsTheSameIndex_data()
{
    queryMatchesScan_data();
}

void tst_MinMaxPyramid::appendBuildsTheSameIndex()
{
    QFETCH(int, count);
    const std::vector<double> v = randomValues(std::size_t(count), 99);
    MinMaxPyramid built;
    built.build(v.data(), v.size());
    MinMaxPyramid appended;
    for (std::size_t i = 0; i < v.size(); ++i)
        appended.append(v[i], i + 1);
    QCOMPARE(appended.levelCount(), built.levelCount());
    for (int k = 0; k < built.levelCount(); ++k) {
        QCOMPARE(appended.level(k).size(), built.level(k).size());
        for (std::size_t i = 0; i < built.level(k).size(); ++i) {
            QCOMPARE(appended.level(k)[i].min, built.level(k)[i].min);
            QCOMPARE(appended.level(k)[i].max, built.level(k)[i].max);
        }
    }
}

QTEST_APPLESS_MAIN(tst_MinMaxPyramid)
#include "tst_minmaxpyramid.moc"
