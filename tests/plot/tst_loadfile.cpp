/*
 * Tests loading a CSV table into the main window, either through the command-line arguments given
 * to FormCreate or through File|Load via FormHarness::fileLoad, which uses the window's hooks in
 * place of dialogs. The harness records how often the open dialog was asked (openCalls) and
 * collects the output, error and message texts. The tests check that each vector gets a panel with
 * "X" and "R" buttons, a series, names and titles; that ten vectors give ten panels while eleven
 * or more, or the -c option, share one panel, a choice that stays set for later loads; that loads
 * which never happen change nothing; that parse errors stop the load where they occur and keep
 * what was built; and that a second load replaces everything.
 */
#include "ChartPanel.h"
#include "FormHarness.h"
#include "LineSeries.h"
#include "Tiling.h"
#include "panels/SpeedButton.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

// Loading a table into the main window, from the command line and through
// File|Load, with every dialog replaced through the window's hooks.
class tst_LoadFile : public QObject
{
    Q_OBJECT

private:
    // Restores the working directory that a test changes.
    struct CurrentDir
    {
        // Members are initialised before the constructor body runs, so the old directory is saved
        // before setCurrent changes it.
        QString saved = QDir::currentPath();
        explicit CurrentDir(const QString &dir) { QDir::setCurrent(dir); }
        ~CurrentDir() { QDir::setCurrent(saved); }
    };

    // These copies let whole coordinate lists be compared with == against expected vectors.
    static std::vector<double> xs(const LineSeries *s) { return {s->xValues().begin(), s->xValues().end()}; }
    static std::vector<double> ys(const LineSeries *s) { return {s->yValues().begin(), s->yValues().end()}; }

    static QStringList titles(const ViewerState &s)
    {
        QStringList t;
        for (ChartPanel *p : s.Charts)
            t << p->Title().Text().join(QLatin1Char('|'));
        return t;
    }

    // A QPointer for each item becomes null when its object is destroyed, so deletion can be
    // checked without touching dangling pointers.
    template <typename T> static QList<QPointer<T>> guard(const QList<T *> &list)
    {
        QList<QPointer<T>> g;
        for (T *item : list)
            g << QPointer<T>(item);
        return g;
    }

    // The panels must sit in the cells of the tiling rule for the current client area.
    static void verifyTiled(TForm1 &form)
    {
        const QList<ChartPanel *> &charts = form.state().Charts;
        const TileLayout layout = tileCharts(form.clientArea()->width(), form.clientArea()->height(),
                                             int(charts.size()));
        for (qsizetype i = 0; i < charts.size(); ++i) {
            const TileCell &c = layout.cells[size_t(i)];
            QCOMPARE(charts[i]->geometry(), QRect(c.x, c.y, c.width, c.height));
            // Besides the tiling cell, each panel must also be visible.
            QVERIFY(charts[i]->isVisible());
        }
    }

private slots:
    void threeVectorsGiveThreeTiledPanels_data()
    {
        QTest::addColumn<bool>("throughMenu");
        QTest::newRow("command line") << false;
        QTest::newRow("File|Load") << true;
    }

