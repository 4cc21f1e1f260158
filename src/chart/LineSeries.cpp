/*
 * Holds a trace's x and y samples in shared vectors read through raw pointers, with cached bounds
 * and min–max pyramids that hit testing queries through traceView. The y pyramid is always kept;
 * the x pyramid exists only once x steps back. Data adopted through setData is copied only when
 * first appended to. Every change that replaces or grows a buffer calls refreshPointers before the
 * pointers are read again. Data and legend changes are reported to the attached panel.
 */
#include "LineSeries.h"

#include "ChartPanel.h"
#include "TraceHitTest.h"

#include <algorithm>
#include <utility>

LineSeries::LineSeries(QObject *parent) : QObject(parent)
{
}

LineSeries::~LineSeries()
{
    if (m_parentChart)
        m_parentChart->detachSeries(this);
}

std::vector<double> &LineSeries::writableX()
{
    // Copies when the buffer came from setData or when another holder shares it, so appending
    // never changes data someone else sees; the copy reads m_xData, so the pointers must be
    // current here.
    if (!m_xOwned || m_x.use_count() != 1) {
        auto copy = std::make_shared<std::vector<double>>(m_xData, m_xData + m_count);
        m_x = copy;
        m_xOwned = true;
    }
    // Made here as a non-const vector and held by no one else.
    return const_cast<std::vector<double> &>(*m_x);
}

std::vector<double> &LineSeries::writableY()
{
    if (!m_yOwned || m_y.use_count() != 1) {
        auto copy = std::make_shared<std::vector<double>>(m_yData, m_yData + m_count);
        m_y = copy;
        m_yOwned = true;
    }
    return const_cast<std::vector<double> &>(*m_y);
}

void LineSeries::refreshPointers()
{
    m_xData = m_x ? m_x->data() : nullptr;
    m_yData = m_y ? m_y->data() : nullptr;
}

void LineSeries::AddXY(double x, double y)
{
    std::vector<double> &xs = writableX();
    std::vector<double> &ys = writableY();
    xs.push_back(x);
    ys.push_back(y);
    ++m_count;
    // push_back may have reallocated, so m_xData and m_yData are refreshed before the step-back
    // check reads them.
    refreshPointers();
    if (m_count == 1) {
        m_minX = m_maxX = x;
        m_minY = m_maxY = y;
    } else {
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minY = std::min(m_minY, y);
        m_maxY = std::max(m_maxY, y);
    }
    m_yIndex.append(y, m_count);
    if (!m_xMonotonic) {
        m_xIndex.append(x, m_count);
    } else if (m_count > 1 && !(m_xData[m_count - 2] <= x)) {
        // The first step back: from now on x needs an index of its own.
        m_xMonotonic = false;
        m_xIndex.build(m_xData, m_count);
    }
    dataChanged();
}

void LineSeries::Clear()
{
    m_x.reset();
    m_y.reset();
    m_xOwned = false;
    m_yOwned = false;
    m_count = 0;
    refreshPointers();
    rebuildIndex();
    dataChanged();
}

void LineSeries::setData(Buffer x, Buffer y, std::size_t count)
{
    // Clamped to the shorter buffer, and a null buffer gives 0: count 100 with sizes 80 and 90
    // keeps 80.
    count = std::min({count, x ? x->size() : 0, y ? y->size() : 0});
    m_x = std::move(x);
    m_y = std::move(y);
    m_xOwned = false;
    m_yOwned = false;
    m_count = count;
    refreshPointers();
    rebuildIndex();
    dataChanged();
}

void LineSeries::swapXY()
{
    std::swap(m_x, m_y);
    std::swap(m_xOwned, m_yOwned);
    refreshPointers();
    std::swap(m_minX, m_minY);
    std::swap(m_maxX, m_maxY);

    // overNewX takes the old y pyramid, which indexes the values that are now x. If the old x was
    // non-decreasing it had no pyramid, so y's is built from scratch; otherwise the old x pyramid
    // becomes y's. The old y pyramid is kept as the x index only if the new x is not
    // non-decreasing.
    MinMaxPyramid overNewX;
    overNewX.swap(m_yIndex);
    if (m_xMonotonic)
        m_yIndex.build(m_yData, m_count);
    else
        m_yIndex.swap(m_xIndex);
    m_xMonotonic = isNonDecreasing(m_xData, m_count);
    m_xIndex.clear();
    if (!m_xMonotonic)
        m_xIndex.swap(overNewX);
    dataChanged();
}

