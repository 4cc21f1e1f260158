#include "ChartPanel.h"

#include "AxisTicks.h"
#include "AxisValueFormat.h"
#include "LineSeries.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QHash>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {
// The panel's own deferred layout pass. Not QEvent::LayoutRequest: Qt merges
// posted layout requests by searching the whole queue of posted events, which
// costs time in the number of panels for every panel made.
const QEvent::Type DeferredLayout = QEvent::Type(QEvent::registerEventType());
}

namespace {

constexpr int TickLength = 4;
constexpr int Gap = 2;
// Preferred least distance between ticks along an axis, in pixels: a finer
// step of the 1-2-5 ladder would crowd the plot with grid lines.
constexpr double VerticalTickSpacing = 40;
constexpr double HorizontalTickSpacing = 70;
// Least free room between two neighbouring labels, in pixels. Up the axis it
// is between the labels' ink, so one free pixel row reads clearly, and the
// smallest tiled panels keep room for two labels.
constexpr double VerticalLabelClearance = 1;
constexpr double HorizontalLabelClearance = 8;
constexpr int LegendPadding = 4;
constexpr int LegendSwatchWidth = 16;
constexpr int LegendInset = 4;
// The legend takes at most this share of the panel's width.
constexpr int LegendWidthShare = 3;

// The text elided to `width` pixels. Only a prefix is laid out: no character
// is narrower than a pixel, so a megabyte of title costs what a screenful does.
// Measuring text shapes it, which costs far more than the layout around it,
// and the same few texts (tick labels, the digits) are measured by every
// panel at every layout: their widths are kept per font.
class TextWidths
{
public:
    int width(const QFontMetrics &fm, const QFont &font, const QString &text)
    {
        QHash<QString, int> &widths = measuresOf(font).widths;
        if (const auto found = widths.constFind(text); found != widths.cend())
            return *found;
        if (widths.size() >= MaxEntries)
            widths.clear();
        const int w = fm.horizontalAdvance(text);
        widths.insert(text, w);
        return w;
    }

    // The height of the ink of the axis labels' characters (digits, "E", "-").
    double labelInkHeight(const QFontMetrics &fm, const QFont &font)
    {
        Measures &measures = measuresOf(font);
        if (measures.labelInkHeight < 0)
            measures.labelInkHeight = fm.tightBoundingRect(QStringLiteral("0123456789E-")).height();
        return measures.labelInkHeight;
    }

private:
    static constexpr qsizetype MaxEntries = 4096;
    static constexpr std::size_t MaxFonts = 16;

    struct Measures
    {
        QFont font;
        QHash<QString, int> widths;
        double labelInkHeight = -1.0;
    };

    // A panel uses a font or two: a short list compared font by font costs
    // less than a key text built for every measure.
    Measures &measuresOf(const QFont &font)
    {
        for (Measures &measures : m_fonts) {
            if (measures.font == font)
                return measures;
        }
        if (m_fonts.size() >= MaxFonts)
            m_fonts.clear();
        m_fonts.push_back({font, {}, -1.0});
        return m_fonts.back();
    }

    std::vector<Measures> m_fonts;
};

TextWidths &textWidths()
{
    static TextWidths widths;
    return widths;
}

QString elideTo(const QFontMetrics &fm, const QString &text, int width)
{
    // Not even the ellipsis fits: nothing can show.
    if (width <= 0 || width < fm.horizontalAdvance(QChar(0x2026)))
        return QString();
    const qsizetype keep = qsizetype(width) + 2;
    if (text.size() <= keep)
        return fm.elidedText(text, Qt::ElideRight, width);
    const QString prefix = text.left(keep);
    const QString elided = fm.elidedText(prefix, Qt::ElideRight, width);
    // Zero-width characters can make the prefix fit: it still needs its mark.
    return elided == prefix ? fm.elidedText(prefix.chopped(1) + QChar(0x2026), Qt::ElideRight, width) : elided;
}

// The width the text would take, measured no further than `limit` pixels.
int widthUpTo(const QFontMetrics &fm, const QString &text, int limit)
{
    const qsizetype keep = qsizetype(std::max(0, limit)) + 2;
    return std::min(limit, fm.horizontalAdvance(text.size() <= keep ? text : text.left(keep)));
}

// The device pixel ratio a painter draws at, when it maps panel pixels to
// device pixels by a plain enlarging scale (a high-DPI screen or image): the
// traces are then reduced and drawn per device pixel. Anything else (no
// scale, a rotated or a shrunken drawing) draws them in panel pixels.
qreal drawingRatio(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale || t.m11() != t.m22() || !(t.m11() > 1.0))
        return 1.0;
    return t.m11();
}

