/*
 * Feeds the same bytes to isValidUtf8, decodeLine and latin1ToUtf8. A line of valid UTF-8 decodes
 * as UTF-8, any invalid sequence turns the whole line into Latin-1, and the Latin-1 to UTF-8
 * conversion must match Qt's own Latin-1 reading for every row.
 */
#include "TextDecode.h"

#include <QByteArray>
#include <QString>
#include <QTest>

class TestTextDecode : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
};

void TestTextDecode::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("text");

    QTest::newRow("empty") << QByteArray() << true << QString();
    QTest::newRow("ASCII") << QByteArray("TIME,V(1)") << true << QStringLiteral("TIME,V(1)");
    // The explicit length keeps the NUL inside the bytes; it must come through as a character and
    // not end the line.
    QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << true << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b"));
    QTest::newRow("two-byte sequence") << QByteArray("\xc2\xb5V") << true << QString(QChar(0xb5)) + QStringLiteral("V");
    QTest::newRow("three-byte sequence") << QByteArray("\xe2\x84\xa6") << true << QString(QChar(0x2126));
    // A code point above U+FFFF comes out of decodeLine as two UTF-16 units.
    QTest::newRow("four-byte sequence: surrogate pair")
        << QByteArray("\xf0\x9f\x98\x80") << true << QString::fromUcs4(U"\U0001F600");
    QTest::newRow("highest code point") << QByteArray("\xf4\x8f\xbf\xbf") << true << QString::fromUcs4(U"\U0010FFFF");
    // The valid µ pair at the start does not survive: one bad byte anywhere makes every byte its
    // Latin-1 character.
    QTest::newRow("lone high byte: whole line Latin-1")
        << QByteArray("\xc2\xb5 \xff") << false << QString::fromLatin1("\xc2\xb5 \xff");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << false << QString::fromLatin1("\xc0\xaf");
    QTest::newRow("overlong three-byte") << QByteArray("\xe0\x80\xaf") << false << QString::fromLatin1("\xe0\x80\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false << QString::fromLatin1("\xed\xa0\x80");
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false << QString::fromLatin1("\xf4\x90\x80\x80");
    QTest::newRow("truncated at the end") << QByteArray("ab\xe2\x84") << false << QString::fromLatin1("ab\xe2\x84");
    QTest::newRow("continuation byte alone") << QByteArray("\x80") << false << QString(QChar(0x80));
}

void TestTextDecode::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, utf8);
    QFETCH(QString, text);

    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    QCOMPARE(isValidUtf8(view), utf8);
    QCOMPARE(QString::fromStdU16String(decodeLine(view)), text);
    const std::string latin1 = latin1ToUtf8(view);
    // This runs on every row, so latin1ToUtf8 also sees valid UTF-8, where each high byte must
    // still map to its own code point.
    QCOMPARE(QString::fromUtf8(latin1.data(), qsizetype(latin1.size())), QString::fromLatin1(bytes));
}

QTEST_APPLESS_MAIN(TestTextDecode)
#include "tst_textdecode.moc"
