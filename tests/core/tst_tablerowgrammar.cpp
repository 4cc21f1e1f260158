#include "TableRowGrammar.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <charconv>
#include <string_view>

using namespace TableRowGrammar;

namespace {

const char *begin(const QByteArray &bytes)
{
    return bytes.constData();
}

const char *end(const QByteArray &bytes)
{
    return bytes.constData() + bytes.size();
}

QString number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// "acc=1 skip=0 [1 2] fail@2:'x' in '1,x'" for a parsed piece: counts, the
// complete rows' values, then any failure with the partial row's values.
QString describe(const PieceResult &piece, std::size_t width)
{
    QStringList values;
    for (std::size_t i = 0; i < piece.used; ++i)
        values << number(piece.values[i]);
    QString text = QStringLiteral("acc=%1 skip=%2 [%3]")
                       .arg(piece.rowsAccepted)
                       .arg(piece.rowsSkipped)
                       .arg(values.join(QLatin1Char(' ')));
    if (piece.failed) {
        QStringList partial;
        for (std::size_t i = 0; i < piece.failedColumn && width > 1; ++i)
            partial << number(piece.values[piece.used + i]);
        text += QStringLiteral(" fail@%1:'%2' in '%3' after [%4]")
                    .arg(piece.failedColumn)
                    .arg(QString::fromLatin1(piece.failedField.data(), qsizetype(piece.failedField.size())),
                         QString::fromLatin1(piece.failedRow.data(), qsizetype(piece.failedRow.size())),
                         partial.join(QLatin1Char(' ')));
    }
    return text;
}

} // namespace

// The row grammar on its own, without blocks, threads or columns.
class TestTableRowGrammar : public QObject
{
    Q_OBJECT

private slots:
    void fields_data();
    void fields();
    void commonRow_data();
    void commonRow();
    void piece_data();
    void piece();
    void pieceStopsAfterEarlierFailure();
};

void TestTableRowGrammar::fields_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("separator");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("vectors");

    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0;
    QTest::newRow("no separator") << QByteArray("time") << 0 << 1 << 0;
    QTest::newRow("commas") << QByteArray("t,a,b") << int(',') << 3 << 2;
    QTest::newRow("comma wins over blanks") << QByteArray("t a,b c") << int(',') << 2 << 1;
    QTest::newRow("blank runs count once") << QByteArray("t   a  b") << int(' ') << 3 << 2;
    QTest::newRow("leading run is one empty field") << QByteArray(",,t,a") << int(',') << 3 << 2;
    QTest::newRow("trailing run adds nothing") << QByteArray("t,a,,") << int(',') << 2 << 1;
    QTest::newRow("only separators") << QByteArray("   ") << int(' ') << 1 << 0;
    QTest::newRow("tab is no separator") << QByteArray("t\ta") << 0 << 1 << 0;
}

void TestTableRowGrammar::fields()
{
    QFETCH(QByteArray, line);
    QFETCH(int, separator);
    QFETCH(int, fields);
    QFETCH(int, vectors);

    QCOMPARE(int(rowSeparator(begin(line), end(line))), separator);
    if (separator)
        QCOMPARE(int(countFields(begin(line), end(line), char(separator))), fields);
    QCOMPARE(int(vectorCountOf(std::string_view(line.constData(), std::size_t(line.size())))), vectors);
}