// The device pixel ratio a widget is shown at: its window's, or the
// application's before it has one, as QWidget::devicePixelRatio() gives it
// but without the screen look-up that call makes each time (a hit test runs
// for every series on every pointer move). At least 1.
qreal shownRatio(const QWidget &widget)
{
    const QWindow *handle = widget.window()->windowHandle();
    return std::max<qreal>(1.0, handle ? handle->devicePixelRatio() : qGuiApp->devicePixelRatio());
}

}

ChartPanel::ChartPanel(QWidget *parent)
    : QWidget(parent),
      m_leftAxis(this, ChartAxis::Side::Left),
      m_bottomAxis(this, ChartAxis::Side::Bottom),
      m_rightAxis(this, ChartAxis::Side::Right, &m_leftAxis),
      m_topAxis(this, ChartAxis::Side::Top, &m_bottomAxis),
      m_title(this)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ChartPanel::~ChartPanel()
{
    // The series belong to their owner, never to the panel: a panel freed with
    // series still on it leaves them unattached. Marked laid out and posted, so
    // the detaching schedules nothing on a panel that is going away.
    m_layoutDirty = true;
    m_layoutPosted = true;
    // Last to first: each is found at the end of the list.
    while (!m_series.empty())
        m_series.back()->setParentChart(nullptr);
}

void ChartPanel::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void ChartPanel::setReservedCorner(QSize size)
{
    if (size == m_reservedCorner)
        return;
    m_reservedCorner = size;
    invalidateLayout();
}

void ChartPanel::setLegendVisible(bool visible)
{
    if (visible == m_legendVisible)
        return;
    m_legendVisible = visible;
    invalidateLayout();
}

void ChartPanel::AddSeries(LineSeries *series)
{
    if (series)
        series->setParentChart(this);
}

void ChartPanel::attachSeries(LineSeries *series)
{
    m_series.push_back(series);
    m_dataRangeStale = true;
    invalidateLayout();
}

void ChartPanel::detachSeries(LineSeries *series)
{
    // Searched from the back: freeing all series last to first then costs O(1) each.
    const auto found = std::find(m_series.rbegin(), m_series.rend(), series);
    if (found != m_series.rend())
        m_series.erase(std::next(found).base());
    m_dataRangeStale = true;
    invalidateLayout();
}

void ChartPanel::seriesDataChanged()
{
    m_dataRangeStale = true;
    invalidateLayout();
}

ChartPanel::DataRange ChartPanel::dataRange() const
{
    // Recomputed at most once per change, and only when asked: attaching or
    // freeing tens of thousands of series costs no walk over the list each.
    if (m_dataRangeStale) {
        m_dataRangeStale = false;
        m_dataRangeAny = false;
        for (const LineSeries *s : m_series) {
            if (s->count() == 0)
                continue;
            if (!m_dataRangeAny) {
                m_dataRange = {s->minX(), s->maxX(), s->minY(), s->maxY()};
                m_dataRangeAny = true;
            } else {
                m_dataRange.xMin = std::min(m_dataRange.xMin, s->minX());
                m_dataRange.xMax = std::max(m_dataRange.xMax, s->maxX());
                m_dataRange.yMin = std::min(m_dataRange.yMin, s->minY());
                m_dataRange.yMax = std::max(m_dataRange.yMax, s->maxY());
            }
        }
    }
    // An empty or zero-width range is widened so the scale is always finite.
    auto widened = [this](double &min, double &max) {
        if (!m_dataRangeAny || !std::isfinite(min) || !std::isfinite(max)) {
            min = 0.0;
            max = 1.0;
        } else if (min == max) {
            const double half = min == 0.0 ? 1.0 : std::abs(min) / 10.0;
            min -= half;
            max += half;
        }
    };
    DataRange range = m_dataRange;
    widened(range.xMin, range.xMax);
    widened(range.yMin, range.yMax);
    return range;
}

void ChartPanel::seriesLookChanged()
{
    invalidateLayout();
}

void ChartPanel::UndoZoom()
{
    m_leftAxis.setAutomatic();
    m_bottomAxis.setAutomatic();
}

