/*
 * Tests for the numeric table reader. It turns text made of a header line and comma- or
 * blank-separated rows into an x column and y columns, reading from a memory buffer
 * (readTableBuffer), a file path (readTableFile) or a caller-supplied read function
 * (readTableStream). summary flattens a TableData into one string, so each expected result is a
 * single literal, and most buffer tests are repeated over ReadConfig lists of thread counts and
 * block sizes. referenceSummary reapplies the row rules line by line, with PlotStrings, decodeLine
 * and parseNumber, and the reader is compared with it on random inputs. Further tests cover
 * cancellation through the progress callback, source failures and exceptions, files that change
 * while read, and result files from the test data directory.
 */
#include "NumberParse.h"
#include "PlotStrings.h"
#include "TableReader.h"
#include "TextDecode.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <charconv>
#include <cfloat>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Status = TableData::Status;

// One reader setup: a label for failure messages, the worker thread count (0 keeps the ReadOptions
// default), and the block size in bytes.
struct ReadConfig
{
    const char *name;
    int threads;
    std::size_t blockSize;
};

// Block and piece boundaries must not change a result: small inputs are read
// with blocks down to one byte, so a boundary falls inside every number and
// every CR LF pair, on 1 to 16 threads (more than this machine has cores, so
// threads are held up at any point), and on the default count.
const QList<ReadConfig> &smallConfigs()
{
    // 16 << 20 bytes is 16 MiB, more than any input these lists are used on, so "one block" really
    // means one.
    static const QList<ReadConfig> configs = {
        {"1 thread, one block", 1, 16 << 20},      {"2 threads, one block", 2, 16 << 20},
        {"1 thread, 1-byte blocks", 1, 1},         {"2 threads, 1-byte blocks", 2, 1},
        {"2 threads, 7-byte blocks", 2, 7},        {"2 threads, 64-byte blocks", 2, 64},
        {"3 threads, 5-byte blocks", 3, 5},        {"4 threads, 3-byte blocks", 4, 3},
        {"8 threads, 1-byte blocks", 8, 1},        {"16 threads, 2-byte blocks", 16, 2},
        {"16 threads, 64-byte blocks", 16, 64},    {"16 threads, one block", 16, 16 << 20},
        {"default threads, 11-byte blocks", 0, 11},
    };
    return configs;
}

const QList<ReadConfig> &largeConfigs()
{
    // Fewer, larger blocks for inputs of many kilobytes. 4093 and 65537 are prime, so block edges
    // drift across the fixed-width lines of a regular file.
    static const QList<ReadConfig> configs = {
        {"1 thread, one block", 1, 16 << 20},        {"2 threads, one block", 2, 16 << 20},
        {"2 threads, 4093-byte blocks", 2, 4093},    {"3 threads, 65537-byte blocks", 3, 65537},
        {"8 threads, 4093-byte blocks", 8, 4093},    {"16 threads, 65537-byte blocks", 16, 65537},
        {"16 threads, one block", 16, 16 << 20},
    };
    return configs;
}

ReadOptions optionsFor(const ReadConfig &config)
{
    ReadOptions options;
    // A thread count of 0 leaves options.threads untouched, which the "default threads"
    // configuration relies on.
    if (config.threads > 0)
        options.threads = config.threads;
    options.blockSize = config.blockSize;
    return options;
}

