#pragma once

#include "AxisTitle.h"
#include "ScaleMap.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <vector>

class ChartPanel;

// One of the four axes of a ChartPanel. Its visible range (data values) is
// automatic until a zoom or pan sets it: automatic means exactly the smallest
// and largest value of the attached series on this axis, no padding (the left
// axis takes y, the bottom axis x; the right and top axes follow them). An
// empty or zero-width range is widened so the scale is always finite: no data
// gives 0 to 1, a single value v gives v -/+ |v|/10, or -1 to 1 for v = 0.
// The left and bottom axes draw ticks, labels and a title; the right and top
// axes are the plot frame's right and top edges and draw only their line.
// Owned by its panel; setters relay to the panel, which lays out and repaints.
// The axis holds its own settings and the result of the panel's last layout
// (scale map and ticks); the automatic range is the panel's cached data range.
class ChartAxis
{
public:
    enum class Side { Left, Bottom, Right, Top };

    // One tick of a layout: its value, its label (after OnGetAxisLabel) and its pixel along the axis.
    struct Tick
    {
        double value;
        QString label;
        int pixel;
    };

    // `follows`: the axis whose range this one shows (the right and top axes).
    ChartAxis(ChartPanel *panel, Side side, const ChartAxis *follows = nullptr);
    ChartAxis(const ChartAxis &) = delete;
    ChartAxis &operator=(const ChartAxis &) = delete;

    ChartPanel *panel() const { return m_panel; }
    Side side() const { return m_side; }
    bool isHorizontal() const { return m_side == Side::Bottom || m_side == Side::Top; }

    // The visible range, after automatic scaling, zoom and pan.
    double Minimum() const;
    double Maximum() const;
    // Sets a manual range (zoom and pan use it); ignored unless min < max and both are finite.
    void setMinMax(double min, double max);
    bool isAutomatic() const { return m_automatic; }
    // Back to the automatic range (undo zoom).
    void setAutomatic();

    // The tick values and their label texts (after OnGetAxisLabel) of the
    // panel's last layout, which is what it shows, in the order drawn
    // (ascending); empty before the first layout and for the right and top axes.
    const std::vector<double> &tickValues() const { return m_tickValues; }
    QStringList tickLabels() const;
    const std::vector<Tick> &ticks() const { return m_ticks; }

    // Value <-> pixel map of the last layout, in panel pixels.
    const ScaleMap &scaleMap() const { return m_map; }
    // The panel's layout result for this axis.
    void setLayout(const ScaleMap &map, std::vector<Tick> ticks);

    AxisTitle &Title() { return m_title; }
    const AxisTitle &Title() const { return m_title; }

    // Colour of the axis line.
    QColor axisColor() const { return m_axisColor; }
    void setAxisColor(const QColor &color);
    // Colour of the tick marks: a neutral grey by default, readable on both a
    // white and a black panel, so the colour schemes leave it alone.
    QColor tickColor() const { return m_tickColor; }
    void setTickColor(const QColor &color);
    // Colour of the minor grid (stored; the minor grid is hidden).
    QColor minorGridColor() const { return m_minorGridColor; }
    void setMinorGridColor(const QColor &color);
    // Colour of the dotted major grid at the ticks.
    QColor gridColor() const { return m_gridColor; }
    void setGridColor(const QColor &color);
    QColor labelsFontColor() const { return m_labelsFontColor; }
    void setLabelsFontColor(const QColor &color);
    const QFont &labelsFont() const { return m_labelsFont; }
    void setLabelsFont(const QFont &font);

private:
    ChartPanel *m_panel;
    const ChartAxis *m_follows;
    Side m_side;
    AxisTitle m_title;
    bool m_automatic = true;
    double m_manualMin = 0.0;
    double m_manualMax = 1.0;
    QColor m_axisColor = Qt::black;
    QColor m_tickColor = QColor(0x80, 0x80, 0x80);
    QColor m_minorGridColor = Qt::gray;
    QColor m_gridColor = QColor(0xc0, 0xc0, 0xc0);
    QColor m_labelsFontColor = Qt::black;
    QFont m_labelsFont;

    // Layout result (see setLayout).
    ScaleMap m_map;
    std::vector<Tick> m_ticks;
    std::vector<double> m_tickValues;
};
