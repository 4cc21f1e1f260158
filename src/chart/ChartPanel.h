#pragma once

#include "ChartAxis.h"
#include "ChartTitle.h"
#include "TraceReduction.h"

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QLine>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class LineSeries;
class QPainter;

// A chart panel: a plot of line series with four axes, a chart title and a
// legend, painted with QPainter. Sizes are in panel pixels, margins 1 % of the
// height at the top and bottom and 1 % / 3 % of the width at the left / right.
// The left and bottom axes carry ticks at nice values, as many as their
// labels leave room for (see chooseAxisTicks), labelled with the "#.##E-0"
// format and then passed through OnGetAxisLabel. The legend lists the series
// whose ShowInLegend is true to the right of the plot, which it narrows; it
// shows the rows that fit and counts the rest in a last row. Titles and
// legend texts too long for their room are drawn elided (the texts keep
// every character). A reserved top-left corner (the panel's buttons) keeps
// the titles clear of it. Traces are drawn over the frame and axis lines, so a
// trace along the edge of its range stays visible.
//
// Mouse: left drag right and down by at least 16 pixels both ways zooms both
// axes to the rectangle drawn while dragging; a left drag of at least 16
// pixels with a leftward or upward part restores the automatic ranges; right
// drag pans both axes; the wheel does nothing. Every pointer move first emits
// mouseMoved, then, unless a zoom rectangle is dragged, a pan is running or the
// pointer is over the legend, lets each series from the last to the first emit
// mouseEntered / mouseLeft when its hit state changes. Each series is
// hit-tested once per move, before mouseMoved; the answer is kept in the
// series (LineSeries::GetCursorValueIndex()).
// Leaving the panel, at its edge or onto one of its child widgets (a button),
// emits mouseLeft(panel), then mouseLeft of every series that was hit. The
// dashed zoom rectangle is drawn only while releasing would zoom.
//
// The panel does not own the series attached to it: their owner frees them
// (a series leaves its panel when destroyed), and a panel destroyed first
// detaches the series still on it.
// Layout (plot rectangle, scale maps, ticks and labels, legend) is computed
// when size, data, titles or ranges change, in one deferred pass before the
// next painting; paintEvent only draws the laid-out state. The traces are
// reduced per frame to what the screen shows (see TraceReduction), so a frame
// of a 10-million-sample trace costs about a millisecond.
//
// High-DPI screens: layout, frame, ticks, text and legend are in panel
// (logical) pixels and scale with the device pixel ratio; the dotted grid is
// a hairline. The traces are reduced and drawn in device pixels, so a
// 1-pixel trace is one device pixel wide and keeps the detail of every device
// pixel column. Hit testing takes panel pixels and picks on the same device
// geometry, within 1 panel pixel of the pointer's device pixels.
class ChartPanel : public QWidget
{
    Q_OBJECT

public:
    // Label hook: called at layout once per tick label of the left and bottom
    // axes with the formatted text, which it may replace. Set it before the
    // panel is first laid out, or call invalidateLayout() afterwards.
    using AxisLabelHook = std::function<void(ChartAxis &axis, QString &labelText)>;

    // Least drag for a zoom (across and down, both) or for an undo of the zoom
    // (leftward or upward, either), in pixels.
    static constexpr int ZoomMinimumPixels = 16;

    explicit ChartPanel(QWidget *parent = nullptr);
    ~ChartPanel() override;

    ChartAxis &LeftAxis() { return m_leftAxis; }
    ChartAxis &BottomAxis() { return m_bottomAxis; }
    ChartAxis &RightAxis() { return m_rightAxis; }
    ChartAxis &TopAxis() { return m_topAxis; }
    const ChartAxis &LeftAxis() const { return m_leftAxis; }
    const ChartAxis &BottomAxis() const { return m_bottomAxis; }
    const ChartAxis &RightAxis() const { return m_rightAxis; }
    const ChartAxis &TopAxis() const { return m_topAxis; }

    ChartTitle &Title() { return m_title; }
    const ChartTitle &Title() const { return m_title; }

    AxisLabelHook OnGetAxisLabel;

    // Panel background (white by default).
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    // A top-left corner of the panel that the titles keep clear of (buttons
    // sit there), in panel pixels; empty by default.
    QSize reservedCorner() const { return m_reservedCorner; }
    void setReservedCorner(QSize size);

    bool isLegendVisible() const { return m_legendVisible; }
    void setLegendVisible(bool visible);