void TestTableRowGrammar::commonRow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    // The values read, or "-" when the row is left to the general way.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("consumed");

    QTest::newRow("commas, LF") << QByteArray("1,2.5,-3\nnext") << 3 << "1 2.5 -3" << 9;
    QTest::newRow("CR LF") << QByteArray("1,2\r\n") << 2 << "1 2" << 5;
    QTest::newRow("blanks around commas") << QByteArray("1 , 2 \n") << 2 << "1 2" << 7;
    QTest::newRow("blank runs") << QByteArray("1   2e3\n") << 2 << "1 2000" << 8;
    QTest::newRow("too few fields") << QByteArray("1,2\n") << 3 << "-" << 0;
    QTest::newRow("too many fields") << QByteArray("1,2,3\n") << 2 << "-" << 0;
    QTest::newRow("no line end") << QByteArray("1,2") << 2 << "-" << 0;
    QTest::newRow("leading blank") << QByteArray(" 1,2\n") << 2 << "-" << 0;
    QTest::newRow("leading comma") << QByteArray(",1,2\n") << 3 << "-" << 0;
    QTest::newRow("empty field") << QByteArray("1,,2\n") << 3 << "-" << 0;
    QTest::newRow("trailing comma") << QByteArray("1,2,\n") << 2 << "-" << 0;
    QTest::newRow("bad field") << QByteArray("1,x\n") << 2 << "-" << 0;
    QTest::newRow("mixed separators") << QByteArray("1 2,3\n") << 3 << "-" << 0;
    QTest::newRow("blank inside comma field") << QByteArray("1,2 3\n") << 2 << "-" << 0;
    QTest::newRow("lone CR inside") << QByteArray("1,2\r3\n") << 2 << "-" << 0;
    QTest::newRow("tab") << QByteArray("1\t2\n") << 2 << "-" << 0;
    QTest::newRow("single field") << QByteArray("1\n") << 1 << "-" << 0;
}

void TestTableRowGrammar::commonRow()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QFETCH(int, consumed);

    std::vector<double> row(std::size_t(width) + 1, -99.0);
    const char *next = parseCommonRow(begin(text), end(text), std::size_t(width), row.data());
    if (expected == QLatin1String("-")) {
        QCOMPARE(next, nullptr);
        return;
    }
    QVERIFY(next);
    QCOMPARE(int(next - begin(text)), consumed);
    QStringList values;
    for (int i = 0; i < width; ++i)
        values << number(row[std::size_t(i)]);
    QCOMPARE(values.join(QLatin1Char(' ')), expected);
    QCOMPARE(row[std::size_t(width)], -99.0); // nothing written past the row
}

void TestTableRowGrammar::piece_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("common rows") << QByteArray("1,2\n3,4\n") << 2 << "acc=2 skip=0 [1 2 3 4]";
    QTest::newRow("general rows") << QByteArray(" 1 2\n5,6,\r\n3 ,4") << 2 << "acc=2 skip=1 [5 6 3 4]";
    QTest::newRow("skipped rows") << QByteArray("a\n1,2,3\n\n5,6\n") << 2 << "acc=1 skip=3 [5 6]";
    QTest::newRow("bad x") << QByteArray("1,2\nx,3\n4,5\n") << 2 << "acc=1 skip=0 [1 2] fail@0:'x' in 'x,3' after []";
    QTest::newRow("bad vector keeps the fields before")
        << QByteArray("1,2,3\n4,5,y\n") << 3 << "acc=1 skip=0 [1 2 3] fail@2:'y' in '4,5,y' after [4 5]";
    QTest::newRow("bad field in a skipped row is no failure")
        << QByteArray("1,x,3\n4,5\n") << 2 << "acc=1 skip=1 [4 5]";
    QTest::newRow("empty first field fails")
        << QByteArray("  3\n") << 2 << "acc=0 skip=0 [] fail@0:'' in '  3' after []";
    QTest::newRow("no vectors counts rows only") << QByteArray("1,\nx ,\n1,2\nq\n") << 1 << "acc=2 skip=2 []";
}

void TestTableRowGrammar::piece()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QString, expected);

    const std::atomic<std::size_t> noFailure{kNone};
    PieceResult result;
    parsePiece(begin(text), end(text), std::size_t(width), 0, noFailure, result);
    QCOMPARE(describe(result, std::size_t(width)), expected);
}

// A piece after one that failed stops before parsing anything: its rows
// would follow the error.
void TestTableRowGrammar::pieceStopsAfterEarlierFailure()
{
    const QByteArray text("1,2\n3,4\n");
    const std::atomic<std::size_t> failedAt{3};
    PieceResult before;
    parsePiece(begin(text), end(text), 2, 2, failedAt, before);
    QCOMPARE(before.rowsAccepted, std::uint64_t(2));
    PieceResult after;
    parsePiece(begin(text), end(text), 2, 4, failedAt, after);
    QCOMPARE(after.rowsAccepted + after.rowsSkipped, std::uint64_t(0));
}

QTEST_GUILESS_MAIN(TestTableRowGrammar)
#include "tst_tablerowgrammar.moc"
