#include "OffscreenWindow.h"

#include "ChartPanel.h"
#include "ConversionError.h"
#include "TerminalProgress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {
QtMessageHandler previousHandler = nullptr;

// The offscreen platform warns that it cannot pass size hints on; nothing here needs them.
void dropOffscreenNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message == QLatin1String("This plugin does not support propagateSizeHints()"))
        return;
    previousHandler(type, context, message);
}

void writeLine(std::FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}
}

OffscreenWindow::OffscreenWindow(const char *toolName) : m_toolName(toolName)
{
    m_form.setOutputLineWriter([this](const QByteArray &line) {
        writeLine(stdout, line);
        m_failed = true; // every line the window writes reports a failure
    });
    m_form.setErrorShower([this](QWidget *, const QString &text) {
        if (m_loading && m_tableError) {
            m_loadError = text;
            return;
        }
        reportError(text);
        m_failed = true;
    });
    m_form.setMessageShower([](QWidget *, const QString &) {});
    m_form.setOpenFileChooser([](QWidget *) { return QString(); });
}

void OffscreenWindow::prepareApplication()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime directory; a batch run may have none.
    static QTemporaryDir runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeDir.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir.path()));
    previousHandler = qInstallMessageHandler(dropOffscreenNoise);
}

void OffscreenWindow::reportError(const QString &message) const
{
    writeLine(stderr, m_toolName + ": " + message.toLocal8Bit());
}

TableData OffscreenWindow::readTable(const QString &fileName) const
{
    const std::string path = QFile::encodeName(fileName).toStdString();
    if (!isatty(fileno(stderr)))
        return readTableFile(path);
    TerminalProgress progress(stderr, QFile::encodeName(QFileInfo(fileName).fileName()).toStdString());
    QElapsedTimer clock;
    clock.start();
    ReadOptions options;
    options.progress = [&](std::uint64_t done, std::uint64_t total) {
        progress.update(done, total, clock.elapsed());
        return true;
    };
    TableData data = readTableFile(path, options);
    progress.finish();
    return data;
}

OffscreenWindow::Load OffscreenWindow::load(const QString &fileName, bool black, bool combine)
{
    // The start-up of zerlo without a file; the options then act as on its command line.
    m_form.FormCreate(QStringList());
    m_form.state().BlackAtStart = black;
    m_form.state().CombineVectors = combine;

    // The tool reads the table itself, as zerlo's command-line load does, to
    // show its progress here and to know the line of a bad field.
    const QByteArray cannotOpen = "Cannot open file " + QFile::encodeName(fileName);
    const TableData data = readTable(fileName);
    if (data.status == TableData::Status::OpenFailed) {
        writeLine(stdout, cannotOpen);
        return Load::Failed;
    }
    m_loading = true;
    m_form.runCommand([this, &data] {
        try {
            m_form.LoadSimulationFile(data);
        } catch (const ConversionError &) {
            // A field of the table: the window keeps what was read and shows the error.
            m_tableError = true;
            throw;
        }
    });
    m_loading = false;
    if (data.status != TableData::Status::Ok) {
        writeLine(stdout, cannotOpen);
        return Load::Failed;
    }
    if (m_failed)
        return Load::Failed;
    if (m_tableError) {
        // A bad data field names its line; the only other field converted is in the header.
        const std::uint64_t line = data.errorLine != 0 ? data.errorLine : 1;
        reportError(fileName + QLatin1Char(':') + QString::number(line) + QStringLiteral(": ") + m_loadError);
        return Load::PartlyRead;
    }
    return Load::Complete;
}

void OffscreenWindow::layOut(QSize clientSize)
{
    // Lay out at the requested client size without putting anything on a screen.
    m_form.setAttribute(Qt::WA_DontShowOnScreen);
    m_form.resize(clientSize.width(), clientSize.height() + m_form.menuBar()->sizeHint().height());
    m_form.show();
    QCoreApplication::processEvents();
    m_form.resize(m_form.size() + clientSize - m_form.clientArea()->size());
    QCoreApplication::processEvents();
    // Ticks are part of a panel's layout: no painting is needed for them.
    for (ChartPanel *panel : m_form.clientArea()->findChildren<ChartPanel *>())
        panel->ensureLayout();
}