QString number(double value)
{
    char buffer[64];
    // std::to_chars without a format writes the shortest text that reads back to the same double,
    // regardless of locale; this gives forms such as 0.00055 and 1e-12, as in the expected
    // summaries.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

QString joined(const std::vector<double> &values)
{
    QStringList parts;
    for (const double value : values)
        parts << number(value);
    return parts.join(QLatin1Char(' '));
}

QString statusName(Status status)
{
    switch (status) {
    case Status::Ok: return QStringLiteral("Ok");
    case Status::OpenFailed: return QStringLiteral("OpenFailed");
    case Status::ReadFailed: return QStringLiteral("ReadFailed");
    case Status::Cancelled: return QStringLiteral("Cancelled");
    }
    // Reached only for a value outside the four enumerators, which then gets an empty name.
    return QString();
}

QString errorText(const TableData &table)
{
    // A clean read yields an empty string, so callers compare against QString().
    if (!table.conversionError)
        return QString();
    return QString::fromUtf8(table.conversionError->data(), qsizetype(table.conversionError->size()));
}

// Everything the window uses from a result but the header lines, in one
// comparable text: "n=2 x[0 1] y0[2 3] y1[4 5] acc=2 skip=0", then the error
// with its line ("error@3:'a' is not ...") and any status other than Ok.
QString summary(const TableData &table)
{
    // x is dereferenced without a check, so the reader must leave x allocated even on failure, as
    // openFailures verifies.
    QString text = QStringLiteral("n=%1 x[%2]").arg(table.vectorCount).arg(joined(*table.x));
    for (std::size_t f = 0; f < table.y.size(); ++f)
        text += QStringLiteral(" y%1[%2]").arg(f).arg(joined(*table.y[f]));
    text += QStringLiteral(" acc=%1 skip=%2").arg(table.rowsAccepted).arg(table.rowsSkipped);
    // errorLine is the 1-based file line, header included: error@3 means the third line of the
    // file.
    if (table.conversionError)
        text += QStringLiteral(" error@%1:").arg(table.errorLine) + errorText(table);
    if (table.status != Status::Ok)
        text += QStringLiteral(" status=") + statusName(table.status);
    return text;
}

// Full comparison of two results, also of the raw header lines and, unless a
// bad field stopped the read early (after a block size's worth of bytes), of
// the bytes read.
bool sameResult(const TableData &a, const TableData &b)
{
    return a.status == b.status && a.headerRead == b.headerRead && a.line1 == b.line1
        && a.line2 == b.line2 && (a.conversionError || a.bytesRead == b.bytesRead)
        && summary(a) == summary(b);
}

std::string_view view(const QByteArray &bytes)
{
    return std::string_view(bytes.constData(), std::size_t(bytes.size()));
}

QByteArray readDataFile(const QString &name)
{
    // An unreadable or missing file yields an empty array, which realFiles turns into a failure.
    QFile file(QStringLiteral(ZERLO_TEST_DATA_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

std::string dataPath(const QString &name)
{
    return (QStringLiteral(ZERLO_TEST_DATA_DIR "/") + name).toStdString();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only if the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The reading rules applied the slow and obvious way, line by line, with the
// program's own field functions on decoded text: the reference for the
// property test.
QString referenceSummary(const QByteArray &bytes)
{
    // Lines end at LF, and one CR directly before it is removed. A last piece without LF is kept,
    // while an input ending in LF adds no empty line. A CR anywhere else stays in the line, so a
    // CR-only file is a single line.
    QList<QByteArray> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', start);
        if (lf < 0) {
            lines << bytes.mid(start);
            break;
        }
        QByteArray line = bytes.mid(start, lf - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        start = lf + 1;
    }
    const QByteArray line2 = lines.size() > 1 ? lines[1] : QByteArray();
    auto separatorOf = [](const QByteArray &line) -> char16_t {
        return line.contains(',') ? u',' : line.contains(' ') ? u' ' : 0;
    };
    auto decoded = [](const QByteArray &line) { return decodeLine(view(line)); };
    int n = 0;
    if (const char16_t separator = separatorOf(line2))
        n = PlotStrings::CountFields(decoded(line2), separator) - 1;

    TableData table;
    table.vectorCount = n;
    table.x = std::make_shared<std::vector<double>>();
    for (int f = 0; f < n; ++f)
        table.y.push_back(std::make_shared<std::vector<double>>());
    auto convert = [&](const std::u16string &field, const QByteArray &row, double &value) {
        // The field goes back to bytes in the encoding chosen by whether the whole row is valid
        // UTF-8, so parseNumber sees the bytes as they were in the row. One invalid byte anywhere
        // in the row makes the whole row Latin-1.
        const QByteArray fieldBytes = isValidUtf8(view(row))
                                          ? QString::fromStdU16String(field).toUtf8()
                                          : QString::fromStdU16String(field).toLatin1();
        if (parseNumber(fieldBytes.constData(), fieldBytes.constData() + fieldBytes.size(), value))
            return true;
        std::string message = "'";
        message += QString::fromStdU16String(field).toStdString();
        message += "' is not a valid floating point value";
        // Only one error is ever stored, because the loop returns right after the first failure.
        table.conversionError = message;
        return false;
    };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &row = lines[i];
        const char16_t separator = separatorOf(row);
        const std::u16string text = decoded(row);
        if (!separator || PlotStrings::CountFields(text, separator) != n + 1) {
            ++table.rowsSkipped;
            continue;
        }
        // x is converted again for each vector but stored only once, and each vector is appended
        // as soon as its pair converts. So a failure at vector f leaves x and vectors 0..f-1 one
        // point longer than the rest, the pattern failureKeepsPartialRow expects.
        for (int f = 0; f < n; ++f) {
            double x = 0;
            double y = 0;
            if (!convert(PlotStrings::ExtractField(1, text, separator), row, x)
                || !convert(PlotStrings::ExtractField(f + 2, text, separator), row, y)) {
                // i is a 0-based index into lines, so i + 1 is the file line, counting the header
                // and skipped lines.
                table.errorLine = std::uint64_t(i) + 1;
                return summary(table);
            }
            if (f == 0)
                table.x->push_back(x);
            table.y[std::size_t(f)]->push_back(y);
        }
        ++table.rowsAccepted;
    }
    return summary(table);
}

} // namespace

class TestTableReader : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
    void numbers_data();
    void numbers();
    void headerLines_data();
    void headerLines();
    void failureKeepsPartialRow_data();
    void failureKeepsPartialRow();
    void agreesWithReference();
    void realFiles_data();
    void realFiles();
    void fixtures_data();
    void fixtures();
    void openFailures();
    void unreadableFile();
    void binaryJunk();
    void wideRow();
    void longLines();
    void cancelFromProgress_data();
    void cancelFromProgress();
    void cancelKeepsOnlyEndedLines();
    void progressReportsBytes();
    void readFailureKeepsWholeRows();
    void sourceSizeChanges_data();
    void sourceSizeChanges();
    void fileChangesWhileRead();
    void callbackExceptionsPropagate();
};

void TestTableReader::rows_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    // Expected numbers are in to_chars form: 1.2E-3 becomes 0.0012 and 5.5e-4 becomes 0.00055.
    const QByteArray example = "time,V(1),V(2)\n0.0,0.0,1.2E-3\n1e-12,5.5e-4,1.1E-3\n";
    const QString exampleResult = "n=2 x[0 1e-12] y0[0 0.00055] y1[0.0012 0.0011] acc=2 skip=0";
    QTest::newRow("comma-separated") << example << exampleResult;
    QTest::newRow("CR LF line ends") << QByteArray(example).replace("\n", "\r\n") << exampleResult;
    QTest::newRow("blank-separated, last line without LF")
        << QByteArray("time V(1) V(2)\n0.0 0.0 1.2E-3\n1e-12 5.5e-4 1.1E-3") << exampleResult;
    QTest::newRow("runs of blanks and trailing blanks")
        << QByteArray("t a b\n1   2    3   \n4 5 6\n") << "n=2 x[1 4] y0[2 5] y1[3 6] acc=2 skip=0";
    QTest::newRow("trailing comma adds no field")
        << QByteArray("t,a,b\n0,1,2,\n") << "n=2 x[0] y0[1] y1[2] acc=1 skip=0";
    QTest::newRow("empty field is dropped, row skipped")
        << QByteArray("t,a,b\n0,1,2\n0,,2\n3,4,5\n") << "n=2 x[0 3] y0[1 4] y1[2 5] acc=2 skip=1";
    QTest::newRow("more fields than line 2, skipped")
        << QByteArray("t,a\n1,2\n3,4,5\n6,7\n") << "n=1 x[1 6] y0[2 7] acc=2 skip=1";
    QTest::newRow("leading comma: accepted, empty x fails")
        << QByteArray("t,a,b\n0,1,2\n,1,2\n3,4,5\n")
        << "n=2 x[0] y0[1] y1[2] acc=1 skip=0 error@3:'' is not a valid floating point value";
    QTest::newRow("leading blanks on line 2 count a field")
        << QByteArray("t a\n  1 2\n  3 4\n")
        << "n=2 x[] y0[] y1[] acc=0 skip=0 error@2:'' is not a valid floating point value";
    QTest::newRow("leading blank on a later row: skipped")
        << QByteArray("t a\n1 2\n 3 4\n5 6\n") << "n=1 x[1 5] y0[2 6] acc=2 skip=1";
    QTest::newRow("tab-separated rows are skipped")
        << QByteArray("t\ta\n1\t2\n3 4\n") << "n=0 x[] acc=0 skip=2";
    QTest::newRow("comma wins over blanks, blanks around numbers")
        << QByteArray("t,a\n 1.5 , -2 \n3, 4\n") << "n=1 x[1.5 3] y0[-2 4] acc=2 skip=0";
    QTest::newRow("decimal comma in a blank file: wrong count, skipped")
        << QByteArray("t a\n1.5 2.5\n1,5 2,5\n3.5 4.5\n") << "n=1 x[1.5 3.5] y0[2.5 4.5] acc=2 skip=1";
    QTest::newRow("decimal comma with a fitting count fails")
        << QByteArray("t a b\n1 2 3\n1,5 2,5\n")
        << "n=2 x[1] y0[2] y1[3] acc=1 skip=0 error@3:'5 2' is not a valid floating point value";
    QTest::newRow("skipped lines count towards the error's line")
        << QByteArray("t,a\n1,2\n\n5,6,7\nx,3\n")
        << "n=1 x[1] y0[2] acc=1 skip=2 error@5:'x' is not a valid floating point value";
    QTest::newRow("x going backwards stays in file order")
        << QByteArray("t,a\n2,1\n1,2\n3,3\n") << "n=1 x[2 1 3] y0[1 2 3] acc=3 skip=0";
    QTest::newRow("empty rows are skipped")
        << QByteArray("t,a\n1,2\n\n\r\n3,4\n") << "n=1 x[1 3] y0[2 4] acc=2 skip=2";
    QTest::newRow("empty line 2: no vectors, rows add nothing")
        << QByteArray("t,a\n\n1,2\n3,\n") << "n=0 x[] acc=1 skip=2";
    QTest::newRow("single column on line 2: no vectors")
        << QByteArray("t\n5\n6\n") << "n=0 x[] acc=0 skip=2";
    QTest::newRow("lone comma on line 2: no vectors")
        << QByteArray("t,a\n,\n1,2\n") << "n=0 x[] acc=1 skip=1";
    QTest::newRow("no vectors: accepted rows convert nothing")
        << QByteArray("t\nabc,\nxyz,\n") << "n=0 x[] acc=2 skip=0";
    QTest::newRow("header only") << QByteArray("time,V(1)\n") << "n=0 x[] acc=0 skip=0";
    QTest::newRow("header only, no LF") << QByteArray("time,V(1)") << "n=0 x[] acc=0 skip=0";
    QTest::newRow("empty file") << QByteArray() << "n=0 x[] acc=0 skip=0";
    // Only LF ends a line, so a CR-only file is a single header line and nothing more.
    QTest::newRow("CR-only line ends make one line")
        << QByteArray("t,a\r1,2\r3,4\r") << "n=0 x[] acc=0 skip=0";
    QTest::newRow("CR inside a line is a byte of the field")
        << QByteArray("t,a\n0,1\n1,2\r3\n")
        << "n=1 x[0] y0[1] acc=1 skip=0 error@3:'2\r3' is not a valid floating point value";
    QTest::newRow("CR at the end without LF stays")
        << QByteArray("t,a\n1,2\n3,4\r")
        << "n=1 x[1] y0[2] acc=1 skip=0 error@3:'4\r' is not a valid floating point value";
    // Of CR CR LF only the last CR goes with the line end; the other stays in the field.
    QTest::newRow("only one CR before LF is dropped")
        << QByteArray("t,a\r\n1,2\r\r\n")
        << "n=1 x[] y0[] acc=0 skip=0 error@2:'2\r' is not a valid floating point value";
    // The explicit length 12 keeps the NUL byte, and the LF after it, in the array.
    QTest::newRow("NUL byte as a field")
        << QByteArray("t,a\n1,2\n3,\0\n", 12)
        << "n=1 x[1] y0[2] acc=1 skip=0 error@3:'" + QString(QChar(0)) + "' is not a valid floating point value";
    QTest::newRow("field text keeps its blanks")
        << QByteArray("t,a\n1, 2x \n") << "n=1 x[] y0[] acc=0 skip=0 error@2:' 2x ' is not a valid floating point value";
    QTest::newRow("UTF-8 field text")
        << QByteArray("t,a\n1,2\xc2\xb5\n")
        << "n=1 x[] y0[] acc=0 skip=0 error@2:'2" + QString(QChar(0xb5)) + "' is not a valid floating point value";
    QTest::newRow("Latin-1 field text")
        << QByteArray("t,a\n1,2\xb5\n")
        << "n=1 x[] y0[] acc=0 skip=0 error@2:'2" + QString(QChar(0xb5)) + "' is not a valid floating point value";
    // The lone byte at the end makes the row invalid UTF-8, so the two bytes before it are read as
    // two Latin-1 characters rather than one.
    QTest::newRow("Latin-1 elsewhere in the row decides")
        << QByteArray("t,a,b\n1,\xc2\xb5,\xff\n")
        << "n=2 x[] y0[] y1[] acc=0 skip=0 error@2:'" + QString::fromLatin1("\xc2\xb5") + "' is not a valid floating point value";
}

void TestTableReader::rows()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);

    // Every case is read under every small configuration, so each expected summary must hold
    // whatever the split into blocks and threads.
    for (const ReadConfig &config : smallConfigs()) {
        const TableData table = readTableBuffer(view(input), optionsFor(config));
        QVERIFY2(table.headerRead, config.name);
        QCOMPARE(summary(table), expected);
        // After a conversion error the reader may stop early, so bytesRead is checked only for
        // complete reads.
        if (!table.conversionError)
            QCOMPARE(table.bytesRead, std::uint64_t(input.size()));
    }
}

