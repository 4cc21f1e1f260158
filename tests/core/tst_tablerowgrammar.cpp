/*
 * Tests the row grammar functions one at a time on byte ranges held in QByteArrays. It covers
 * separator choice and field counts on a header line, the field number reader checked against the
 * general number reader, the one-pass parser for common rows, and parsing of a whole piece with
 * its counts and failure report. Data-driven slots put each case in a named row. The random slot
 * uses a fixed seed, so any disagreement repeats on the next run.
 */
#include "NumberParse.h"
#include "TableRowGrammar.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTest>

#include <atomic>
#include <charconv>
#include <cstring>
#include <random>
#include <string_view>

using namespace TableRowGrammar;

namespace {

// The grammar functions take a [first, last) pair of byte pointers; these two helpers give that
// pair for a whole QByteArray.
const char *begin(const QByteArray &bytes)
{
    return bytes.constData();
}

const char *end(const QByteArray &bytes)
{
    // One past the last byte, so the terminating NUL that QByteArray keeps after its data is never
    // inside the range.
    return bytes.constData() + bytes.size();
}

QString number(double value)
{
    // Shortest text that reads back to the same double, so equal text means an equal value: 2000.0
    // prints as "2000" and 2.5 as "2.5", as the expected strings in the data rows assume.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating NUL; the length comes from the end pointer it returns.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// "acc=1 skip=0 [1 2] fail@2:'x' in '1,x'" for a parsed piece: counts, the
// complete rows' values, then any failure with the partial row's values.
QString describe(const PieceResult &piece, std::size_t width)
{
    QStringList values;
    // The first `used` entries hold complete rows one after another, so with width 2 the list [1 2
    // 3 4] is two rows.
    for (std::size_t i = 0; i < piece.used; ++i)
        values << number(piece.values[i]);
    QString text = QStringLiteral("acc=%1 skip=%2 [%3]")
                       .arg(piece.rowsAccepted)
                       .arg(piece.rowsSkipped)
                       .arg(values.join(QLatin1Char(' ')));
    if (piece.failed) {
        QStringList partial;
        // The failed row's values start right at `used`, one for each column before the failing
        // one: for '4,5,y' failing at column 2 that is 4 and 5. With width 1 the piece keeps no
        // values (see the row 'no vectors counts rows only'), so nothing is read.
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
    void fieldNumber_data();
    void fieldNumber();
    void fieldNumberAgreesEverywhere();
    void commonRow_data();
    void commonRow();
    void piece_data();
    void piece();
    void pieceStopsAfterEarlierFailure();
};

void TestTableRowGrammar::fields_data()
{
    // separator is 0 when the line has no comma or blank; vectors is one less than fields wherever
    // a separator is found, and 0 otherwise.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("separator");
    QTest::addColumn<int>("fields");
    QTest::addColumn<int>("vectors");

    QTest::newRow("empty") << QByteArray() << 0 << 0 << 0;
    QTest::newRow("no separator") << QByteArray("time") << 0 << 1 << 0;
    QTest::newRow("commas") << QByteArray("t,a,b") << int(',') << 3 << 2;
    QTest::newRow("comma wins over blanks") << QByteArray("t a,b c") << int(',') << 2 << 1;
    QTest::newRow("blank runs count once") << QByteArray("t   a  b") << int(' ') << 3 << 2;
    // The leading run ",," makes a single empty field before t, so the line has three fields, not
    // four.
    QTest::newRow("leading run is one empty field") << QByteArray(",,t,a") << int(',') << 3 << 2;
    QTest::newRow("trailing run adds nothing") << QByteArray("t,a,,") << int(',') << 2 << 1;
    QTest::newRow("only separators") << QByteArray("   ") << int(' ') << 1 << 0;
    // A tab does not split fields, so "t\ta" is one field and no separator is found.
    QTest::newRow("tab is no separator") << QByteArray("t\ta") << 0 << 1 << 0;
}

void TestTableRowGrammar::fields()
{
    QFETCH(QByteArray, line);
    QFETCH(int, separator);
    QFETCH(int, fields);
    QFETCH(int, vectors);

    QCOMPARE(int(rowSeparator(begin(line), end(line))), separator);
    // countFields needs a separator, so for rows where none is found the fields column goes
    // unchecked.
    if (separator)
        QCOMPARE(int(countFields(begin(line), end(line), char(separator))), fields);
    QCOMPARE(int(vectorCountOf(std::string_view(line.constData(), std::size_t(line.size())))), vectors);
}

// Whether the field reader's fast way and the general number reader agree on
// `text` followed by `next`: the same end, and the same value to the bit.
QString disagreement(const QByteArray &text)
{
    // Both outputs start from the same value, so if a reader writes nothing on failure the two
    // still match, and if only one writes, the bitwise check catches it.
    double fast = -7.0;
    double general = -7.0;
    const char *fastEnd = readFieldNumber(begin(text), end(text), fast);
    const char *generalEnd = NumberParseDetail::readNumber(begin(text), end(text), general);
    // Ends are compared before values; a null end is shown as -1 in the message.
    if (fastEnd != generalEnd)
        return QStringLiteral("end %1 against %2 in '%3'")
            .arg(fastEnd ? fastEnd - begin(text) : -1)
            .arg(generalEnd ? generalEnd - begin(text) : -1)
            .arg(QString::fromLatin1(text));
    // memcmp instead of ==, so 0.0 against -0.0 counts as a disagreement and two NaNs with the
    // same bits count as agreement.
    if (std::memcmp(&fast, &general, sizeof fast) != 0)
        return QStringLiteral("%1 against %2 in '%3'").arg(number(fast), number(general), QString::fromLatin1(text));
    return QString();
}

void TestTableRowGrammar::fieldNumber_data()
{
    QTest::addColumn<QByteArray>("text");

    // Each text ends with the byte that would follow the field. A row passes on agreement alone,
    // whether both readers accept the text or both reject it. 2^53 + 1 has no exact double and
    // must round to the same neighbour in both; 1e22 is the largest power of ten a double holds
    // exactly.
    const char *const cases[][2] = {
        {"simulator scientific", "1.23456789E-09,"},
        {"negative", "-4.5e+03\n"},
        {"plus sign", "+4.5\r\n"},
        {"negative zero", "-0.0,"},
        {"point first", ".5 "},
        {"point last", "5.,"},
        {"point then exponent", "5.e3,"},
        {"integer", "42\n"},
        {"leading zeros", "000000000000000000000000012.5,"},
        {"19 significant digits", "1234567890123456789,"},
        {"20 significant digits", "12345678901234567891,"},
        {"2^53 + 1", "9007199254740993,"},
        {"smallest exact exponent", "1e-22,"},
        {"beyond the exact exponents", "1e-23,"},
        {"largest exact exponent", "9e22,"},
        {"far exponent", "1e300,"},
        {"beyond the range", "1e999,"},
        {"below the range", "1e-999,"},
        {"many zeros then a digit", "0.00000000000000000000000000000001,"},
        {"exponent with 4 digits", "1e0010,"},
        {"exponent with 5 digits", "1e00010,"},
        {"exponent without digits", "1e,"},
        {"exponent sign only", "1e+,"},
        {"no digits", ".,"},
        {"sign only", "-,"},
        {"leading blank", " 1,"},
        {"at the end", "1.5"},
        {"followed by a letter", "1.5x,"},
        {"followed by a point", "1.5.3,"},
        {"followed by a tab", "1.5\t"},
        {"inf", "inf,"},
        {"nan", "nan,"},
        {"hexadecimal", "0x10,"},
    };
    for (const auto &c : cases)
        QTest::newRow(c[0]) << QByteArray(c[1]);
}

void TestTableRowGrammar::fieldNumber()
{
    QFETCH(QByteArray, text);
    const QString problem = disagreement(text);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
}

// Random digit strings of every length around the fast way's limits, in
// plain, fixed and scientific forms, with every kind of byte after them.
void TestTableRowGrammar::fieldNumberAgreesEverywhere()
{
    // Fixed seed, so every run checks the same texts.
    std::mt19937_64 random(11);
    // pick(n) gives a value from 0 to n - 1.
    auto pick = [&](int n) { return int(random() % std::uint64_t(n)); };
    const char *const followers[] = {",", " ", "\n", "\r\n", "", "x", ".", "e", "\t"};
    for (int i = 0; i < 200000; ++i) {
        QByteArray text;
        if (pick(2))
            text += pick(2) ? '-' : '+';
        // A quarter of the texts get 0 to 24 whole digits, enough to pass 19 and 20 significant
        // digits; the rest get 0 to 5.
        const int whole = pick(4) == 0 ? pick(25) : pick(6);
        for (int d = 0; d < whole; ++d)
            text += char('0' + (d == 0 && pick(2) ? 0 : pick(10)));
        if (pick(3)) {
            text += '.';
            const int fraction = pick(4) == 0 ? pick(25) : pick(12);
            for (int d = 0; d < fraction; ++d)
                text += char('0' + pick(10));
        }
        if (pick(2)) {
            text += pick(2) ? 'E' : 'e';
            if (pick(3))
                text += pick(2) ? '-' : '+';
            // 0 to 6 exponent digits, so both 'e' with no digits and long exponents occur; two
            // thirds of the digits are 0, 1 or 2, which gives exponents with leading zeros.
            const int digits = pick(7);
            for (int d = 0; d < digits; ++d)
                text += char('0' + (pick(3) == 0 ? pick(10) : pick(3)));
        }
        // The empty follower makes the number run to the very end of the range.
        text += followers[pick(int(std::size(followers)))];
        const QString problem = disagreement(text);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
    // Values written back exactly, at every precision.
    for (int i = 0; i < 100000; ++i) {
        // random() >> 11 keeps 53 bits, a full double mantissa, which ldexp scales by a power of
        // two from 2^-150 to 2^49 before a random sign is applied.
        const double value = std::ldexp(double(random() >> 11), pick(200) - 150) * (pick(2) ? 1 : -1);
        char buffer[64];
        // Half the values are written in scientific form with 0 to 19 digits after the point, the
        // rest in shortest form; only 60 of the 64 bytes are offered, so the comma written after
        // the text always fits.
        const auto result = pick(2) ? std::to_chars(buffer, buffer + 60, value, std::chars_format::scientific, pick(20))
                                    : std::to_chars(buffer, buffer + 60, value);
        *result.ptr = ',';
        const QString problem = disagreement(QByteArray(buffer, result.ptr + 1 - buffer));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
}

void TestTableRowGrammar::commonRow_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    // The values read, or "-" when the row is left to the general way.
    QTest::addColumn<QString>("expected");
    // consumed counts the bytes up to and including the line end: "1,2.5,-3\n" is 9, and "1,2\r\n"
    // is 5 with both CR and LF.
    QTest::addColumn<int>("consumed");

    QTest::newRow("commas, LF") << QByteArray("1,2.5,-3\nnext") << 3 << "1 2.5 -3" << 9;
    QTest::newRow("CR LF") << QByteArray("1,2\r\n") << 2 << "1 2" << 5;
    QTest::newRow("blanks around commas") << QByteArray("1 , 2 \n") << 2 << "1 2" << 7;
    QTest::newRow("blank runs") << QByteArray("1   2e3\n") << 2 << "1 2000" << 8;
    // This parser only takes a row with exactly `width` fields, a line end, no leading blank or
    // empty field, one kind of separator and no tab. Any other shape returns null, even one the
    // piece parser still accepts, such as a last row without a line end.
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
    // Width 1 is refused here even for a plain row.
    QTest::newRow("single field") << QByteArray("1\n") << 1 << "-" << 0;
}

void TestTableRowGrammar::commonRow()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QFETCH(int, consumed);

    // One slot more than the width, filled with -99, so the last check can see any write past the
    // row.
    std::vector<double> row(std::size_t(width) + 1, -99.0);
    const char *next = parseCommonRow(begin(text), end(text), std::size_t(width), row.data());
    if (expected == QLatin1String("-")) {
        // For a refused row only the null return is checked; the values in `row` are not looked
        // at.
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
    // ' 1 2' starts with a blank run and so has three fields, and it is skipped; '5,6,' with CR LF
    // and '3 ,4' with no line end are both accepted.
    QTest::newRow("general rows") << QByteArray(" 1 2\n5,6,\r\n3 ,4") << 2 << "acc=2 skip=1 [5 6 3 4]";
    // A row with no separator, a row with the wrong field count and an empty line are each
    // skipped, not failures.
    QTest::newRow("skipped rows") << QByteArray("a\n1,2,3\n\n5,6\n") << 2 << "acc=1 skip=3 [5 6]";
    // Once a row fails, the rows after it are not parsed: '4,5' is neither accepted nor skipped.
    QTest::newRow("bad x") << QByteArray("1,2\nx,3\n4,5\n") << 2 << "acc=1 skip=0 [1 2] fail@0:'x' in 'x,3' after []";
    QTest::newRow("bad vector keeps the fields before")
        << QByteArray("1,2,3\n4,5,y\n") << 3 << "acc=1 skip=0 [1 2 3] fail@2:'y' in '4,5,y' after [4 5]";
    QTest::newRow("bad field in a skipped row is no failure")
        << QByteArray("1,x,3\n4,5\n") << 2 << "acc=1 skip=1 [4 5]";
    // '  3' opens with a blank run, which is one empty field, so it has two fields; the count
    // matches width 2, and the empty first field is the failure.
    QTest::newRow("empty first field fails")
        << QByteArray("  3\n") << 2 << "acc=0 skip=0 [] fail@0:'' in '  3' after []";
    // With width 1 no field is read as a number: '1,' and 'x ,' are accepted, while '1,2' and 'q'
    // are skipped.
    QTest::newRow("no vectors counts rows only") << QByteArray("1,\nx ,\n1,2\nq\n") << 1 << "acc=2 skip=2 []";
}

void TestTableRowGrammar::piece()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QString, expected);

    // kNone as the shared failure index means no piece has failed; the fourth argument, 0, is this
    // piece's index.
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
    // The failure index is 3: piece 2, before it, still parses both rows, while piece 4, after it,
    // returns with no row counted.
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