void LineSeries::rebuildIndex()
{
    m_yIndex.build(m_yData, m_count);
    m_xMonotonic = isNonDecreasing(m_xData, m_count);
    if (m_xMonotonic)
        m_xIndex.clear();
    else
        m_xIndex.build(m_xData, m_count);
    // An empty series has all four bounds at 0.
    if (m_count == 0) {
        m_minX = m_maxX = m_minY = m_maxY = 0.0;
        return;
    }
    const MinMax ys = m_yIndex.query(m_yData, 0, m_count);
    m_minY = ys.min;
    m_maxY = ys.max;
    // For non-decreasing x, the first and last samples are the bounds, so no query is needed.
    if (m_xMonotonic) {
        m_minX = m_xData[0];
        m_maxX = m_xData[m_count - 1];
    } else {
        const MinMax xs = m_xIndex.query(m_xData, 0, m_count);
        m_minX = xs.min;
        m_maxX = xs.max;
    }
}

void LineSeries::dataChanged()
{
    if (m_parentChart)
        m_parentChart->seriesDataChanged();
}

void LineSeries::setLegendTitle(const QString &title)
{
    m_legendTitle = title;
    if (m_parentChart)
        m_parentChart->seriesLookChanged();
}

void LineSeries::setShowInLegend(bool show)
{
    if (show == m_showInLegend)
        return;
    m_showInLegend = show;
    if (m_parentChart)
        m_parentChart->seriesLookChanged();
}

void LineSeries::setSeriesColor(const QColor &color)
{
    // Colour and width only repaint; legend title and visibility go through seriesLookChanged,
    // which the panel's layout depends on.
    m_color = color;
    if (m_parentChart)
        m_parentChart->update();
}

void LineSeries::setLineWidth(int width)
{
    // Clamped to at least 1, so 0 becomes 1.
    width = std::max(1, width);
    if (width == m_lineWidth)
        return;
    m_lineWidth = width;
    if (m_parentChart)
        m_parentChart->update();
}

void LineSeries::setParentChart(ChartPanel *panel)
{
    if (panel == m_parentChart)
        return;
    if (m_parentChart)
        m_parentChart->detachSeries(this);
    m_parentChart = panel;
    // Hit by no pointer on a panel it was not on at the last move.
    m_hitIndex = -1;
    if (panel)
        panel->attachSeries(this);
}

std::ptrdiff_t LineSeries::GetCursorValueIndex(QPoint panelPos) const
{
    // Gives -1 when detached, when the pointer is outside the plot, or when the series is empty.
    if (!m_parentChart)
        return -1;
    const QRect plot = m_parentChart->plotRect();
    if (!plot.contains(panelPos) || m_count == 0)
        return -1;
    // On the device pixels the trace is drawn in, as the panel's painting maps them.
    const qreal ratio = m_parentChart->shownDeviceRatio();
    return hitTestTrace(traceView(), m_parentChart->BottomAxis().scaleMap().toDevice(ratio),
                        m_parentChart->LeftAxis().scaleMap().toDevice(ratio),
                        pointerPick({panelPos.x(), panelPos.y()}, ratio));
}

TraceView LineSeries::traceView() const
{
    TraceView view;
    view.x = m_xData;
    view.y = m_yData;
    view.count = m_count;
    view.yIndex = &m_yIndex;
    view.xMonotonic = m_xMonotonic;
    view.xIndex = m_xMonotonic ? nullptr : &m_xIndex;
    return view;
}

void LineSeries::setHit(bool hit)
{
    // Emits only on a change, so repeated reports of the same state stay silent.
    if (hit == m_hit)
        return;
    m_hit = hit;
    if (hit)
        emit mouseEntered(this);
    else
        emit mouseLeft(this);
}

std::size_t LineSeries::memoryBytes() const
{
    auto share = [](const Buffer &b) -> std::size_t {
        if (!b)
            return 0;
        // Splits a buffer's capacity evenly among its holders: 1000 doubles held by 4 count 2000
        // bytes each.
        return b->capacity() * sizeof(double) / std::size_t(std::max<long>(1, b.use_count()));
    };
    return sizeof(*this) + share(m_x) + share(m_y) + m_yIndex.memoryBytes() + m_xIndex.memoryBytes();
}