QRect ChartPanel::plotRect()
{
    ensureLayout();
    return m_plot;
}

QRect ChartPanel::legendRect()
{
    ensureLayout();
    return m_legend;
}

qreal ChartPanel::shownDeviceRatio() const
{
    return shownRatio(*this);
}

void ChartPanel::invalidateLayout()
{
    if (!m_layoutDirty) {
        m_layoutDirty = true;
        update();
    }
    // One pass for any number of changes: the request is handled before the
    // repaint, whose update request the event loop delivers at low priority.
    if (!m_layoutPosted) {
        m_layoutPosted = true;
        QCoreApplication::postEvent(this, new QEvent(DeferredLayout));
    }
}

void ChartPanel::ensureLayout()
{
    // A hidden panel gets no resize event until it is shown: its size is checked too.
    if (m_layoutDirty || m_layoutSize != size())
        layoutNow();
}

bool ChartPanel::event(QEvent *event)
{
    if (event->type() == DeferredLayout) {
        m_layoutPosted = false;
        ensureLayout();
        return true;
    }
    // Watch the panel's own child widgets (its buttons): see eventFilter().
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            if (event->type() == QEvent::ChildAdded)
                child->installEventFilter(this);
            else
                child->removeEventFilter(this);
        }
    }
    return QWidget::event(event);
}

// Qt sends a panel no Leave when the pointer moves onto one of its children,
// but for the user the pointer has left the plot: it is on a button. So the
// panel leaves as it does at its edge, and no read-out stays up with values
// the pointer no longer points at.
bool ChartPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Enter && watched->parent() == this)
        leavePanel();
    return QWidget::eventFilter(watched, event);
}

void ChartPanel::resizeEvent(QResizeEvent *)
{
    // Deferred like any other change: a panel made and then tiled at once is
    // laid out once, at its tiled size.
    invalidateLayout();
}

std::vector<ChartAxis::Tick> ChartPanel::layoutTicks(ChartAxis &axis, const ScaleMap &map, int length)
{
    // The range the map was just made for.
    const double min = map.s1();
    const double max = map.s2();
    const QFontMetrics fm(axis.labelsFont());
    const bool horizontal = axis.isHorizontal();
    // Up the axis a label takes the height of its ink (digits, "E", "-"):
    // neighbouring text boxes may overlap where no glyph reaches.
    const double inkHeight = textWidths().labelInkHeight(fm, axis.labelsFont());
    const AxisTickRoom room{double(std::max(0, length - 1)),
                            horizontal ? HorizontalTickSpacing : VerticalTickSpacing,
                            horizontal ? HorizontalLabelClearance : VerticalLabelClearance};
    // Judged on the labels as the window's axis-label rule writes them.
    const std::vector<AxisTick> chosen = chooseAxisTicks(
        min, max, room, [min, max](double v) { return axisTickLabel(v, min, max); },
        [&fm, &axis, horizontal, inkHeight](const std::string &label) {
            return horizontal
                ? double(textWidths().width(fm, axis.labelsFont(), QString::fromLatin1(label.data(), qsizetype(label.size()))))
                : inkHeight;
        });
    std::vector<ChartAxis::Tick> ticks;
    ticks.reserve(chosen.size());
    for (const AxisTick &t : chosen)
        ticks.push_back({t.value, QString::fromStdString(formatAxisValue(t.value)), int(map.snap(t.value))});
    // The hook sees each label of the ticks that are kept, once.
    if (OnGetAxisLabel) {
        for (ChartAxis::Tick &tick : ticks)
            OnGetAxisLabel(axis, tick.label);
    }
    return ticks;
}

void ChartPanel::clearLayout()
{
    // The plot keeps its least size, one pixel, as in any other layout.
    m_plot = QRect(0, 0, 1, 1);
    m_titleRect = m_leftTitleRect = m_bottomTitleRect = m_legend = QRect();
    m_legendItems.clear();
    m_legendHidden = 0;
    m_titleShown.clear();
    m_leftTitleShown.clear();
    m_bottomTitleShown.clear();
    for (ChartAxis *axis : {&m_leftAxis, &m_bottomAxis, &m_rightAxis, &m_topAxis})
        axis->setLayout(ScaleMap(axis->Minimum(), axis->Maximum(), 0, 0), {});
}

