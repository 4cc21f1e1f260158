#pragma once

#include "TForm1.h"
#include "TableReader.h"

#include <QSize>
#include <QString>

// The main window of the viewer, never put on a screen, for tools that load
// a table as zerlo does and write what it shows. Messages go to the standard
// streams: the window's own lines to standard output, errors to standard
// error as "<tool>: <message>". Call prepareApplication() before creating
// the QApplication, and create this window after it.
class OffscreenWindow
{
public:
    enum class Load { Complete, PartlyRead, Failed };

    explicit OffscreenWindow(const char *toolName);

    // Chooses the offscreen platform and a private runtime directory unless the
    // environment names its own, and silences the platform's size-hint notice.
    static void prepareApplication();

    // The command-line load of zerlo with the options -b and -c: a table whose
    // read stops at a bad field keeps what was read and reports
    // "<tool>: FILE:LINE: MESSAGE" on standard error. On a terminal, a read
    // longer than a second shows its progress on standard error.
    Load load(const QString &fileName, bool black, bool combine);

    // Lays the window out at the given client size, so that every axis has
    // its ticks.
    void layOut(QSize clientSize);

    TForm1 &form() { return m_form; }
    // A command failed after the load (an error box or an output line).
    bool hasFailed() const { return m_failed; }
    // Writes "<tool>: <message>" on standard error.
    void reportError(const QString &message) const;

private:
    TableData readTable(const QString &fileName) const;

    QByteArray m_toolName;
    TForm1 m_form;
    bool m_failed = false;
    bool m_loading = false;
    bool m_tableError = false;
    QString m_loadError;
};
