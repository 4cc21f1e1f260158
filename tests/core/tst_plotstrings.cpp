/*
 * Checks the PlotStrings text helpers, which work on std::u16string: trimming blanks, counting and
 * extracting delimited fields, finding and replacing the text between two marks, extracting fields
 * while respecting quotes, and keeping only file-name characters. Each slot converts QStrings to
 * UTF-16 and back through u16() and qs(), so the table rows stay plain QStrings. quoted() lets the
 * quote rows write Q for the double quote. ExtractQuotedField is the one helper expected to throw,
 * and the message of its ConversionError is compared word for word. Field splitting is also
 * cross-checked against referenceFields on random texts.
 */
#include "ConversionError.h"
#include "PlotStrings.h"

#include <QString>
#include <QStringList>
#include <QTest>

#include <random>
#include <string>

using namespace PlotStrings;

namespace {

// Q in the tables below stands for the double quote, as it reads better.
QString quoted(QString text)
{
    // replace works on the copy passed by value, so the caller's string is untouched; a literal Q
    // can never appear in these rows.
    return text.replace(QLatin1Char('Q'), QLatin1Char('"'));
}

std::u16string u16(const QString &text)
{
    return text.toStdU16String();
}

QString qs(const std::u16string &text)
{
    return QString::fromStdU16String(text);
}

// Straightforward splitter for the property test: runs of separators are one
// separator, a leading run stands for an empty first field, a trailing run
// adds nothing.
QStringList referenceFields(const QString &text, QChar separator)
{
    QStringList fields;
    // An empty text has no fields, which matches CountFields returning 0 for it.
    if (text.isEmpty())
        return fields;
    qsizetype i = 0;
    // A leading run gives one empty field and is then skipped as a whole, so ",,a" gives "" and
    // "a".
    if (text.at(0) == separator) {
        fields << QString();
        while (i < text.size() && text.at(i) == separator)
            ++i;
    }
    while (i < text.size()) {
        qsizetype end = text.indexOf(separator, i);
        if (end < 0)
            end = text.size();
        fields << text.mid(i, end - i);
        // Skipping the whole run merges separators, and a run at the end adds no field, so "a,b,"
        // gives two fields.
        i = end;
        while (i < text.size() && text.at(i) == separator)
            ++i;
    }
    return fields;
}

} // namespace

// The delimited field functions against their example tables and edge cases.
class TestPlotStrings : public QObject
{
    Q_OBJECT

private slots:
    void trimBlanks_data();
    void trimBlanks();
    void fields_data();
    void fields();
    void fieldsAgreeWithReference();
    void textBetween_data();
    void textBetween();
    void replaceBetween_data();
    void replaceBetween();
    void extractQuotedField_data();
    void extractQuotedField();
    void extractQuotedFieldFails_data();
    void extractQuotedFieldFails();
    void keepFileNameChars_data();
    void keepFileNameChars();
};

void TestPlotStrings::trimBlanks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only spaces and tabs are trimmed, and only at the ends; the rows below keep CR, LF and the
    // no-break space.
    QTest::newRow("both ends") << " \t a b \t " << "a b";
    QTest::newRow("inner blanks stay") << "a \t b" << "a \t b";
    QTest::newRow("blanks and tabs only") << " \t\t  " << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("carriage return stays") << " a\r" << "a\r";
    QTest::newRow("line feed stays") << "\na " << "\na";
    QTest::newRow("no-break space stays") << QString(QChar(0x00A0)) + "a " << QString(QChar(0x00A0)) + "a";
}

void TestPlotStrings::trimBlanks()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(qs(TrimBlanks(u16(text))), expected);
}