    void threeVectorsGiveThreeTiledPanels()
    {
        QFETCH(bool, throughMenu);
        // The tests pass bare file names, so the working directory must be the test data directory
        // for the load to find them.
        CurrentDir cd(QStringLiteral(ZERLO_TEST_DATA_DIR));
        FormHarness f;
        if (throughMenu) {
            // On the menu route the window is first created with no arguments; the load then comes
            // from fileLoad.
            f.form.FormCreate(QStringList());
            // A relative name: the caption still shows the full path.
            f.fileLoad(QStringLiteral("win_three.csv"));
            QCOMPARE(f.openCalls, 1);
            // A load through the menu shows the absolute path in parentheses after the program
            // name, even though a relative name was given.
            QCOMPARE(f.form.windowTitle(),
                     QStringLiteral("Zerlo (") + QDir(QStringLiteral(ZERLO_TEST_DATA_DIR)).absoluteFilePath(QStringLiteral("win_three.csv")) + QLatin1Char(')'));
        } else {
            f.form.FormCreate({QStringLiteral("win_three.csv")});
            // A load from the command line leaves the caption as the bare program name.
            QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
        }
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        QVERIFY(f.messages.isEmpty());

        const ViewerState &s = f.s();
        QVERIFY(!s.CombineVectors);
        QCOMPARE(s.Charts.size(), 3);
        QCOMPARE(s.CloseButtons.size(), 3);
        QCOMPARE(s.ReverseButtons.size(), 3);
        QCOMPARE(s.VectorSeries.size(), 3);
        QCOMPARE(s.VectorNames, QStringList({"V(1)", "V(2)", "V(3)"}));
        QCOMPARE(s.XAxisNames, QStringList({"time", "time", "time"}));
        QCOMPARE(titles(s), QStringList({"V(1) vs time", "V(2) vs time", "V(3) vs time"}));

        // The expected contents of win_three.csv: one x column shared by all vectors and a y
        // column per vector, each four rows long.
        const std::vector<double> x{0, 1e-3, 2e-3, 3e-3};
        const std::vector<std::vector<double>> y{{1, 2.5, 1.5, 3}, {-2, -1, 0, 1E2}, {0.5, 0.25, -0.75, 1.5E-3}};
        for (int k = 0; k < 3; ++k) {
            ChartPanel *panel = s.Charts[k];
            QCOMPARE(panel->LeftAxis().Title().Caption(), s.VectorNames[k]);
            QCOMPARE(panel->BottomAxis().Title().Caption(), QStringLiteral("time"));
            QCOMPARE(s.CloseButtons[k]->parentWidget(), panel);
            QCOMPARE(s.ReverseButtons[k]->parentWidget(), panel);
            QCOMPARE(s.CloseButtons[k]->text(), QStringLiteral("X"));
            QCOMPARE(s.ReverseButtons[k]->text(), QStringLiteral("R"));
            LineSeries *series = s.VectorSeries[k];
            QCOMPARE(panel->SeriesCount(), 1);
            QCOMPARE(panel->Series(0), series);
            QCOMPARE(series->ParentChart(), panel);
            QCOMPARE(series->LegendTitle(), s.VectorNames[k]);
            QVERIFY(!series->ShowInLegend());
            QVERIFY(panel->legendRect().isEmpty());
            QVERIFY(xs(series) == x);
            // On failure the message names the vector whose y values differ.
            QVERIFY2(ys(series) == y[size_t(k)], qPrintable(s.VectorNames[k]));
        }

        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        verifyTiled(f.form);
    }

