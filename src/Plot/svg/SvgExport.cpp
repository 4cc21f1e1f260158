// SVG output: one file per chart panel, and the dial that sets the files' aspect ratio.
#include "TForm1.h"

#include "ChartPanel.h"
#include "FileReplace.h"
#include "FormatGeneral.h"
#include "LineSeries.h"
#include "SvgChartText.h"
#include "svg/ArcDial.h"

#include <QFileInfo>
#include <QLabel>
#include <QFile>

#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace {
// Longest full file name the export writes.
constexpr qsizetype MaxFileNameLength = 259;
}

// Gathers everything writeSvgChart needs from one panel: the first title line, the visible ranges,
// the tick values and each series' data pointers and count. The input holds pointers into the
// series' own arrays, not copies.
std::string TForm1::chartSvgText(int index) const
{
    const ChartPanel *panel = m_state.Charts[index];
    SvgChartInput input;
    // value(0) gives an empty title when the title has no lines.
    input.title = panel->Title().Text().value(0).toStdU16String();
    input.xMinimum = panel->BottomAxis().Minimum();
    input.xMaximum = panel->BottomAxis().Maximum();
    input.yMinimum = panel->LeftAxis().Minimum();
    input.yMaximum = panel->LeftAxis().Maximum();
    // The ticks of the panel's last layout, so the file shows the same ticks as the screen; they
    // are empty if the panel has never been laid out.
    input.yTicks = panel->LeftAxis().tickValues();
    input.xTicks = panel->BottomAxis().tickValues();
    for (int k = 0; k < panel->SeriesCount(); ++k) {
        const LineSeries *series = panel->Series(k);
        input.series.push_back({series->xValues().data(), series->yValues().data(), series->count()});
    }
    input.aspectRatio = m_state.OutputAspectRatio;
    std::string text;
    writeSvgChart(text, input);
    return text;
}

// Builds the file name, writes the text and handles the outcome. A file that cannot be created
// only logs a line and lets the export go on, while a failed write throws with the system's error
// text.
void TForm1::WriteChartSvg(int index, const QString &directory, const QString &baseName)
{
    ChartPanel *panel = m_state.Charts[index];
    const QString title = panel->Title().Text().value(0);
    const QString fileName = QStringView(
        svgFileName(directory.toStdU16String(), baseName.toStdU16String(), index, title.toStdU16String())).toString();
    // Measured in UTF-16 code units of the full path.
    if (fileName.size() > MaxFileNameLength)
        throw std::runtime_error("Invalid filename");

    const std::string text = chartSvgText(index);
    // encodeName converts the path to the local 8-bit encoding that file system calls expect.
    const FileWriteResult result = replaceFile(QFile::encodeName(fileName).toStdString(), text);
    switch (result.status) {
    case FileWriteResult::Status::Written:
        break;
    case FileWriteResult::Status::NotCreated:
        writeOutputLine(QStringLiteral("Error writing SVG file."));
        break;
    case FileWriteResult::Status::WriteFailed:
        // Throwing here leaves the loop in MenuItemOutputSVGClick, so the panels after this one
        // are not written.
        throw std::runtime_error(QStringLiteral("Error writing %1: %2")
                                     .arg(fileName, QString::fromLocal8Bit(std::strerror(result.error)))
                                     .toStdString());
    }
}

void TForm1::MenuItemOutputSVGClick()
{
    // An empty result means the chooser was cancelled.
    const QString chosen = m_saveFileChooser(this);
    if (chosen.isEmpty())
        return;
    const QFileInfo info(chosen);
    QString directory = info.path();
    // path() already ends in a slash for the root, as with "/plot.svg", so the check avoids "//".
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    QString baseName = info.fileName();
    // Only the last extension is cut: "plot.v2.svg" gives "plot.v2", and a name with no dot is
    // kept whole.
    const qsizetype dot = baseName.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        baseName.truncate(dot);
    const qsizetype n = m_state.Charts.size();
    // One file per panel, told apart by the index that svgFileName receives.
    for (qsizetype i = 0; i < n; ++i)
        WriteChartSvg(int(i), directory, baseName);
}

void TForm1::MenuItemOutputSetSizeClick()
{
    // Raised first so the panel shows above its sibling widgets.
    PanelOutAspectRatio->raise();
    PanelOutAspectRatio->setVisible(true);
}

void TForm1::ArcDialOutAspectRatioChange()
{
    // The dial holds a single-precision angle; the ratio falls from 2 at -180
    // degrees through 1 at 0 to 0 at 180.
    const double v = static_cast<float>(ArcDialOutAspectRatio->value());
    // For example, v = 90 gives cos(3π/4) + 1, about 0.293, and v = -90 gives cos(π/4) + 1, about
    // 1.707.
    const double ratio = std::cos((v + 180) * std::numbers::pi / 360) + 1;
    m_state.OutputAspectRatio = ratio;
    LabelOutputAspectValue->setText(QString::fromStdU16String(FormatGeneral(ratio, 1, 2)));
}

void TForm1::ArcDialOutAspectRatioDblClick()
{
    // The dial emits no change on a double click, so hiding the panel leaves the ratio as it was.
    PanelOutAspectRatio->setVisible(false);
}