void TestTableReader::numbers_data()
{
    QTest::addColumn<QByteArray>("field");
    QTest::addColumn<QString>("expected");

    // Accepted: an optional sign, digits with or without a fraction, an exponent with digits, and
    // blanks around; underflow gives zero with its sign. Rejected: values past the largest double,
    // inf, nan, hexadecimal, a tab, a lone point, a doubled sign and any trailing letter.
    auto error = [](const char *text) {
        return QStringLiteral("error:'%1' is not a valid floating point value").arg(QLatin1String(text));
    };
    QTest::newRow("1.5E-3") << QByteArray("1.5E-3") << "0.0015";
    QTest::newRow("-2e+4") << QByteArray("-2e+4") << "-20000";
    QTest::newRow(".5") << QByteArray(".5") << "0.5";
    QTest::newRow("5.") << QByteArray("5.") << "5";
    QTest::newRow("+3") << QByteArray("+3") << "3";
    QTest::newRow("blanks around") << QByteArray("  1.5  ") << "1.5";
    QTest::newRow("underflow") << QByteArray("1e-400") << "0";
    QTest::newRow("negative underflow") << QByteArray("-1e-400") << "-0";
    QTest::newRow("subnormal") << QByteArray("4.9e-324") << "5e-324";
    QTest::newRow("largest") << QByteArray("1.7976931348623157e308") << "1.7976931348623157e+308";
    // 307 zeros after the point make a 326-character field, which must still round correctly to
    // the smallest normal double.
    QTest::newRow("326 characters")
        << ("0." + QByteArray(307, '0') + "22250738585072014") << "2.2250738585072014e-308";
    QTest::newRow("overflow") << QByteArray("1e400") << error("1e400");
    QTest::newRow("overflow past largest") << QByteArray("1.8e308") << error("1.8e308");
    QTest::newRow("inf") << QByteArray("inf") << error("inf");
    QTest::newRow("nan") << QByteArray("nan") << error("nan");
    QTest::newRow("tab") << QByteArray("\t1") << error("\t1");
    QTest::newRow("hexadecimal") << QByteArray("0x1p3") << error("0x1p3");
    QTest::newRow("exponent without digits") << QByteArray("1e+") << error("1e+");
    QTest::newRow("two signs") << QByteArray("+-3") << error("+-3");
    QTest::newRow("point alone") << QByteArray(".") << error(".");
    QTest::newRow("letter after number") << QByteArray(" 1.5x ") << error(" 1.5x ");
    QTest::newRow("SI suffix") << QByteArray("84.u") << error("84.u");
}