void TestPlotStrings::fields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("separator");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("fields"); // fields 1 to 4

    const QChar comma(',');
    const QChar blank(' ');
    // fields lists ExtractField(1) to ExtractField(4), padded with empty strings past the last
    // field.
    QTest::newRow("a,b,c") << "a,b,c" << comma << 3 << QStringList{"a", "b", "c", ""};
    QTest::newRow("a,,b") << "a,,b" << comma << 2 << QStringList{"a", "b", "", ""};
    QTest::newRow(",a,b") << ",a,b" << comma << 3 << QStringList{"", "a", "b", ""};
    QTest::newRow(",,a") << ",,a" << comma << 2 << QStringList{"", "a", "", ""};
    QTest::newRow("a,b,") << "a,b," << comma << 2 << QStringList{"a", "b", "", ""};
    // A lone separator counts as one empty field, while an empty text counts as none.
    QTest::newRow("lone separator") << "," << comma << 1 << QStringList{"", "", "", ""};
    QTest::newRow("two separators") << ",," << comma << 1 << QStringList{"", "", "", ""};
    QTest::newRow("separator and letter") << ",a" << comma << 2 << QStringList{"", "a", "", ""};
    QTest::newRow("letter and separator") << "a," << comma << 1 << QStringList{"a", "", "", ""};
    QTest::newRow("no separator") << "abc" << comma << 1 << QStringList{"abc", "", "", ""};
    QTest::newRow("empty") << "" << comma << 0 << QStringList{"", "", "", ""};
    QTest::newRow("fields keep blanks") << "0, 1.5 ,2" << comma << 3 << QStringList{"0", " 1.5 ", "2", ""};

    QTest::newRow("blank: three") << "0.0 1.5 2.5" << blank << 3 << QStringList{"0.0", "1.5", "2.5", ""};
    QTest::newRow("blank: run") << "0.0   1.5" << blank << 2 << QStringList{"0.0", "1.5", "", ""};
    QTest::newRow("blank: leading run") << "  0.0 1.5" << blank << 3 << QStringList{"", "0.0", "1.5", ""};
    QTest::newRow("blank: trailing") << "0.0 1.5 " << blank << 2 << QStringList{"0.0", "1.5", "", ""};
    QTest::newRow("tab is not a blank separator") << "a\tb c" << blank << 2 << QStringList{"a\tb", "c", "", ""};
}

void TestPlotStrings::fields()
{
    QFETCH(QString, text);
    QFETCH(QChar, separator);
    QFETCH(int, count);
    QFETCH(QStringList, fields);

    const char16_t sep = separator.unicode();
    QCOMPARE(CountFields(u16(text), sep), count);
    for (int n = 1; n <= fields.size(); ++n)
        QCOMPARE(qs(ExtractField(n, u16(text), sep)), fields.at(n - 1));
    // Indexes below 1 fall back to the first field, and indexes past the end give an empty string.
    QCOMPARE(qs(ExtractField(0, u16(text), sep)), fields.at(0));
    QCOMPARE(qs(ExtractField(-3, u16(text), sep)), fields.at(0));
    QCOMPARE(qs(ExtractField(1000, u16(text), sep)), QString());
}

void TestPlotStrings::fieldsAgreeWithReference()
{
    std::mt19937 random(42);
    // Two commas and a blank in a five-character alphabet make runs of separators common in texts
    // of 0 to 8 characters.
    const QString alphabet = QStringLiteral("ab,, ");
    for (int i = 0; i < 20000; ++i) {
        QString text;
        const int length = int(random() % 9);
        for (int j = 0; j < length; ++j)
            text += alphabet.at(qsizetype(random() % alphabet.size()));
        const QStringList expected = referenceFields(text, QChar(','));
        QCOMPARE(CountFields(u16(text), u','), int(expected.size()));
        // n runs one past the last field, to check that the field there is empty.
        for (int n = 1; n <= expected.size() + 1; ++n) {
            const QString field = n <= expected.size() ? expected.at(n - 1) : QString();
            // QFAIL reports the random text and the index, which QCOMPARE on the field alone would
            // not show.
            if (qs(ExtractField(n, u16(text), u',')) != field)
                QFAIL(qPrintable(QString("text \"%1\", field %2").arg(text).arg(n)));
        }
    }
}

void TestPlotStrings::textBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Open '[' and close ']' unless the row says otherwise.
    QTest::newRow("trimmed content") << "x[ \tab c ]y" << "ab c";
    QTest::newRow("first open, next close") << "[a]b[c]" << "a";
    QTest::newRow("close before open ignored") << "]x[a]" << "a";
    // The first open mark is paired with the next close after it, so an open mark nested inside
    // stays in the content.
    QTest::newRow("nested open kept") << "[a[b]c]" << "a[b";
    QTest::newRow("no open") << "a]" << "";
    // A close mark that comes only before the open mark does not count.
    QTest::newRow("no close after open") << "]a[b" << "";
    QTest::newRow("empty between") << "[]" << "";
    QTest::newRow("blanks between") << "[  ]" << "";
    QTest::newRow("empty text") << "" << "";
}

