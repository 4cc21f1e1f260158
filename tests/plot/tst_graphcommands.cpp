/*
 * Tests the Graph commands of the main window: closing a panel with its "X" button, swapping a
 * panel's axes with its "R" button, combining every shown vector onto the first panel, and
 * separating every vector back onto a panel of its own. Each test builds a Form, which loads a CSV
 * file from the test data and shows the window, then acts through real mouse clicks or menu
 * actions and inspects ViewerState. Most tests follow the same order: snapshot the state lists and
 * the points of every series, guard the widgets that should disappear with QPointer, act, flush
 * deferred deletes, then compare. After a command, verifyListsMatchPanels and verifyTiled check
 * that the button lists run parallel to Charts and that the panels sit in the tiling cells.
 */
#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "Tiling.h"
#include "panels/SpeedButton.h"

#include <QPointer>
#include <QtTest>

#include <vector>

// Close, reverse, combine and separate, driven through the panels' own
// buttons (real mouse clicks) and the Graph menu.
class tst_GraphCommands : public QObject
{
    Q_OBJECT

private:
    // A shown window with `file` of the test data loaded from the command line.
    struct Form : FormHarness
    {
        // With an empty file name no arguments are passed at all, so any options are dropped too;
        // otherwise the options come first and the path returned by data(file) is appended last.
        explicit Form(const QString &file, const QStringList &options = {})
            : FormHarness(file.isEmpty() ? QStringList{} : options + QStringList{data(file)})
        {
            // The window must be shown before the tests act, because mouse clicks only reach
            // visible buttons and the client area needs a real size for verifyTiled.
            form.show();
        }
        // The panel that shows vector k (its series' parent).
        ChartPanel *panelOf(int k) const { return s().VectorSeries[k]->ParentChart(); }
        // Maps a vector number to its current index in Charts, which shifts as panels close; a
        // detached vector gives -1.
        int indexOfPanelOf(int k) const { return int(s().Charts.indexOf(panelOf(k))); }
    };

    // Copies a series' coordinates into plain vectors so that a snapshot survives later changes to
    // the series; the defaulted == compares lengths and then every double exactly.
    struct Points
    {
        std::vector<double> x;
        std::vector<double> y;
        bool operator==(const Points &) const = default;
    };

    static Points points(const LineSeries *s)
    {
        return {{s->xValues().begin(), s->xValues().end()}, {s->yValues().begin(), s->yValues().end()}};
    }
    // One Points per entry of VectorSeries, in order and including detached series, so entry k of
    // the result always belongs to vector k.
    static std::vector<Points> allPoints(const ViewerState &s)
    {
        std::vector<Points> all;
        for (const LineSeries *series : s.VectorSeries)
            all.push_back(points(series));
        return all;
    }
    // The title lines joined with '|', then the left-axis caption, then the bottom-axis caption;
    // reverse is expected to swap only the last two.
    static QStringList texts(const ChartPanel *p)
    {
        return {p->Title().Text().join(QLatin1Char('|')), p->LeftAxis().Title().Caption(),
                p->BottomAxis().Title().Caption()};
    }

    static void click(SpeedButton *button, Qt::MouseButton mouseButton = Qt::LeftButton)
    {
        // The press and release both land on the button's centre, so the click stays inside the
        // button whatever its size.
        QTest::mouseClick(button, mouseButton, Qt::NoModifier, QPoint(button->width() / 2, button->height() / 2));
    }

    // The close and reverse lists must have one button per panel, at the same index, parented to
    // that panel and labelled "X" and "R".
    static void verifyListsMatchPanels(const ViewerState &s)
    {
        QCOMPARE(s.CloseButtons.size(), s.Charts.size());
        QCOMPARE(s.ReverseButtons.size(), s.Charts.size());
        for (qsizetype i = 0; i < s.Charts.size(); ++i) {
            QCOMPARE(s.CloseButtons[i]->parentWidget(), s.Charts[i]);
            QCOMPARE(s.ReverseButtons[i]->parentWidget(), s.Charts[i]);
            QCOMPARE(s.CloseButtons[i]->text(), QStringLiteral("X"));
            QCOMPARE(s.ReverseButtons[i]->text(), QStringLiteral("R"));
        }
    }

    static void verifyTiled(TForm1 &form)
    {
        const QList<ChartPanel *> &charts = form.state().Charts;
        // The layout is recomputed from the current client-area size and panel count, and cell i
        // is matched against Charts[i], so the order of Charts is also the tiling order.
        const TileLayout layout = tileCharts(form.clientArea()->width(), form.clientArea()->height(),
                                             int(charts.size()));
        for (qsizetype i = 0; i < charts.size(); ++i) {
            const TileCell &c = layout.cells[size_t(i)];
            QCOMPARE(charts[i]->geometry(), QRect(c.x, c.y, c.width, c.height));
        }
    }