// Each field goes through a whole file, once as the vector value of a
// comma-separated row and once, where it has no blank, of a blank-separated one.
void TestTableReader::numbers()
{
    QFETCH(QByteArray, field);
    QFETCH(QString, expected);

    const bool isError = expected.startsWith(QLatin1String("error:"));
    QList<QByteArray> files = {"t,v\n0,1\n7," + field + "\n"};
    // A field containing a blank would split in two in the blank-separated file, so only the comma
    // file is used for it.
    if (!field.contains(' '))
        files << "t v\n0 1\n7 " + field + "\n";
    for (const QByteArray &file : files) {
        const QString result = isError ? QStringLiteral("n=1 x[0] y0[1] acc=1 skip=0 error@3:") + expected.mid(6)
                                       : QStringLiteral("n=1 x[0 7] y0[1 %1] acc=2 skip=0").arg(expected);
        for (const ReadConfig &config : smallConfigs())
            QCOMPARE(summary(readTableBuffer(view(file), optionsFor(config))), result);
    }
}

void TestTableReader::headerLines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("line1");
    QTest::addColumn<QByteArray>("line2");
    QTest::addColumn<int>("vectorCount");

    QTest::newRow("LF") << QByteArray("a,b\n1,2\n") << QByteArray("a,b") << QByteArray("1,2") << 1;
    QTest::newRow("CR LF") << QByteArray("a,b\r\n1,2\r\n") << QByteArray("a,b") << QByteArray("1,2") << 1;
    QTest::newRow("no final LF") << QByteArray("a,b\n1,2") << QByteArray("a,b") << QByteArray("1,2") << 1;
    QTest::newRow("CR without LF at the end stays")
        << QByteArray("a,b\n1,2\r") << QByteArray("a,b") << QByteArray("1,2\r") << 1;
    QTest::newRow("one line") << QByteArray("a,b\n") << QByteArray("a,b") << QByteArray() << 0;
    QTest::newRow("one line, no LF") << QByteArray("a,b") << QByteArray("a,b") << QByteArray() << 0;
    QTest::newRow("empty") << QByteArray() << QByteArray() << QByteArray() << 0;
    QTest::newRow("CR only") << QByteArray("a\r1 2\r") << QByteArray("a\r1 2\r") << QByteArray() << 0;
    QTest::newRow("NUL bytes kept")
        << QByteArray("a\0b\n1 \0\n", 8) << QByteArray("a\0b", 3) << QByteArray("1 \0", 3) << 1;
    QTest::newRow("header with quotes and blanks kept raw")
        << QByteArray("\"t\", \"V(1,2)\"\n0,1\n") << QByteArray("\"t\", \"V(1,2)\"") << QByteArray("0,1") << 1;
    QTest::newRow("n from line 2 only")
        << QByteArray("a,b,c,d\n1 2\n") << QByteArray("a,b,c,d") << QByteArray("1 2") << 1;
}

void TestTableReader::headerLines()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, line1);
    QFETCH(QByteArray, line2);
    QFETCH(int, vectorCount);

    for (const ReadConfig &config : smallConfigs()) {
        const TableData table = readTableBuffer(view(input), optionsFor(config));
        QVERIFY2(table.headerRead, config.name);
        QCOMPARE(QByteArray::fromStdString(table.line1), line1);
        QCOMPARE(QByteArray::fromStdString(table.line2), line2);
        QCOMPARE(table.vectorCount, vectorCount);
        // There is one y column per vector, and x exists even for empty input.
        QCOMPARE(int(table.y.size()), vectorCount);
        QVERIFY(table.x);
    }
}