void TestPlotStrings::textBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(qs(TextBetween(u16(text), u'[', u']')), expected);
}

void TestPlotStrings::replaceBetween_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("marks removed") << "x[a]y" << "R" << "xRy";
    QTest::newRow("only first pair") << "[a]b[c]" << "R" << "Rb[c]";
    // The replacement covers the open mark through the first close after it, both marks included,
    // so the nested case leaves "c]".
    QTest::newRow("nested open swallowed") << "[a[b]c]" << "R" << "Rc]";
    QTest::newRow("empty replacement") << "x[a]y" << "" << "xy";
    // Without a pair of marks the text is left unchanged.
    QTest::newRow("no open") << "xa]y" << "R" << "xa]y";
    QTest::newRow("no close after open") << "]x[a" << "R" << "]x[a";
}

void TestPlotStrings::replaceBetween()
{
    QFETCH(QString, text);
    QFETCH(QString, replacement);
    QFETCH(QString, expected);

    std::u16string value = u16(text);
    ReplaceBetween(value, u'[', u']', u16(replacement));
    QCOMPARE(qs(value), expected);
}

void TestPlotStrings::extractQuotedField_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");

    // Field n counts from 1, with ',' as the separator and '"' as both the opening and the closing
    // quote.
    QTest::newRow("unquoted") << "time,V(1),V(2)" << 2 << "V(1)";
    QTest::newRow("all quoted") << "QtimeQ,QV(1)Q,QV(2)Q" << 3 << "V(2)";
    QTest::newRow("comma inside quotes") << "time,QV(1,2)Q,x" << 2 << "V(1,2)";
    QTest::newRow("field after quoted comma") << "time,QV(1,2)Q,x" << 3 << "x";
    QTest::newRow("quoted value trimmed") << "time,Q V(1) Q,x" << 2 << "V(1)";
    QTest::newRow("unquoted keeps blanks") << "time, V(1),x" << 2 << " V(1)";
    // The rows show quoted values numbered from 0, in order of appearance, behind a "%!%" marker;
    // where a quote does not start its field, the marker and its number stay in the result.
    QTest::newRow("blank before quote shows placeholder") << "QtimeQ, QV(1)Q" << 2 << " %!%1";
    QTest::newRow("quote inside field shows placeholder") << "time,aQbQc,x" << 2 << "a%!%0c";
    // Empty fields are skipped in the count, so field 2 is the quoted V.
    QTest::newRow("empty fields vanish") << "QtQ,,QVQ" << 2 << "V";
    // After a pair of empty or blank-only quotes, later quotes no longer protect commas, so
    // "Qc,dQ" splits into "Qc" and "dQ".
    QTest::newRow("empty quotes stop protection") << "a,QQ,b,Qc,dQ" << 2 << "QQ";
    QTest::newRow("later comma splits") << "a,QQ,b,Qc,dQ" << 4 << "Qc";
    QTest::newRow("unpaired quote is text") << "a,Qb" << 2 << "Qb";
    QTest::newRow("no separator") << "Q a,b Q" << 1 << "a,b";
    QTest::newRow("header with quoted commas")
        << "QtimeQ,QI(L1, L2)Q,QV(3,4)Q" << 2 << "I(L1, L2)";
    QTest::newRow("header with quoted commas, last") << "QtimeQ,QI(L1, L2)Q,QV(3,4)Q" << 3 << "V(3,4)";
    QTest::newRow("beyond last field") << "QaQ,QbQ" << 3 << "";
    QTest::newRow("empty text") << "" << 1 << "";
    // With twelve quoted values the numbers reach two digits, and field 12 must still come back as
    // "11".
    QTest::newRow("eleventh value, two-digit placeholder")
        << "Q0Q,Q1Q,Q2Q,Q3Q,Q4Q,Q5Q,Q6Q,Q7Q,Q8Q,Q9Q,Q10Q,Q11Q" << 12 << "11";
    QTest::newRow("quoted blanks only stop protection") << "Q Q,Qa,bQ" << 3 << "bQ";
    // The rest "00" and "000" read as the placeholder's own 0.
    QTest::newRow("zero after the first quoted value") << "a,QbQ0" << 2 << "b";
    QTest::newRow("zeros after the first quoted value") << "QaQ00,x" << 1 << "a";
}

