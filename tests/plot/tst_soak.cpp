#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "panels/SpeedButton.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <unistd.h>

// Under AddressSanitizer the resident size says more about the sanitizer's
// allocator than about the program: freed memory waits in a quarantine, size
// classes keep their own free lists and shadow memory is never given back, so
// a long run grows by several MB although nothing leaks (seen: +8 MB over
// 1000 cycles). There the memory measured is the heap the program holds,
// which the sanitizer's allocator counts exactly; LeakSanitizer reports what
// is never freed at exit.
#if defined(__SANITIZE_ADDRESS__)
#define ZERLO_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZERLO_SOAK_ASAN 1
#endif
#endif
#ifdef ZERLO_SOAK_ASAN
// From the sanitizer runtime (its header is not installed for every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Many cycles of everything a user does with a file, in one window: load,
// point, combine, separate, reverse, close, colour schemes, paint and SVG
// export. Every cycle ends where the one before ended, so after the first
// cycle neither the window's objects nor the resident memory may grow.
// Cycles: ZERLO_SOAK_CYCLES (default 1000).
class tst_Soak : public QObject
{
    Q_OBJECT

private:
    // Memory held by this process: the resident size from /proc/self/statm,
    // or under AddressSanitizer the heap in use (see above).
    static qint64 residentBytes()
    {
#ifdef ZERLO_SOAK_ASAN
        return qint64(__sanitizer_get_current_allocated_bytes());
#else
        QFile statm(QStringLiteral("/proc/self/statm"));
        if (!statm.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = statm.readAll().split(' ');
        return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
#endif
    }

    static void click(SpeedButton *button)
    {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(button->width() / 2, button->height() / 2));
    }

private slots:
    void cyclesLeaveNothingBehind()
    {
        bool ok = false;
        int cycles = qEnvironmentVariableIntValue("ZERLO_SOAK_CYCLES", &ok);
        if (!ok || cycles < 2)
            cycles = 1000;

        // The export makes each file durable (fsync) before it replaces the
        // old one, which on a disk costs milliseconds a file; a memory file
        // system, where there is one, keeps a thousand exports quick.
        const bool inMemory = QFileInfo(QStringLiteral("/dev/shm")).isWritable();
        QTemporaryDir dir(inMemory ? QStringLiteral("/dev/shm/zerlo-soak-XXXXXX") : QDir::tempPath() + QStringLiteral("/zerlo-soak-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString svgName = dir.filePath(QStringLiteral("soak.svg"));
        const QString table = FormHarness::data(QStringLiteral("stress_soak.csv"));
        // Every File|Load of the run loads the table, every export writes the same files.
        FormHarness f(QStringList{});
        f.openAnswer = table;
        f.saveAnswer = svgName;
        TForm1 &form = f.form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const ViewerState &s = form.state();

        qint64 rssAfterFirst = 0;
        qsizetype objectsAfterFirst = 0;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            // The series are owned through VectorSeries, not as QObject children:
            // the previous cycle's must all be gone once the next load is done.
            QList<QPointer<LineSeries>> previous;
            for (LineSeries *series : s.VectorSeries)
                previous << series;
            form.MenuItemFileLoad->trigger();
            if (s.Charts.size() != 4)
                QFAIL(qPrintable(QStringLiteral("cycle %1: %2 panels after loading").arg(cycle).arg(s.Charts.size())));
            for (const QPointer<LineSeries> &series : std::as_const(previous))
                if (series)
                    QFAIL(qPrintable(QStringLiteral("cycle %1: a series of the previous load is alive").arg(cycle)));

            // Point into the first panel and leave it: the read-out box
            // moves onto a panel and off again.
            ChartPanel *first = s.Charts[0];
            form.grab();
            QTest::mouseMove(first, first->plotRect().center());
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(first, &leave);

            form.MenuItemGraphCombine->trigger();
            form.MenuItemGraphSeparate->trigger();
            form.MenuItemGraphBlack->trigger();
            click(s.ReverseButtons[1]);
            click(s.CloseButtons[2]);
            if (s.Charts.size() != 3)
                QFAIL(qPrintable(QStringLiteral("cycle %1: %2 panels after closing one").arg(cycle).arg(s.Charts.size())));
            form.grab();
            form.MenuItemOutputSVG->trigger();
            form.MenuItemGraphWhite->trigger();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();

            if (!f.output.isEmpty() || !f.errors.isEmpty())
                QFAIL(qPrintable(QStringLiteral("cycle %1: %2").arg(cycle).arg((f.output + f.errors).join(QLatin1Char('|')))));
            if (cycle == 0) {
                rssAfterFirst = residentBytes();
                objectsAfterFirst = form.findChildren<QObject *>().size();
            }
        }

        // The window holds as many objects as after the first cycle: every
        // panel and button of a cycle was freed (and every series, checked above).
        QCOMPARE(form.findChildren<QObject *>().size(), objectsAfterFirst);
        QCOMPARE(form.findChildren<ChartPanel *>().size(), 3);
        QCOMPARE(s.VectorSeries.size(), 4);
        // Each export replaced the files of the one before, leaving no temporary file.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

        // Resident memory at most 10 % above the first cycle's, plus 2 MB for
        // the allocator's own bookkeeping and caches that fill up slowly. The
        // table's values alone are 20 KB a cycle, so a load whose data is not
        // freed shows well before 1000 cycles.
        const qint64 rssEnd = residentBytes();
        QVERIFY(rssAfterFirst > 0);
        const qint64 limit = rssAfterFirst + rssAfterFirst / 10 + (2 << 20);
        qInfo("%d cycles; resident memory after the first %lld KB, at the end %lld KB (limit %lld KB)", cycles,
              rssAfterFirst >> 10, rssEnd >> 10, limit >> 10);
        QVERIFY2(rssEnd <= limit, qPrintable(QStringLiteral("resident memory grew from %1 KB to %2 KB")
                                                 .arg(rssAfterFirst >> 10)
                                                 .arg(rssEnd >> 10)));
    }
};

QTEST_MAIN(tst_Soak)
#include "tst_soak.moc"