    // Widgets queued for deletion are destroyed only when the posted DeferredDelete events are
    // sent, so QPointer guards can become null only after this call.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    // The rows cover the first, middle and last positions, so removal from the start, inside and
    // end of the parallel lists is checked.
    void closeButtonClosesItsOwnPanel_data()
    {
        QTest::addColumn<int>("k");
        QTest::newRow("first of three") << 0;
        QTest::newRow("middle of three") << 1;
        QTest::newRow("last of three") << 2;
    }

    void closeButtonClosesItsOwnPanel()
    {
        QFETCH(int, k);
        Form f(QStringLiteral("win_three.csv"));
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        const ViewerState &s = f.s();
        // Copies are taken before the click, so that removing index k from them gives the lists
        // expected afterwards.
        QList<ChartPanel *> charts = s.Charts;
        QList<SpeedButton *> closeButtons = s.CloseButtons;
        QList<SpeedButton *> reverseButtons = s.ReverseButtons;
        const QList<LineSeries *> series = s.VectorSeries;
        const std::vector<Points> before = allPoints(s);
        QPointer<ChartPanel> closed = charts[k];
        QPointer<SpeedButton> closedReverse = reverseButtons[k];
        QPointer<SpeedButton> closedClose = closeButtons[k];

        click(closeButtons[k]);
        flushDeletes();
        QVERIFY(f.errors.isEmpty());
        QVERIFY(closed.isNull());
        QVERIFY(closedReverse.isNull());
        QVERIFY(closedClose.isNull());
        // The expected lists are the old ones without entry k, so the remaining panels keep their
        // order.
        charts.removeAt(k);
        closeButtons.removeAt(k);
        reverseButtons.removeAt(k);
        QCOMPARE(s.Charts, charts);
        QCOMPARE(s.CloseButtons, closeButtons);
        QCOMPARE(s.ReverseButtons, reverseButtons);
        verifyListsMatchPanels(s);
        // The series lives on, detached, with every point.
        QCOMPARE(s.VectorSeries, series);
        // After a plain load each vector has its own panel in order, so chart index k and vector k
        // refer to the same thing here.
        QCOMPARE(s.VectorSeries[k]->ParentChart(), nullptr);
        QVERIFY(allPoints(s) == before);
        // Closing a panel removes neither the vector name nor the series: all three remain.
        QCOMPARE(s.VectorNames.size(), 3);
        for (int j = 0; j < 3; ++j)
            if (j != k)
                QVERIFY(s.Charts.contains(f.panelOf(j)));
        verifyTiled(f.form);
    }

    void rightButtonReleaseDoesNothing_data()
    {
        QTest::addColumn<bool>("closeButton");
        QTest::newRow("X") << true;
        QTest::newRow("R") << false;
    }

    void rightButtonReleaseDoesNothing()
    {
        QFETCH(bool, closeButton);
        Form f(QStringLiteral("win_three.csv"));
        const ViewerState &s = f.s();
        const QList<ChartPanel *> charts = s.Charts;
        const std::vector<Points> before = allPoints(s);
        // Panel 1, the middle one, is used for both buttons.
        const QStringList titlesBefore = texts(s.Charts[1]);
        SpeedButton *button = closeButton ? s.CloseButtons[1] : s.ReverseButtons[1];
        // Right and middle clicks must leave panels, points, titles and button lists unchanged.
        click(button, Qt::RightButton);
        click(button, Qt::MiddleButton);
        flushDeletes();
        QCOMPARE(s.Charts, charts);
        QVERIFY(allPoints(s) == before);
        QCOMPARE(texts(s.Charts[1]), titlesBefore);
        verifyListsMatchPanels(s);
    }

