#include "ChartPanel.h"
#include "LineSeries.h"
#include "TForm1.h"
#include "TableReader.h"
#include "panels/SpeedButton.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <csignal>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Bad input through the main window: tables that are empty, unreadable,
// binary, huge, oddly encoded or changing while they are read, numbers at the
// edges of the double range, and SVG targets that cannot take the files.
// Every case must end in the outcome the program defines (graphs, a "Cannot
// open file" line, an error box, an "Error writing SVG file." line), never
// in a crash, a hang or a torn output file. Dialogs go through the hooks.
// Fields of line 2 in the widest table: 100000 in an optimised build. Freeing
// that many series for the next load costs time that grows with the square of
// their number (seconds here, minutes in a sanitized debug build), so a debug
// or sanitized build reads a narrower table of the same kind.
#if defined(__SANITIZE_ADDRESS__)
#define ZERLO_BADINPUT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERLO_BADINPUT_ASAN 1
#endif
#endif
#if defined(NDEBUG) && !defined(ZERLO_BADINPUT_ASAN)
constexpr int WideFields = 100000;
#else
constexpr int WideFields = 20000;
#endif

class tst_BadInput : public QObject
{
    Q_OBJECT

private:
    struct Form
    {
        TForm1 form;
        QStringList output;
        QStringList errors;
        QString openAnswer;
        QString saveAnswer;
        Form()
        {
            form.setOutputLineWriter([this](const QString &l) { output << l; });
            form.setErrorShower([this](QWidget *, const QString &t) { errors << t; });
            form.setMessageShower([](QWidget *, const QString &) {});
            form.setOpenFileChooser([this](QWidget *) { return openAnswer; });
            form.setSaveFileChooser([this](QWidget *) { return saveAnswer; });
        }
        const ViewerState &s() const { return form.state(); }
        void fileLoad(const QString &path)
        {
            openAnswer = path;
            form.MenuItemFileLoad->trigger();
        }
        void exportTo(const QString &chosen)
        {
            saveAnswer = chosen;
            form.MenuItemOutputSVG->trigger();
        }
    };