void TestTableReader::failureKeepsPartialRow_data()
{
    QTest::addColumn<QByteArray>("badRow");
    QTest::addColumn<QList<int>>("sizes"); // x, then vectors 0..2
    QTest::addColumn<QString>("error");

    // sizes are the two good rows before the bad one, plus whatever the bad row contributes to
    // each column.
    QTest::newRow("bad x: nothing of the row") << QByteArray("2x,21,22,23") << QList<int>{2, 2, 2, 2} << "2x";
    QTest::newRow("bad vector 0: nothing of the row")
        << QByteArray("2,2 1,22,23") << QList<int>{2, 2, 2, 2} << "2 1";
    QTest::newRow("bad vector 1: x and vector 0 get the point")
        << QByteArray("2,21,bad,23") << QList<int>{3, 3, 2, 2} << "bad";
    QTest::newRow("bad vector 2: all but vector 2")
        << QByteArray("2,21,22,1e999") << QList<int>{3, 3, 3, 2} << "1e999";
    QTest::newRow("blank-separated, bad vector 1")
        << QByteArray("2 21 - 23") << QList<int>{3, 3, 2, 2} << "-";
}

// The read stops at the first bad field; rows after it are not read, even
// good ones in later blocks and pieces.
void TestTableReader::failureKeepsPartialRow()
{
    QFETCH(QByteArray, badRow);
    QFETCH(QList<int>, sizes);
    QFETCH(QString, error);

    // Fifty good rows after the bad one fill later blocks, so a reader that went on past the
    // failure would show extra points.
    QByteArray input = "t,a,b,c\n0,1,2,3\n1,11,12,13\n" + badRow + "\n";
    for (int i = 0; i < 50; ++i)
        input += "9,9,9,9\n";
    for (const ReadConfig &config : smallConfigs()) {
        const TableData table = readTableBuffer(view(input), optionsFor(config));
        QCOMPARE(table.status, Status::Ok);
        QCOMPARE(errorText(table), "'" + error + "' is not a valid floating point value");
        QCOMPARE(int(table.x->size()), sizes[0]);
        for (int f = 0; f < 3; ++f)
            QCOMPARE(int(table.y[std::size_t(f)]->size()), sizes[f + 1]);
        // The bad row never counts as accepted, even when some columns took its values.
        QCOMPARE(table.rowsAccepted, std::uint64_t(2));
        if (sizes[0] == 3) {
            // Where x took the point, it holds the bad row's x, and vector 0 its value.
            QCOMPARE(table.x->back(), 2.0);
            QCOMPARE(table.y[0]->back(), 21.0);
        }
    }
}

// Random small tables of numbers, junk, odd separators and line ends must
// give exactly what the rules give when applied line by line with the field
// functions, whatever the blocks and threads.
void TestTableReader::agreesWithReference()
{
    // With the fixed seed, the 300 files are the same on every run.
    std::mt19937 random(7);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QList<QByteArray> values = {"1", "-2.5", "3e1", " 4 ", ".5", "x", "", "1e999", "-", "7.", "\xb5", "\xc2\xb5"};
    const QList<QByteArray> separators = {",", ",", " ", "  ", ", ", ",,", "\t"};
    // The empty line end joins a line to the next, and a lone CR ends no line, so lines of
    // different widths and separators run together.
    const QList<QByteArray> lineEnds = {"\n", "\n", "\n", "\r\n", "\r", ""};
    for (int file = 0; file < 300; ++file) {
        QByteArray input;
        const int lines = pick(12);
        const int width = 1 + pick(4);
        for (int line = 0; line < lines; ++line) {
            const QByteArray separator = separators[pick(int(separators.size()))];
            const int fields = pick(5) == 0 ? pick(6) : width;
            // One line in eight starts, and independently one in eight ends, with a stray
            // separator.
            if (pick(8) == 0)
                input += separator;
            for (int f = 0; f < fields; ++f) {
                if (f > 0)
                    input += separator;
                // One field in five comes from the list of awkward values; the rest are integers
                // 0..99.
                input += pick(5) == 0 ? values[pick(int(values.size()))] : QByteArray::number(pick(100));
            }
            if (pick(8) == 0)
                input += separator;
            input += lineEnds[pick(int(lineEnds.size()))];
        }
        const QString expected = referenceSummary(input);
        for (const ReadConfig &config : smallConfigs())
            QVERIFY2(summary(readTableBuffer(view(input), optionsFor(config))) == expected,
                     qPrintable(QString::fromLatin1(input.toPercentEncoding()) + " / " + config.name));
    }
}

void TestTableReader::realFiles_data()
{
    // rows is the point count of every column, error the field text that stopped the read (empty
    // for none), and lastX and lastY0 the final x and vector 0 values.
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("vectorCount");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("error");
    QTest::addColumn<double>("lastX");
    QTest::addColumn<double>("lastY0");

    // Index columns count as x; footers with as many words as the row has
    // fields are read as a row and stop the read at their first word.
    QTest::newRow("Xyce csv") << "xyce_tran-csv.cir.csv" << 2 << 101 << QString() << 1.0 << -2.44929371e-16;
    QTest::newRow("Xyce csv, quoted header") << "xyce_noise-csv.cir.NOISE.csv" << 8 << 31 << QString()
                                             << 1e8 << 5.00924770e-05;
    QTest::newRow("Xyce prn with commas, footer read as a row")
        << "xyce_tran-prn-comma.cir.prn" << 3 << 15353 << "End" << 15352.0 << 1e-5;
    QTest::newRow("Xyce prn with blanks, footer skipped")
        << "xyce_4049osc.cir.prn" << 5 << 11209 << QString() << 11208.0 << 5e-4;
    QTest::newRow("Xyce prn with CR LF, footer read as a row")
        << "xyce_drive_letter_no_slash_path.cir.prn" << 3 << 5 << "End" << 4.0 << 5.0;
    QTest::newRow("FMU csv with 326-character values")
        << "fmu_BouncingBall_out.csv" << 2 << 301 << QString() << 3.0 << DBL_MIN;
    QTest::newRow("gnucap: header on line 2 is the first row")
        << "gnucap_oscillator.7.ckt.out" << 3 << 0 << "#Time" << 0.0 << 0.0;
    QTest::newRow("LTspice: step line is line 2 and the first row")
        << "ltspice_TRAN - STEP.txt" << 4 << 0 << "Step" << 0.0 << 0.0;
}

