/*
 * Tests the main window through a FormHarness, which builds the form and records what would have
 * reached the user: output lines, error-box texts and message-box texts. The tests cover the menu
 * layout, the window's look and state right after start-up, how the command line is read
 * (including file names that are raw bytes), the help and about texts, how a failing command is
 * reported, and number formatting under a comma locale. Each test builds its own harness, so no
 * state carries over between tests.
 */
#include "FormHarness.h"
#include "readout/ReadoutBox.h"
#include "svg/ArcDial.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <stdexcept>

// The main window's fixed content, start-up and command line, through hooks
// that replace every dialog, so nothing here can block on a modal loop.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private:
private slots:
    void menusHoldTheirItemsInOrder()
    {
        FormHarness f;
        QStringList seen;
        // Each menu becomes one string of its title and its items joined by '|'. Adding, removing
        // or reordering any item therefore changes exactly one entry of the compared list.
        for (QAction *menuAction : f.form.menuBar()->actions()) {
            QStringList items;
            for (QAction *item : menuAction->menu()->actions()) {
                items << item->text();
                // The item text is passed as the failure message, so a failure names the offending
                // item.
                QVERIFY2(item->shortcut().isEmpty(), qPrintable(item->text()));
                QVERIFY(!item->isSeparator());
            }
            seen << menuAction->text() + QLatin1Char(':') + items.join(QLatin1Char('|'));
        }
        // Menus are listed in menu-bar order. The Output menu's second item text is compared
        // exactly as it stands.
        QCOMPARE(seen, QStringList({
            "File:Load",
            "Graph:Combine graphs|Separate graphs|Black background|White background",
            "Help:About|Help on Zerlo",
            "Output:Write graphs to SVG|MenuItemOutputSetSize",
        }));
    }

    void startsWithCaptionClientSizeAndHiddenExtras()
    {
        FormHarness f;
        // An empty argument list means no file is tried, which is why the output is still empty at
        // the end.
        f.form.FormCreate(QStringList());
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
        // The client area is measured rather than the window, so the frame and the menu bar do not
        // count toward the 672 by 512 size.
        QCOMPARE(f.form.clientArea()->size(), QSize(672, 512));
        QVERIFY(!f.form.Rectangle1->isVisible());
        QVERIFY(!f.form.PanelOutAspectRatio->isVisible());
        // The hidden panels already have their final geometry, so showing them later needs no
        // layout step.
        QCOMPARE(f.form.PanelOutAspectRatio->geometry(), QRect(0, 0, 145, 121));
        QCOMPARE(f.form.Rectangle1->geometry(), QRect(8, 8, 104, 49));
        QCOMPARE(f.form.Rectangle1->LabelVector->text(), QString());
        QCOMPARE(f.form.Rectangle1->LabelCoordX->text(), QStringLiteral("x="));
        QCOMPARE(f.form.Rectangle1->LabelCoordY->text(), QStringLiteral("y="));
        QCOMPARE(f.form.LabelOutputAspect->text(), QStringLiteral("Output file aspect ratio"));
        QCOMPARE(f.form.LabelOutputAspectValue->text(), QStringLiteral("0.6"));
        // The dial and its label both start at 0.6, the same value that startUpValues finds in
        // OutputAspectRatio.
        QCOMPARE(f.form.ArcDialOutAspectRatio->value(), 0.6);
        QVERIFY(f.output.isEmpty());
    }

    void backgroundRunsFromLavenderAtTheBottomToWhiteAtTheTop()
    {
        FormHarness f;
        f.form.FormCreate(QStringList());
        f.form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.form));
        // Column 336 is the middle of the 672-pixel width. Row 511 is the bottom edge and row 0 is
        // the top edge.
        const QImage img = f.form.clientArea()->grab().toImage();
        QCOMPARE(img.pixelColor(336, 511).name(), QStringLiteral("#d6d3f6"));
        QCOMPARE(img.pixelColor(336, 0).name(), QStringLiteral("#ffffff"));
        const QColor middle = img.pixelColor(336, 256);
        // A red value strictly between the two ends shows a gradient rather than two solid bands.
        QVERIFY(middle.red() > 0xD6 && middle.red() < 0xFF);
    }

    void startUpValues()
    {
        FormHarness f;
        f.form.FormCreate(QStringList());
        // The state is read right after FormCreate, without showing the window.
        const ViewerState &s = f.form.state();
        QVERIFY(s.Charts.isEmpty() && s.VectorSeries.isEmpty() && s.CloseButtons.isEmpty()
                && s.ReverseButtons.isEmpty() && s.VectorNames.isEmpty() && s.XAxisNames.isEmpty());
        QCOMPARE(s.BackgroundColour, 0xFFFFFFFFu);
        QCOMPARE(s.ForegroundColour, 0xFF000000u);
        QCOMPARE(s.SeriesColours[0], 0xFF8A2BE2u);
        QCOMPARE(s.SeriesColours[10], 0xFF2F4F4Fu);
        QCOMPARE(s.OutputAspectRatio, 0.6);
        QVERIFY(!s.BlackAtStart && !s.CombineVectors);
    }

    // Only lowercase -b and -c are flags, and they count only before the last argument. The last
    // argument is always the file tried, and other options such as -x are skipped. For example, in
    // {"nosuch.csv", "-c"} the last argument "-c" becomes the file, so combine stays false.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("black");
        QTest::addColumn<bool>("combine");
        QTest::addColumn<QString>("fileTried");
        QTest::newRow("file only") << QStringList{"nosuch.csv"} << false << false << "nosuch.csv";
        QTest::newRow("-b alone is the file") << QStringList{"-b"} << false << false << "-b";
        QTest::newRow("-c last is the file") << QStringList{"nosuch.csv", "-c"} << false << false << "-c";
        QTest::newRow("upper case ignored") << QStringList{"-B", "nosuch.csv"} << false << false << "nosuch.csv";
        QTest::newRow("both, one twice") << QStringList{"-c", "-c", "-b", "nosuch.csv"} << true << true << "nosuch.csv";
        QTest::newRow("order free") << QStringList{"-b", "-x", "-c", "nosuch.csv"} << true << true << "nosuch.csv";
        QTest::newRow("blank in name") << QStringList{"-b", "no such file.csv"} << true << false << "no such file.csv";
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(bool, black);
        QFETCH(bool, combine);
        QFETCH(QString, fileTried);
        // An empty temporary directory as the working directory makes sure the relative name
        // cannot exist. The result must be exactly one output line, no error box, and an unchanged
        // title.
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        FormHarness f;
        f.form.FormCreate(arguments);
        QCOMPARE(f.form.state().BlackAtStart, black);
        QCOMPARE(f.form.state().CombineVectors, combine);
        QCOMPARE(f.output, QStringList{QStringLiteral("Cannot open file ") + fileTried});
        QVERIFY(f.errors.isEmpty());
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
    }

    // A file name is bytes: one that is no valid UTF-8 is opened by exactly
    // those bytes and, when it cannot be opened, written back exactly.
    void commandLineFileNameIsBytes_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("exists");
        QTest::newRow("Latin-1 name, present") << QByteArray("lat\xe9.csv") << true;
        QTest::newRow("Latin-1 name, missing") << QByteArray("lat\xe9.csv") << false;
        QTest::newRow("lone continuation byte, missing") << QByteArray("a\x80\xff.csv") << false;
        QTest::newRow("UTF-8 name, present") << QByteArray("lat\xc3\xa9.csv") << true;
    }

    void commandLineFileNameIsBytes()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, exists);
        QTemporaryDir dir;
        QVERIFY(QDir::setCurrent(dir.path()));
        if (exists) {
            // POSIX open is given the raw bytes, so the name on disk is exactly those bytes, with
            // no text conversion in between.
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            QVERIFY(fd >= 0);
            // This is the smallest table that loads: a time column and one vector named "a" with
            // two rows.
            const QByteArray table = "time,a\n0,1\n1,2\n";
            QCOMPARE(::write(fd, table.constData(), size_t(table.size())), ssize_t(table.size()));
            ::close(fd);
        }
        FormHarness f;
        QList<QByteArray> lines;
        // The line writer receives bytes, so the failure line can be compared byte for byte
        // instead of through f.output's strings.
        f.form.setOutputLineWriter([&lines](const QByteArray &line) { lines << line; });
        // This is the byte-list overload of FormCreate, fed the way argv would be.
        f.form.FormCreate(QList<QByteArray>{"-b", name});
        QVERIFY(f.errors.isEmpty());
        if (exists) {
            QVERIFY(lines.isEmpty());
            QCOMPARE(f.form.state().VectorNames, QStringList{"a"});
            QCOMPARE(f.form.state().VectorSeries.size(), 1);
        } else {
            // The name is appended as its raw bytes, with no replacement characters.
            QCOMPARE(lines, QList<QByteArray>{"Cannot open file " + name});
        }
    }

    void helpAndAboutShowTheirLines()
    {
        FormHarness f;
        f.form.FormCreate(QStringList());
        // Both texts arrive through the harness's message hook, in the order they were triggered.
        f.form.MenuItemHelpHelp->trigger();
        f.form.MenuItemHelpAbout->trigger();
        QCOMPARE(f.messages.size(), 2);
        const QStringList help = f.messages[0].split(QLatin1Char('\n'));
        // The help text has 17 lines, 3 of them blank. The substring checks below match the text
        // exactly as written.
        QCOMPARE(help.size(), 17);
        QCOMPARE(help.count(QString()), 3);
        QCOMPARE(help[0], QStringLiteral("Load a Orvex .csv simulation output file with File|Load."));
        QVERIFY(help[8].contains(QStringLiteral("reopends")));
        QVERIFY(help[10].contains(QStringLiteral("right.Hold")));
        QVERIFY(help[10].contains(QStringLiteral("withthe right")));
        QCOMPARE(help[13], QStringLiteral("Other parameters are \"-c\" to combine all vectors into one graph at startup"));
        QCOMPARE(help[16], QStringLiteral("Example: zerlo [-c] [-b] simoutput.csv"));
        const QStringList about = f.messages[1].split(QLatin1Char('\n'));
        QCOMPARE(about.size(), 3);
        QCOMPARE(about[0], QStringLiteral("Zerlo version " ZERLO_VERSION));
        QCOMPARE(about[1], QStringLiteral("Build date 26 January 2022"));
    }

    void anErrorInACommandIsShownAndTheProgramGoesOn()
    {
        FormHarness f;
        f.form.FormCreate(QStringList());
        // runCommand catches the exception and shows its text with a period added. The second
        // command does not throw and adds nothing, so exactly one error is recorded.
        f.form.runCommand([] { throw std::runtime_error("'x' is not a valid floating point value"); });
        f.form.runCommand([] {});
        QCOMPARE(f.errors, QStringList{QStringLiteral("'x' is not a valid floating point value.")});
    }

    void numbersKeepThePointUnderACommaLocale()
    {
        // setlocale returns null when the German locale is not installed. The toolkit's default
        // locale is set to German either way.
        const bool haveGerman = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        FormHarness f;
        f.form.FormCreate(QStringList());
        // After FormCreate, both the toolkit's default locale and the C numeric locale must write
        // a point and no digit grouping, as the checks below require.
        QCOMPARE(f.form.LabelOutputAspectValue->text(), QStringLiteral("0.6"));
        QCOMPARE(QLocale().toString(1.5), QStringLiteral("1.5"));
        QCOMPARE(QLocale().toString(12345.5, 'f', 1), QStringLiteral("12345.5"));
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", 1.5);
        QCOMPARE(QByteArray(buf), QByteArray("1.5"));
        // Without the German locale, the snprintf check passes whatever the program does, so the
        // info line records that the run tested less.
        if (!haveGerman)
            qInfo("de_DE.UTF-8 is not installed: only the toolkit's locale was set to German");
    }
};

// Creates the application object the widgets need and runs each private slot as a test.
QTEST_MAIN(tst_MainWindow)
#include "tst_mainwindow.moc"
