/*
 * Checks TerminalProgress two ways. line() is tested as a pure function of bytes done, total and
 * elapsed time. update() and finish() write into an in-memory stream, and every byte is compared,
 * erase sequences included. Each updates row passes a total of 100, so done reads directly as the
 * percentage.
 */
#include "TerminalProgress.h"

#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// One call of update(): bytes read of 100, and the time since the read began.
struct Update
{
    quint64 done;
    qint64 elapsedMs;
};
// Registers the vector of calls so QTest can carry it as a data column.
Q_DECLARE_METATYPE(std::vector<Update>)

// The progress line of a long read: its text, when it is written and that it is erased.
class tst_TerminalProgress : public QObject
{
    Q_OBJECT
private slots:
    void line_data();
    void line();
    void updates_data();
    void updates();
};

void tst_TerminalProgress::line_data()
{
    QTest::addColumn<quint64>("done");
    QTest::addColumn<quint64>("total");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("expected");

    QTest::newRow("half of a known size") << quint64(50'000'000) << quint64(100'000'000) << qint64(2000)
                                          << "Reading t.csv: 50% 25.0 MB/s";
    // 999 * 100 / 1000 is 99.9, truncated by integer division to 99; 999 bytes in a second prints
    // as 0.0 MB/s.
    QTest::newRow("percent rounds down") << quint64(999) << quint64(1000) << qint64(1000)
                                         << "Reading t.csv: 99% 0.0 MB/s";
    // 300 * 100 / 200 gives 150, capped at 100.
    QTest::newRow("a file that grew is 100%") << quint64(300) << quint64(200) << qint64(1000)
                                              << "Reading t.csv: 100% 0.0 MB/s";
    // A total of 0 shows the size instead: 3,150,000 bytes prints as 3.1 MB, and 3.15 MB over 1.5
    // s as 2.1 MB/s.
    QTest::newRow("unknown size shows megabytes") << quint64(3'150'000) << quint64(0) << qint64(1500)
                                                  << "Reading t.csv: 3.1 MB 2.1 MB/s";
    QTest::newRow("no time yet") << quint64(1'000'000) << quint64(2'000'000) << qint64(0)
                                 << "Reading t.csv: 50% 0.0 MB/s";
}

void tst_TerminalProgress::line()
{
    QFETCH(quint64, done);
    QFETCH(quint64, total);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(TerminalProgress::line("t.csv", done, total, elapsedMs)), expected);
}

void tst_TerminalProgress::updates_data()
{
    QTest::addColumn<std::vector<Update>>("updates");
    QTest::addColumn<QString>("expected");

    const QString clear = QStringLiteral("\r\033[K");
    QTest::newRow("a read under a second writes nothing")
        << std::vector<Update>{{10, 0}, {50, 500}, {100, 999}} << QString();
    QTest::newRow("after a second one line, erased at the end")
        << std::vector<Update>{{10, 400}, {50, 1000}} << clear + "Reading t.csv: 50% 0.0 MB/s" + clear;
    // The line is written at 1000 ms. The calls at 1050 and 1099 fall within 100 ms of it and are
    // dropped. The call at 1100 is exactly 100 ms later and is written.
    QTest::newRow("rewritten at most every tenth of a second")
        << std::vector<Update>{{20, 1000}, {30, 1050}, {40, 1099}, {60, 1100}}
        << clear + "Reading t.csv: 20% 0.0 MB/s" + clear + "Reading t.csv: 60% 0.0 MB/s" + clear;
}

void tst_TerminalProgress::updates()
{
    QFETCH(std::vector<Update>, updates);
    QFETCH(QString, expected);

    char *buffer = nullptr;
    std::size_t size = 0;
    // A POSIX stream into a growing malloc'd buffer whose pointer and size are brought up to date
    // on fflush or fclose, hence closing before reading and freeing afterwards.
    std::FILE *stream = open_memstream(&buffer, &size);
    QVERIFY(stream);
    TerminalProgress progress(stream, "t.csv");
    for (const Update &u : updates)
        progress.update(u.done, 100, u.elapsedMs);
    progress.finish();
    QVERIFY(!progress.isShowing());
    std::fclose(stream);
    const QString written = QString::fromLatin1(buffer, qsizetype(size));
    std::free(buffer);
    QCOMPARE(written, expected);
}

QTEST_APPLESS_MAIN(tst_TerminalProgress)
#include "tst_terminalprogress.moc"