void TestTableReader::realFiles()
{
    QFETCH(QString, file);
    QFETCH(int, vectorCount);
    QFETCH(int, rows);
    QFETCH(QString, error);
    QFETCH(double, lastX);
    QFETCH(double, lastY0);

    const QByteArray bytes = readDataFile(file);
    // An empty array means the data file is missing; the check fails here rather than letting the
    // later checks pass on nothing.
    QVERIFY2(!bytes.isEmpty(), qPrintable(file));
    const TableData table = readTableFile(dataPath(file));
    QCOMPARE(table.status, Status::Ok);
    QVERIFY(table.headerRead);
    // bytesRead equals the file size only when no field stopped the read.
    if (error.isEmpty())
        QCOMPARE(table.bytesRead, std::uint64_t(bytes.size()));
    QCOMPARE(table.vectorCount, vectorCount);
    QCOMPARE(int(table.x->size()), rows);
    for (const auto &column : table.y)
        QCOMPARE(int(column->size()), rows);
    QCOMPARE(errorText(table), error.isEmpty() ? QString() : "'" + error + "' is not a valid floating point value");
    if (rows > 0) {
        QCOMPARE(table.x->back(), lastX);
        QCOMPARE(table.y[0]->back(), lastY0);
    }
    // For the CR LF file, line1 must have lost its CR.
    QVERIFY(!QByteArray::fromStdString(table.line1).contains('\r'));

    // The file read is the reference, and buffer reads of the same bytes must match it fully,
    // header lines included. Files of 10000 bytes or more get the larger blocks.
    const QList<ReadConfig> &configs = bytes.size() < 10000 ? smallConfigs() : largeConfigs();
    for (const ReadConfig &config : configs)
        QVERIFY2(sameResult(readTableBuffer(view(bytes), optionsFor(config)), table), config.name);
}

void TestTableReader::fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("expected");

    QTest::newRow("three vectors, CR LF")
        << "three_vectors.csv"
        << "n=3 x[0 0.001 0.002 0.003] y0[0 0.25 0.5 0.75] y1[1 0.75 0.5 0.25] y2[0.5 -0.5 0.0015 -20] acc=4 skip=0";
    QTest::newRow("blank-separated") << "blank_separated.dat"
                                     << "n=3 x[0 0.001 0.002 0.003] y0[0 0.25 0.5 0.75] y1[1 0.75 0.5 0.25] "
                                        "y2[0.5 -0.5 0.0015 -20] acc=4 skip=0";
    QTest::newRow("bad number") << "bad_number.csv"
                                << "n=2 x[0 1 2] y0[0 2 4] y1[1 3] acc=2 skip=0 error@4:'1.5x' is not a valid "
                                   "floating point value";
    QTest::newRow("quoted header") << "quoted_header.csv" << "n=2 x[0 1] y0[1 3] y1[2 4] acc=2 skip=0";
}

void TestTableReader::fixtures()
{
    QFETCH(QString, file);
    QFETCH(QString, expected);
    QCOMPARE(summary(readTableFile(dataPath(file))), expected);
}

void TestTableReader::openFailures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Both a directory and a missing path count as open failures; the result still has an
    // allocated, empty x and no y columns.
    for (const QString &path : {dir.path(), dir.filePath(QStringLiteral("missing.csv"))}) {
        const TableData table = readTableFile(path.toStdString());
        QCOMPARE(table.status, Status::OpenFailed);
        QVERIFY(!table.headerRead);
        QVERIFY(table.x && table.x->empty());
        QVERIFY(table.y.empty());
    }
}

void TestTableReader::unreadableFile()
{
    if (::geteuid() == 0)
        QSKIP("running as root, which opens a file whatever its permissions");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("locked.csv"));
    QVERIFY(writeFile(path, "t,a\n1,2\n"));
    // Empty permissions remove every read bit from the file.
    QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
    QCOMPARE(readTableFile(path.toStdString()).status, Status::OpenFailed);
}

// Random bytes, NULs included: the read must end cleanly with consistent
// columns, and the same way on every block size and thread count.
void TestTableReader::binaryJunk()
{
    std::mt19937 random(99);
    // With the seed, the 200,000 bytes are the same on every run.
    QByteArray junk(200000, Qt::Uninitialized);
    for (char &c : junk)
        c = char(random() & 0xff);
    // Line 2 sets the field count the junk rows must meet: with two fields some
    // junk row soon fails to convert; with 60 the junk is skipped to its end.
    const QByteArray fewFields = "\x01\x02,\x03\n1 2\n" + junk;
    const QByteArray manyFields = "h\n" + QByteArray("1,").repeated(60) + "\n" + junk;
    for (const QByteArray &input : {junk, fewFields, manyFields}) {
        // The reference is the one-thread, one-block read, and every other split must reproduce
        // it.
        const TableData reference = readTableBuffer(view(input), optionsFor(smallConfigs()[0]));
        QCOMPARE(reference.status, Status::Ok);
        QVERIFY(reference.headerRead);
        QCOMPARE(int(reference.y.size()), reference.vectorCount);
        for (const auto &column : reference.y)
            QVERIFY(column->size() == reference.x->size() || column->size() + 1 == reference.x->size());
        for (const ReadConfig &config : largeConfigs())
            QVERIFY2(sameResult(readTableBuffer(view(input), optionsFor(config)), reference), config.name);
        // A 7-byte split of 200 KB on two threads pushes block boundaries into nearly every field.
        const ReadConfig tiny{"2 threads, 7-byte blocks", 2, 7};
        QVERIFY2(sameResult(readTableBuffer(view(input), optionsFor(tiny)), reference), tiny.name);
    }
}

// A row of 100,000 fields on line 2 makes 99,999 vectors of one point each.
void TestTableReader::wideRow()
{
    QByteArray input = "t\n";
    for (int i = 0; i < 100000; ++i)
        input += QByteArray::number(i) + (i + 1 < 100000 ? "," : "\n");
    input += "1,2\n";
    for (const ReadConfig &config : largeConfigs()) {
        const TableData table = readTableBuffer(view(input), optionsFor(config));
        QCOMPARE(table.vectorCount, 99999);
        QCOMPARE(table.x->size(), std::size_t(1));
        QCOMPARE(table.y[0]->front(), 1.0);
        QCOMPARE(table.y[99998]->size(), std::size_t(1));
        QCOMPARE(table.y[99998]->front(), 99999.0);
        QCOMPARE(table.rowsSkipped, std::uint64_t(1));
    }
}

