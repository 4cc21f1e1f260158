#include "ChartPanel.h"

#include "AxisValueFormat.h"
#include "LineSeries.h"
#include "NiceTicks.h"
#include "TraceHitTest.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

constexpr int TickLength = 4;
constexpr int Gap = 2;
// Least room per tick label along an axis, in pixels.
constexpr int VerticalTickSpacing = 50;
constexpr int HorizontalTickSpacing = 80;
// Least free room between two neighbouring labels of a horizontal axis.
constexpr int LabelClearance = 8;
constexpr int LegendPadding = 4;
constexpr int LegendSwatchWidth = 16;
constexpr int LegendInset = 4;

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

TraceView traceView(const LineSeries &s)
{
    TraceView view;
    view.x = s.xValues().data();
    view.y = s.yValues().data();
    view.count = s.count();
    view.yIndex = &s.yIndex();
    view.xMonotonic = s.isXMonotonic();
    view.xIndex = view.xMonotonic ? nullptr : &s.xIndex();
    return view;
}

}

ChartPanel::ChartPanel(QWidget *parent)
    : QWidget(parent),
      m_leftAxis(this, ChartAxis::Side::Left),
      m_bottomAxis(this, ChartAxis::Side::Bottom),
      m_rightAxis(this, ChartAxis::Side::Right),
      m_topAxis(this, ChartAxis::Side::Top),
      m_title(this)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

ChartPanel::~ChartPanel()
{
    const std::vector<LineSeries *> series = std::move(m_series);
    m_series.clear();
    for (LineSeries *s : series) {
        s->m_parentChart = nullptr;
        delete s;
    }
}

void ChartPanel::setColor(const QColor &color)
{
    m_color = color;
    update();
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
    invalidateLayout();
}

void ChartPanel::detachSeries(LineSeries *series)
{
    // Searched from the back: freeing all series last to first then costs O(1) each.
    const auto found = std::find(m_series.rbegin(), m_series.rend(), series);
    if (found != m_series.rend())
        m_series.erase(std::next(found).base());
    invalidateLayout();
}

void ChartPanel::seriesDataChanged()
{
    invalidateLayout();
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
        QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
    }
}

void ChartPanel::ensureLayout()
{
    if (m_layoutDirty)
        layoutNow();
}

bool ChartPanel::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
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
    m_layoutDirty = true;
    layoutNow();
}

void ChartPanel::layoutTicks(ChartAxis &axis, int length, int spacing)
{
    const double min = axis.Minimum();
    const double max = axis.Maximum();
    const QFontMetrics fm(axis.labelsFont());
    // At least two intervals, so a small panel still shows a tick or two.
    int intervals = std::max(2, length / spacing);
    std::vector<double> values;
    std::vector<ChartAxis::Tick> ticks;
    for (int attempt = 0; attempt < 8; ++attempt) {
        values = niceTicks(min, max, intervals);
        ticks.clear();
        for (double v : values)
            ticks.push_back({v, QString::fromStdString(formatAxisValue(v)), int(axis.m_map.snap(v))});
        if (intervals == 1)
            break;
        // Fewer ticks until neighbouring labels keep clear of each other.
        bool crowded = false;
        for (std::size_t i = 1; i < ticks.size() && !crowded; ++i) {
            const int need = axis.isHorizontal()
                ? (fm.horizontalAdvance(ticks[i - 1].label) + fm.horizontalAdvance(ticks[i].label)) / 2 + LabelClearance
                : fm.height() + Gap;
            crowded = std::abs(ticks[i].pixel - ticks[i - 1].pixel) < need;
        }
        if (!crowded)
            break;
        intervals = std::max(1, std::min(intervals - 1, intervals * 2 / 3));
    }
    // The hook sees each label of the ticks that are kept, once.
    if (OnGetAxisLabel) {
        for (ChartAxis::Tick &tick : ticks)
            OnGetAxisLabel(axis, tick.label);
    }
    axis.m_ticks = std::move(ticks);
    axis.m_tickValues = std::move(values);
}