void ChartPanel::layoutNow()
{
    m_layoutDirty = false;
    m_layoutSize = size();
    const int w = width();
    const int h = height();
    // A panel without a pixel to show (tens of thousands of them tiled into
    // one window) lays out nothing: no text is measured, no tick chosen.
    if (w <= 0 || h <= 0) {
        clearLayout();
        return;
    }
    const int marginLeft = qRound(w * 0.01);
    const int marginRight = qRound(w * 0.03);
    const int marginTop = qRound(h * 0.01);
    const int marginBottom = qRound(h * 0.01);
    const QRect area(marginLeft, marginTop, std::max(1, w - marginLeft - marginRight),
                     std::max(1, h - marginTop - marginBottom));
    // The room the reserved corner takes from the left of the area.
    const int cornerRight = m_reservedCorner.isEmpty() ? area.left() : m_reservedCorner.width() + Gap;

    int top = area.top();
    m_titleRect = QRect();
    m_titleShown.clear();
    if (m_title.Visible() && m_title.lineCount() > 0) {
        const QFontMetrics fm(m_title.font());
        // At most a third of the panel for the title, one line at least; centred
        // between the corner and its mirror on the right.
        const int lines = std::clamp(area.height() / 3 / std::max(1, fm.height()), 1, m_title.lineCount());
        const int inset = std::max(0, cornerRight - area.left());
        const int titleWidth = std::max(0, area.width() - 2 * inset);
        QStringList shown;
        // Only the head of a line can show (no character is narrower than a
        // pixel), so a huge title is never joined or measured whole.
        for (int i = 0; i < lines; ++i)
            shown << elideTo(fm, m_title.lineHead(i, qsizetype(titleWidth) + 3), titleWidth);
        m_titleShown = shown.join(QLatin1Char('\n'));
        const int titleHeight = fm.height() * lines;
        m_titleRect = QRect(area.left() + inset, top, std::max(1, titleWidth), titleHeight);
        top += titleHeight + Gap;
    }

    const QFontMetrics leftLabels(m_leftAxis.labelsFont());
    const QFontMetrics bottomLabels(m_bottomAxis.labelsFont());
    int bottom = area.bottom();
    int bottomTitleHeight = 0;
    if (m_bottomAxis.Title().Visible() && !m_bottomAxis.Title().Caption().isEmpty()) {
        bottomTitleHeight = QFontMetrics(m_bottomAxis.Title().font()).height();
        bottom -= bottomTitleHeight + Gap;
    }
    m_bottomLabelsTop = bottom - bottomLabels.height() + 1;
    bottom = m_bottomLabelsTop - 1 - Gap - TickLength - 1;
    // Room for half of the topmost left-axis label above the plot.
    const int plotTop = top + leftLabels.height() / 2 + 1;
    const int plotBottom = std::max(plotTop, bottom);
    const int plotHeight = plotBottom - plotTop + 1;

    const ScaleMap leftMap(m_leftAxis.Minimum(), m_leftAxis.Maximum(), plotBottom, plotTop);
    m_leftAxis.setLayout(leftMap, layoutTicks(m_leftAxis, leftMap, plotHeight));
    int labelsWidth = 0;
    for (const ChartAxis::Tick &tick : m_leftAxis.ticks())
        labelsWidth = std::max(labelsWidth, std::min(area.width() / 3, textWidths().width(leftLabels, m_leftAxis.labelsFont(), tick.label)));

    int x = area.left();
    m_leftTitleRect = QRect();
    m_leftTitleShown.clear();
    if (m_leftAxis.Title().Visible() && !m_leftAxis.Title().Caption().isEmpty()) {
        const QFontMetrics fm(m_leftAxis.Title().font());
        const int titleWidth = fm.height();
        // Below the reserved corner when it reaches over the title's column.
        const int titleTop = x < cornerRight ? std::max(plotTop, m_reservedCorner.height() + Gap) : plotTop;
        if (plotBottom - titleTop + 1 > 0) {
            m_leftTitleRect = QRect(x, titleTop, titleWidth, plotBottom - titleTop + 1);
            m_leftTitleShown = elideTo(fm, m_leftAxis.Title().Caption(), m_leftTitleRect.height());
        }
        x += titleWidth + Gap;
    }
    x += labelsWidth;
    m_leftLabelsRight = x - 1;
    x += Gap + TickLength + 1;
    const int plotLeft = x;
    const int legendWidth = layoutLegend(plotTop, plotBottom, area.width());
    // Beside the plot when the plot keeps at least the legend's width; in a
    // panel too small for both, over the plot's top right corner.
    const bool legendBeside = legendWidth > 0 && area.right() - plotLeft >= 2 * (legendWidth + LegendInset + 1);
    const int plotRight = std::max(plotLeft, area.right() - 1 - (legendBeside ? legendWidth + LegendInset + 1 : 0));
    const int plotWidth = plotRight - plotLeft + 1;
    if (legendWidth > 0) {
        const QPoint shift(legendBeside ? plotRight + 2 + LegendInset - m_legend.left()
                                        : plotRight - LegendInset - legendWidth + 1 - m_legend.left(),
                           plotTop + (legendBeside ? 0 : LegendInset) - m_legend.top());
        m_legend.translate(shift);
        for (LegendItem &item : m_legendItems) {
            item.swatch.translate(shift);
            item.textPos += shift;
        }
        m_legendMorePos += shift;
    }

    const ScaleMap bottomMap(m_bottomAxis.Minimum(), m_bottomAxis.Maximum(), plotLeft, plotRight);
    m_bottomAxis.setLayout(bottomMap, layoutTicks(m_bottomAxis, bottomMap, plotWidth));
    m_rightAxis.setLayout(leftMap, {});
    m_topAxis.setLayout(bottomMap, {});

    m_plot = QRect(QPoint(plotLeft, plotTop), QPoint(plotRight, plotBottom));
    m_bottomTitleRect = QRect();
    m_bottomTitleShown.clear();
    if (bottomTitleHeight > 0) {
        m_bottomTitleRect = QRect(plotLeft, area.bottom() - bottomTitleHeight + 1, plotWidth, bottomTitleHeight);
        m_bottomTitleShown =
            elideTo(QFontMetrics(m_bottomAxis.Title().font()), m_bottomAxis.Title().Caption(), plotWidth);
    }
}