    // Series in attach order.
    int SeriesCount() const { return static_cast<int>(m_series.size()); }
    LineSeries *Series(int i) const { return m_series[static_cast<std::size_t>(i)]; }
    // Same as series->setParentChart(this).
    void AddSeries(LineSeries *series);
    // The list side of LineSeries::setParentChart, which calls them: use that.
    void attachSeries(LineSeries *series);
    void detachSeries(LineSeries *series);
    // An attached series tells its panel that its points or its legend entry changed.
    void seriesDataChanged();
    void seriesLookChanged();

    // The smallest and largest x and y over the points of the attached
    // series: the automatic ranges of the bottom and left axes. An empty or
    // zero-width range is widened (see ChartAxis). Kept until the data change.
    struct DataRange
    {
        double xMin;
        double xMax;
        double yMin;
        double yMax;
    };
    DataRange dataRange() const;

    // Both axes back to their automatic ranges (as a left drag does).
    void UndoZoom();

    // The rectangle the traces are drawn in (inclusive pixels), and the legend's.
    QRect plotRect();
    QRect legendRect();
    // The device pixel ratio the panel is shown at (at least 1): the traces
    // are drawn, and hit-tested, in device pixels.
    qreal shownDeviceRatio() const;
    // The pointer position of the last mouse move inside the panel; (-1, -1) after it left.
    QPoint lastPointerPosition() const { return m_lastPointer; }
    bool isZoomDragging() const { return m_zoomDragging; }
    bool isPanning() const { return m_panning; }

    // Marks the layout stale and schedules one layout pass and a repaint.
    void invalidateLayout();
    // Lays out now if the layout is stale.
    void ensureLayout();

signals:
    void mouseMoved(ChartPanel *panel, QPointF pos);
    void mouseLeft(ChartPanel *panel);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct LegendItem
    {
        LineSeries *series;
        QRect swatch;
        QPoint textPos;
        QString text; // elided to the legend's width
    };

    void layoutNow();
    void clearLayout();
    std::vector<ChartAxis::Tick> layoutTicks(ChartAxis &axis, const ScaleMap &map, int length);
    int layoutLegend(int plotTop, int plotBottom, int areaWidth);
    void hitTestSeries(QPoint pos);
    void applySeriesHits();
    void clearSeriesHits();
    void paintSeries(QPainter &painter, const LineSeries &series, const ScaleMap &xMap, const ScaleMap &yMap,
                     const PlotBox &box, qreal ratio) const;
    void paintAxes(QPainter &painter) const;
    void paintLegend(QPainter &painter) const;
    void panTo(QPoint pos);
    void leavePanel();
    bool releaseWouldZoom(QPoint pos) const;

    ChartAxis m_leftAxis;
    ChartAxis m_bottomAxis;
    ChartAxis m_rightAxis;
    ChartAxis m_topAxis;
    ChartTitle m_title;
    QColor m_color = Qt::white;
    QSize m_reservedCorner;
    bool m_legendVisible = true;
    std::vector<LineSeries *> m_series;
    // dataRange()'s answer before widening, and whether it is out of date.
    mutable DataRange m_dataRange{};
    mutable bool m_dataRangeAny = false;
    mutable bool m_dataRangeStale = true;

    // Layout state.
    bool m_layoutDirty = true;
    bool m_layoutPosted = false;
    QSize m_layoutSize;
    QRect m_plot;
    QRect m_titleRect;
    QRect m_leftTitleRect;
    QRect m_bottomTitleRect;
    QRect m_legend;
    std::vector<LegendItem> m_legendItems;
    // Legend entries that did not fit, and where the row counting them goes.
    int m_legendHidden = 0;
    QPoint m_legendMorePos;
    // The title texts as drawn: the lines that fit, each elided to its room.
    QString m_titleShown;
    QString m_leftTitleShown;
    QString m_bottomTitleShown;
    int m_leftLabelsRight = 0;
    int m_bottomLabelsTop = 0;

    // Mouse state.
    QPoint m_lastPointer{-1, -1};
    QPoint m_pressPos;
    QPoint m_dragPos;
    bool m_zoomDragging = false;
    bool m_panning = false;
    double m_panStartX1 = 0.0;
    double m_panStartX2 = 0.0;
    double m_panStartY1 = 0.0;
    double m_panStartY2 = 0.0;
    ScaleMap m_panMapX;
    ScaleMap m_panMapY;

    // Scratch buffers reused by every painting, so a frame allocates nothing.
    mutable ReducedTrace m_reduced;
    mutable std::vector<QLine> m_lines;
};