    void vectorCountAndOptionDecideCombining_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("vectors");
        QTest::addColumn<bool>("combined");
        QTest::addColumn<QString>("firstTitle");
        // The boundary case: exactly ten vectors still get one panel each, while eleven share one.
        QTest::newRow("10 vectors: one panel each") << QStringList{"win_ten_vectors.csv"} << 10 << false << "v1 vs t";
        QTest::newRow("11 vectors: all on one") << QStringList{"win_eleven_vectors.csv"} << 11 << true << "v1 vs t";
        QTest::newRow("-c with 3 vectors") << QStringList{"-c", "win_three.csv"} << 3 << true << "V(1) vs time";
    }

    void vectorCountAndOptionDecideCombining()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, vectors);
        QFETCH(bool, combined);
        QFETCH(QString, firstTitle);
        CurrentDir cd(QStringLiteral(ZERLO_TEST_DATA_DIR));
        FormHarness f;
        f.form.FormCreate(arguments);
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        const ViewerState &s = f.s();
        QCOMPARE(s.CombineVectors, combined);
        QCOMPARE(s.VectorSeries.size(), vectors);
        QCOMPARE(s.VectorNames.size(), vectors);
        QCOMPARE(s.XAxisNames.size(), vectors);
        const int panels = combined ? 1 : vectors;
        QCOMPARE(s.Charts.size(), panels);
        QCOMPARE(s.CloseButtons.size(), panels);
        QCOMPARE(s.ReverseButtons.size(), panels);
        // In combined mode the one title names only the first vector.
        QCOMPARE(s.Charts[0]->Title().Text(), QStringList{firstTitle});
        QCOMPARE(s.Charts[0]->LeftAxis().Title().Caption(), s.VectorNames[0]);
        for (int k = 0; k < vectors; ++k) {
            LineSeries *series = s.VectorSeries[k];
            ChartPanel *panel = s.Charts[combined ? 0 : k];
            QCOMPARE(series->ParentChart(), panel);
            QCOMPARE(panel->Series(combined ? k : 0), series);
            QCOMPARE(series->LegendTitle(), s.VectorNames[k]);
            QCOMPARE(series->ShowInLegend(), combined);
            // The three-vector file has four rows and the wide files three, so the only combined
            // case with four samples is the -c row.
            QCOMPARE(series->count(), std::size_t(combined && vectors == 3 ? 4 : 3));
        }
        if (combined) {
            QCOMPARE(s.Charts[0]->SeriesCount(), vectors);
            QVERIFY(!s.Charts[0]->legendRect().isEmpty());
        }
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        verifyTiled(f.form);
    }

    void combiningStaysSetForEveryLaterLoad_data()
    {
        QTest::addColumn<QString>("wideFile");
        QTest::newRow("11 vectors, then 3") << QStringLiteral("win_eleven_vectors.csv");
        QTest::newRow("12 vectors, then 3") << QStringLiteral("win_twelve_vectors.csv");
    }

    void combiningStaysSetForEveryLaterLoad()
    {
        QFETCH(QString, wideFile);
        CurrentDir cd(QStringLiteral(ZERLO_TEST_DATA_DIR));
        FormHarness f;
        f.form.FormCreate({wideFile});
        QVERIFY(f.s().CombineVectors);
        QCOMPARE(f.s().Charts.size(), 1);
        // This load goes through the menu after the wide file set combining, and the three vectors
        // still land on one panel with legend entries.
        f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
        const ViewerState &s = f.s();
        QVERIFY(s.CombineVectors);
        QCOMPARE(s.Charts.size(), 1);
        QCOMPARE(s.Charts[0]->SeriesCount(), 3);
        QCOMPARE(s.Charts[0]->Title().Text(), QStringList{"V(1) vs time"});
        for (LineSeries *series : s.VectorSeries)
            QVERIFY(series->ShowInLegend());
    }

    void loadThatDoesNotHappenChangesNothing_data()
    {
        QTest::addColumn<QString>("answer");
        // An empty answer stands for a cancelled dialog; the other rows give a path that does not
        // exist and a directory.
        QTest::newRow("cancelled") << QString();
        QTest::newRow("missing file") << FormHarness::data(QStringLiteral("win_no_such_file.csv"));
        QTest::newRow("a directory") << QStringLiteral(ZERLO_TEST_DATA_DIR);
    }

    void loadThatDoesNotHappenChangesNothing()
    {
        QFETCH(QString, answer);
        FormHarness f;
        f.form.FormCreate(QStringList());
        // A good load comes first, so that there is state to preserve.
        f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
        const QString caption = f.form.windowTitle();
        QVERIFY(caption.endsWith(QLatin1String("win_three.csv)")));
        const QList<ChartPanel *> charts = f.s().Charts;
        const QList<LineSeries *> series = f.s().VectorSeries;
        const QList<SpeedButton *> closeButtons = f.s().CloseButtons;
        const auto guards = guard(charts);

        f.fileLoad(answer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The dialog hook was asked for both loads, even though the second one changed nothing.
        QCOMPARE(f.openCalls, 2);
        QCOMPARE(f.form.windowTitle(), caption);
        QCOMPARE(f.s().Charts, charts);
        QCOMPARE(f.s().VectorSeries, series);
        QCOMPARE(f.s().CloseButtons, closeButtons);
        // The old panels are still alive, and shown inside the client area.
        for (const auto &g : guards)
            QVERIFY(!g.isNull() && g->isVisibleTo(f.form.clientArea()));
        // Series 1 still holds all four rows of the earlier file.
        QCOMPARE(f.s().VectorSeries[1]->count(), std::size_t(4));
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        QVERIFY(f.messages.isEmpty());
    }

    void badNumberStopsTheLoadWhereItIs_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("throughMenu");
        QTest::newRow("File|Load") << QStringList{} << true;
        QTest::newRow("command line") << QStringList{FormHarness::data(QStringLiteral("win_bad_number.csv"))} << false;
        // The colour step is skipped too: -b does not turn these panels black.
        QTest::newRow("command line, -b") << QStringList{"-b", FormHarness::data(QStringLiteral("win_bad_number.csv"))} << false;
    }

    void badNumberStopsTheLoadWhereItIs()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, throughMenu);
        FormHarness f;
        f.form.FormCreate(arguments);
        // A command-line load keeps the bare caption; a menu load keeps the caption of the
        // previous good load.
        QString caption = QStringLiteral("Zerlo");
        if (throughMenu) {
            f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
            caption = f.form.windowTitle();
            QVERIFY(f.errors.isEmpty());
            f.fileLoad(FormHarness::data(QStringLiteral("win_bad_number.csv")));
        }
        // The field keeps its blanks; the box adds the full stop.
        QCOMPARE(f.errors, QStringList{"' 1.5x ' is not a valid floating point value."});
        QVERIFY(f.output.isEmpty());
        QCOMPARE(f.form.windowTitle(), caption);

        const ViewerState &s = f.s();
        QCOMPARE(s.VectorNames, QStringList({"A", "B", "C"}));
        QCOMPARE(s.XAxisNames, QStringList({"time", "time", "time"}));
        QCOMPARE(titles(s), QStringList({"A vs time", "B vs time", "C vs time"}));
        QCOMPARE(s.CloseButtons.size(), 3);
        QCOMPARE(s.ReverseButtons.size(), 3);
        QCOMPARE(s.VectorSeries.size(), 3);
        // Row 3 stops at vector B: A already has its point of that row.
        QVERIFY(xs(s.VectorSeries[0]) == std::vector<double>({0, 1, 2}));
        QVERIFY(ys(s.VectorSeries[0]) == std::vector<double>({1, 4, 7}));
        QVERIFY(xs(s.VectorSeries[1]) == std::vector<double>({0, 1}));
        QVERIFY(ys(s.VectorSeries[1]) == std::vector<double>({2, 5}));
        QVERIFY(xs(s.VectorSeries[2]) == std::vector<double>({0, 1}));
        QVERIFY(ys(s.VectorSeries[2]) == std::vector<double>({3, 6}));

        // A default-constructed series gives the initial colour. Since the loaded series still
        // have it and the panels stay white, the colour step never ran.
        const LineSeries untouched;
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(s.VectorSeries[k]->ParentChart(), s.Charts[k]);
            QCOMPARE(s.VectorSeries[k]->SeriesColor(), untouched.SeriesColor());
            QCOMPARE(s.Charts[k]->color(), QColor(Qt::white));
            // The close buttons keep their initial font colour.
            QCOMPARE(s.CloseButtons[k]->fontColor(), 0xFFFF0000u);
        }
    }

    void headerErrorKeepsThePanelsMadeSoFar()
    {
        FormHarness f;
        f.form.FormCreate(QStringList());
        f.fileLoad(FormHarness::data(QStringLiteral("win_three.csv")));
        const QString caption = f.form.windowTitle();
        f.fileLoad(FormHarness::data(QStringLiteral("win_bad_header.csv")));
        // The header error stops the load partway through: only one panel has been made, and no
        // series at all.
        QCOMPARE(f.errors, QStringList{"'0c' is not a valid integer value."});
        QCOMPARE(f.form.windowTitle(), caption);
        const ViewerState &s = f.s();
        QCOMPARE(s.Charts.size(), 1);
        QCOMPARE(s.CloseButtons.size(), 1);
        QCOMPARE(s.ReverseButtons.size(), 1);
        QVERIFY(s.VectorSeries.isEmpty());
        // The name lists are already sized to three columns, with empty entries for the columns
        // not yet read.
        QCOMPARE(s.VectorNames, QStringList({"a", "", ""}));
        QCOMPARE(s.XAxisNames, QStringList({"time", "", ""}));
        QCOMPARE(titles(s), QStringList{"a vs time"});
        QCOMPARE(s.Charts[0]->SeriesCount(), 0);
        QCOMPARE(s.CloseButtons[0]->parentWidget(), s.Charts[0]);
    }

    // Names reach the window with every character: QString's UTF-16 import
    // would read a leading U+FFFE or U+FEFF as a byte-order mark. The UTF-8
    // mark that starts a file belongs to the file and is dropped.
    void namesKeepTheirCharacters_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("xName");
        // The header bytes are written to the file raw, so the test reads back exactly what the
        // loader made of them.
        QTest::newRow("U+FFFE starts a name") << QByteArray("t,\xef\xbf\xbe" "ab,\xef\xbb\xbf" "cd")
                                             << QStringList{QStringLiteral("\ufffeab"), QStringLiteral("\ufeffcd")}
                                             << "t";
        QTest::newRow("file starts with a UTF-8 mark") << QByteArray("\xef\xbb\xbftime,a,b")
                                                      << QStringList{"a", "b"} << "time";
    }

    void namesKeepTheirCharacters()
    {
        QFETCH(QByteArray, header);
        QFETCH(QStringList, names);
        QFETCH(QString, xName);
        // The temporary directory and the file in it are removed when the directory object goes
        // out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("names.csv"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Two data rows follow the header, giving each vector two samples.
        file.write(header + "\n0,1,2\n1,2,3\n");
        file.close();
        FormHarness f;
        f.form.FormCreate({path});
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.s().VectorNames, names);
        // Every vector gets the same x-axis name, so the list repeats xName once per vector.
        QCOMPARE(f.s().XAxisNames, QStringList(names.size(), xName));
        QCOMPARE(f.s().Charts[0]->LeftAxis().Title().Caption(), names[0]);
        QCOMPARE(f.s().Charts[0]->BottomAxis().Title().Caption(), xName);
    }

    void secondLoadReplacesEverything()
    {
        FormHarness f;
        f.form.FormCreate({FormHarness::data(QStringLiteral("win_three.csv"))});
        const auto oldCharts = guard(f.s().Charts);
        const auto oldSeries = guard(f.s().VectorSeries);
        const auto oldClose = guard(f.s().CloseButtons);
        const auto oldReverse = guard(f.s().ReverseButtons);

        f.fileLoad(FormHarness::data(QStringLiteral("win_four.csv")));
        // The replaced objects are destroyed by deferred deletion, so the guards turn null only
        // after this flush.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto &g : oldCharts)
            QVERIFY(g.isNull());
        for (const auto &g : oldSeries)
            QVERIFY(g.isNull());
        for (const auto &g : oldClose)
            QVERIFY(g.isNull());
        for (const auto &g : oldReverse)
            QVERIFY(g.isNull());

        const ViewerState &s = f.s();
        QCOMPARE(s.VectorNames, QStringList({"a", "b", "c", "d"}));
        QCOMPARE(s.XAxisNames, QStringList({"t", "t", "t", "t"}));
        QCOMPARE(s.Charts.size(), 4);
        QCOMPARE(s.CloseButtons.size(), 4);
        QCOMPARE(s.ReverseButtons.size(), 4);
        QCOMPARE(s.VectorSeries.size(), 4);
        // The client area holds exactly the new panels.
        const QList<ChartPanel *> onWindow = f.form.clientArea()->findChildren<ChartPanel *>(Qt::FindDirectChildrenOnly);
        // The comparison uses sets, so order does not matter; what counts is that no old panel is
        // left in the client area and no new one is missing from it.
        QCOMPARE(QSet<ChartPanel *>(onWindow.begin(), onWindow.end()),
                 QSet<ChartPanel *>(s.Charts.begin(), s.Charts.end()));
        for (int k = 0; k < 4; ++k)
            QCOMPARE(s.VectorSeries[k]->ParentChart(), s.Charts[k]);
    }
};

QTEST_MAIN(tst_LoadFile)
#include "tst_loadfile.moc"