int ChartPanel::layoutLegend(int plotTop, int plotBottom, int areaWidth)
{
    // Laid out at (0, plotTop); layoutNow moves it right of the plot. Only the
    // rows that fit are measured and elided: a legend of fifty thousand
    // entries costs what a screenful does.
    m_legendItems.clear();
    m_legend = QRect();
    m_legendHidden = 0;
    m_legendMorePos = QPoint();
    if (!m_legendVisible)
        return 0;
    int entries = 0;
    for (const LineSeries *s : m_series)
        entries += s->ShowInLegend() ? 1 : 0;
    const QFontMetrics fm(font());
    const int row = std::max(1, fm.height());
    const int rowsRoom = std::max(1, (plotBottom - plotTop + 1 - 2 * LegendPadding) / row);
    if (entries == 0)
        return 0;
    const int shownRows = entries <= rowsRoom ? entries : rowsRoom - 1;
    m_legendHidden = entries - shownRows;
    const QString more = m_legendHidden > 0 ? QStringLiteral("+%1 more").arg(m_legendHidden) : QString();
    const int fixedWidth = 2 * LegendPadding + LegendSwatchWidth + Gap * 2;
    const int maxTextWidth = std::max(0, areaWidth / LegendWidthShare - fixedWidth);
    int textWidth = more.isEmpty() ? 0 : widthUpTo(fm, more, maxTextWidth);
    for (LineSeries *s : m_series) {
        if (int(m_legendItems.size()) == shownRows)
            break;
        if (s->ShowInLegend()) {
            m_legendItems.push_back({s, QRect(), QPoint(), s->LegendTitle()});
            textWidth = std::max(textWidth, widthUpTo(fm, m_legendItems.back().text, maxTextWidth));
        }
    }
    const int legendWidth = fixedWidth + textWidth;
    const int rows = shownRows + (m_legendHidden > 0 ? 1 : 0);
    m_legend = QRect(0, plotTop, legendWidth, 2 * LegendPadding + row * rows);
    for (std::size_t i = 0; i < m_legendItems.size(); ++i) {
        LegendItem &item = m_legendItems[i];
        const int rowTop = m_legend.top() + LegendPadding + int(i) * row;
        item.swatch = QRect(m_legend.left() + LegendPadding, rowTop + row / 2 - 1, LegendSwatchWidth, 3);
        item.textPos = QPoint(m_legend.left() + LegendPadding + LegendSwatchWidth + Gap * 2, rowTop + fm.ascent());
        item.text = elideTo(fm, item.text, textWidth);
    }
    if (m_legendHidden > 0)
        m_legendMorePos = QPoint(m_legend.left() + LegendPadding + LegendSwatchWidth + Gap * 2,
                                 m_legend.top() + LegendPadding + shownRows * row + fm.ascent());
    return legendWidth;
}

