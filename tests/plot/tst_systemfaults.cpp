#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "WindowChecks.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QXmlStreamReader>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

// Faults of the operating system under the main window's loads and SVG
// exports: pipes that deliver slowly or not at all, a file cut short while it
// is read, a full disk, a file-size limit, a read-only file system, an
// unwritable directory and file names the file system refuses. Every case
// must end in the outcome the program defines (graphs, an error box, an
// "Error writing SVG file." line), never in a crash, a hang or a torn output
// file. Dialogs go through the hooks.
class tst_SystemFaults : public QObject
{
    Q_OBJECT

private:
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
        FormHarness f;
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

        FormHarness f;
        if (!commandLine) {
            f.form.FormCreate(QStringList());
            f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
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
        FormHarness f;
        f.form.FormCreate(QStringList());
        f.fileLoad(path);
        stop = true;
        cutter.join();
        if (!truncated)
            QSKIP("the file was read before it could be cut (machine too fast or too slow for this test)");
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.form.windowTitle(), FormHarness::caption(path));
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
        FormHarness f;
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
        FormHarness f;
        f.form.FormCreate({FormHarness::data(QStringLiteral("win_three.csv"))});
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
        FormHarness f;
        f.form.FormCreate({FormHarness::data(QStringLiteral("win_three.csv"))});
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
        FormHarness f;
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

QTEST_MAIN(tst_SystemFaults)
#include "tst_systemfaults.moc"