void TestPlotStrings::extractQuotedField()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, expected);

    QCOMPARE(qs(ExtractQuotedField(n, u16(quoted(text)), u',', u'"', u'"')), quoted(expected));
}

void TestPlotStrings::extractQuotedFieldFails_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("message");

    // Any text after a closing quote joins the marker's number, and the message shows the result,
    // such as "0c" for value 0 followed by c.
    QTest::newRow("letter after quoted value") << "a,QbQc" << 2 << "'0c' is not a valid integer value";
    QTest::newRow("blank after quoted value") << "a,QbQ ,x" << 2 << "'0 ' is not a valid integer value";
    QTest::newRow("punctuation after quoted value") << "QaQ.,x" << 1 << "'0.' is not a valid integer value";
    // Non-ASCII leftovers reach the message as UTF-8, which fromUtf8 reads back from what().
    QTest::newRow("non-ASCII rest is UTF-8") << "QaQ\u00e9" << 1
                                             << "'0\u00e9' is not a valid integer value";
    // Chosen behaviour: a rest that reads as another number fails as well.
    QTest::newRow("digit after quoted value") << "a,QbQ5" << 2 << "'05' is not a valid integer value";
    // The leftover "1" after value 1 forms "11", the number of a real quoted value, and the call
    // must still fail.
    QTest::newRow("digits naming an existing value")
        << "QaQ,QbQ1,Q2Q,Q3Q,Q4Q,Q5Q,Q6Q,Q7Q,Q8Q,Q9Q,Q10Q,Q11Q" << 2
        << "'11' is not a valid integer value";
    QTest::newRow("second value, digits after") << "QaQ,QbQ5" << 2 << "'15' is not a valid integer value";
    QTest::newRow("second value, zero after") << "QaQ,QbQ0" << 2 << "'10' is not a valid integer value";
    QTest::newRow("zeros then a letter") << "a,QbQ00c" << 2 << "'000c' is not a valid integer value";
    // A marker that was already in the text is read like a placeholder, and it fails too, as does
    // a marker whose number no quoted value has.
    QTest::newRow("marker in text before quoting") << "%!%0,QaQ" << 1 << "'0' is not a valid integer value";
    QTest::newRow("marker naming no value") << "%!%7" << 1 << "'7' is not a valid integer value";
}

void TestPlotStrings::extractQuotedFieldFails()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(QString, message);

    // Reaching QFAIL means nothing was thrown; an exception of any type other than ConversionError
    // is not caught here.
    try {
        const std::u16string result = ExtractQuotedField(n, u16(quoted(text)), u',', u'"', u'"');
        QFAIL(qPrintable("no error, result " + qs(result)));
    } catch (const ConversionError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
}

void TestPlotStrings::keepFileNameChars_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Only ASCII letters, digits and + - _ ( ) survive; blanks, other punctuation and accented
    // letters are dropped.
    QTest::newRow("blanks go") << "V(1) vs time" << "V(1)vstime";
    QTest::newRow("two vectors") << "I(L1) and V(3) vs time" << "I(L1)andV(3)vstime";
    QTest::newRow("dot and brackets") << "node.3 [mV]" << "node3mV";
    QTest::newRow("blanks only") << "   " << "";
    QTest::newRow("trailing run") << "V(1) vs time .." << "V(1)vstime";
    QTest::newRow("last character") << "ab/" << "ab";
    QTest::newRow("allowed punctuation") << "a+b-c_d(e)" << "a+b-c_d(e)";
    QTest::newRow("path and wildcard characters") << "a\\b:c*d?e\"f<g>h|i{j}k,l\tm" << "abcdefghijklm";
    QTest::newRow("accented letters go") << QString::fromUtf8("caf\u00e9 \u00c5") << "caf";
    // Each allowed range is checked against the character just outside it at both ends: "/" and
    // ":" around the digits, "@" and "[" around the capitals, "`" and "{" around the small
    // letters.
    QTest::newRow("bounds of ranges") << "/09:@AZ[`az{" << "09AZaz";
    QTest::newRow("nothing allowed") << ".,;!" << "";
    QTest::newRow("empty") << "" << "";
}

void TestPlotStrings::keepFileNameChars()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(qs(KeepFileNameChars(u16(text))), expected);
}

QTEST_APPLESS_MAIN(TestPlotStrings)
#include "tst_plotstrings.moc"
