/*
 * Tests the hover read-out through real pointer moves over a shown window loaded with the hover
 * test file: touching a trace shows a box that names the vector and gives the coordinates of the
 * sample. Samples are found by passing their values through the axes' scale maps to get panel
 * pixels, and moveSampleTo pans both axes so that a chosen sample lands on a chosen pixel. The
 * tests check the box's parent, position, size, label texts and colours, and the thicker line of
 * the touched series. They also check that the box is detached and hidden when the pointer leaves
 * the panel or slides onto a button, and that it survives when its host panel is destroyed by
 * close, combine, separate or a new load.
 */
#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "panels/SpeedButton.h"
#include "readout/ReadoutBox.h"

#include <QMenuBar>
#include <QPointer>
#include <QtTest>

// The hover read-out, driven by real pointer movements over a shown window:
// the pointer is put on the pixel where a known sample is drawn, found
// through the panel's own value-to-pixel maps.
class tst_HoverReadout : public QObject
{
    Q_OBJECT

private:
    // A shown window started with `arguments`.
    struct Form : FormHarness
    {
        explicit Form(const QStringList &arguments)
            : FormHarness(arguments)
        {
            // Showing the window is what lets pointer moves produce enter and leave events on the
            // panels.
            form.show();
        }
        ReadoutBox *box() const { return form.Rectangle1; }
        // Parks the pointer on the menu bar, off every panel.
        void park() { QTest::mouseMove(form.menuBar(), QPoint(5, 5)); }
    };

    static QString hoverFile() { return FormHarness::data(QStringLiteral("win_hover.csv")); }

    // The panel pixel at which sample i of the series is drawn.
    static QPoint samplePixel(LineSeries *series, int i)
    {
        ChartPanel *panel = series->ParentChart();
        // The layout is brought up to date first, so that the scale maps match the panel's current
        // size; each mapped coordinate is then truncated to int.
        panel->ensureLayout();
        return {int(panel->BottomAxis().scaleMap().snap(series->x(std::size_t(i)))),
                int(panel->LeftAxis().scaleMap().snap(series->y(std::size_t(i))))};
    }

    // Pans both axes (keeping their widths) so that sample i is drawn at `target`.
    static void moveSampleTo(LineSeries *series, int i, QPoint target)
    {
        ChartPanel *panel = series->ParentChart();
        panel->ensureLayout();
        const ScaleMap xm = panel->BottomAxis().scaleMap();
        const ScaleMap ym = panel->LeftAxis().scaleMap();
        // This solves pixel = p1 + (value - min) * factor for min. With p1 = 50, factor = 2 pixels
        // per unit, target 200 and a sample value of 10, min = 10 - 150 / 2 = -65. The same
        // formula holds for the y map whatever the sign of its factor.
        const double xMin = series->x(std::size_t(i)) - (target.x() - xm.p1()) / xm.factor();
        const double yMin = series->y(std::size_t(i)) - (target.y() - ym.p1()) / ym.factor();
        // The old span s2 - s1 is kept, so the axes are panned without changing the zoom.
        panel->BottomAxis().setMinMax(xMin, xMin + (xm.s2() - xm.s1()));
        panel->LeftAxis().setMinMax(yMin, yMin + (ym.s2() - ym.s1()));
        // A second layout pass makes the next samplePixel read the panned maps.
        panel->ensureLayout();
    }