void ChartPanel::layoutNow()
{
    m_layoutDirty = false;
    const int w = width();
    const int h = height();
    const int marginLeft = qRound(w * 0.01);
    const int marginRight = qRound(w * 0.03);
    const int marginTop = qRound(h * 0.01);
    const int marginBottom = qRound(h * 0.01);
    const QRect area(marginLeft, marginTop, std::max(1, w - marginLeft - marginRight),
                     std::max(1, h - marginTop - marginBottom));

    int top = area.top();
    m_titleRect = QRect();
    if (m_title.Visible() && m_title.lineCount() > 0) {
        const QFontMetrics fm(m_title.font());
        const int titleHeight = fm.height() * m_title.lineCount();
        m_titleRect = QRect(area.left(), top, area.width(), titleHeight);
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

    m_leftAxis.m_map = ScaleMap(m_leftAxis.Minimum(), m_leftAxis.Maximum(), plotBottom, plotTop);
    layoutTicks(m_leftAxis, plotHeight, VerticalTickSpacing);
    int labelsWidth = 0;
    for (const ChartAxis::Tick &tick : m_leftAxis.m_ticks)
        labelsWidth = std::max(labelsWidth, leftLabels.horizontalAdvance(tick.label));

    int x = area.left();
    m_leftTitleRect = QRect();
    if (m_leftAxis.Title().Visible() && !m_leftAxis.Title().Caption().isEmpty()) {
        const int titleWidth = QFontMetrics(m_leftAxis.Title().font()).height();
        m_leftTitleRect = QRect(x, plotTop, titleWidth, plotHeight);
        x += titleWidth + Gap;
    }
    x += labelsWidth;
    m_leftLabelsRight = x - 1;
    x += Gap + TickLength + 1;
    const int plotLeft = x;
    const int plotRight = std::max(plotLeft, area.right() - 1);
    const int plotWidth = plotRight - plotLeft + 1;

    m_bottomAxis.m_map = ScaleMap(m_bottomAxis.Minimum(), m_bottomAxis.Maximum(), plotLeft, plotRight);
    layoutTicks(m_bottomAxis, plotWidth, HorizontalTickSpacing);
    m_rightAxis.m_map = m_leftAxis.m_map;
    m_topAxis.m_map = m_bottomAxis.m_map;

    m_plot = QRect(QPoint(plotLeft, plotTop), QPoint(plotRight, plotBottom));
    m_bottomTitleRect = bottomTitleHeight > 0
        ? QRect(plotLeft, area.bottom() - bottomTitleHeight + 1, plotWidth, bottomTitleHeight)
        : QRect();

    // Legend: one row per listed series, at the top right inside the plot.
    m_legendItems.clear();
    m_legend = QRect();
    if (m_legendVisible) {
        const QFontMetrics fm(font());
        int textWidth = 0;
        for (LineSeries *s : m_series) {
            if (s->ShowInLegend()) {
                m_legendItems.push_back({s, QRect(), QPoint()});
                textWidth = std::max(textWidth, fm.horizontalAdvance(s->LegendTitle()));
            }
        }
        if (!m_legendItems.empty()) {
            const int row = fm.height();
            const int legendWidth = 2 * LegendPadding + LegendSwatchWidth + Gap * 2 + textWidth;
            const int legendHeight = 2 * LegendPadding + row * int(m_legendItems.size());
            m_legend = QRect(plotRight - LegendInset - legendWidth + 1, plotTop + LegendInset, legendWidth,
                             legendHeight);
            for (std::size_t i = 0; i < m_legendItems.size(); ++i) {
                const int rowTop = m_legend.top() + LegendPadding + int(i) * row;
                m_legendItems[i].swatch = QRect(m_legend.left() + LegendPadding, rowTop + row / 2 - 1,
                                                LegendSwatchWidth, 3);
                m_legendItems[i].textPos = QPoint(m_legend.left() + LegendPadding + LegendSwatchWidth + Gap * 2,
                                                  rowTop + fm.ascent());
            }
        }
    }
}

void ChartPanel::paintEvent(QPaintEvent *)
{
    // Normally a no-op: the layout pass ran from the event loop. render() and
    // grab() paint without one.
    ensureLayout();
    m_painted = true;
    QPainter painter(this);
    painter.fillRect(rect(), m_color);

    if (m_titleRect.isValid()) {
        painter.setFont(m_title.font());
        painter.setPen(m_title.fontColor());
        // No character is narrower than a pixel: a head as long as the panel
        // is wide shows all that can show of a huge line.
        QStringList lines;
        for (int i = 0; i < m_title.lineCount(); ++i)
            lines.append(m_title.lineHead(i, width() + 1));
        painter.drawText(m_titleRect, Qt::AlignHCenter | Qt::AlignTop, lines.join(QLatin1Char('\n')));
    }
    if (m_leftTitleRect.isValid()) {
        painter.save();
        painter.setFont(m_leftAxis.Title().font());
        painter.setPen(m_leftAxis.Title().fontColor());
        painter.translate(m_leftTitleRect.left(), m_leftTitleRect.bottom() + 1);
        painter.rotate(-90);
        painter.drawText(QRect(0, 0, m_leftTitleRect.height(), m_leftTitleRect.width()), Qt::AlignCenter,
                         m_leftAxis.Title().Caption().left(height() + 1));
        painter.restore();
    }
    if (m_bottomTitleRect.isValid()) {
        painter.setFont(m_bottomAxis.Title().font());
        painter.setPen(m_bottomAxis.Title().fontColor());
        painter.drawText(m_bottomTitleRect, Qt::AlignCenter, m_bottomAxis.Title().Caption().left(width() + 1));
    }

    // Major grid, dotted, under the traces.
    painter.setPen(QPen(m_leftAxis.gridColor(), 0, Qt::DotLine));
    for (const ChartAxis::Tick &tick : m_leftAxis.m_ticks) {
        if (tick.pixel >= m_plot.top() && tick.pixel <= m_plot.bottom())
            painter.drawLine(m_plot.left(), tick.pixel, m_plot.right(), tick.pixel);
    }
    painter.setPen(QPen(m_bottomAxis.gridColor(), 0, Qt::DotLine));
    for (const ChartAxis::Tick &tick : m_bottomAxis.m_ticks) {
        if (tick.pixel >= m_plot.left() && tick.pixel <= m_plot.right())
            painter.drawLine(tick.pixel, m_plot.top(), tick.pixel, m_plot.bottom());
    }

    // The traces in device pixels: each device pixel column keeps its own
    // detail, and a 1-pixel trace stays one device pixel wide on a high-DPI
    // screen. They are drawn in device coordinates (ScaleMap::toDevice)
    // through a 1/ratio scale that the painter's own ratio undoes.
    painter.save();
    const qreal ratio = drawingRatio(painter);
    const PlotBox box = devicePlotBox({m_plot.left(), m_plot.top(), m_plot.right(), m_plot.bottom()}, ratio);
    if (ratio != 1.0)
        painter.scale(1.0 / ratio, 1.0 / ratio);
    painter.setClipRect(QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom)));
    const ScaleMap xMap = m_bottomAxis.m_map.toDevice(ratio);
    const ScaleMap yMap = m_leftAxis.m_map.toDevice(ratio);
    for (const LineSeries *s : m_series)
        paintSeries(painter, *s, xMap, yMap, box, ratio);
    painter.restore();

    paintAxes(painter);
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
    reduceTrace(traceView(series), xMap, yMap,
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
    painter.setPen(m_leftAxis.axisColor());
    for (const ChartAxis::Tick &tick : m_leftAxis.m_ticks)
        painter.drawLine(left - TickLength, tick.pixel, left - 1, tick.pixel);
    painter.setPen(m_bottomAxis.axisColor());
    for (const ChartAxis::Tick &tick : m_bottomAxis.m_ticks)
        painter.drawLine(tick.pixel, bottom + 1, tick.pixel, bottom + TickLength);

    painter.setFont(m_leftAxis.labelsFont());
    painter.setPen(m_leftAxis.labelsFontColor());
    const QFontMetrics leftFm(m_leftAxis.labelsFont());
    for (const ChartAxis::Tick &tick : m_leftAxis.m_ticks) {
        const QRect r(0, tick.pixel - leftFm.height() / 2, m_leftLabelsRight + 1, leftFm.height());
        painter.drawText(r, Qt::AlignRight | Qt::AlignVCenter, tick.label);
    }
    painter.setFont(m_bottomAxis.labelsFont());
    painter.setPen(m_bottomAxis.labelsFontColor());
    const QFontMetrics bottomFm(m_bottomAxis.labelsFont());
    for (const ChartAxis::Tick &tick : m_bottomAxis.m_ticks) {
        const int textWidth = bottomFm.horizontalAdvance(tick.label);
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
        painter.drawText(item.textPos, item.series->LegendTitle());
    }
    painter.setBrush(Qt::NoBrush);
}