// A 50 MB line, once as the whole file and once as a row amid good rows, read
// from a file with the default blocks: the line spans many blocks.
void TestTableReader::longLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // 50 << 20 bytes is 50 MiB of the digit 7.
    const QByteArray longLine(50 << 20, '7');

    const QString single = dir.filePath(QStringLiteral("single.csv"));
    QVERIFY(writeFile(single, longLine));
    TableData table = readTableFile(single.toStdString());
    QCOMPARE(table.status, Status::Ok);
    QVERIFY(table.headerRead);
    QCOMPARE(table.line1.size(), std::size_t(longLine.size()));
    QCOMPARE(table.vectorCount, 0);

    // Around it: a long row of digits that is one number, and short rows.
    const QString middle = dir.filePath(QStringLiteral("middle.csv"));
    QVERIFY(writeFile(middle, "t,a\n1,2\n" + longLine + "\n3,4\n1,0." + longLine + "\n5,6"));
    table = readTableFile(middle.toStdString());
    // The bare long line has no separator and is skipped. "0." followed by the 50 MiB of sevens is
    // one field that parses to 0.7777777777777778, making four accepted rows.
    QCOMPARE(summary(table), QStringLiteral("n=1 x[1 3 1 5] y0[2 4 0.7777777777777778 6] acc=4 skip=1"));
}

void TestTableReader::cancelFromProgress_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("cancelAtCall");

    QTest::newRow("first call, header not complete") << 1 << 7 << 1;
    QTest::newRow("third call, 64-byte blocks") << 2 << 64 << 3;
    QTest::newRow("tenth call, 13-byte blocks") << 2 << 13 << 10;
}

// A false return stops the read at once: the rows kept are exactly the whole
// lines in the bytes read so far.
void TestTableReader::cancelFromProgress()
{
    QFETCH(int, threads);
    QFETCH(int, blockSize);
    QFETCH(int, cancelAtCall);

    QByteArray input = "time,value\n";
    for (int i = 0; i < 200; ++i)
        input += QByteArray::number(i) + "," + QByteArray::number(i * 2) + "\n";
    int calls = 0;
    ReadOptions options;
    options.threads = threads;
    options.blockSize = std::size_t(blockSize);
    // ++calls < cancelAtCall is true for every earlier call and false on that call itself.
    options.progress = [&](std::uint64_t, std::uint64_t) { return ++calls < cancelAtCall; };
    const TableData table = readTableBuffer(view(input), options);

    // Exactly cancelAtCall calls prove no report follows the false return.
    QCOMPARE(calls, cancelAtCall);
    QCOMPARE(table.status, Status::Cancelled);
    // For example, 10 calls with 13-byte blocks give 130 bytes.
    const qsizetype readBytes = qsizetype(cancelAtCall) * blockSize;
    QCOMPARE(table.bytesRead, std::uint64_t(readBytes));
    const int wholeLines = int(input.left(readBytes).count('\n'));
    QCOMPARE(table.headerRead, wholeLines >= 2);
    const int rows = std::max(0, wholeLines - 1);
    QCOMPARE(int(table.x->size()), table.headerRead ? rows : 0);
    for (int i = 0; i < int(table.x->size()); ++i) {
        // Row i holds x = i and y = 2i, so this also shows the rows arrive in file order, without
        // gaps.
        QCOMPARE((*table.x)[std::size_t(i)], double(i));
        QCOMPARE((*table.y[0])[std::size_t(i)], double(2 * i));
    }
}

// A cancel keeps exactly the lines ended by a LF within the bytes reported:
// the last line without LF is reported before it is appended, so a cancel
// at that point leaves it out.
void TestTableReader::cancelKeepsOnlyEndedLines()
{
    const QByteArray input = "t,a\n1,2\n3,4";
    for (const ReadConfig &config : smallConfigs()) {
        ReadOptions options = optionsFor(config);
        // Returns false only for the report that reaches the total, the last one, when only the
        // unterminated "3,4" is left to append.
        options.progress = [](std::uint64_t done, std::uint64_t total) { return done < total; };
        const TableData table = readTableBuffer(view(input), options);
        // All bytes count as read even though the last line is dropped.
        QCOMPARE(table.bytesRead, std::uint64_t(input.size()));
        QCOMPARE(summary(table), QStringLiteral("n=1 x[1] y0[2] acc=1 skip=0 status=Cancelled"));
    }
}

void TestTableReader::progressReportsBytes()
{
    const QByteArray input = readDataFile(QStringLiteral("xyce_tran-csv.cir.csv"));
    std::vector<std::uint64_t> done;
    ReadOptions options;
    // 1000-byte blocks on the 4660-byte file give five reports of the running byte count, the last
    // one partial.
    options.blockSize = 1000;
    options.progress = [&](std::uint64_t bytes, std::uint64_t total) {
        done.push_back(bytes);
        // A wrong total makes the callback cancel, and the status check then catches it.
        return total == std::uint64_t(input.size());
    };
    const TableData table = readTableFile(dataPath(QStringLiteral("xyce_tran-csv.cir.csv")), options);
    QCOMPARE(table.status, Status::Ok);
    QCOMPARE(int(table.x->size()), 101);
    QCOMPARE(done, (std::vector<std::uint64_t>{1000, 2000, 3000, 4000, 4660}));
}