    // A point inside the plot that no trace of the panel passes near.
    static QPoint emptyPlotPoint(ChartPanel *panel)
    {
        // The scan starts 2 pixels inside the plot and moves in steps of 3 down and 7 across. A
        // point counts only if no series finds a cursor index anywhere from 3 pixels above it to 3
        // pixels below it, and if it lies outside the legend. Callers treat (-1, -1) as "none
        // found".
        const QRect plot = panel->plotRect();
        for (int y = plot.top() + 2; y < plot.bottom(); y += 3) {
            for (int x = plot.left() + 2; x < plot.right(); x += 7) {
                bool clear = true;
                for (int k = 0; k < panel->SeriesCount(); ++k)
                    for (int dy = -3; dy <= 3 && clear; ++dy)
                        clear = panel->Series(k)->GetCursorValueIndex(QPoint(x, y + dy)) < 0;
                if (clear && !panel->legendRect().contains(x, y))
                    return {x, y};
            }
        }
        return {-1, -1};
    }

private slots:
    void touchingATraceShowsItsSample_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("vector");
        QTest::addColumn<int>("sample");
        QTest::addColumn<QPoint>("placeAt");
        QTest::addColumn<QString>("xText");
        QTest::addColumn<QString>("yText");
        QTest::addColumn<QRgb>("nameColour");
        // (-1, -1) in placeAt means the sample stays where the loaded layout drew it.
        const QPoint asLaidOut(-1, -1);
        QTest::newRow("tiny x, small y") << QStringList{} << 0 << 1 << asLaidOut << "x=1.23E-10" << "y=0.000123457"
                                         << QRgb(0xFF8A2BE2);
        QTest::newRow("large y") << QStringList{} << 1 << 1 << asLaidOut << "x=1.23E-10" << "y=1.23457E6"
                                 << QRgb(0xFFDC143C);
        QTest::newRow("last sample") << QStringList{} << 1 << 3 << asLaidOut << "x=3.69E-10" << "y=5E-5"
                                     << QRgb(0xFFDC143C);
        // This row pans the axes so that sample 2 of vector 1 lands on pixel (200, 150).
        QTest::newRow("pointer at (200, 150)") << QStringList{} << 1 << 2 << QPoint(200, 150) << "x=2.46E-10"
                                               << "y=100" << QRgb(0xFFDC143C);
        // Combined with the black scheme, so the name colour comes from the black palette rather
        // than the default one.
        QTest::newRow("combined, black: first trace gold") << QStringList{"-b", "-c"} << 0 << 1 << asLaidOut
                                                           << "x=1.23E-10" << "y=0.000123457" << QRgb(0xFFFFD700);
    }

    void touchingATraceShowsItsSample()
    {
        QFETCH(QStringList, options);
        QFETCH(int, vector);
        QFETCH(int, sample);
        QFETCH(QPoint, placeAt);
        QFETCH(QString, xText);
        QFETCH(QString, yText);
        QFETCH(QRgb, nameColour);
        Form f(options + QStringList{hoverFile()});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        // Parking first makes the following move an entry into the panel from outside.
        f.park();
        LineSeries *series = f.s().VectorSeries[vector];
        ChartPanel *panel = series->ParentChart();
        if (placeAt != QPoint(-1, -1))
            moveSampleTo(series, sample, placeAt);
        const QPoint p = samplePixel(series, sample);
        if (placeAt != QPoint(-1, -1))
            QCOMPARE(p, placeAt);
        QVERIFY(panel->plotRect().contains(p));

        QTest::mouseMove(panel, p);
        // The panel records the pointer position it last received, in panel coordinates.
        QCOMPARE(panel->lastPointerPosition(), p);
        ReadoutBox *box = f.box();
        QCOMPARE(box->parentWidget(), panel);
        QVERIFY(box->isVisible());
        // The box's lower-left corner sits one pixel right of and above the pointer.
        QCOMPARE(box->pos(), QPoint(p.x() + 1, p.y() - 50));
        // For a pointer at (200, 150) the box is placed at (201, 100), and its size is 104 by 49.
        QCOMPARE(box->size(), QSize(104, 49));
        QCOMPARE(box->LabelVector->text(), f.s().VectorNames[vector]);
        // The vector's name is drawn in the colour of its own series.
        QCOMPARE(ReadoutBox::fontColor(box->LabelVector), nameColour);
        QCOMPARE(series->SeriesColor().rgba(), nameColour);
        QCOMPARE(box->LabelCoordX->text(), xText);
        QCOMPARE(box->LabelCoordY->text(), yText);
        QCOMPARE(ReadoutBox::fontColor(box->LabelCoordX), 0xFFFFFFFFu);
        // Only the touched series is drawn 2 pixels wide; every other series stays 1 pixel wide.
        QCOMPARE(series->lineWidth(), 2);
        for (LineSeries *other : f.s().VectorSeries)
            if (other != series)
                QCOMPARE(other->lineWidth(), 1);
        QVERIFY(f.errors.isEmpty());
    }

    void leavingTheTraceKeepsTheBoxLeavingThePanelHidesIt()
    {
        Form f({hoverFile()});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.park();
        LineSeries *series = f.s().VectorSeries[0];
        ChartPanel *panel = series->ParentChart();
        const QPoint onTrace = samplePixel(series, 1);
        QTest::mouseMove(panel, onTrace);
        QCOMPARE(series->lineWidth(), 2);
        ReadoutBox *box = f.box();
        const QPoint boxAt = box->pos();
        // The texts are saved so the test can show that they stay unchanged once the pointer is
        // off the trace.
        const QStringList texts{box->LabelVector->text(), box->LabelCoordX->text(), box->LabelCoordY->text()};

        const QPoint off = emptyPlotPoint(panel);
        QVERIFY(off != QPoint(-1, -1));
        QTest::mouseMove(panel, off);
        QCOMPARE(panel->lastPointerPosition(), off);
        // Leaving the trace inside the panel thins the line but keeps the box where it was, with
        // its old texts.
        QCOMPARE(series->lineWidth(), 1);
        QVERIFY(box->isVisible());
        QCOMPARE(box->parentWidget(), panel);
        QCOMPARE(box->pos(), boxAt);
        QCOMPARE(QStringList({box->LabelVector->text(), box->LabelCoordX->text(), box->LabelCoordY->text()}), texts);

        // Moving to the menu bar leaves the panel, which detaches the box and hides it.
        f.park();
        QVERIFY(f.form.isReadoutDetached());
        QVERIFY(!box->isVisible());
        QVERIFY(box->isHidden());

        // Back on the panel without touching a trace: nothing shows.
        QTest::mouseMove(panel, off);
        QVERIFY(!box->isVisible());
        QVERIFY(f.form.isReadoutDetached());
        QCOMPARE(series->lineWidth(), 1);

        // Leaving the panel straight from the trace also ends the thick line.
        QTest::mouseMove(panel, onTrace);
        QVERIFY(box->isVisible());
        QCOMPARE(series->lineWidth(), 2);
        f.park();
        QVERIFY(f.form.isReadoutDetached());
        QVERIFY(!box->isVisible());
        QCOMPARE(series->lineWidth(), 1);
        QVERIFY(f.errors.isEmpty());
    }

    // Sliding from a trace onto the panel's own "R" button is leaving the
    // panel: the box goes and the trace is thin again, so no stale values sit
    // over the swapped axes after the click, nor on coming back.
    void slidingOntoAButtonLeavesThePanel()
    {
        Form f({hoverFile()});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.park();
        LineSeries *series = f.s().VectorSeries[0];
        ChartPanel *panel = series->ParentChart();
        QTest::mouseMove(panel, samplePixel(series, 1));
        QVERIFY(f.box()->isVisible());
        QCOMPARE(series->lineWidth(), 2);

        SpeedButton *reverse = f.s().ReverseButtons[f.s().Charts.indexOf(panel)];
        // The button's geometry is in panel coordinates, so its centre is a panel point lying on
        // the button.
        QTest::mouseMove(panel, reverse->geometry().center());
        QVERIFY(f.form.isReadoutDetached());
        QVERIFY(!f.box()->isVisible());
        QCOMPARE(series->lineWidth(), 1);
        // Leaving the panel for the button resets the recorded pointer position to (-1, -1).
        QCOMPARE(panel->lastPointerPosition(), QPoint(-1, -1));

        // After the click the axes are swapped, and the box must not come back.
        QTest::mouseClick(reverse, Qt::LeftButton, Qt::NoModifier, reverse->rect().center());
        QVERIFY(!f.box()->isVisible());
        // The empty point is searched again, because the swap has moved every trace.
        const QPoint off = emptyPlotPoint(panel);
        QVERIFY(off != QPoint(-1, -1));
        QTest::mouseMove(panel, off);
        QVERIFY(!f.box()->isVisible());
        QCOMPARE(series->lineWidth(), 1);
        QVERIFY(f.errors.isEmpty());
    }

    void closingTheHostPanelKeepsTheBox()
    {
        Form f({hoverFile()});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.park();
        LineSeries *second = f.s().VectorSeries[1];
        ChartPanel *host = second->ParentChart();
        QTest::mouseMove(host, samplePixel(second, 1));
        QCOMPARE(f.box()->parentWidget(), host);

        QPointer<ReadoutBox> box = f.box();
        QPointer<ChartPanel> closed = host;
        // A click straight on the button: the pointer never left the panel.
        SpeedButton *closeButton = f.s().CloseButtons[f.s().Charts.indexOf(host)];
        QTest::mouseClick(closeButton, Qt::LeftButton, Qt::NoModifier, closeButton->rect().center());
        // The closed panel is destroyed only after the deferred deletes are sent.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(closed.isNull());
        // The box is not a casualty of its host: it was detached before the panel went.
        QVERIFY(!box.isNull());
        QVERIFY(f.form.isReadoutDetached());
        QVERIFY(!box->isVisible());

        // The same box serves the remaining panel.
        LineSeries *first = f.s().VectorSeries[0];
        f.park();
        const QPoint p = samplePixel(first, 1);
        QTest::mouseMove(first->ParentChart(), p);
        // The box is reparented to the panel it now serves.
        QCOMPARE(box->parentWidget(), first->ParentChart());
        QVERIFY(box->isVisible());
        QCOMPARE(box->pos(), QPoint(p.x() + 1, p.y() - 50));
        // "V(a)" is the name of vector 0 in the hover file.
        QCOMPARE(box->LabelVector->text(), QStringLiteral("V(a)"));
        QVERIFY(f.errors.isEmpty());
    }

    // The pointer stays parked off the panels while a move event reaches the
    // panel directly, so no leave event detaches the box before its host goes.
    void boxOutlivesItsHostPanel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button") << "close";
        QTest::newRow("combine") << "combine";
        QTest::newRow("separate") << "separate";
        QTest::newRow("new load") << "load";
    }

    void boxOutlivesItsHostPanel()
    {
        QFETCH(QString, how);
        Form f({hoverFile()});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.park();
        LineSeries *series = f.s().VectorSeries[1];
        ChartPanel *host = series->ParentChart();
        const QPoint p = samplePixel(series, 1);
        // The synthetic move goes straight to the host, while the real pointer stays on the menu
        // bar. The box is therefore still parented to the host when the command runs, and no leave
        // event has detached it.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), host->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(host, &move);
        QCOMPARE(f.box()->parentWidget(), host);
        QVERIFY(f.box()->isVisible());

        QPointer<ReadoutBox> box = f.box();
        QPointer<ChartPanel> freed = host;
        if (how == QLatin1String("close")) {
            SpeedButton *button = f.s().CloseButtons[f.s().Charts.indexOf(host)];
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
        } else if (how == QLatin1String("combine")) {
            f.form.MenuItemGraphCombine->trigger();
        } else if (how == QLatin1String("separate")) {
            f.form.MenuItemGraphSeparate->trigger();
        } else {
            // Reloading the same file replaces every panel, the host included.
            f.fileLoad(hoverFile());
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Each way destroys the host, yet the box must survive, detached and hidden.
        QVERIFY(freed.isNull());
        QVERIFY(!box.isNull());
        QVERIFY(f.form.isReadoutDetached());
        QVERIFY(!box->isVisible());
        QVERIFY(f.errors.isEmpty());
    }
};

QTEST_MAIN(tst_HoverReadout)
#include "tst_hoverreadout.moc"