std::ptrdiff_t ChartPanel::hitTest(const LineSeries &series, QPoint pos)
{
    ensureLayout();
    if (!m_plot.contains(pos) || series.count() == 0)
        return -1;
    // On the device pixels the trace is drawn in, as painting maps them.
    const qreal ratio = shownRatio(*this);
    return hitTestTrace(traceView(series), m_bottomAxis.m_map.toDevice(ratio), m_leftAxis.m_map.toDevice(ratio),
                        pointerPick({pos.x(), pos.y()}, ratio));
}

void ChartPanel::hitTestSeries(QPoint pos)
{
    // A copy: a handler may attach or detach series.
    const std::vector<LineSeries *> series = m_series;
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        LineSeries *s = *it;
        if (s->ParentChart() == this)
            s->setHit(hitTest(*s, pos) >= 0);
    }
}

void ChartPanel::clearSeriesHits()
{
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
        m_panMapX = m_bottomAxis.m_map;
        m_panMapY = m_leftAxis.m_map;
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
    emit mouseMoved(this, event->position());
    if (m_zoomDragging) {
        m_dragPos = pos;
        update();
    } else if (m_panning) {
        panTo(pos);
    }
    if (!m_zoomDragging && !m_panning && !legendRect().contains(pos))
        hitTestSeries(pos);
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
            const ScaleMap &xm = m_bottomAxis.m_map;
            const ScaleMap &ym = m_leftAxis.m_map;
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
