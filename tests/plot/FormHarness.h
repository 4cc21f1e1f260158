#pragma once

#include "TForm1.h"

#include <QAction>
#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QStringList>

// A main window for tests, with every hook that would open a dialog or write
// to the terminal replaced: output lines, error boxes and message boxes land
// in lists, and the File|Load and SVG file choosers answer with openAnswer
// and saveAnswer (empty: Cancel), counting how often they were asked.
// FormCreate runs only when the arguments are given; nothing is shown.
class FormHarness
{
public:
    FormHarness()
    {
        form.setOutputLineWriter([this](const QByteArray &line) { output << QString::fromUtf8(line); });
        form.setErrorShower([this](QWidget *, const QString &text) { errors << text; });
        form.setMessageShower([this](QWidget *, const QString &text) { messages << text; });
        form.setOpenFileChooser([this](QWidget *) {
            ++openCalls;
            return openAnswer;
        });
        form.setSaveFileChooser([this](QWidget *) {
            ++saveCalls;
            return saveAnswer;
        });
    }
    explicit FormHarness(const QStringList &arguments)
        : FormHarness()
    {
        form.FormCreate(arguments);
    }
    FormHarness(const FormHarness &) = delete;
    FormHarness &operator=(const FormHarness &) = delete;

    TForm1 form;
    QStringList output;
    QStringList errors;
    QStringList messages;
    QString openAnswer;
    QString saveAnswer;
    int openCalls = 0;
    int saveCalls = 0;

    const ViewerState &s() const { return form.state(); }

    // File|Load, choosing `path` in the dialog.
    void fileLoad(const QString &path)
    {
        openAnswer = path;
        form.MenuItemFileLoad->trigger();
    }

    // Output|Write graphs to SVG, choosing `path` in the dialog.
    void exportTo(const QString &path)
    {
        saveAnswer = path;
        form.MenuItemOutputSVG->trigger();
    }

    // A file of the test data folder.
    static QString data(const QString &name) { return QStringLiteral(ZERLO_TEST_DATA_DIR "/") + name; }

    // The window's caption once `path` is loaded.
    static QString caption(const QString &path)
    {
        return QStringLiteral("Zerlo (") + QFileInfo(path).absoluteFilePath() + QLatin1Char(')');
    }
};
