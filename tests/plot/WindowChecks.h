#pragma once

#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "panels/SpeedButton.h"

#include <QFile>
#include <QtTest>

// Checks of a window after a load that may have gone wrong: its lists agree,
// it still paints and takes the pointer, and a good load afterwards works.
// They report through QVERIFY/QCOMPARE: a caller checks
// QTest::currentTestFailed() before going on.

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// The window's lists agree with each other and with the panels, whatever was read.
inline void verifyConsistent(const ViewerState &s)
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
inline void paintAndPoint(TForm1 &form)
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
inline void verifyStillUsable(FormHarness &f)
{
    f.errors.clear();
    f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(f.errors.isEmpty());
    QCOMPARE(f.form.windowTitle(), FormHarness::caption(FormHarness::data(QStringLiteral("win_three.csv"))));
    QCOMPARE(f.s().VectorNames, QStringList({"V(1)", "V(2)", "V(3)"}));
    QCOMPARE(f.form.clientArea()->findChildren<ChartPanel *>(Qt::FindDirectChildrenOnly).size(), f.s().Charts.size());
    verifyConsistent(f.s());
}