    void separateBringsBackEveryVectorInOrder()
    {
        Form f(QStringLiteral("win_four.csv"));
        const ViewerState &s = f.s();
        const QList<LineSeries *> series = s.VectorSeries;
        // Closing index 2 before index 0 keeps the indices valid: removing the higher index first
        // leaves index 0 still on vector a, so vectors c and a are the ones closed.
        click(s.CloseButtons[2]);
        click(s.CloseButtons[0]);
        QCOMPARE(s.Charts.size(), 2);
        // The black scheme is switched on before separating, so the new panels are expected to
        // take it.
        f.form.MenuItemGraphBlack->trigger();
        // Both surviving panels are guarded, because separate replaces every panel rather than
        // only adding the missing ones.
        const auto old = QList<QPointer<ChartPanel>>{s.Charts[0], s.Charts[1]};

        f.form.MenuItemGraphSeparate->trigger();
        flushDeletes();
        for (const auto &p : old)
            QVERIFY(p.isNull());
        QCOMPARE(s.VectorSeries, series);
        QCOMPARE(s.Charts.size(), 4);
        verifyListsMatchPanels(s);
        const QStringList names{"a", "b", "c", "d"};
        // The expected series colours under the black scheme, indexed by vector.
        const QList<QRgb> palette{0xFFFFD700, 0xFFFFA07A, 0xFF90EE90, 0xFFB0C4DE};
        for (int i = 0; i < 4; ++i) {
            ChartPanel *panel = s.Charts[i];
            QCOMPARE(panel->SeriesCount(), 1);
            QCOMPARE(panel->Series(0), series[i]);
            // Each title is built from the vector's own name: for vector 0 this gives "a vs t",
            // with left caption "a" and bottom caption "t".
            QCOMPARE(texts(panel), QStringList({names[i] + " vs t", names[i], "t"}));
            QVERIFY(!series[i]->ShowInLegend());
            QVERIFY(panel->legendRect().isEmpty());
            // The scheme in force when separate ran: black.
            QCOMPARE(panel->color(), QColor(Qt::black));
            QCOMPARE(panel->Title().fontColor(), QColor(Qt::white));
            QCOMPARE(s.CloseButtons[i]->fontColor(), 0xFFFFA07Au);
            QCOMPARE(series[i]->SeriesColor().rgba(), palette[i]);
        }
        verifyTiled(f.form);
    }

    // Each row lists the vectors closed before combining, the joined left title expected, and the
    // vectors expected on the combined panel, in order.
    void combineJoinsTitlesAndListsTheSeries_data()
    {
        QTest::addColumn<QList<int>>("closeVectors");
        QTest::addColumn<QString>("leftTitle");
        QTest::addColumn<QList<int>>("seriesOnPanel");
        QTest::newRow("three panels") << QList<int>{} << "a and b and c" << QList<int>{0, 1, 2};
        QTest::newRow("middle one closed") << QList<int>{1} << "a and c" << QList<int>{0, 2};
        QTest::newRow("single panel left") << QList<int>{0, 1} << "c" << QList<int>{2};
    }

    void combineJoinsTitlesAndListsTheSeries()
    {
        QFETCH(QList<int>, closeVectors);
        QFETCH(QString, leftTitle);
        QFETCH(QList<int>, seriesOnPanel);
        Form f(QStringLiteral("win_abc.csv"));
        const ViewerState &s = f.s();
        // Vector numbers are turned into current chart indices at each step. For the row {0, 1},
        // vector 0 is closed at index 0, and vector 1 has then moved down to index 0.
        for (int k : closeVectors)
            click(s.CloseButtons[f.indexOfPanelOf(k)]);
        // Every panel except the first is collected, because combine keeps Charts[0] and is
        // expected to destroy the others.
        const auto others = [&] {
            QList<QPointer<ChartPanel>> g;
            for (qsizetype i = 1; i < s.Charts.size(); ++i)
                g << s.Charts[i];
            return g;
        }();
        ChartPanel *first = s.Charts[0];
        const std::vector<Points> before = allPoints(s);

        // The second round runs the same checks on an already combined window, so the titles must
        // not grow with repeated combining.
        for (int round = 0; round < 2; ++round) {
            // Combining a second time gives the same titles as combining once.
            f.form.MenuItemGraphCombine->trigger();
            flushDeletes();
            QCOMPARE(s.Charts, QList<ChartPanel *>{first});
            verifyListsMatchPanels(s);
            QCOMPARE(texts(first), QStringList({leftTitle + " vs t", leftTitle, "t"}));
            QCOMPARE(first->SeriesCount(), seriesOnPanel.size());
            for (int i = 0; i < seriesOnPanel.size(); ++i) {
                LineSeries *series = s.VectorSeries[seriesOnPanel[i]];
                QCOMPARE(first->Series(i), series);
                QVERIFY(series->ShowInLegend());
                // Colours follow the position on the combined panel rather than the vector number.
                // In the row "middle one closed", vector 2 sits at position 1 and takes
                // SeriesColours[1].
                QCOMPARE(series->SeriesColor().rgba(), s.SeriesColours[size_t(i)]);
            }
            // With several series listed, or even one, the combined panel shows a legend.
            QVERIFY(!first->legendRect().isEmpty());
        }
        for (const auto &p : others)
            QVERIFY(p.isNull());
        // Closed vectors stay closed; nothing loses a point.
        for (int k : closeVectors)
            QCOMPARE(s.VectorSeries[k]->ParentChart(), nullptr);
        QCOMPARE(s.VectorSeries.size(), 3);
        QVERIFY(allPoints(s) == before);
        verifyTiled(f.form);
    }

