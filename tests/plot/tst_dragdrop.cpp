/*
 * Tests the window's drag-and-drop handling by sending synthetic enter and drop events, so no real
 * drag or pointer is needed. Each test builds a FormHarness with no arguments: FormCreate has run,
 * no file is loaded, and error boxes land in its error list. A dropped local file is checked
 * through the caption, the panels and the vector names. A number that does not convert keeps the
 * plain caption, and a missing file leaves the earlier load untouched. Anything other than one
 * local file must be refused at the enter event.
 */
#include "FormHarness.h"

#include <QMimeData>
#include <QUrl>
#include <QtTest>

// Dropping files on the window: one local file loads as File|Load does once
// its dialog has returned; anything else is refused.
class tst_DragDrop : public QObject
{
    Q_OBJECT

private:
    // Sends an enter and a drop of `mime` at the middle of the window; returns whether the enter was accepted.
    static bool drop(TForm1 &form, const QMimeData &mime)
    {
        // Both events use the window's centre and CopyAction, as one real drag would deliver them.
        const QPoint at = form.rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &enter);
        // After a refused enter Qt would deliver no drop, so none is sent, and false tells the
        // caller the drop was refused.
        if (!enter.isAccepted())
            return false;
        QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&form, &dropEvent);
        return true;
    }

    static QString fixture(const char *name) { return FormHarness::data(QLatin1String(name)); }

private slots:
    void droppedFileLoadsAndSetsTheCaption()
    {
        FormHarness f(QStringList{});
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(fixture("three_vectors.csv"))});
        QVERIFY(drop(f.form, mime));
        // The expected caption uses the path as given, not FormHarness::caption's absolute path,
        // so it matches only while the test data folder path is already absolute.
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo (") + fixture("three_vectors.csv") + QLatin1Char(')'));
        QCOMPARE(f.form.state().Charts.size(), 3);
        QCOMPARE(f.form.state().VectorNames, QStringList({"V(1)", "V(2)", "I(R1)"}));
        QVERIFY(f.errors.isEmpty());
    }

    void droppedFileWithABadNumberShowsTheErrorAndKeepsTheCaption()
    {
        FormHarness f(QStringList{});
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(fixture("bad_number.csv"))});
        QVERIFY(drop(f.form, mime));
        QCOMPARE(f.errors.size(), 1);
        QVERIFY(f.errors[0].endsWith(QStringLiteral(" is not a valid floating point value.")));
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
    }

    void missingDroppedFileChangesNothing()
    {
        FormHarness f(QStringList{});
        QMimeData first;
        first.setUrls({QUrl::fromLocalFile(fixture("three_vectors.csv"))});
        QVERIFY(drop(f.form, first));
        const QString caption = f.form.windowTitle();
        // The panel pointers are copied, so the comparison below proves the same panels survive,
        // not merely the same number of them.
        const auto charts = f.form.state().Charts;
        QMimeData missing;
        missing.setUrls({QUrl::fromLocalFile(fixture("no-such-file.csv"))});
        // The enter is still accepted, because the URL names one local file whether or not it
        // exists.
        QVERIFY(drop(f.form, missing));
        QCOMPARE(f.form.windowTitle(), caption);
        QCOMPARE(f.form.state().Charts, charts);
        QVERIFY(f.errors.isEmpty());
    }

    void refusesWhatIsNotOneLocalFile_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        // Text with no URLs, two files and a remote URL each break the one-local-file rule.
        QTest::newRow("text only") << QList<QUrl>{} << QStringLiteral("0,1,2");
        QTest::newRow("two files") << QList<QUrl>{QUrl::fromLocalFile(fixture("three_vectors.csv")),
                                                  QUrl::fromLocalFile(fixture("bad_number.csv"))} << QString();
        QTest::newRow("remote") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/run.csv"))} << QString();
    }

    void refusesWhatIsNotOneLocalFile()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        FormHarness f(QStringList{});
        QMimeData mime;
        if (!urls.isEmpty())
            mime.setUrls(urls);
        if (!text.isEmpty())
            mime.setText(text);
        // Refused at the enter, the window keeps its plain caption and has no panels.
        QVERIFY(!drop(f.form, mime));
        QCOMPARE(f.form.windowTitle(), QStringLiteral("Zerlo"));
        QVERIFY(f.form.state().Charts.isEmpty());
    }
};

QTEST_MAIN(tst_DragDrop)
#include "tst_dragdrop.moc"
