#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "TableReader.h"
#include "WindowChecks.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cfloat>
#include <cmath>
#include <random>

#include <unistd.h>

// Malformed tables through the main window: empty, unreadable, binary, huge
// or oddly encoded content, and numbers at the edges of the double range.
// Every case must end in the outcome the program defines (graphs, a "Cannot
// open file" line, an error box), never in a crash or a hang, and the window
// must stay usable. Dialogs go through the hooks.

// Fields of line 2 in the widest table.
constexpr int WideFields = 100000;

class tst_BadInput : public QObject
{
    Q_OBJECT

private:
    // The bytes of a literal, NULs included.
    template <std::size_t N> static QByteArray bytesOf(const char (&text)[N]) { return QByteArray(text, N - 1); }

    // Makes the input file of a table row in `dir`; returns its path.
    static QString makeInput(const QString &kind, const QTemporaryDir &dir)
    {
        const QString path = dir.filePath(kind + QStringLiteral(".csv"));
        QByteArray bytes;
        if (kind == QLatin1String("empty")) {
        } else if (kind == QLatin1String("header only")) {
            bytes = "time,V(1),V(2)\n";
        } else if (kind == QLatin1String("header only, no line end")) {
            bytes = "time,V(1),V(2)";
        } else if (kind == QLatin1String("a directory")) {
            QDir(dir.path()).mkdir(kind);
            return dir.filePath(kind);
        } else if (kind == QLatin1String("no read permission")) {
            bytes = "time,a\n0,1\n";
            writeFile(path, bytes);
            QFile::setPermissions(path, QFileDevice::WriteOwner);
            return path;
        } else if (kind == QLatin1String("50 MB single line")) {
            // One header line of 50 MB and no line 2: no vectors.
            bytes.reserve(50 << 20);
            bytes += "time";
            while (bytes.size() < (50 << 20))
                bytes += ",V(1234567)";
        } else if (kind == QLatin1String("NUL bytes")) {
            bytes = bytesOf("ti\0me,V\0(1),V(2)\n0,1,2\n1,2\0,3\n2,3,4\n");
        } else if (kind == QLatin1String("NUL after a quoted name")) {
            bytes = bytesOf("time,\"a\"\0x,b\n0,1,2\n");
        } else if (kind == QLatin1String("NUL bytes in skipped rows")) {
            // No separator; two fields; four fields: all skipped.
            bytes = bytesOf("time,a,b\n0,1,2\n\0\0\0\n1,\0\0\n\0,\0,\0,\0\n2,3,4\n");
        } else if (kind == QLatin1String("invalid UTF-8 header")) {
            bytes = "time,Spannung \xE4\xF6,\"I(\xFF) \"\n0,1,2\n1,2,3\n";
        } else if (kind == QLatin1String("widest line 2")) {
            // Line 2 decides: WideFields - 1 vectors, all on one graph.
            bytes = "t";
            for (int i = 1; i < WideFields; ++i)
                bytes += ",v" + QByteArray::number(i);
            bytes += '\n';
            for (int r = 0; r < 3; ++r) {
                bytes += QByteArray::number(r);
                for (int i = 1; i < WideFields; ++i)
                    bytes += ',' + QByteArray::number(i % 7);
                bytes += '\n';
            }
        } else if (kind == QLatin1String("data row of 100000 fields")) {
            // Skipped for its field count among good rows.
            bytes = "t,a,b\n0,1,2\n";
            for (int i = 0; i < 100000; ++i)
                bytes += "1,";
            bytes += "\n1,2,3\n";
        } else if (kind == QLatin1String("CR-only line ends")) {
            // Without a LF the whole file is line 1: the header, no vectors.
            bytes = "time,a,b\r0,1,2\r1,2,3\r";
        } else if (kind == QLatin1String("1e400")) {
            bytes = "t,a\n0,1\n1,1e400\n2,3\n";
        } else if (kind == QLatin1String("-1e400 in x")) {
            bytes = "t,a,b\n0,1,2\n-1e400,2,3\n";
        } else if (kind == QLatin1String("1.8e308")) {
            bytes = "t,a\n0,1.7976931348623157e308\n1,1.8e308\n";
        } else {
            qFatal("unknown input kind");
        }
        writeFile(path, bytes);
        return path;
    }

private slots:
    void badTable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughMenu");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("panels");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("error");