    void reverseSwapsEveryPointOnItsPanelAndTheAxisTitlesOnce_data()
    {
        QTest::addColumn<QList<int>>("closeVectors");
        QTest::addColumn<bool>("combine");
        QTest::addColumn<int>("panelOfVector");
        QTest::newRow("one series, middle panel") << QList<int>{} << false << 1;
        // Vector 1 is closed before combining, so it stays detached and must keep its points when
        // the combined panel 0 is reversed.
        QTest::newRow("combined, two series") << QList<int>{1} << true << 0;
        QTest::newRow("combined, three series") << QList<int>{} << true << 0;
    }

    void reverseSwapsEveryPointOnItsPanelAndTheAxisTitlesOnce()
    {
        QFETCH(QList<int>, closeVectors);
        QFETCH(bool, combine);
        QFETCH(int, panelOfVector);
        Form f(QStringLiteral("win_abc.csv"));
        const ViewerState &s = f.s();
        for (int k : closeVectors)
            click(s.CloseButtons[f.indexOfPanelOf(k)]);
        if (combine)
            f.form.MenuItemGraphCombine->trigger();
        ChartPanel *panel = f.panelOf(panelOfVector);
        // The panel's index is looked up after the closes and the combine, since both change the
        // positions in Charts.
        const int ci = int(s.Charts.indexOf(panel));
        const std::vector<Points> before = allPoints(s);
        const QStringList textsBefore = texts(panel);

        click(s.ReverseButtons[ci]);
        QCOMPARE(s.Charts[ci], panel);
        // Reverse leaves the title as it is and swaps the two axis captions.
        QCOMPARE(texts(panel), QStringList({textsBefore[0], textsBefore[2], textsBefore[1]}));
        int swapped = 0;
        // Every series on the reversed panel has x and y swapped; every other series, detached
        // ones included, keeps its points unchanged.
        for (int k = 0; k < 3; ++k) {
            const Points now = points(s.VectorSeries[k]);
            if (s.VectorSeries[k]->ParentChart() == panel) {
                QVERIFY(now.x == before[size_t(k)].y);
                QVERIFY(now.y == before[size_t(k)].x);
                ++swapped;
            } else {
                QVERIFY(now == before[size_t(k)]);
            }
        }
        // The count of swapped series matches the panel's series, so each series on the panel was
        // swapped exactly once.
        QCOMPARE(swapped, panel->SeriesCount());

        // A second click swaps everything back, so points and captions equal the snapshot again.
        click(s.ReverseButtons[ci]);
        QVERIFY(allPoints(s) == before);
        QCOMPARE(texts(panel), textsBefore);
        QVERIFY(f.errors.isEmpty());
    }

    // A zoomed range belongs to the axis it was set on: after "R" both axes
    // show the whole swapped data again.
    void reverseAfterZoomRescalesBothAxes()
    {
        Form f(QStringLiteral("win_abc.csv"));
        const ViewerState &s = f.s();
        ChartPanel *panel = f.panelOf(0);
        LineSeries *series = s.VectorSeries[0];
        // The extremes of the data are found first. The zoom then shows the second quarter of each
        // range: for x between 0 and 4, the bottom axis is set to 1..2.
        const auto [xMin, xMax] = std::minmax_element(series->xValues().begin(), series->xValues().end());
        const auto [yMin, yMax] = std::minmax_element(series->yValues().begin(), series->yValues().end());
        const double x0 = *xMin, x1 = *xMax, y0 = *yMin, y1 = *yMax;
        panel->BottomAxis().setMinMax(x0 + (x1 - x0) / 4, x0 + (x1 - x0) / 2);
        panel->LeftAxis().setMinMax(y0 + (y1 - y0) / 4, y0 + (y1 - y0) / 2);
        click(s.ReverseButtons[s.Charts.indexOf(panel)]);
        QVERIFY(panel->BottomAxis().isAutomatic());
        QVERIFY(panel->LeftAxis().isAutomatic());
        // After the swap, the bottom axis covers the whole former y range and the left axis the
        // whole former x range, both automatic again.
        QCOMPARE(panel->BottomAxis().Minimum(), y0);
        QCOMPARE(panel->BottomAxis().Maximum(), y1);
        QCOMPARE(panel->LeftAxis().Minimum(), x0);
        QCOMPARE(panel->LeftAxis().Maximum(), x1);
        QVERIFY(f.errors.isEmpty());
    }