    static QString data(const QString &name) { return QStringLiteral(ZERLO_TEST_DATA_DIR "/") + name; }
    // The bytes of a literal, NULs included.
    template <std::size_t N> static QByteArray bytesOf(const char (&text)[N]) { return QByteArray(text, N - 1); }
    static QString caption(const QString &path) { return QStringLiteral("Zerlo (") + QFileInfo(path).absoluteFilePath() + QLatin1Char(')'); }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
    }

    // The window's lists agree with each other and with the panels, whatever was read.
    static void verifyConsistent(const ViewerState &s)
    {
        QCOMPARE(s.XAxisNames.size(), s.VectorNames.size());
        QVERIFY(s.VectorSeries.isEmpty() || s.VectorSeries.size() == s.VectorNames.size());
        QCOMPARE(s.CloseButtons.size(), s.Charts.size());
        QCOMPARE(s.ReverseButtons.size(), s.Charts.size());
        for (qsizetype k = 0; k < s.VectorSeries.size(); ++k)
            QVERIFY(s.Charts.contains(s.VectorSeries[k]->ParentChart()));
        for (qsizetype i = 0; i < s.Charts.size(); ++i) {
            QCOMPARE(s.CloseButtons[i]->parentWidget(), s.Charts[i]);
            QCOMPARE(s.ReverseButtons[i]->parentWidget(), s.Charts[i]);
        }
    }

    // Paints the whole window (every panel lays out its axes and draws its
    // traces), moves the pointer over the first panel and zooms it: the
    // drawing code must cope with whatever values were read.
    static void paintAndPoint(TForm1 &form)
    {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QImage image = form.grab().toImage();
        QVERIFY(!image.isNull());
        if (form.state().Charts.isEmpty())
            return;
        ChartPanel *panel = form.state().Charts[0];
        const QRect plot = panel->plotRect();
        QTest::mouseMove(panel, plot.center());
        QTest::mouseMove(panel, plot.center() + QPoint(3, 3));
        QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, plot.topLeft() + QPoint(5, 5));
        QTest::mouseMove(panel, plot.center());
        QTest::mouseRelease(panel, Qt::LeftButton, Qt::NoModifier, plot.center());
        QVERIFY(!form.grab().toImage().isNull());
        QTest::mousePress(panel, Qt::RightButton, Qt::NoModifier, plot.center());
        QTest::mouseMove(panel, plot.center() + QPoint(20, 20));
        QTest::mouseRelease(panel, Qt::RightButton, Qt::NoModifier, plot.center() + QPoint(20, 20));
        QVERIFY(!form.grab().toImage().isNull());
    }

    // A good load still works afterwards: the bad one left nothing behind.
    static void verifyStillUsable(Form &f)
    {
        f.errors.clear();
        f.fileLoad(data(QStringLiteral("win_three.csv")));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.form.windowTitle(), caption(data(QStringLiteral("win_three.csv"))));
        QCOMPARE(f.s().VectorNames, QStringList({"V(1)", "V(2)", "V(3)"}));
        QCOMPARE(f.form.clientArea()->findChildren<ChartPanel *>(Qt::FindDirectChildrenOnly).size(),
                 f.s().Charts.size());
        verifyConsistent(f.s());
    }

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

    // Runs `body` with a small tmpfs mounted at `dir` (read-only if asked);
    // false when mounting is not possible here (not root, no permission).
    template <typename Body> static bool withTmpfs(const QString &dir, bool readOnly, Body body)
    {
        const QByteArray path = QFile::encodeName(dir);
        if (::mount("zerlo-test", path.constData(), "tmpfs", readOnly ? MS_RDONLY : 0, "size=64k") != 0)
            return false;
        struct Unmount
        {
            QByteArray path;
            ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
        } unmount{path};
        body();
        return true;
    }

    static QStringList filesIn(const QString &dir)
    {
        return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    static bool wellFormed(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd())
            xml.readNext();
        return !xml.hasError();
    }

    // A table big enough that its SVG file does not fit in 64 KB: one
    // panel, 20000 points.
    static QString bigTable(const QTemporaryDir &dir)
    {
        QByteArray bytes = "time,V(big)\n";
        for (int i = 0; i < 20000; ++i)
            bytes += QByteArray::number(i) + ',' + QByteArray::number(std::sin(i * 0.01), 'g', 9) + '\n';
        const QString path = dir.filePath(QStringLiteral("big.csv"));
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
            // The widest table is loaded once only: freeing its series for
            // the next load takes seconds.
            bool menuToo = true;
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
            {"widest line 2", true, {}, 1, 3, {}, false},
            {"data row of 100000 fields", true, {"a", "b"}, 2, 2, {}},
            {"CR-only line ends", true, {}, 0, 0, {}},
            {"1e400", true, {"a"}, 1, 1, "'1e400' is not a valid floating point value."},
            {"-1e400 in x", true, {"a", "b"}, 2, 1, "'-1e400' is not a valid floating point value."},
            {"1.8e308", true, {"a"}, 1, 1, "'1.8e308' is not a valid floating point value."},
        };
        for (const Row &row : rows) {
            for (const bool menu : {false, true}) {
                if (menu && !row.menuToo)
                    continue;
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

        Form f;
        if (!throughMenu) {
            f.form.FormCreate({path});
            // The command-line load reports a file it cannot open on standard output only.
            QCOMPARE(f.output, opens ? QStringList() : QStringList{QStringLiteral("Cannot open file ") + path});
            QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
        } else {
            f.form.FormCreate(QStringList());
            f.fileLoad(data(QStringLiteral("win_three.csv")));
            const QString before = f.form.windowTitle();
            f.fileLoad(path);
            QVERIFY(f.output.isEmpty());
            // A file that does not open changes nothing; a load stopped by an
            // error keeps the caption; a completed load names the file.
            const bool complete = opens && error.isEmpty();
            QCOMPARE(f.form.windowTitle(), complete ? caption(path) : before);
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
        Form f;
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
        Form f;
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
            QCOMPARE(f.form.windowTitle(), caption(path));
        }
        paintAndPoint(f.form);
        if (QTest::currentTestFailed())
            return;
        verifyStillUsable(f);
    }

    // A FIFO: the load reads what the writer sends until it closes its end.
    void fifoIsReadToItsEnd()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pipe.csv"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        std::thread writer([name] {
            // Blocks until the window opens the pipe for reading.
            const int fd = ::open(name.constData(), O_WRONLY);
            if (fd < 0)
                return;
            const QByteArray head = "time,a,b\n0,1,2\n";
            (void)!::write(fd, head.constData(), size_t(head.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            for (int i = 1; i < 1000; ++i) {
                const QByteArray row = QByteArray::number(i) + ',' + QByteArray::number(i + 1) + ','
                    + QByteArray::number(i + 2) + '\n';
                (void)!::write(fd, row.constData(), size_t(row.size()));
            }
            ::close(fd);
        });
        Form f;
        f.form.FormCreate({path});
        writer.join();
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.s().VectorNames, QStringList({"a", "b"}));
        QCOMPARE(f.s().VectorSeries[1]->count(), std::size_t(1000));
        QCOMPARE(f.s().VectorSeries[1]->y(999), 1001.0);
    }

    // A read that the system keeps waiting (a pipe whose writer sends the
    // header and then nothing, as a hung network file system would): the
    // progress dialog's Cancel ends the load without waiting for the source,
    // and the window goes on. The writer gives up after 20 s at the latest, so
    // a load that cannot be cancelled fails the test instead of hanging it.
    // A cancel is the user's choice, not a failure: the command-line load
    // reports nothing for it.
    void stuckReadEndsOnCancel_data()
    {
        QTest::addColumn<bool>("commandLine");
        QTest::newRow("File|Load") << false;
        QTest::newRow("command line") << true;
    }

    void stuckReadEndsOnCancel()
    {
        QFETCH(bool, commandLine);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stalled.csv"));
        const QByteArray name = QFile::encodeName(path);
        QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        std::atomic<bool> loadReturned{false};
        std::atomic<bool> writerGaveUp{false};
        std::thread writer([&] {
            const int fd = ::open(name.constData(), O_WRONLY);
            if (fd < 0)
                return;
            const QByteArray head = "time,a\n0,1\n";
            (void)!::write(fd, head.constData(), size_t(head.size()));
            for (int i = 0; i < 2000 && !loadReturned; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            writerGaveUp = !loadReturned;
            ::close(fd);
        });

        Form f;
        if (!commandLine) {
            f.form.FormCreate(QStringList());
            f.fileLoad(data(QStringLiteral("win_three.csv")));
        }
        const QString before = f.form.windowTitle();
        // Presses Cancel as soon as the progress dialog shows.
        int cancelled = 0;
        QTimer presser;
        connect(&presser, &QTimer::timeout, &f.form, [&] {
            for (QProgressDialog *dialog : f.form.findChildren<QProgressDialog *>()) {
                QPushButton *button = dialog->findChild<QPushButton *>();
                if (dialog->isVisible() && button && !dialog->wasCanceled()) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    ++cancelled;
                }
            }
        });
        presser.start(20);
        if (commandLine)
            f.form.FormCreate({path});
        else
            f.fileLoad(path);
        loadReturned = true;
        presser.stop();
        writer.join();
        QVERIFY2(!writerGaveUp, "the load returned only when the source ended");
        QCOMPARE(cancelled, 1);
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.form.windowTitle(), before);
        verifyConsistent(f.s());
        verifyStillUsable(f);
    }

    // A file cut short by another program while it is read: the load ends
    // with what it got (every row read before the cut, at most one of them
    // cut inside its last number), without an error, and the window goes on.
    void fileTruncatedWhileRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shrinking.csv"));
        // Integers only: any prefix of a row is skipped or reads as numbers.
        constexpr int rows = 2000000;
        QByteArray bytes = "t,a,b\n";
        bytes.reserve(40 << 20);
        for (int i = 0; i < rows; ++i) {
            const QByteArray n = QByteArray::number(i);
            bytes += n + ',' + n + ',' + n + '\n';
        }
        QVERIFY(writeFile(path, bytes));
        const qint64 cut = bytes.size() / 2;
        const QByteArray name = QFile::encodeName(path);

        // Waits until the window's reader has the file open and has read a
        // tenth of it (its offset in /proc/self/fdinfo), then cuts it in half.
        std::atomic<bool> stop{false};
        std::atomic<bool> truncated{false};
        std::thread cutter([&] {
            const auto readerOffset = [&]() -> qint64 {
                const QDir fds(QStringLiteral("/proc/self/fd"));
                for (const QString &fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
                    if (QFile::symLinkTarget(fds.filePath(fd)) != path)
                        continue;
                    QFile info(QStringLiteral("/proc/self/fdinfo/") + fd);
                    if (info.open(QIODevice::ReadOnly)) {
                        const QByteArray first = info.readLine();
                        if (first.startsWith("pos:"))
                            return first.mid(4).trimmed().toLongLong();
                    }
                }
                return -1;
            };
            while (!stop) {
                if (readerOffset() >= bytes.size() / 10) {
                    truncated = ::truncate(name.constData(), cut) == 0;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
        Form f;
        f.form.FormCreate(QStringList());
        f.fileLoad(path);
        stop = true;
        cutter.join();
        if (!truncated)
            QSKIP("the file was read before it could be cut (machine too fast or too slow for this test)");
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.form.windowTitle(), caption(path));
        const ViewerState &s = f.s();
        QCOMPARE(s.VectorSeries.size(), 2);
        const LineSeries *a = s.VectorSeries[0];
        const LineSeries *b = s.VectorSeries[1];
        QCOMPARE(a->count(), b->count());
        QVERIFY(a->count() >= std::size_t(rows / 10 - 1));
        QVERIFY(a->count() <= std::size_t(rows));
        // Every row but the last read is whole.
        for (std::size_t i = 0; i + 1 < a->count(); ++i) {
            if (a->x(i) != double(i) || a->y(i) != double(i) || b->y(i) != double(i))
                QFAIL(qPrintable(QStringLiteral("row %1 is not as written").arg(i)));
        }
        paintAndPoint(f.form);
        if (QTest::currentTestFailed())
            return;
        verifyStillUsable(f);
    }

    // The SVG files of an export meet a target that cannot take them. A
    // full disk fails the write half way: the error box names the file and
    // no file of that name is left (nothing torn); the export stops there.
    // An unwritable directory gives one "Error writing SVG file." line per
    // panel and no file at all.
    void svgTargetThatFails_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("full disk (64 KB tmpfs)") << "full";
        QTest::newRow("file size limit") << "limit";
        QTest::newRow("read-only file system") << "read-only";
        QTest::newRow("directory without write permission") << "no permission";
    }

    void svgTargetThatFails()
    {
        QFETCH(QString, target);
        QTemporaryDir dir;
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        Form f;
        f.form.FormCreate({bigTable(dir)});
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        const QString file0 = outDir + QStringLiteral("/run-0-V(big)vstime.svg");

        const auto exportFull = [&] {
            // A small file fits, so the failure is the write, not the creation.
            f.exportTo(outDir + QStringLiteral("/run.svg"));
        };
        if (target == QLatin1String("full")) {
            if (!withTmpfs(outDir, false, exportFull))
                QSKIP("cannot mount a tmpfs here (needs root)");
        } else if (target == QLatin1String("read-only")) {
            if (!withTmpfs(outDir, true, exportFull))
                QSKIP("cannot mount a tmpfs here (needs root)");
        } else if (target == QLatin1String("limit")) {
            // Writing past RLIMIT_FSIZE fails with EFBIG (its signal ignored).
            struct rlimit saved {};
            QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
            struct rlimit small = saved;
            small.rlim_cur = 64 << 10;
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
            exportFull();
            ::setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            if (::geteuid() == 0)
                QSKIP("running as root: a directory without write permission is still writable");
            QVERIFY(QFile::setPermissions(outDir, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            exportFull();
            QFile::setPermissions(outDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }

        if (target == QLatin1String("full") || target == QLatin1String("limit")) {
            QCOMPARE(f.errors.size(), 1);
            // The system's own words for the failure.
            const QString reason = target == QLatin1String("full") ? QStringLiteral("No space left on device")
                                                                  : QStringLiteral("File too large");
            QVERIFY2(f.errors[0].startsWith(QStringLiteral("Error writing ") + file0), qPrintable(f.errors[0]));
            QVERIFY2(f.errors[0].contains(reason), qPrintable(f.errors[0]));
            QVERIFY(f.output.isEmpty());
        } else {
            QVERIFY(f.errors.isEmpty());
            QCOMPARE(f.output, QStringList{QStringLiteral("Error writing SVG file.")});
        }
        // Nothing torn and no temporary file left behind, on the real disk
        // (the tmpfs is gone again) or in the limited directory.
        QCOMPARE(filesIn(outDir), QStringList());
        QVERIFY(!QFile::exists(file0));

        // The same export to a directory that takes it writes a whole file.
        f.errors.clear();
        f.output.clear();
        f.exportTo(outDir + QStringLiteral("/run.svg"));
        QVERIFY(f.errors.isEmpty());
        QVERIFY(f.output.isEmpty());
        QCOMPARE(filesIn(outDir), QStringList{QStringLiteral("run-0-V(big)vstime.svg")});
        QVERIFY(wellFormed(file0));
    }

    // A name under the length rule of the export whose base name is still
    // too long for the file system (140 two-byte characters: 280 bytes, over
    // 255) cannot be created: each chart reports it and the export goes on.
    void svgNameTheFileSystemRefuses()
    {
        QTemporaryDir dir;
        Form f;
        f.form.FormCreate({data(QStringLiteral("win_three.csv"))});
        QCOMPARE(f.s().Charts.size(), 3);
        const QString base = QString(140, QChar(0xe9));
        f.exportTo(dir.filePath(base + QStringLiteral(".svg")));
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.value(0)));
        QCOMPARE(f.output, QStringList(3, QStringLiteral("Error writing SVG file.")));
        QCOMPARE(filesIn(dir.path()), QStringList());
    }

    // An existing writable file in a directory that takes no new file is
    // replaced all the same (written in place); a chart without a file there
    // cannot be created. As root, permissions are checked as another user
    // (setfsuid drops the file-system capabilities for this thread).
    void svgExistingFileInUnwritableDirectory()
    {
        QTemporaryDir dir;
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        Form f;
        f.form.FormCreate({data(QStringLiteral("win_three.csv"))});
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.exportTo(outDir + QStringLiteral("/run.svg"));
        const QStringList written = filesIn(outDir);
        QCOMPARE(written.size(), 3);
        // Charts 0 and 2 keep a stale file; chart 1 has none.
        const QByteArray stale = "stale";
        QVERIFY(writeFile(outDir + QLatin1Char('/') + written[0], stale));
        QVERIFY(QFile::remove(outDir + QLatin1Char('/') + written[1]));
        QVERIFY(writeFile(outDir + QLatin1Char('/') + written[2], stale));
        const QByteArray outName = QFile::encodeName(outDir);
        constexpr uid_t Nobody = 65534;
        const bool asRoot = ::geteuid() == 0;
        QVERIFY(::chmod(outName.constData(), 0555) == 0);
        if (asRoot) {
            for (int i : {0, 2})
                QVERIFY(::chown(QFile::encodeName(outDir + QLatin1Char('/') + written[i]).constData(), Nobody, Nobody) == 0);
            // The other user must reach the directory.
            QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0755) == 0);
            ::setfsuid(Nobody);
        }
        f.exportTo(outDir + QStringLiteral("/run.svg"));
        if (asRoot)
            ::setfsuid(0);
        ::chmod(outName.constData(), 0755);
        QVERIFY2(f.errors.isEmpty(), qPrintable(f.errors.value(0)));
        QCOMPARE(f.output, QStringList{QStringLiteral("Error writing SVG file.")});
        QCOMPARE(filesIn(outDir), (QStringList{written[0], written[2]}));
        QVERIFY(wellFormed(outDir + QLatin1Char('/') + written[0]));
        QVERIFY(wellFormed(outDir + QLatin1Char('/') + written[2]));
    }

    // A failed write over an existing good file leaves that file as it was.
    void failedSvgWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString outDir = dir.filePath(QStringLiteral("out"));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
        const QString file0 = outDir + QStringLiteral("/run-0-V(big)vstime.svg");
        const QByteArray old = "<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\"/>";
        QVERIFY(writeFile(file0, old));
        Form f;
        f.form.FormCreate({bigTable(dir)});
        struct rlimit saved {};
        QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
        struct rlimit small = saved;
        small.rlim_cur = 64 << 10;
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QVERIFY(::setrlimit(RLIMIT_FSIZE, &small) == 0);
        f.exportTo(outDir + QStringLiteral("/run.svg"));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(f.errors.size(), 1);
        QFile file(file0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), old);
        QCOMPARE(filesIn(outDir), QStringList{QStringLiteral("run-0-V(big)vstime.svg")});
    }
};

QTEST_MAIN(tst_BadInput)
#include "tst_badinput.moc"