void ChartPanel::paintEvent(QPaintEvent *)
{
    // Normally a no-op: the layout pass ran from the event loop. render() and
    // grab() paint without one.
    ensureLayout();
    QPainter painter(this);
    painter.fillRect(rect(), m_color);

    if (m_titleRect.isValid()) {
        painter.setFont(m_title.font());
        painter.setPen(m_title.fontColor());
        painter.drawText(m_titleRect, Qt::AlignHCenter | Qt::AlignTop, m_titleShown);
    }
    if (m_leftTitleRect.isValid()) {
        painter.save();
        painter.setFont(m_leftAxis.Title().font());
        painter.setPen(m_leftAxis.Title().fontColor());
        painter.translate(m_leftTitleRect.left(), m_leftTitleRect.bottom() + 1);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, m_leftTitleRect.height(), m_leftTitleRect.width()), Qt::AlignCenter,
                         m_leftTitleShown);
        painter.restore();
    }
    if (m_bottomTitleRect.isValid()) {
        painter.setFont(m_bottomAxis.Title().font());
        painter.setPen(m_bottomAxis.Title().fontColor());
        painter.drawText(m_bottomTitleRect, Qt::AlignCenter, m_bottomTitleShown);
    }

    // Major grid, dotted, under the traces.
    painter.setPen(QPen(m_leftAxis.gridColor(), 0, Qt::DotLine));
    for (const ChartAxis::Tick &tick : m_leftAxis.ticks()) {
        if (tick.pixel >= m_plot.top() && tick.pixel <= m_plot.bottom())
            painter.drawLine(m_plot.left(), tick.pixel, m_plot.right(), tick.pixel);
    }
    painter.setPen(QPen(m_bottomAxis.gridColor(), 0, Qt::DotLine));
    for (const ChartAxis::Tick &tick : m_bottomAxis.ticks()) {
        if (tick.pixel >= m_plot.left() && tick.pixel <= m_plot.right())
            painter.drawLine(tick.pixel, m_plot.top(), tick.pixel, m_plot.bottom());
    }

    paintAxes(painter);

    // The traces in device pixels, over the frame: each device pixel column
    // keeps its own detail, and a 1-pixel trace stays one device pixel wide on
    // a high-DPI screen. They are drawn in device coordinates (ScaleMap::toDevice)
    // through a 1/ratio scale that the painter's own ratio undoes.
    painter.save();
    const qreal ratio = drawingRatio(painter);
    const PlotBox box = devicePlotBox({m_plot.left(), m_plot.top(), m_plot.right(), m_plot.bottom()}, ratio);
    if (ratio != 1.0)
        painter.scale(1.0 / ratio, 1.0 / ratio);
    // The clip takes in the frame lines, so a trace along the edge of its range
    // (a level at the maximum, a wide hovered pen) is drawn over them.
    const PlotBox frame =
        devicePlotBox({m_plot.left() - 1, m_plot.top() - 1, m_plot.right() + 1, m_plot.bottom() + 1}, ratio);
    painter.setClipRect(QRect(QPoint(frame.left, frame.top), QPoint(frame.right, frame.bottom)));
    const ScaleMap xMap = m_bottomAxis.scaleMap().toDevice(ratio);
    const ScaleMap yMap = m_leftAxis.scaleMap().toDevice(ratio);
    for (const LineSeries *s : m_series)
        paintSeries(painter, *s, xMap, yMap, box, ratio);
    painter.restore();

    paintLegend(painter);

    // The rectangle promises a zoom: shown only where releasing gives one.
    if (m_zoomDragging && releaseWouldZoom(m_dragPos)) {
        painter.setPen(QPen(m_leftAxis.axisColor(), 0, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(m_pressPos, m_dragPos).normalized());
    }
}

