/*
 * Checks readHeaderNames, which turns a header line and a vector count into an x name, one name
 * per vector and an optional error message. The table rows run through names(), which flattens
 * each result with summary() so that a row's expectation is one string. hugeHeaderWithoutCommas
 * inspects the returned fields directly. The rows fix how the count shapes the result: missing
 * names come back empty, surplus header fields are dropped, a count of zero reads nothing, and a
 * failure keeps only the names read before it.
 */
#include "HeaderNames.h"

#include <QStringList>
#include <QTest>

#include <string>

// The column names of a header line: quoting, byte-order marks, failures
// that keep the names read before them, and a huge shared x name.
class TestHeaderNames : public QObject
{
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void hugeHeaderWithoutCommas();
};

namespace {
// Builds the QString straight from the 16-bit code units with no conversion, since char16_t and
// QChar are the same size.
QString text(const std::u16string &s)
{
    return QString(reinterpret_cast<const QChar *>(s.data()), qsizetype(s.size()));
}

// "x|v0|v1|..." with "!" after x when x was not read, then " error:<message>".
QString summary(const HeaderNames &names)
{
    // x comes first and is marked "!" when it was not read; a count of 0 gives an empty x and no
    // vectors, so the summary is just "!".
    QStringList parts{text(names.xName) + (names.xNameRead ? QString() : QStringLiteral("!"))};
    for (const std::u16string &name : names.vectorNames)
        parts << text(name);
    // Joining keeps empty names visible: "time,a" with three vectors gives the parts time, a, ""
    // and "", which join to "time|a||".
    QString result = parts.join(QLatin1Char('|'));
    if (names.error)
        result += QStringLiteral(" error:") + QString::fromStdString(*names.error);
    return result;
}
}

void TestHeaderNames::names_data()
{
    QTest::addColumn<QByteArray>("line1");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << QByteArray("time,V(1),V(2)") << 2 << "time|V(1)|V(2)";
    QTest::newRow("quoted with commas") << QByteArray("\"time\",\"I(L1, L2)\",\"V(3,4)\"") << 2
                                        << "time|I(L1, L2)|V(3,4)";
    QTest::newRow("fewer names than vectors") << QByteArray("time,a") << 3 << "time|a||";
    QTest::newRow("more names than vectors") << QByteArray("time,a,b,c") << 1 << "time|a";
    // With no comma the whole line becomes the x name and both vectors get empty names, which
    // gives the two trailing bars.
    QTest::newRow("no comma: whole line is x") << QByteArray("TIME V(1) V(2)") << 2 << "TIME V(1) V(2)||";
    QTest::newRow("no vectors") << QByteArray("time,a") << 0 << "!";
    QTest::newRow("Latin-1 line") << QByteArray("t,\xb5V") << 1 << QStringLiteral("t|\u00b5V");
    QTest::newRow("UTF-8 mark at the start is dropped") << QByteArray("\xef\xbb\xbftime,a") << 1 << "time|a";
    QTest::newRow("UTF-8 mark before a quoted x") << QByteArray("\xef\xbb\xbf\"time\",a") << 1 << "time|a";
    QTest::newRow("only the first mark is dropped")
        << QByteArray("\xef\xbb\xbf\xef\xbb\xbftime,a") << 1 << QStringLiteral("\ufefftime|a");
    QTest::newRow("U+FEFF starting a vector name stays")
        << QByteArray("t,\xef\xbb\xbf" "a") << 1 << QStringLiteral("t|\ufeffa");
    QTest::newRow("U+FFFE starting a name stays")
        << QByteArray("t,\xef\xbf\xbe" "ab") << 1 << QStringLiteral("t|\ufffeab");
    // The failure messages come from the integer conversion the reader hits on the stray text;
    // fields after the failing one are not kept.
    QTest::newRow("bad vector name keeps the names before it")
        << QByteArray("t,a,\"b\"c,d") << 3 << "t|a error:'0c' is not a valid integer value";
    QTest::newRow("bad first vector name: nothing read")
        << QByteArray("t,\"a\"b,c") << 2 << "! error:'0b' is not a valid integer value";
    QTest::newRow("bad x name: vector 0 is read first")
        << QByteArray("\"t\"x,a,b") << 2 << "!|a error:'0x' is not a valid integer value";
}

void TestHeaderNames::names()
{
    QFETCH(QByteArray, line1);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(summary(readHeaderNames(std::string_view(line1.constData(), size_t(line1.size())), count)),
             expected);
}

// A header of one huge field (a real simulator writes 48,000 blank-separated
// names on one line): x is that line, read once; every vector name is empty.
void TestHeaderNames::hugeHeaderWithoutCommas()
{
    std::string line;
    constexpr int vectors = 50000;
    // Each name adds "V(nodeK) ", so the line has about 639,000 characters and no comma.
    for (int k = 0; k < vectors; ++k)
        line += "V(node" + std::to_string(k) + ") ";
    const HeaderNames names = readHeaderNames(line, vectors);
    QVERIFY(names.xNameRead);
    QVERIFY(!names.error);
    // xName holds UTF-16 units, so its size matches the byte count only because the line is pure
    // ASCII.
    QCOMPARE(names.xName.size(), line.size());
    QCOMPARE(int(names.vectorNames.size()), vectors);
    for (const std::u16string &name : names.vectorNames)
        QVERIFY(name.empty());
}

QTEST_APPLESS_MAIN(TestHeaderNames)
#include "tst_headernames.moc"