    void reversedSeriesKeepsItsPointsThroughCombineAndSeparate()
    {
        Form f(QStringLiteral("win_abc.csv"));
        const ViewerState &s = f.s();
        const Points original = points(s.VectorSeries[1]);
        // Only panel 1 is reversed; its series then passes through a combine and a separate.
        click(s.ReverseButtons[1]);
        f.form.MenuItemGraphCombine->trigger();
        f.form.MenuItemGraphSeparate->trigger();
        const Points now = points(s.VectorSeries[1]);
        QVERIFY(now.x == original.y);
        QVERIFY(now.y == original.x);
        // Separate titles from the names, whatever the orientation of the points.
        QCOMPARE(texts(s.Charts[1]), QStringList({"b vs t", "b", "t"}));
    }

    void buttonsActOnTheirOwnPanelAfterOthersChanged()
    {
        Form f(QStringLiteral("win_four.csv"));
        const ViewerState &s = f.s();
        const std::vector<Points> before = allPoints(s);
        click(s.CloseButtons[0]); // a
        flushDeletes();
        // Now b, c, d: reverse the panel of c with its own button.
        ChartPanel *panelC = f.panelOf(2);
        // The button is found through the panel's current index, not through the vector number,
        // because closing a moved the others down one place.
        SpeedButton *reverseC = s.ReverseButtons[s.Charts.indexOf(panelC)];
        QCOMPARE(reverseC->parentWidget(), panelC);
        click(reverseC);
        QVERIFY(points(s.VectorSeries[2]).x == before[2].y);
        QVERIFY(points(s.VectorSeries[1]) == before[1]);
        QVERIFY(points(s.VectorSeries[3]) == before[3]);
        // Close the panel of d, then of b, each by its own button.
        click(s.CloseButtons[s.Charts.indexOf(f.panelOf(3))]);
        // Closing d's panel detaches its series, so panelOf(3) turns null.
        QCOMPARE(f.panelOf(3), nullptr);
        click(s.CloseButtons[s.Charts.indexOf(f.panelOf(1))]);
        // Only the panel of c is left, with its own buttons.
        QCOMPARE(s.Charts, QList<ChartPanel *>{panelC});
        verifyListsMatchPanels(s);

        // After a separate the buttons still belong to their panels.
        f.form.MenuItemGraphSeparate->trigger();
        flushDeletes();
        // Separate rebuilds a panel for each of the four vectors, in vector order, so index i is
        // vector i again.
        QCOMPARE(s.Charts.size(), 4);
        click(s.ReverseButtons[3]);
        // Vector d had not been reversed before, so a single reverse leaves its x equal to the
        // original y.
        QVERIFY(points(s.VectorSeries[3]).x == before[3].y);
        // Index 0 is now vector a's new panel, so its series becomes detached again.
        click(s.CloseButtons[0]);
        QCOMPARE(f.panelOf(0), nullptr);
        QCOMPARE(s.Charts.size(), 3);
        verifyListsMatchPanels(s);
        verifyTiled(f.form);
    }

    void emptyWindowEdgeCases()
    {
        // A window with no file: combine and separate on empty lists must build nothing and report
        // no error.
        Form f(QString{});
        const ViewerState &s = f.s();
        f.form.MenuItemGraphCombine->trigger();
        f.form.MenuItemGraphSeparate->trigger();
        QVERIFY(s.Charts.isEmpty() && s.CloseButtons.isEmpty() && s.ReverseButtons.isEmpty());
        QVERIFY(f.errors.isEmpty());

        // Closing the last panel leaves an empty window that separate fills again.
        Form g(QStringLiteral("win_abc.csv"), {QStringLiteral("-c")});
        QCOMPARE(g.s().Charts.size(), 1);
        click(g.s().CloseButtons[0]);
        flushDeletes();
        QVERIFY(g.s().Charts.isEmpty());
        for (LineSeries *series : g.s().VectorSeries)
            QCOMPARE(series->ParentChart(), nullptr);
        // With every series detached, combine has no panel to keep and leaves the window empty,
        // while separate builds one panel per vector from the detached series.
        g.form.MenuItemGraphCombine->trigger();
        QVERIFY(g.s().Charts.isEmpty());
        g.form.MenuItemGraphSeparate->trigger();
        QCOMPARE(g.s().Charts.size(), 3);
        verifyListsMatchPanels(g.s());
        QVERIFY(g.errors.isEmpty());
    }
};

QTEST_MAIN(tst_GraphCommands)
#include "tst_graphcommands.moc"