        struct Row
        {
            const char *kind;
            bool opens;
            QStringList names;
            int panels;
            int points;
            QString error;
        };
        const QString nul(QChar(0));
        // The error box shows a NUL of the field as the symbol for null.
        const QString nulSymbol(QChar(0x2400));
        const QList<Row> rows{
            {"empty", true, {}, 0, 0, {}},
            {"header only", true, {}, 0, 0, {}},
            {"header only, no line end", true, {}, 0, 0, {}},
            {"a directory", false, {}, 0, 0, {}},
            {"no read permission", false, {}, 0, 0, {}},
            {"50 MB single line", true, {}, 0, 0, {}},
            // A NUL stays a character of a name; in a number it makes the field
            // no number, and the whole field shows in the message.
            {"NUL bytes", true, {"V" + nul + "(1)", "V(2)"}, 2, 1,
             "'2" + nulSymbol + "' is not a valid floating point value."},
            // A quoted name followed by more text fails the header with the integer message.
            {"NUL after a quoted name", true, {"", ""}, 0, 0, "'0" + nulSymbol + "x' is not a valid integer value."},
            {"NUL bytes in skipped rows", true, {"a", "b"}, 2, 2, {}},
            {"invalid UTF-8 header", true, {QString::fromLatin1("Spannung \xE4\xF6"), QString::fromLatin1("I(\xFF)")}, 2, 2, {}},
            {"widest line 2", true, {}, 1, 3, {}},
            {"data row of 100000 fields", true, {"a", "b"}, 2, 2, {}},
            {"CR-only line ends", true, {}, 0, 0, {}},
            {"1e400", true, {"a"}, 1, 1, "'1e400' is not a valid floating point value."},
            {"-1e400 in x", true, {"a", "b"}, 2, 1, "'-1e400' is not a valid floating point value."},
            {"1.8e308", true, {"a"}, 1, 1, "'1.8e308' is not a valid floating point value."},
        };
        for (const Row &row : rows) {
            for (const bool menu : {false, true}) {
                QTest::addRow("%s, %s", row.kind, menu ? "File|Load" : "command line")
                    << QString::fromLatin1(row.kind) << menu << row.opens << row.names << row.panels << row.points
                    << row.error;
            }
        }
    }

    void badTable()
    {
        QFETCH(QString, kind);
        QFETCH(bool, throughMenu);
        QFETCH(bool, opens);
        QFETCH(QStringList, names);
        QFETCH(int, panels);
        QFETCH(int, points);
        QFETCH(QString, error);
        if (kind == QLatin1String("no read permission") && ::geteuid() == 0)
            QSKIP("running as root: a file without read permission is still readable");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = makeInput(kind, dir);

        FormHarness f;
        if (!throughMenu) {
            f.form.FormCreate({path});
            // The command-line load reports a file it cannot open on standard output only.
            QCOMPARE(f.output, opens ? QStringList() : QStringList{QStringLiteral("Cannot open file ") + path});
            QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
        } else {
            f.form.FormCreate(QStringList());
            f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
            const QString before = f.form.windowTitle();
            f.fileLoad(path);
            QVERIFY(f.output.isEmpty());
            // A file that does not open changes nothing; a load stopped by an
            // error keeps the caption; a completed load names the file.
            const bool complete = opens && error.isEmpty();
            QCOMPARE(f.form.windowTitle(), complete ? FormHarness::caption(path) : before);
            if (!opens) {
                QCOMPARE(f.s().VectorNames, QStringList({"V(1)", "V(2)", "V(3)"}));
                QCOMPARE(f.s().Charts.size(), 3);
            }
        }
        QCOMPARE(f.errors, error.isEmpty() ? QStringList() : QStringList{error});
        const ViewerState &s = f.s();
        verifyConsistent(s);
        if (QTest::currentTestFailed())
            return;
        if (opens) {
            if (kind == QLatin1String("widest line 2")) {
                QCOMPARE(s.VectorNames.size(), WideFields - 1);
                QCOMPARE(s.VectorNames.constLast(), QStringLiteral("v%1").arg(WideFields - 1));
                QVERIFY(s.CombineVectors);
            } else {
                QCOMPARE(s.VectorNames, names);
            }
            QCOMPARE(s.Charts.size(), panels);
            for (const LineSeries *series : s.VectorSeries)
                QCOMPARE(series->count(), std::size_t(points));
        }
        paintAndPoint(f.form);
        if (QTest::currentTestFailed())
            return;
        verifyStillUsable(f);
    }

    // The value read for a field at the edges of the double range, through
    // the window, and the panels still draw, point and zoom with it.
    void edgeNumbers_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<double>("value");
        QTest::newRow("1e308") << QByteArray("1e308") << 1e308;
        QTest::newRow("largest double") << QByteArray("1.7976931348623157e308") << DBL_MAX;
        QTest::newRow("-largest double") << QByteArray("-1.7976931348623157e308") << -DBL_MAX;
        QTest::newRow("1e-320, subnormal") << QByteArray("1e-320") << 1e-320;
        QTest::newRow("smallest subnormal") << QByteArray("4.9e-324") << std::numeric_limits<double>::denorm_min();
        QTest::newRow("1e-400 underflows to 0") << QByteArray("1e-400") << 0.0;
        QTest::newRow("-0") << QByteArray("-0") << -0.0;
        QTest::newRow("-0 with blanks") << QByteArray(" -0.0E0 ") << -0.0;
    }

    void edgeNumbers()
    {
        QFETCH(QByteArray, field);
        QFETCH(double, value);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("edge.csv"));
        // The value as y of the first row and as x of the second, next to
        // values of the opposite extreme, so both axes span the widest ranges.
        QVERIFY(writeFile(path, "t,v\n-1.7976931348623157e308," + field + "\n" + field
                                     + ",1.7976931348623157e308\n1e-320,-1e-320\n"));
        FormHarness f;
        f.form.FormCreate({path});
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        const ViewerState &s = f.s();
        QCOMPARE(s.VectorSeries.size(), 1);
        const LineSeries *series = s.VectorSeries[0];
        QCOMPARE(series->count(), std::size_t(3));
        const double y = series->y(0);
        const double x = series->x(1);
        QVERIFY2(y == value, qPrintable(QString::number(y, 'g', 17)));
        QVERIFY2(x == value, qPrintable(QString::number(x, 'g', 17)));
        QCOMPARE(std::signbit(y), std::signbit(value));
        QCOMPARE(std::fpclassify(y), std::fpclassify(value));
        QVERIFY(series->y(2) == -1e-320);
        QCOMPARE(std::fpclassify(series->x(2)), FP_SUBNORMAL);
        paintAndPoint(f.form);
        if (QTest::currentTestFailed())
            return;
        // The axes keep finite ranges, whatever the data span.
        ChartPanel *panel = s.Charts[0];
        QVERIFY(std::isfinite(panel->LeftAxis().Minimum()) && std::isfinite(panel->LeftAxis().Maximum()));
        QVERIFY(std::isfinite(panel->BottomAxis().Minimum()) && std::isfinite(panel->BottomAxis().Maximum()));
    }

    // Random bytes: whatever the reader makes of them, the window shows it
    // or reports the first field that is no number, and stays usable.
    void binaryJunk_data()
    {
        QTest::addColumn<unsigned>("seed");
        QTest::addColumn<int>("size");
        QTest::newRow("64 KB, seed 1") << 1u << (64 << 10);
        QTest::newRow("1 MB, seed 2") << 2u << (1 << 20);
        QTest::newRow("3 MB, seed 3") << 3u << (3 << 20);
    }

    void binaryJunk()
    {
        QFETCH(unsigned, seed);
        QFETCH(int, size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("junk.bin"));
        QByteArray bytes(size, Qt::Uninitialized);
        std::mt19937 random(seed);
        for (char &c : bytes)
            c = char(random() & 0xFF);
        QVERIFY(writeFile(path, bytes));

        const TableData expected = readTableBuffer(std::string_view(bytes.constData(), size_t(bytes.size())));
        FormHarness f;
        f.form.FormCreate(QStringList());
        f.fileLoad(path);
        QVERIFY(f.output.isEmpty());
        const ViewerState &s = f.s();
        verifyConsistent(s);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(s.VectorNames.size(), expected.vectorCount);
        if (f.errors.isEmpty())
            QCOMPARE(s.Charts.size(), expected.vectorCount > 10 ? 1 : expected.vectorCount);
        // A quote in the header can make a name fail (the integer message);
        // else a field that is no number fails the data.
        if (!f.errors.isEmpty()) {
            QCOMPARE(f.errors.size(), 1);
            QVERIFY2(f.errors[0].endsWith(QLatin1String("' is not a valid floating point value."))
                         || f.errors[0].endsWith(QLatin1String("' is not a valid integer value.")),
                     qPrintable(f.errors[0]));
            QVERIFY(expected.conversionError || f.errors[0].endsWith(QLatin1String("integer value.")));
            QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
        } else {
            QVERIFY(!expected.conversionError);
            QVERIFY(f.errors.isEmpty());
            QCOMPARE(f.form.windowTitle(), FormHarness::caption(path));
        }
        paintAndPoint(f.form);
        if (QTest::currentTestFailed())
            return;
        verifyStillUsable(f);
    }
};

QTEST_MAIN(tst_BadInput)
#include "tst_badinput.moc"
