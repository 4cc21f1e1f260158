// Loading a simulation output table: the command-line load, File|Load and the
// reader that replaces the viewer's graphs with the new file's.
#include "TForm1.h"

#include "ChartPanel.h"
#include "ConversionError.h"
#include "HeaderNames.h"
#include "LineSeries.h"
#include "StartValues.h"
#include "TableReader.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
constexpr int ProgressDialogDelayMs = 500;
constexpr int ProgressPollMs = 30;
constexpr int ProgressSteps = 1000;
// How long a cancelled read may take to reach the end of its block.
constexpr int CancelGraceMs = 1000;
}

// Reads the file on a worker thread while the window stays painted. Input is
// held back until the progress dialog shows (after half a second); from then on
// the dialog is modal and offers Cancel. A cancelled read stops at its next
// block and returns the rows read so far. A read the system keeps waiting (a
// pipe without data, a hung network file system) cannot be interrupted: after
// a grace period Cancel leaves that worker behind, holding the only reference
// to its state, and returns an empty cancelled table.
//
// One way to wait: a local event loop, which the worker ends with a call
// queued to this thread; the dialog reads the progress from atomics on a timer.
TableData TForm1::readTableWithProgress(const QByteArray &path)
{
    struct Shared
    {
        // Written by the reader's calling thread, read here; relaxed order
        // suffices: they are a display, and the table itself is handed over
        // through the mutex below.
        std::atomic<std::uint64_t> done{0};
        std::atomic<std::uint64_t> total{0};
        std::atomic<bool> cancel{false};
        std::mutex mutex;
        // An object of this thread to queue the worker's end to; null once
        // nobody waits. A call queued to it is dropped if it is gone when the
        // call arrives, and the loop it quits lives as long as it does.
        QObject *waiter = nullptr;
        bool finished = false;
        TableData data;
    };
    const auto shared = std::make_shared<Shared>();
    QEventLoop loop;
    QObject waiter;
    shared->waiter = &waiter;

    ReadOptions options;
    options.progress = [state = shared.get()](std::uint64_t d, std::uint64_t t) {
        state->done.store(d, std::memory_order_relaxed);
        state->total.store(t, std::memory_order_relaxed);
        return !state->cancel.load(std::memory_order_relaxed);
    };
    std::thread worker([shared, options, path = path.toStdString(), loop = &loop] {
        TableData table = readTableFile(path, options);
        const std::lock_guard lock(shared->mutex);
        shared->data = std::move(table);
        shared->finished = true;
        if (shared->waiter)
            QMetaObject::invokeMethod(shared->waiter, [loop] { loop->quit(); }, Qt::QueuedConnection);
    });
    // Each wake of the loop checks what ended it.
    const auto finished = [&] {
        const std::lock_guard lock(shared->mutex);
        return shared->finished;
    };
    const auto stopWaiting = [&] {
        const std::lock_guard lock(shared->mutex);
        shared->waiter = nullptr;
    };

    QTimer delay;
    delay.setSingleShot(true);
    QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
    delay.start(ProgressDialogDelayMs);
    if (!finished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    delay.stop();

    if (!finished()) {
        const auto dialog = std::make_unique<QProgressDialog>(QStringLiteral("Reading %1").arg(QFileInfo(QFile::decodeName(path)).fileName()),
                                                   QStringLiteral("Cancel"), 0, ProgressSteps, this);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoReset(false);
        dialog->setAutoClose(false);
        QTimer grace;
        grace.setSingleShot(true);
        QObject::connect(&grace, &QTimer::timeout, &loop, &QEventLoop::quit);
        connect(dialog.get(), &QProgressDialog::canceled, &loop, [&] {
            shared->cancel.store(true, std::memory_order_relaxed);
            grace.start(CancelGraceMs);
        });
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, dialog.get(), [&] {
            const std::uint64_t t = shared->total.load(std::memory_order_relaxed);
            const std::uint64_t d = shared->done.load(std::memory_order_relaxed);
            dialog->setValue(t ? int(double(d) / double(t) * ProgressSteps) : 0);
        });
        poll.start(ProgressPollMs);
        dialog->show();
        while (!finished() && !(shared->cancel && !grace.isActive()))
            loop.exec();
        if (!finished()) {
            stopWaiting();
            worker.detach();
            TableData cancelled;
            cancelled.x = std::make_shared<std::vector<double>>();
            cancelled.status = TableData::Status::Cancelled;
            return cancelled;
        }
    }
    stopWaiting();
    worker.join();
    return std::move(shared->data);
}

