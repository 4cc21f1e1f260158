/*
 * Checks that exporting graphs to SVG writes one file per chart panel, named from the chosen base,
 * the panel index and its title. It also checks how write failures show up, either as output lines
 * or as error boxes, and that the aspect-ratio dial sets the height of the exported files. Each
 * test builds a Form and calls exportTo, which passes through the save hook counted in saveCalls,
 * then reads the written files back with readSvg. Dial tests drive the ArcDial with mouse events,
 * or with setValue followed by its change handler, and compare the label with the state's
 * OutputAspectRatio.
 */
#include "ChartPanel.h"
#include "FormHarness.h"
#include "svg/ArcDial.h"

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <unistd.h>

// Output|Write graphs to SVG, the writer's failures as the window reports
// them, and the aspect-ratio dial, with the save dialog replaced by a hook.
class tst_SvgExport : public QObject
{
    Q_OBJECT

private:
    // A shown window started with `arguments`.
    struct Form : FormHarness
    {
        explicit Form(const QStringList &arguments)
            : FormHarness(arguments)
        {
            // Shows the window at once, so tests can wait for it to be exposed and hit-test its
            // children.
            form.show();
        }
    };

    // What a test needs to know of one written file.
    struct SvgFile
    {
        // Empty when the file opened and parsed; otherwise holds the open failure or the XML
        // reader's error string.
        QString error;
        QString viewBox;
        QString title;
        int polylines = 0;
        // True only when the file ends in CRLF and every newline in it belongs to a CRLF pair.
        bool crlf = false;
        QStringList yLabels; // tick labels left of the frame
        QStringList xLabels; // tick labels below it
    };

    // Title parts of the three panels of win_svg.csv as they appear in file names, in panel order;
    // spaces and the characters &, < and > are gone, so panel 1's title "V(out) & <gain> vs time"
    // gives "V(out)gainvstime".
    static QStringList svgTitles() { return {"avstime", "V(out)gainvstime", "cvstime"}; }

    static QStringList filesIn(const QString &dir)
    {
        // Directories are listed too, so a directory standing where a file should be is counted
        // among the entries.
        return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

    static SvgFile readSvg(const QString &path)
    {
        SvgFile result;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            result.error = QStringLiteral("cannot open ") + path;
            return result;
        }
        const QByteArray bytes = file.readAll();
        // For "a\r\nb\r\n" both counts are 2, so the flag is true; a single bare '\n' anywhere
        // makes the counts differ.
        result.crlf = bytes.endsWith("\r\n") && bytes.count('\n') == bytes.count("\r\n");
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("svg"))
                result.viewBox = xml.attributes().value(QLatin1String("viewBox")).toString();
            else if (xml.name() == QLatin1String("polyline"))
                ++result.polylines;
            else if (xml.name() == QLatin1String("text")
                     && xml.attributes().value(QLatin1String("class")) == QLatin1String("heavy"))
                result.title = xml.readElementText();
            else if (xml.name() == QLatin1String("text")) {
                // End-anchored text lies right-aligned to the left of the frame, so it is a y
                // tick; any other anchor is counted as an x label.
                const bool left = xml.attributes().value(QLatin1String("text-anchor")) == QLatin1String("end");
                (left ? result.yLabels : result.xLabels) << xml.readElementText();
            }
        }
        // A truncated or malformed file leaves hasError set once atEnd is reached.
        if (xml.hasError())
            result.error = xml.errorString();
        return result;
    }

