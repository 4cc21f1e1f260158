/*
 * Checks MinMaxPyramid, a multi-level index of block minima and maxima over an array of doubles,
 * against plain scans with std::minmax_element. The counts in queryMatchesScan_data sit around
 * span(0), span(1) and span(2), so that partial blocks occur at each level, and all three tests
 * share that table. queryMatchesScan compares range queries with a scan. appendBuildsTheSameIndex
 * checks that appending values one by one yields the same levels as build(). entriesCoverTheirSpan
 * checks every entry against the values its span covers.
 */
#include "MinMaxPyramid.h"

#include <QTest>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// The generator is seeded, so a failing row reproduces; the values are uniform in [-1000, 1000).
std::vector<double> randomValues(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(-1000.0, 1000.0);
    std::vector<double> v(n);
    for (double &x : v)
        x = d(rng);
    return v;
}

// The range is half-open [first, last) and callers keep last > first, because minmax_element on an
// empty range returns the end iterator, which is then dereferenced.
bool agreesWithScan(const MinMaxPyramid &index, const std::vector<double> &v, std::size_t first, std::size_t last)
{
    const MinMax got = index.query(v.data(), first, last);
    const auto [lo, hi] = std::minmax_element(v.begin() + long(first), v.begin() + long(last));
    // The test uses exact ==, so the index must hand back the stored doubles unchanged.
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
    void entriesCoverTheirSpan_data();
    void entriesCoverTheirSpan();
};

void tst_MinMaxPyramid::queryMatchesScan_data()
{
    QTest::addColumn<int>("count");
    // span(k) is constexpr, so the row counts follow whatever block sizes the class defines.
    constexpr int block = int(MinMaxPyramid::span(0));
    constexpr int level1 = int(MinMaxPyramid::span(1));
    constexpr int level2 = int(MinMaxPyramid::span(2));
    QTest::newRow("one value") << 1;
    QTest::newRow("one short block") << block - 1;
    QTest::newRow("one full block") << block;
    QTest::newRow("a block and one") << block + 1;
    QTest::newRow("two levels exactly") << level1;
    QTest::newRow("two levels and one") << level1 + 1;
    QTest::newRow("three levels, partial top") << 3 * level1 + 5;
    QTest::newRow("four levels") << level2 + 7;
    QTest::newRow("four levels, partial blocks everywhere") << 2 * level2 + 3 * level1 + 5 * block + 9;
}

void tst_MinMaxPyramid::queryMatchesScan()
{
    QFETCH(int, count);
    // The count doubles as the seed, so each row gets its own data and the data repeats across
    // runs.
    const std::vector<double> v = randomValues(std::size_t(count), unsigned(count));
    MinMaxPyramid index;
    index.build(v.data(), v.size());
    const std::size_t n = v.size();
    // Every range touching a block edge of the first two levels, and random ones.
    constexpr std::size_t block = MinMaxPyramid::span(0);
    constexpr std::size_t level1 = MinMaxPyramid::span(1);
    // The starts sit on and beside the edges of blocks and level-1 nodes; in the short rows some
    // of them reach n or beyond and are skipped.
    for (std::size_t first : {std::size_t(0), std::size_t(1), block - 1, block, level1 - 1, level1 + 1, n / 3, n - 1}) {
        if (first >= n)
            continue;
        for (std::size_t last : {first + 1, first + 2, first + block + 1, first + 2 * block + 1, first + 2 * level1 + 1,
                                 n / 2 + 1, n - 1, n}) {
            // Only non-empty ranges inside [0, n] are queried; the sums cannot wrap, because first
            // < n.
            if (last > first && last <= n)
                QVERIFY2(agreesWithScan(index, v, first, last),
                         qPrintable(QStringLiteral("[%1, %2)").arg(first).arg(last)));
        }
    }
    std::mt19937 rng(5);
    for (int k = 0; k < 2000; ++k) {
        // Each random closed pair [a, b] is queried as [a, b + 1), so a == b tests ranges of a
        // single element.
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
    // Every row uses the fixed seed 99; only the length changes.
    const std::vector<double> v = randomValues(std::size_t(count), 99);
    MinMaxPyramid built;
    built.build(v.data(), v.size());
    MinMaxPyramid appended;
    for (std::size_t i = 0; i < v.size(); ++i)
        appended.append(v[i], i + 1);
    // The test compares every level entry, not just query answers, so an appended index that keeps
    // extra or stale entries still fails.
    QCOMPARE(appended.levelCount(), built.levelCount());
    for (int k = 0; k < built.levelCount(); ++k) {
        QCOMPARE(appended.level(k).size(), built.level(k).size());
        for (std::size_t i = 0; i < built.level(k).size(); ++i) {
            QCOMPARE(appended.level(k)[i].min, built.level(k)[i].min);
            QCOMPARE(appended.level(k)[i].max, built.level(k)[i].max);
        }
    }
}

void tst_MinMaxPyramid::entriesCoverTheirSpan_data()
{
    queryMatchesScan_data();
}

// The walks over the index (reduction, hit test) find an entry's values and
// children from span() and childrenPerNode() alone.
void tst_MinMaxPyramid::entriesCoverTheirSpan()
{
    QFETCH(int, count);
    const std::vector<double> v = randomValues(std::size_t(count), 7);
    MinMaxPyramid index;
    index.build(v.data(), v.size());
    QVERIFY(index.levelCount() > 0);
    // The top level must reduce to a single entry that covers all values.
    QCOMPARE(index.level(index.levelCount() - 1).size(), std::size_t(1));
    for (int k = 0; k < index.levelCount(); ++k) {
        const std::size_t span = MinMaxPyramid::span(k);
        // Level 0 spans childrenPerNode(0) values, and each higher level multiplies the span below
        // it by its own child count.
        QCOMPARE(span, k == 0 ? MinMaxPyramid::childrenPerNode(0)
                              : MinMaxPyramid::span(k - 1) * MinMaxPyramid::childrenPerNode(k));
        // Level k holds ceil(n / span) entries; for example, n = span + 1 gives 2 entries, the
        // second covering a single value.
        QCOMPARE(index.level(k).size(), (v.size() + span - 1) / span);
        for (std::size_t i = 0; i < index.level(k).size(); ++i) {
            const auto first = v.begin() + long(i * span);
            // The last entry's range is clipped to v.size(), so a partial block is compared only
            // with the values it holds.
            const auto last = v.begin() + long(std::min(v.size(), (i + 1) * span));
            const auto [lo, hi] = std::minmax_element(first, last);
            QCOMPARE(index.level(k)[i].min, *lo);
            QCOMPARE(index.level(k)[i].max, *hi);
        }
    }
}

QTEST_APPLESS_MAIN(tst_MinMaxPyramid)
#include "tst_minmaxpyramid.moc"
