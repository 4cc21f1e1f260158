#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

// Every real simulator output in tests/data/realdata (a new file there is a
// new row) through the window's load path and through zerlo-svg, each
// against the outcome it must give, under an address-space limit: a file
// that makes memory or time explode fails here instead of on a user's
// machine. AddressSanitizer reserves terabytes of address space, so a
// sanitized build leaves the limit to its own hard_rss_limit_mb.
#if defined(__SANITIZE_ADDRESS__)
#define ZERLO_REALDATA_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERLO_REALDATA_ASAN 1
#endif
#endif

namespace {
constexpr rlim_t AddressSpaceLimit = rlim_t(2) << 30;
constexpr int MaxSeparatedVectors = 1000;

struct Outcome
{
    int vectors;
    qsizetype rows;
    // The error box's text after the load, or empty.
    QString message;
};

// What each file must give: vectors, rows of vector 0, message.
const QHash<QString, Outcome> &expectedOutcomes()
{
    static const QHash<QString, Outcome> outcomes = {
#include "realdata_outcomes.inc"
    };
    return outcomes;
}

QString realDataDir()
{
    return QStringLiteral(ZERLO_TEST_DATA_DIR "/realdata");
}
}

class tst_RealData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
#ifndef ZERLO_REALDATA_ASAN
        struct rlimit limit {};
        QVERIFY(::getrlimit(RLIMIT_AS, &limit) == 0);
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > AddressSpaceLimit) {
            limit.rlim_cur = AddressSpaceLimit;
            QVERIFY(::setrlimit(RLIMIT_AS, &limit) == 0);
        }
#endif
    }

    void everyFileHasAnOutcome()
    {
        const QStringList files = QDir(realDataDir()).entryList(QDir::Files, QDir::Name);
        QVERIFY(files.size() > 20);
        for (const QString &file : files) {
            if (file.endsWith(QLatin1String(".md")))
                continue;
            QVERIFY2(expectedOutcomes().contains(file), qPrintable(file + QStringLiteral(" has no expected outcome")));
        }
    }

    void throughTheWindow_data() { fileRows(); }

    void throughTheWindow()
    {
        QFETCH(QString, file);
        const Outcome expected = expectedOutcomes().value(file, Outcome{-1, -1, QString()});
        FormHarness f({QDir(realDataDir()).filePath(file)});
        TForm1 &form = f.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A painting of every panel: layout, ticks, titles and legend.
        form.clientArea()->grab();
        QCoreApplication::processEvents();

        const ViewerState &s = form.state();
        QCOMPARE(f.output, QStringList());
        QCOMPARE(f.errors.value(0), expected.message.isEmpty() ? QString() : expected.message + QLatin1Char('.'));
        QCOMPARE(int(s.VectorSeries.size()), expected.vectors);
        if (expected.vectors > 0)
            QCOMPARE(qsizetype(s.VectorSeries[0]->count()), expected.rows);
        // The two commands that make or join a panel per vector. A widget per
        // vector costs Qt time that grows faster than their number, so the
        // widest table is left to the benchmarks.
        if (expected.vectors > MaxSeparatedVectors)
            return;
        form.MenuItemGraphSeparate->trigger();
        QCOMPARE(int(s.Charts.size()), expected.vectors);
        form.MenuItemGraphCombine->trigger();
        QCOMPARE(int(s.Charts.size()), expected.vectors > 0 ? 1 : 0);
        form.clientArea()->grab();
    }

    void throughTheTool_data() { fileRows(); }

    // zerlo-svg writes the graphs the window shows; a read stopped by a bad
    // field still writes them.
    void throughTheTool()
    {
        QFETCH(QString, file);
        const Outcome expected = expectedOutcomes().value(file, Outcome{-1, -1, QString()});
        QTemporaryDir out;
        QProcess tool;
        // A short relative name: long titles stay under the file-name limit
        // wherever the temporary directory is.
        tool.setWorkingDirectory(out.path());
        tool.start(QStringLiteral(ZERLO_SVG_TOOL), {QDir(realDataDir()).filePath(file), QStringLiteral("r.svg")});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        const QStringList written = QDir(out.path()).entryList(QDir::Files);
        const QString err = QString::fromUtf8(tool.readAllStandardError());
        const int panels = expected.vectors > 10 ? 1 : expected.vectors;
        // The only title made of the whole 862 KB header line gives a file
        // name past the export's 259-character limit.
        if (file == QLatin1String("xyce_bug_507.cir.prn")) {
            QCOMPARE(err, QStringLiteral("zerlo-svg: Invalid filename.\n"));
            QCOMPARE(tool.exitCode(), 1);
            QCOMPARE(written, QStringList());
        } else if (expected.message.isEmpty()) {
            QCOMPARE(err, QString());
            QCOMPARE(tool.exitCode(), 0);
            QCOMPARE(int(written.size()), panels);
        } else {
            QVERIFY2(err.contains(expected.message), qPrintable(err));
            QCOMPARE(tool.exitCode(), 3);
            QCOMPARE(int(written.size()), panels);
        }
    }

private:
    static void fileRows()
    {
        QTest::addColumn<QString>("file");
        for (const QString &file : QDir(realDataDir()).entryList(QDir::Files, QDir::Name)) {
            if (!file.endsWith(QLatin1String(".md")))
                QTest::newRow(qPrintable(file)) << file;
        }
    }
};

QTEST_MAIN(tst_RealData)
#include "tst_realdata.moc"
