/*
 * Answers range queries in a fixed order. A following axis reports its leader's range, a manual
 * range returns its stored bounds, and otherwise the panel's cached data range gives x or y by
 * orientation. Colour setters only repaint the panel, while range and font changes ask for a
 * relayout. setLayout stores the panel's result, keeping the tick values alongside the full ticks.
 */
#include "ChartAxis.h"

#include "ChartPanel.h"

#include <cmath>
#include <utility>

ChartAxis::ChartAxis(ChartPanel *panel, Side side, const ChartAxis *follows)
    : m_panel(panel), m_follows(follows), m_side(side), m_title(panel)
{
}

double ChartAxis::Minimum() const
{
    // Checked before the automatic flag, so a manual range set on a right or top axis never
    // changes what it reports.
    if (m_follows)
        return m_follows->Minimum();
    if (!m_automatic)
        return m_manualMin;
    const ChartPanel::DataRange range = m_panel->dataRange();
    return isHorizontal() ? range.xMin : range.yMin;
}

double ChartAxis::Maximum() const
{
    if (m_follows)
        return m_follows->Maximum();
    if (!m_automatic)
        return m_manualMax;
    const ChartPanel::DataRange range = m_panel->dataRange();
    return isHorizontal() ? range.xMax : range.yMax;
}

void ChartAxis::setMinMax(double min, double max)
{
    // !(min < max) also rejects NaN; setMinMax(5, 5) is ignored, and the previous range and
    // automatic state stay.
    if (!(min < max) || !std::isfinite(min) || !std::isfinite(max))
        return;
    m_automatic = false;
    m_manualMin = min;
    m_manualMax = max;
    // The scale map and ticks depend on the range, so a repaint alone would be stale.
    m_panel->invalidateLayout();
}

void ChartAxis::setAutomatic()
{
    // Returning early when already automatic spares the panel a relayout.
    if (m_automatic)
        return;
    m_automatic = true;
    m_panel->invalidateLayout();
}

QStringList ChartAxis::tickLabels() const
{
    QStringList labels;
    for (const Tick &tick : m_ticks)
        labels.append(tick.label);
    return labels;
}

void ChartAxis::setLayout(const ScaleMap &map, std::vector<Tick> ticks)
{
    m_map = map;
    // The parallel vector lets tickValues return a reference, in the same order as the ticks.
    m_tickValues.clear();
    m_tickValues.reserve(ticks.size());
    for (const Tick &tick : ticks)
        m_tickValues.push_back(tick.value);
    // Moved only after the values are copied out, since the move leaves the source empty.
    m_ticks = std::move(ticks);
}

void ChartAxis::setAxisColor(const QColor &color)
{
    m_axisColor = color;
    // Colours do not change the layout, so a repaint is enough.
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
    // Label widths set the spacing of ticks and the room beside the plot, so a font change needs a
    // full relayout.
    m_panel->invalidateLayout();
}