void TForm1::commandLineLoad(const QByteArray &fileName)
{
    const TableData table = readTableWithProgress(fileName);
    if (table.status == TableData::Status::OpenFailed) {
        writeOutputLine("Cannot open file " + fileName);
        return;
    }
    LoadSimulationFile(table);
    // A read that failed half way reports like one that never opened, after
    // showing what was read. The user's Cancel is no failure: nothing to report.
    if (table.status == TableData::Status::ReadFailed)
        writeOutputLine("Cannot open file " + fileName);
}

void TForm1::MenuItemFileLoadClick()
{
    const QString fileName = m_openFileChooser(this);
    if (fileName.isEmpty())
        return;
    loadChosenFile(fileName);
}

void TForm1::loadChosenFile(const QString &fileName)
{
    const TableData table = readTableWithProgress(QFile::encodeName(fileName));
    if (table.status == TableData::Status::OpenFailed)
        return;
    LoadSimulationFile(table);
    if (table.status == TableData::Status::Ok)
        setWindowTitle(QStringLiteral("Zerlo (") + QFileInfo(fileName).absoluteFilePath() + QLatin1Char(')'));
}

void TForm1::LoadSimulationFile(const TableData &table)
{
    freeSeries();
    for (ChartPanel *panel : std::as_const(m_state.Charts))
        freePanel(panel);
    m_state.Charts.clear();
    m_state.CloseButtons.clear();
    m_state.ReverseButtons.clear();
    m_state.VectorNames.clear();
    m_state.XAxisNames.clear();
    if (!table.headerRead)
        return;

    const int n = table.vectorCount;
    if (n > StartValues::MostSeparateVectors)
        m_state.CombineVectors = true;
    const bool combine = m_state.CombineVectors;
    for (int k = 0; k < n; ++k) {
        m_state.VectorNames.append(QString());
        m_state.XAxisNames.append(QString());
    }

    // The x name is converted once and shared by every entry (implicit
    // sharing): a header of one huge field must not be copied per vector.
    const HeaderNames names = readHeaderNames(table.line1, n);
    const QString xName = QStringView(names.xName).toString();
    for (int k = 0; k < int(names.vectorNames.size()); ++k) {
        // QStringView keeps every character; QString's UTF-16 import would
        // take a leading U+FEFF or U+FFFE for a byte-order mark.
        m_state.VectorNames[k] = QStringView(names.vectorNames[size_t(k)]).toString();
        if (k == 0 && !names.xNameRead)
            break;
        m_state.XAxisNames[k] = xName;
        if (k == 0 || !combine) {
            AddChart();
            ChartPanel *panel = m_state.Charts.constLast();
            panel->Title().addLine(QStringList{m_state.VectorNames[k], QStringLiteral(" vs "), xName});
            panel->BottomAxis().Title().setCaption(xName);
            panel->LeftAxis().Title().setCaption(m_state.VectorNames[k]);
        }
    }
    if (names.error)
        throw ConversionError(*names.error);
    ArrangeCharts();

    for (int k = 0; k < n; ++k) {
        // Owned by the window's list, without a QObject parent, so freeing tens
        // of thousands of series never searches the window's list of children.
        LineSeries *series = m_series.emplace_back(std::make_unique<LineSeries>()).get();
        m_state.VectorSeries.append(series);
        const auto &y = table.y[size_t(k)];
        series->setData(table.x, y, y->size());
        series->setLegendTitle(m_state.VectorNames[k]);
        series->setShowInLegend(combine);
        connect(series, &LineSeries::mouseEntered, this,
                [this](LineSeries *s) { runCommand([this, s] { SeriesMouseEnter(s); }); });
        connect(series, &LineSeries::mouseLeft, this,
                [this](LineSeries *s) { runCommand([this, s] { SeriesMouseExit(s); }); });
        series->setParentChart(combine ? m_state.Charts[0] : m_state.Charts[k]);
    }

    if (table.conversionError)
        throw ConversionError(*table.conversionError);
    if (table.status == TableData::Status::Ok)
        endOfLoadColours();
}

namespace {
// The one local file a drag carries, or an empty text.
QString droppedFile(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().size() != 1 || !mime->urls().constFirst().isLocalFile())
        return {};
    return mime->urls().constFirst().toLocalFile();
}
}

void TForm1::dragEnterEvent(QDragEnterEvent *event)
{
    if (!droppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent *event)
{
    const QString fileName = droppedFile(event->mimeData());
    if (fileName.isEmpty())
        return;
    event->acceptProposedAction();
    // A drop loads the file as File|Load does once its dialog has returned.
    runCommand([this, fileName] { loadChosenFile(fileName); });
}