void ChartPanel::paintSeries(QPainter &painter, const LineSeries &series, const ScaleMap &xMap,
                             const ScaleMap &yMap, const PlotBox &box, qreal ratio) const
{
    if (series.count() == 0)
        return;
    // Width 1 is a hairline of one device pixel; a wider pen keeps its width
    // in panel pixels, so the hovered trace is 2 panel pixels on any screen.
    const bool hairline = series.lineWidth() == 1;
    const qreal width = hairline ? 1.0 : series.lineWidth() * ratio;
    // A wide pen on a point beyond the reduction's margin still reaches in.
    const int reach = std::max(0, int(std::ceil(width)) - ReductionMargin);
    reduceTrace(series.traceView(), xMap, yMap,
                {box.left - reach, box.top - reach, box.right + reach, box.bottom + reach}, m_reduced);
    QPen pen(series.SeriesColor(), width);
    pen.setCosmetic(hairline);
    painter.setPen(pen);
    // Each segment is its own line, both ends drawn: a polyline would leave
    // out the pixel at a sharp turn and the drawing would depend on how the
    // points are split into runs.
    m_lines.clear();
    std::size_t start = 0;
    for (std::size_t end : m_reduced.runEnds) {
        const PixelPoint first = m_reduced.points[start];
        if (end - start == 1)
            m_lines.emplace_back(int(first.x), int(first.y), int(first.x), int(first.y));
        for (std::size_t i = start + 1; i < end; ++i) {
            const PixelPoint a = m_reduced.points[i - 1];
            const PixelPoint b = m_reduced.points[i];
            m_lines.emplace_back(int(a.x), int(a.y), int(b.x), int(b.y));
        }
        start = end;
    }
    painter.drawLines(m_lines.data(), int(m_lines.size()));
}

void ChartPanel::paintAxes(QPainter &painter) const
{
    const int left = m_plot.left() - 1;
    const int right = m_plot.right() + 1;
    const int top = m_plot.top() - 1;
    const int bottom = m_plot.bottom() + 1;

    // Ticks and labels of the left and bottom axes.
    painter.setPen(m_leftAxis.tickColor());
    for (const ChartAxis::Tick &tick : m_leftAxis.ticks())
        painter.drawLine(left - TickLength, tick.pixel, left - 1, tick.pixel);
    painter.setPen(m_bottomAxis.tickColor());
    for (const ChartAxis::Tick &tick : m_bottomAxis.ticks())
        painter.drawLine(tick.pixel, bottom + 1, tick.pixel, bottom + TickLength);

    painter.setFont(m_leftAxis.labelsFont());
    painter.setPen(m_leftAxis.labelsFontColor());
    const QFontMetrics leftFm(m_leftAxis.labelsFont());
    for (const ChartAxis::Tick &tick : m_leftAxis.ticks()) {
        const QRect r(0, tick.pixel - leftFm.height() / 2, m_leftLabelsRight + 1, leftFm.height());
        painter.drawText(r, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    painter.setFont(m_bottomAxis.labelsFont());
    painter.setPen(m_bottomAxis.labelsFontColor());
    const QFontMetrics bottomFm(m_bottomAxis.labelsFont());
    for (const ChartAxis::Tick &tick : m_bottomAxis.ticks()) {
        const int textWidth = textWidths().width(bottomFm, m_bottomAxis.labelsFont(), tick.label);
        QRect r(tick.pixel - textWidth / 2 - 1, m_bottomLabelsTop, textWidth + 2, bottomFm.height());
        // A label at either end of the axis is moved inwards rather than cut by the panel's edge.
        if (r.right() > width() - 1)
            r.moveRight(width() - 1);
        if (r.left() < 0)
            r.moveLeft(0);
        painter.drawText(r, Qt::AlignHCenter | Qt::AlignTop, tick.label);
    }

    // The frame: each side in its axis' colour.
    painter.setPen(m_rightAxis.axisColor());
    painter.drawLine(right, top, right, bottom);
    painter.setPen(m_topAxis.axisColor());
    painter.drawLine(left, top, right, top);
    painter.setPen(m_leftAxis.axisColor());
    painter.drawLine(left, top, left, bottom);
    painter.setPen(m_bottomAxis.axisColor());
    painter.drawLine(left, bottom, right, bottom);
}

void ChartPanel::paintLegend(QPainter &painter) const
{
    if (m_legendItems.empty())
        return;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(m_legend.adjusted(0, 0, -1, -1));
    painter.setFont(font());
    for (const LegendItem &item : m_legendItems) {
        painter.fillRect(item.swatch, item.series->SeriesColor());
        painter.setPen(Qt::black);
        painter.drawText(item.textPos, item.text);
    }
    if (m_legendHidden > 0)
        painter.drawText(m_legendMorePos, QStringLiteral("+%1 more").arg(m_legendHidden));
    painter.setBrush(Qt::NoBrush);
}

void ChartPanel::hitTestSeries(QPoint pos)
{
    // No signal here: nothing can change the list while it is walked.
    for (LineSeries *s : m_series)
        s->setHitIndex(s->GetCursorValueIndex(pos));
}

void ChartPanel::applySeriesHits()
{
    // A copy: a handler may attach or detach series.
    const std::vector<LineSeries *> series = m_series;
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        LineSeries *s = *it;
        if (s->ParentChart() == this)
            s->setHit(s->GetCursorValueIndex() >= 0);
    }
}

void ChartPanel::clearSeriesHits()
{
    for (LineSeries *s : m_series)
        s->setHitIndex(-1);
    const std::vector<LineSeries *> series = m_series;
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        if ((*it)->ParentChart() == this)
            (*it)->setHit(false);
    }
}

