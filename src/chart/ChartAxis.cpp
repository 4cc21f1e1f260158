#include "ChartAxis.h"

#include "ChartPanel.h"
#include "LineSeries.h"

#include <cmath>

ChartAxis::ChartAxis(ChartPanel *panel, Side side) : m_panel(panel), m_side(side), m_title(panel)
{
}

// The right and top axes mirror the left and bottom ones.
double ChartAxis::Minimum() const
{
    if (m_side == Side::Right)
        return m_panel->LeftAxis().Minimum();
    if (m_side == Side::Top)
        return m_panel->BottomAxis().Minimum();
    if (!m_automatic)
        return m_manualMin;
    double min;
    double max;
    automaticRange(min, max);
    return min;
}

double ChartAxis::Maximum() const
{
    if (m_side == Side::Right)
        return m_panel->LeftAxis().Maximum();
    if (m_side == Side::Top)
        return m_panel->BottomAxis().Maximum();
    if (!m_automatic)
        return m_manualMax;
    double min;
    double max;
    automaticRange(min, max);
    return max;
}

void ChartAxis::automaticRange(double &min, double &max) const
{
    bool any = false;
    const bool horizontal = isHorizontal();
    for (int i = 0; i < m_panel->SeriesCount(); ++i) {
        const LineSeries *s = m_panel->Series(i);
        if (s->count() == 0)
            continue;
        const double lo = horizontal ? s->minX() : s->minY();
        const double hi = horizontal ? s->maxX() : s->maxY();
        if (!any) {
            min = lo;
            max = hi;
            any = true;
        } else {
            min = std::min(min, lo);
            max = std::max(max, hi);
        }
    }
    if (!any || !std::isfinite(min) || !std::isfinite(max)) {
        min = 0.0;
        max = 1.0;
    } else if (min == max) {
        const double half = min == 0.0 ? 1.0 : std::abs(min) / 10.0;
        min -= half;
        max += half;
    }
}

void ChartAxis::setMinMax(double min, double max)
{
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max))
        return;
    m_automatic = false;
    m_manualMin = min;
    m_manualMax = max;
    m_panel->invalidateLayout();
}

void ChartAxis::setAutomatic()
{
    if (m_automatic)
        return;
    m_automatic = true;
    m_panel->invalidateLayout();
}

const std::vector<double> &ChartAxis::tickValues() const
{
    static const std::vector<double> none;
    return m_panel->m_painted ? m_tickValues : none;
}

QStringList ChartAxis::tickLabels() const
{
    QStringList labels;
    if (!m_panel->m_painted)
        return labels;
    for (const Tick &tick : m_ticks)
        labels.append(tick.label);
    return labels;
}

void ChartAxis::setAxisColor(const QColor &color)
{
    m_axisColor = color;
    m_panel->update();
}

void ChartAxis::setTickColor(const QColor &color)
{
    m_tickColor = color;
    m_panel->update();
}

void ChartAxis::setMinorGridColor(const QColor &color)
{
    m_minorGridColor = color;
    m_panel->update();
}

void ChartAxis::setGridColor(const QColor &color)
{
    m_gridColor = color;
    m_panel->update();
}

void ChartAxis::setLabelsFontColor(const QColor &color)
{
    m_labelsFontColor = color;
    m_panel->update();
}

void ChartAxis::setLabelsFont(const QFont &font)
{
    m_labelsFont = font;
    m_panel->invalidateLayout();
}