private slots:
    void exportWritesOneFilePerPanelInOrder_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("base");
        // The base is the chosen name with its last extension dropped, whatever that extension is:
        // "my.plot.svg" keeps "my.plot", "plot.png" gives "plot", ".svg" leaves an empty base and
        // a name with no dot stays whole.
        QTest::newRow("run1.svg") << "run1.svg" << "run1";
        QTest::newRow("dots in the name") << "my.plot.svg" << "my.plot";
        QTest::newRow("extension only") << ".svg" << "";
        QTest::newRow("other extension") << "plot.png" << "plot";
        QTest::newRow("no extension") << "chart" << "chart";
    }

    void exportWritesOneFilePerPanelInOrder()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, base);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        Form f({FormHarness::data(QStringLiteral("win_svg.csv"))});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        f.exportTo(dir.filePath(chosen));
        // The save hook is asked exactly once per export.
        QCOMPARE(f.saveCalls, 1);
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());

        QStringList expected;
        // Names such as "run1-0-avstime.svg", "run1-1-V(out)gainvstime.svg" and
        // "run1-2-cvstime.svg".
        for (int i = 0; i < 3; ++i)
            expected << base + QStringLiteral("-%1-").arg(i) + svgTitles()[i] + QStringLiteral(".svg");
        // filesIn lists by name, so the expected names are sorted before comparing; expected keeps
        // panel order for the reads below.
        QStringList sorted = expected;
        sorted.sort();
        QCOMPARE(filesIn(dir.path()), sorted);
        for (int i = 0; i < 3; ++i) {
            const SvgFile svg = readSvg(dir.filePath(expected[i]));
            QVERIFY2(svg.error.isEmpty(), qPrintable(expected[i] + QStringLiteral(": ") + svg.error));
            QVERIFY(svg.crlf);
            // File i holds panel i: its title (unfiltered) and its one series.
            QCOMPARE(svg.title, f.s().Charts[i]->Title().Text().value(0));
            QCOMPARE(svg.polylines, 1);
            // At the start-up ratio 0.6 this is 1200 by 720, which is 1000 by 600 with a margin of
            // a tenth of each side; ratio 1 gives 1200 by 1200 later in this class.
            QCOMPARE(svg.viewBox, QStringLiteral("-100 -60 1200 720"));
            // The ticks the panel drew: two or more a side, no label twice.
            QCOMPARE(svg.yLabels.size(), qsizetype(f.s().Charts[i]->LeftAxis().tickValues().size()));
            QCOMPARE(svg.xLabels.size(), qsizetype(f.s().Charts[i]->BottomAxis().tickValues().size()));
            for (const QStringList &labels : {svg.yLabels, svg.xLabels}) {
                QVERIFY2(labels.size() >= 2, qPrintable(labels.join(' ')));
                // A set no smaller than the list means no label appears twice.
                QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
            }
        }
        // The file keeps the unfiltered title; the XML reader gives back & and < > unescaped.
        QCOMPARE(readSvg(dir.filePath(expected[1])).title, QStringLiteral("V(out) & <gain> vs time"));
    }

    void nothingToWrite_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("chosen");
        // No arguments load nothing, so there are no panels; in the second row an empty chosen
        // path stands for a cancelled dialog.
        QTest::newRow("no panels") << QStringList{} << "chart.svg";
        QTest::newRow("dialog cancelled") << QStringList{FormHarness::data(QStringLiteral("win_svg.csv"))} << QString();
    }

    void nothingToWrite()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        Form f(arguments);
        f.exportTo(chosen.isEmpty() ? QString() : dir.filePath(chosen));
        // Even with nothing to write, the save hook is still called once.
        QCOMPARE(f.saveCalls, 1);
        QVERIFY(filesIn(dir.path()).isEmpty());
        QVERIFY(f.output.isEmpty());
        QVERIFY(f.errors.isEmpty());
    }

    void fileThatCannotBeCreatedIsReportedAndSkipped_data()
    {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QList<int>>("written");
        // written holds the indices of the panels whose files must exist afterwards.
        QTest::newRow("missing directory") << "missing" << QList<int>{};
        QTest::newRow("read-only directory") << "read-only" << QList<int>{};
        QTest::newRow("second name is a directory") << "directory" << QList<int>{0, 2};
    }

    void fileThatCannotBeCreatedIsReportedAndSkipped()
    {
        QFETCH(QString, obstacle);
        QFETCH(QList<int>, written);
        // Root ignores permission bits, so the read-only case would not fail.
        if (obstacle == QLatin1String("read-only") && ::geteuid() == 0)
            QSKIP("running as root: a directory without write permission is still writable");
        QTemporaryDir dir;
        QString target = dir.path();
        if (obstacle == QLatin1String("missing")) {
            target = dir.filePath(QStringLiteral("missing"));
        } else if (obstacle == QLatin1String("read-only")) {
            // Read and search but no write permission: the directory can be reached, but no new
            // file can be created in it.
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            // Same name as the one the export of base "run" gives panel 1, so only that file is
            // blocked.
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("run-1-") + svgTitles()[1] + QStringLiteral(".svg")));
        }
        Form f({FormHarness::data(QStringLiteral("win_svg.csv"))});
        f.exportTo(target + QStringLiteral("/run.svg"));
        if (obstacle == QLatin1String("read-only"))
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // One line per panel that failed: the directory case expects 3 - 2 = 1 line, the others 3.
        QCOMPARE(f.output, QStringList(3 - written.size(), QStringLiteral("Error writing SVG file.")));
        QVERIFY(f.errors.isEmpty());
        for (int i : written) {
            const QString name = QStringLiteral("run-%1-").arg(i) + svgTitles()[i] + QStringLiteral(".svg");
            const SvgFile svg = readSvg(dir.filePath(name));
            QVERIFY2(svg.error.isEmpty(), qPrintable(name + QStringLiteral(": ") + svg.error));
        }
        // With the directory obstacle, the two written files and the blocking directory make three
        // entries.
        if (obstacle != QLatin1String("directory"))
            QVERIFY(filesIn(dir.path()).isEmpty());
        else
            QCOMPARE(filesIn(dir.path()).size(), 3);
    }

    void nameLongerThan259StopsTheExport()
    {
        QTemporaryDir dir;
        // Panel 0's full name is exactly 259 characters; panel 1's title is longer.
        const QString tail0 = QStringLiteral("-0-") + svgTitles()[0] + QStringLiteral(".svg");
        // Sized so that path + '/' + base + tail0 totals 259: for a 20-character path and the
        // 14-character "-0-avstime.svg", base is 259 - 20 - 1 - 14 = 224 characters.
        const qsizetype baseLength = 259 - dir.path().size() - 1 - tail0.size();
        QVERIFY2(baseLength > 0, "temporary directory path too long for this test");
        const QString base(baseLength, QLatin1Char('b'));
        Form f({FormHarness::data(QStringLiteral("win_svg.csv"))});
        f.exportTo(dir.filePath(base + QStringLiteral(".svg")));

        // Panel 1's title is longer than panel 0's, so its full name exceeds 259; this gives one
        // error box and no output line.
        QCOMPARE(f.errors, QStringList{"Invalid filename."});
        QVERIFY(f.output.isEmpty());
        const QString first = dir.filePath(base + tail0);
        // A name of exactly 259 characters is still accepted.
        QCOMPARE(first.size(), 259);
        QVERIFY(readSvg(first).error.isEmpty());
        // The export stopped at panel 1: panel 2 was not written either.
        QCOMPARE(filesIn(dir.path()), QStringList{base + tail0});
    }

    void existingFilesAreReplaced()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("run-0-") + svgTitles()[0] + QStringLiteral(".svg"));
        {
            QFile old(name);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // Larger than any new file, so a shorter result shows the old content was truncated,
            // not just overwritten in part.
            old.write(QByteArray(100000, 'x'));
        }
        Form f({FormHarness::data(QStringLiteral("win_svg.csv"))});
        f.exportTo(dir.filePath(QStringLiteral("run.svg")));
        QVERIFY(f.output.isEmpty());
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray first = file.readAll();
        file.close();
        // XML declaration with utf-8 encoding and CRLF line endings.
        QVERIFY(first.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"));
        QVERIFY(first.size() < 100000);
        QVERIFY(readSvg(name).error.isEmpty());

        // A second export of the same graphs gives the same file again.
        f.exportTo(dir.filePath(QStringLiteral("run.svg")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The same graphs give byte-identical output.
        QCOMPARE(file.readAll(), first);
        // Re-export replaces the files rather than adding new ones.
        QCOMPARE(filesIn(dir.path()).size(), 3);
    }

    void ratioFollowsTheDialFromItsFirstTurn()
    {
        QTemporaryDir dir;
        Form f({FormHarness::data(QStringLiteral("win_svg.csv"))});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        const QString file0 = dir.filePath(QStringLiteral("run-0-") + svgTitles()[0] + QStringLiteral(".svg"));
        // Start-up: the label reads 0.6 and the files are 600 high, though the dial stands near 0 degrees.
        QCOMPARE(f.form.LabelOutputAspectValue->text(), QStringLiteral("0.6"));
        f.exportTo(dir.filePath(QStringLiteral("run.svg")));
        QCOMPARE(readSvg(file0).viewBox, QStringLiteral("-100 -60 1200 720"));

        // Drag the dial's pointer to 0 degrees: straight right of its centre.
        f.form.MenuItemOutputSetSize->trigger();
        ArcDial *dial = f.form.ArcDialOutAspectRatio;
        // From this point, one pixel off rect().center(), a spot 15 pixels to the right reads
        // exactly 0 degrees, as the next line checks.
        const QPoint centre = dial->rect().center() + QPoint(1, 1);
        QCOMPARE(dial->angleAt(QPointF(centre.x() + 15, centre.y())), 0.0);
        // The press lands near the top edge, away from the target; the drag then brings the
        // pointer to 0 degrees and the release keeps it there.
        QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, QPoint(centre.x(), 2));
        QTest::mouseMove(dial, QPoint(centre.x() + 15, centre.y()));
        QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, QPoint(centre.x() + 15, centre.y()));
        QCOMPARE(dial->value(), 0.0);
        QCOMPARE(f.form.LabelOutputAspectValue->text(), QStringLiteral("1"));
        // Ratio 1 makes the exported height equal the width: 1200 by 1200.
        QCOMPARE(f.s().OutputAspectRatio, 1.0);
        f.exportTo(dir.filePath(QStringLiteral("run.svg")));
        QCOMPARE(readSvg(file0).viewBox, QStringLiteral("-100 -100 1200 1200"));
        QVERIFY(f.errors.isEmpty());
    }

    void dialAngleGivesTheRatio_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QString>("label");
        // The rows fit ratio = 1 - sin(degrees / 2): for 45 degrees, 1 - sin(22.5°) = 0.6173; for
        // -180 degrees, 1 + 1 = 2. The label shows two significant digits, switching to exponent
        // form for small values, as in "3.8E-05".
        QTest::newRow("-180") << -180.0 << 2.0 << "2";
        QTest::newRow("-90") << -90.0 << 1.7071067811865475 << "1.7";
        QTest::newRow("0") << 0.0 << 1.0 << "1";
        QTest::newRow("0.6") << 0.6 << 0.9947640359605239 << "0.99";
        QTest::newRow("45") << 45.0 << 0.6173165676349103 << "0.62";
        QTest::newRow("179") << 179.0 << 0.00003807693582869032 << "3.8E-05";
        QTest::newRow("180") << 180.0 << 0.0 << "0";
    }

    void dialAngleGivesTheRatio()
    {
        QFETCH(double, degrees);
        QFETCH(double, ratio);
        QFETCH(QString, label);
        Form f(QStringList{});
        f.form.ArcDialOutAspectRatio->setValue(degrees);
        // Setting the value raises nothing: the ratio is still the start-up one.
        QCOMPARE(f.s().OutputAspectRatio, 0.6);
        // Calling the change handler directly is what updates both the ratio and the label.
        f.form.ArcDialOutAspectRatioChange();
        QCOMPARE(f.s().OutputAspectRatio, ratio);
        QCOMPARE(f.form.LabelOutputAspectValue->text(), label);
    }

    void setSizeShowsTheDialAboveTheChartsDoubleClickHidesIt()
    {
        Form f({FormHarness::data(QStringLiteral("win_svg.csv"))});
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        QWidget *panel = f.form.PanelOutAspectRatio;
        QWidget *area = f.form.clientArea();
        const auto onTop = [&] {
            // The point (20, 20) lies inside the panel's geometry of 0,0 145x121, so it tells
            // whether the panel is the topmost widget there.
            QWidget *w = area->childAt(QPoint(20, 20));
            return w == panel || panel->isAncestorOf(w);
        };
        QVERIFY(!panel->isVisible());
        QVERIFY(!onTop());
        f.form.MenuItemOutputSetSize->trigger();
        QVERIFY(panel->isVisible());
        QVERIFY(onTop());
        QCOMPARE(panel->geometry(), QRect(0, 0, 145, 121));

        // A double click without moving: press, release, double click, release.
        ArcDial *dial = f.form.ArcDialOutAspectRatio;
        const QPoint at(30, 10);
        QTest::mousePress(dial, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(dial, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(dial, Qt::LeftButton, Qt::NoModifier, at);
        QVERIFY(!panel->isVisible());
        // The dial still reads 0.6 degrees; through the change handler that would give 0.99, so a
        // ratio still at 0.6 shows that no handler ran.
        QCOMPARE(dial->value(), 0.6);
        QCOMPARE(f.s().OutputAspectRatio, 0.6);
        QCOMPARE(f.form.LabelOutputAspectValue->text(), QStringLiteral("0.6"));

        // Panels made while it is shown lie above it again.
        f.form.MenuItemOutputSetSize->trigger();
        QVERIFY(onTop());
        // Separating the graphs creates new chart panels, which lie above the shown aspect panel
        // and cover the test point.
        f.form.MenuItemGraphSeparate->trigger();
        QVERIFY(panel->isVisible());
        QVERIFY(!onTop());
    }
};

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(tst_SvgExport)
#include "tst_svgexport.moc"