void ChartPanel::mousePressEvent(QMouseEvent *event)
{
    ensureLayout();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && !m_panning) {
        m_zoomDragging = true;
        m_pressPos = pos;
        m_dragPos = pos;
    } else if (event->button() == Qt::RightButton && !m_zoomDragging) {
        m_panning = true;
        m_pressPos = pos;
        m_panStartX1 = m_bottomAxis.Minimum();
        m_panStartX2 = m_bottomAxis.Maximum();
        m_panStartY1 = m_leftAxis.Minimum();
        m_panStartY2 = m_leftAxis.Maximum();
        m_panMapX = m_bottomAxis.scaleMap();
        m_panMapY = m_leftAxis.scaleMap();
    }
    event->accept();
}

void ChartPanel::panTo(QPoint pos)
{
    // Shift both ranges by the pointer's travel since the press, in the scale of the press.
    const double dx = m_panMapX.toValue(m_pressPos.x()) - m_panMapX.toValue(pos.x());
    const double dy = m_panMapY.toValue(m_pressPos.y()) - m_panMapY.toValue(pos.y());
    m_bottomAxis.setMinMax(m_panStartX1 + dx, m_panStartX2 + dx);
    m_leftAxis.setMinMax(m_panStartY1 + dy, m_panStartY2 + dy);
    ensureLayout();
}

bool ChartPanel::releaseWouldZoom(QPoint pos) const
{
    return pos.x() - m_pressPos.x() >= ZoomMinimumPixels && pos.y() - m_pressPos.y() >= ZoomMinimumPixels;
}

void ChartPanel::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_lastPointer = pos;
    // The one hit test of this move, on the layout the pointer saw: the
    // read-out (on mouseMoved) and the enter / leave pass both use it.
    hitTestSeries(pos);
    emit mouseMoved(this, event->position());
    if (m_zoomDragging) {
        m_dragPos = pos;
        update();
    } else if (m_panning) {
        panTo(pos);
    }
    if (!m_zoomDragging && !m_panning && !legendRect().contains(pos))
        applySeriesHits();
    event->accept();
}

void ChartPanel::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton && m_zoomDragging) {
        m_zoomDragging = false;
        const int dx = pos.x() - m_pressPos.x();
        const int dy = pos.y() - m_pressPos.y();
        if (releaseWouldZoom(pos)) {
            ensureLayout();
            const ScaleMap &xm = m_bottomAxis.scaleMap();
            const ScaleMap &ym = m_leftAxis.scaleMap();
            const double x1 = xm.toValue(m_pressPos.x());
            const double x2 = xm.toValue(pos.x());
            const double y1 = ym.toValue(pos.y());
            const double y2 = ym.toValue(m_pressPos.y());
            if (x1 < x2 && y1 < y2) {
                m_bottomAxis.setMinMax(x1, x2);
                m_leftAxis.setMinMax(y1, y2);
            }
        } else if ((dx < 0 || dy < 0) && (std::abs(dx) >= ZoomMinimumPixels || std::abs(dy) >= ZoomMinimumPixels)) {
            UndoZoom();
        }
        update();
    } else if (event->button() == Qt::RightButton && m_panning) {
        m_panning = false;
    }
    event->accept();
}

void ChartPanel::wheelEvent(QWheelEvent *event)
{
    event->accept();
}

void ChartPanel::leaveEvent(QEvent *)
{
    leavePanel();
}

void ChartPanel::leavePanel()
{
    m_lastPointer = QPoint(-1, -1);
    emit mouseLeft(this);
    clearSeriesHits();
}
