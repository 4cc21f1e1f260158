// Loading a simulation output table: the command-line load, File|Load and the
// reader that replaces the viewer's graphs with the new file's.
#include "TForm1.h"

#include "ChartPanel.h"
#include "ConversionError.h"
#include "HeaderNames.h"
#include "LineSeries.h"
#include "TableReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <condition_variable>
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
TableData TForm1::readTableWithProgress(const QByteArray &path)
{
    struct Shared
    {
        std::atomic<std::uint64_t> done{0};
        std::atomic<std::uint64_t> total{0};
        std::atomic<bool> cancel{false};
        std::atomic<bool> finished{false};
        std::mutex mutex;
        std::condition_variable wake;
        TableData data;
    };
    const auto shared = std::make_shared<Shared>();

    ReadOptions options;
    options.progress = [state = shared.get()](std::uint64_t d, std::uint64_t t) {
        state->done = d;
        state->total = t;
        return !state->cancel.load();
    };
    std::thread worker([shared, options, path = path.toStdString()] {
        shared->data = readTableFile(path, options);
        {
            const std::lock_guard lock(shared->mutex);
            shared->finished = true;
        }
        shared->wake.notify_all();
    });

    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceCancel;
    std::unique_ptr<QProgressDialog> dialog;
    while (!shared->finished) {
        if (!dialog && clock.elapsed() >= ProgressDialogDelayMs) {
            dialog = std::make_unique<QProgressDialog>(QStringLiteral("Reading %1").arg(QFileInfo(QFile::decodeName(path)).fileName()),
                                                       QStringLiteral("Cancel"), 0, ProgressSteps, this);
            dialog->setWindowModality(Qt::WindowModal);
            dialog->setMinimumDuration(0);
            dialog->setAutoReset(false);
            dialog->setAutoClose(false);
            connect(dialog.get(), &QProgressDialog::canceled, this, [state = shared.get()] { state->cancel = true; });
            dialog->show();
        }
        if (shared->cancel && !sinceCancel.isValid())
            sinceCancel.start();
        if (sinceCancel.isValid() && sinceCancel.elapsed() >= CancelGraceMs) {
            worker.detach();
            TableData cancelled;
            cancelled.x = std::make_shared<std::vector<double>>();
            cancelled.status = TableData::Status::Cancelled;
            return cancelled;
        }
        if (dialog) {
            const std::uint64_t t = shared->total.load();
            dialog->setValue(t ? int(double(shared->done.load()) / double(t) * ProgressSteps) : 0);
            QEventLoop loop;
            QTimer::singleShot(ProgressPollMs, &loop, &QEventLoop::quit);
            loop.exec();
        } else {
            // Wake as soon as the read ends; meanwhile keep the window painted.
            std::unique_lock lock(shared->mutex);
            shared->wake.wait_for(lock, std::chrono::milliseconds(10), [&] { return shared->finished.load(); });
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    worker.join();
    return std::move(shared->data);
}

void TForm1::commandLineLoad(const QByteArray &fileName)
{
    const TableData data = readTableWithProgress(fileName);
    if (data.status == TableData::Status::OpenFailed) {
        writeOutputLine("Cannot open file " + fileName);
        return;
    }
    LoadSimulationFile(data);
    // A read that failed half way reports like one that never opened, after
    // showing what was read. The user's Cancel is no failure: nothing to report.
    if (data.status == TableData::Status::ReadFailed)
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
    const TableData data = readTableWithProgress(QFile::encodeName(fileName));
    if (data.status == TableData::Status::OpenFailed)
        return;
    LoadSimulationFile(data);
    if (data.status == TableData::Status::Ok)
        setWindowTitle(QStringLiteral("Zerlo (") + QFileInfo(fileName).absoluteFilePath() + QLatin1Char(')'));
}

void TForm1::LoadSimulationFile(const TableData &data)
{
    freeSeries();
    for (ChartPanel *panel : std::as_const(m_state.Charts))
        freePanel(panel);
    m_state.Charts.clear();
    m_state.CloseButtons.clear();
    m_state.ReverseButtons.clear();
    m_state.VectorNames.clear();
    m_state.XAxisNames.clear();
    if (!data.headerRead)
        return;

    const int n = data.vectorCount;
    if (n > 10)
        m_state.CombineVectors = true;
    const bool combine = m_state.CombineVectors;
    for (int k = 0; k < n; ++k) {
        m_state.VectorNames.append(QString());
        m_state.XAxisNames.append(QString());
    }

    // The x name is converted once and shared by every entry (implicit
    // sharing): a header of one huge field must not be copied per vector.
    const HeaderNames names = readHeaderNames(data.line1, n);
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
        const auto &y = data.y[size_t(k)];
        series->setData(data.x, y, y->size());
        series->setLegendTitle(m_state.VectorNames[k]);
        series->setShowInLegend(combine);
        connect(series, &LineSeries::mouseEntered, this,
                [this](LineSeries *s) { runCommand([this, s] { SeriesMouseEnter(s); }); });
        connect(series, &LineSeries::mouseLeft, this,
                [this](LineSeries *s) { runCommand([this, s] { SeriesMouseExit(s); }); });
        series->setParentChart(combine ? m_state.Charts[0] : m_state.Charts[k]);
    }

    if (data.conversionError)
        throw ConversionError(*data.conversionError);
    if (data.status == TableData::Status::Ok)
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
