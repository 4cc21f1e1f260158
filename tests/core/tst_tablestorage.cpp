#include "TableStorage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <string>

#include <sys/mman.h>
#include <unistd.h>

using TableRowGrammar::PieceResult;

namespace {

PieceResult pieceOf(std::vector<double> values, std::size_t used)
{
    PieceResult piece;
    piece.values = std::move(values);
    piece.used = used;
    return piece;
}

TableData tableWith(int vectors)
{
    TableData data;
    data.vectorCount = vectors;
    data.x = std::make_shared<std::vector<double>>();
    for (int f = 0; f < vectors; ++f)
        data.y.push_back(std::make_shared<std::vector<double>>());
    return data;
}

} // namespace

// The column storage and the file source of the table reader, on their own.
class TestTableStorage : public QObject
{
    Q_OBJECT

private slots:
    void appendTransposesInOrder_data();
    void appendTransposesInOrder();
    void reserveFollowsTheEstimate();
    void spareRoomIsReleasedInPlace();
    void fileSource();
    void fileOpenFailures();
};

void TestTableStorage::appendTransposesInOrder_data()
{
    QTest::addColumn<std::size_t>("partial");
    QTest::addColumn<std::vector<double>>("x");
    QTest::addColumn<std::vector<double>>("y0");
    QTest::addColumn<std::vector<double>>("y1");

    QTest::newRow("complete rows") << std::size_t(0) << std::vector<double>{1, 4, 7}
                                   << std::vector<double>{2, 5, 8} << std::vector<double>{3, 6, 9};
    QTest::newRow("x and y0 of a failed row") << std::size_t(2) << std::vector<double>{1, 4, 7, 10}
                                              << std::vector<double>{2, 5, 8, 11} << std::vector<double>{3, 6, 9};
}

void TestTableStorage::appendTransposesInOrder()
{
    QFETCH(std::size_t, partial);
    QFETCH(std::vector<double>, x);
    QFETCH(std::vector<double>, y0);
    QFETCH(std::vector<double>, y1);

    TableData data = tableWith(2);
    TableColumns columns;
    columns.attach(data);
    QCOMPARE(columns.width(), std::size_t(3));
    // An empty piece between two others, and values past `used` in the last.
    const PieceResult pieces[] = {pieceOf({1, 2, 3, 4, 5, 6}, 6), pieceOf({}, 0),
                                  pieceOf({7, 8, 9, 10, 11, 99}, 3)};
    columns.reserveRows(4, 0, 0, true);
    columns.append(pieces, 3, partial);
    QCOMPARE(*data.x, x);
    QCOMPARE(*data.y[0], y0);
    QCOMPARE(*data.y[1], y1);
    QCOMPARE(columns.rows(), x.size());
}

// Room for the rows still expected is reserved once, from the bytes per row
// seen so far; the exact reserve at the end adds nothing.
void TestTableStorage::reserveFollowsTheEstimate()
{
    TableData data = tableWith(1);
    TableColumns columns;
    columns.attach(data);
    columns.addRowBytes(1000);
    columns.reserveRows(100, 1000, 11000, false); // 10 bytes a row, 10000 bytes left
    const std::size_t reserved = data.x->capacity();
    QVERIFY(reserved >= 1100);
    QVERIFY(reserved <= 1100 + 1100 / 10);
    QCOMPARE(data.y[0]->capacity(), reserved);
    columns.reserveRows(1100, 11000, 11000, true);
    QCOMPARE(data.x->capacity(), reserved);
}

// Pages [first, last) of the memory at `at` that are resident.
std::size_t residentPages(const void *at, std::size_t bytes)
{
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto first = reinterpret_cast<std::uintptr_t>(at) & ~(page - 1);
    const auto last = (reinterpret_cast<std::uintptr_t>(at) + bytes + page - 1) & ~(page - 1);
    std::vector<unsigned char> flags((last - first) / page);
    if (::mincore(reinterpret_cast<void *>(first), last - first, flags.data()) != 0)
        return std::size_t(-1);
    std::size_t count = 0;
    for (const unsigned char flag : flags)
        count += flag & 1;
    return count;
}

// The room past the last value goes back to the system without moving a
// value or changing the capacity.
void TestTableStorage::spareRoomIsReleasedInPlace()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator lays out and touches the pages itself");
#endif
    TableData data = tableWith(1);
    TableColumns columns;
    columns.attach(data);
    constexpr std::size_t kRows = 1 << 20; // 8 MB a column
    columns.reserveRows(kRows, 0, 0, true);
    for (auto *column : {data.x.get(), data.y[0].get()}) {
        column->assign(kRows, 1.5); // every page resident
        column->resize(1000);
    }
    const double *before = data.x->data();
    const std::size_t capacity = data.x->capacity();
    columns.releaseSpareRoom();
    QCOMPARE(data.x->data(), before);
    QCOMPARE(data.x->capacity(), capacity);
    QCOMPARE(*data.x, std::vector<double>(1000, 1.5));
    QCOMPARE(*data.y[0], std::vector<double>(1000, 1.5));
    const std::size_t valueBytes = 1000 * sizeof(double);
    QVERIFY(residentPages(data.x->data(), valueBytes) > 0);
    // The page holding the last value and the one holding the end of the
    // room are shared with other data and stay.
    const std::size_t spareBytes = (capacity - 2048) * sizeof(double);
    QCOMPARE(residentPages(data.x->data() + 1024, spareBytes), std::size_t(0));
    QCOMPARE(residentPages(data.y[0]->data() + 1024, spareBytes), std::size_t(0));
}

void TestTableStorage::fileSource()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("t.csv"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("t,a\n1,2\n"), qint64(8));
    }
    const TableFile file(path.toStdString());
    QVERIFY(file.isOpen());
    QCOMPARE(file.size(), std::uint64_t(8));
    char buffer[5];
    QCOMPARE(file.read(buffer, sizeof buffer), std::int64_t(5));
    QCOMPARE(QByteArray(buffer, 5), QByteArray("t,a\n1"));
    QCOMPARE(file.read(buffer, sizeof buffer), std::int64_t(3));
    QCOMPARE(file.read(buffer, sizeof buffer), std::int64_t(0));
}

void TestTableStorage::fileOpenFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!TableFile(dir.path().toStdString()).isOpen());
    QVERIFY(!TableFile(dir.filePath(QStringLiteral("missing")).toStdString()).isOpen());
    const TableFile device("/dev/null");
    QVERIFY(device.isOpen());
    QCOMPARE(device.size(), std::uint64_t(0));
}

QTEST_GUILESS_MAIN(TestTableStorage)
#include "tst_tablestorage.moc"