// A failing read keeps the whole lines read before it; a failure before line
// 2 is complete leaves nothing to build.
void TestTableReader::readFailureKeepsWholeRows()
{
    const QByteArray input = "t,a\n1,2\n3,4\n5,6\n";
    for (const ReadConfig &config : smallConfigs()) {
        for (const std::size_t failAt : {std::size_t(2), std::size_t(10), std::size_t(14)}) {
            std::size_t offset = 0;
            const TableReadFunction read = [&](char *buffer, std::size_t capacity) -> std::int64_t {
                if (offset >= failAt)
                    return -1;
                // Delivers bytes only up to failAt; the next call after reaching it returns -1.
                const std::size_t count = std::min(capacity, failAt - offset);
                std::memcpy(buffer, input.constData() + offset, count);
                offset += count;
                return std::int64_t(count);
            };
            // The announced size is the whole input's, larger than what arrives.
            const TableData table = readTableStream(read, std::uint64_t(input.size()), optionsFor(config));
            QCOMPARE(table.status, Status::ReadFailed);
            QCOMPARE(table.bytesRead, std::uint64_t(failAt));
            const QString expected = failAt == 2 ? QStringLiteral("n=0 x[] acc=0 skip=0 status=ReadFailed")
                                   : failAt == 10 ? QStringLiteral("n=1 x[1] y0[2] acc=1 skip=0 status=ReadFailed")
                                                  : QStringLiteral("n=1 x[1 3] y0[2 4] acc=2 skip=0 status=ReadFailed");
            QCOMPARE(table.headerRead, failAt > 2);
            QCOMPARE(summary(table), expected);
        }
    }

    // A real failing read(2): the process's memory file fails at offset 0.
    const int fd = ::open("/proc/self/mem", O_RDONLY);
    // Skipped where the file cannot be opened at all.
    if (fd >= 0) {
        ::close(fd);
        const TableData table = readTableFile("/proc/self/mem");
        QCOMPARE(table.status, Status::ReadFailed);
        QVERIFY(!table.headerRead);
    }
}

void TestTableReader::sourceSizeChanges_data()
{
    // announced is the size handed to readTableStream; 0 is the "size unknown" row.
    QTest::addColumn<qint64>("announced");
    QTest::addColumn<int>("rows");

    QTest::newRow("grows far past its size") << qint64(20) << 3000;
    QTest::newRow("shrinks below its size") << qint64(1 << 20) << 300;
    QTest::newRow("size unknown") << qint64(0) << 3000;
}

// The announced size only sizes columns and progress; the data are whatever
// the source delivers.
void TestTableReader::sourceSizeChanges()
{
    QFETCH(qint64, announced);
    QFETCH(int, rows);

    QByteArray input = "t,a,b\n";
    for (int i = 0; i < rows; ++i)
        input += QByteArray::number(i) + ",1,2\n";
    for (const ReadConfig &config : largeConfigs()) {
        std::size_t offset = 0;
        const TableReadFunction read = [&](char *buffer, std::size_t capacity) -> std::int64_t {
            // At most 97 bytes per call, fewer than most block sizes, so a block takes several
            // calls; returning 0 once the input is used up ends the read.
            const std::size_t count = std::min<std::size_t>({capacity, 97, std::size_t(input.size()) - offset});
            std::memcpy(buffer, input.constData() + offset, count);
            offset += count;
            return std::int64_t(count);
        };
        const TableData table = readTableStream(read, std::uint64_t(announced), optionsFor(config));
        QCOMPARE(table.status, Status::Ok);
        QCOMPARE(int(table.x->size()), rows);
        QCOMPARE(int(table.y[1]->size()), rows);
        QCOMPARE(table.x->back(), double(rows - 1));
    }
}

// The file itself grows and shrinks between blocks (from the progress
// callback, so at a known point): the reader reads what is there.
void TestTableReader::fileChangesWhileRead()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("changing.csv"));
    QByteArray start = "t,a\n";
    for (int i = 0; i < 100; ++i)
        start += QByteArray::number(i) + ",0\n";

    QVERIFY(writeFile(path, start));
    ReadOptions options;
    options.blockSize = 64;
    bool grown = false;
    // The first progress report appends two rows to the file being read; the reader must read on
    // to the new end, giving 102 rows.
    options.progress = [&](std::uint64_t, std::uint64_t) {
        if (!grown) {
            QFile file(path);
            grown = file.open(QIODevice::Append) && file.write("100,0\n101,0\n") > 0;
        }
        return true;
    };
    TableData table = readTableFile(path.toStdString(), options);
    QVERIFY(grown);
    QCOMPARE(table.status, Status::Ok);
    QCOMPARE(int(table.x->size()), 102);

    // Shrinks to 300 bytes, well past what can have been read by the first
    // callback (a few 16-byte blocks): the header, rows 0..60 and a last
    // line "6" without separator remain.
    QVERIFY(writeFile(path, start));
    // 4 header bytes + 10 rows of 4 bytes + 51 rows of 5 bytes = 299, so byte 300 is the "6" of
    // row 61.
    options.blockSize = 16;
    bool shrunk = false;
    options.progress = [&](std::uint64_t, std::uint64_t) {
        if (!shrunk)
            shrunk = ::truncate(path.toLocal8Bit().constData(), 300) == 0;
        return true;
    };
    table = readTableFile(path.toStdString(), options);
    QVERIFY(shrunk);
    QCOMPARE(table.status, Status::Ok);
    QCOMPARE(table.bytesRead, std::uint64_t(300));
    QCOMPARE(int(table.x->size()), 61);
    QCOMPARE(table.x->back(), 60.0);
    QCOMPARE(table.rowsSkipped, std::uint64_t(1));
}

// An exception from the source or the progress callback leaves the read
// (with its worker threads stopped) and reaches the caller.
void TestTableReader::callbackExceptionsPropagate()
{
    QByteArray input = "t,a\n";
    for (int i = 0; i < 2000; ++i)
        input += QByteArray::number(i) + ",1\n";
    for (const ReadConfig &config : {ReadConfig{"1 thread", 1, 64}, ReadConfig{"3 threads", 3, 64}}) {
        int reads = 0;
        std::size_t offset = 0;
        // The 20th read call throws, and the exception must come out of readTableStream with one
        // thread and with three.
        const TableReadFunction read = [&](char *buffer, std::size_t capacity) -> std::int64_t {
            if (++reads == 20)
                throw std::runtime_error("source gone");
            const std::size_t count = std::min(capacity, std::size_t(input.size()) - offset);
            std::memcpy(buffer, input.constData() + offset, count);
            offset += count;
            return std::int64_t(count);
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readTableStream(read, std::uint64_t(input.size()), optionsFor(config)));

        ReadOptions options = optionsFor(config);
        int calls = 0;
        // The same check with the fifth progress report throwing instead.
        options.progress = [&](std::uint64_t, std::uint64_t) -> bool {
            if (++calls == 5)
                throw std::runtime_error("window closed");
            return true;
        };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, readTableBuffer(view(input), options));
    }
}

QTEST_APPLESS_MAIN(TestTableReader)
#include "tst_tablereader.moc"
