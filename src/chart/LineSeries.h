#pragma once

#include "MinMaxPyramid.h"
#include "TraceReduction.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

class ChartPanel;

// A line trace: points (x, y) in insertion order, never sorted, joined in that
// order. The values live in two shared buffers of doubles (8 bytes a value):
// the x column of a loaded file is stored once and shared by all its series;
// a series copies a buffer it shares before changing it (copy on write).
// Besides the values a series keeps a min/max index over y (and over x when x
// ever decreases), about 1/32 of the data, so a frame of a 10-million-sample
// trace costs a few thousand operations (see TraceReduction).
// The series is a QObject with one owner, never the panel it is attached to
// (ParentChart): destroying the series detaches it, and a panel destroyed
// first leaves it detached. Colour and width are drawing state;
// the hit state is remembered so mouseEntered / mouseLeft fire once per change.
class LineSeries : public QObject
{
    Q_OBJECT

public:
    using Buffer = std::shared_ptr<const std::vector<double>>;

    explicit LineSeries(QObject *parent = nullptr);
    ~LineSeries() override;

    std::size_t count() const { return m_count; }
    double x(std::size_t i) const { return m_xData[i]; }
    double y(std::size_t i) const { return m_yData[i]; }
    std::span<const double> xValues() const { return {m_xData, m_count}; }
    std::span<const double> yValues() const { return {m_yData, m_count}; }

    // Appends a point at the end.
    void AddXY(double x, double y);
    // Removes all points.
    void Clear();
    // Takes the first count values of each buffer (count is cut to the shorter
    // buffer). The buffers are shared, never copied, until the series changes.
    void setData(Buffer x, Buffer y, std::size_t count);
    Buffer xBuffer() const { return m_x; }
    // Exchanges the x and y value of every point, order kept. The two buffers
    // swap roles: no value is copied; only the index is rebuilt.
    void swapXY();

    // Smallest and largest value, cached; meaningless when count() is 0.
    double minX() const { return m_minX; }
    double maxX() const { return m_maxX; }
    double minY() const { return m_minY; }
    double maxY() const { return m_maxY; }
    // True when no x value is smaller than the one before it.
    bool isXMonotonic() const { return m_xMonotonic; }

    QString LegendTitle() const { return m_legendTitle; }
    void setLegendTitle(const QString &title);
    bool ShowInLegend() const { return m_showInLegend; }
    void setShowInLegend(bool show);
    QColor SeriesColor() const { return m_color; }
    void setSeriesColor(const QColor &color);
    // Pen width in panel pixels: 1 by default, the window sets 2 while the
    // trace is hovered. Width 1 is drawn one device pixel wide on any screen;
    // wider pens scale with the device pixel ratio (see ChartPanel).
    int lineWidth() const { return m_lineWidth; }
    void setLineWidth(int width);

    ChartPanel *ParentChart() const { return m_parentChart; }
    // Attaches the series at the end of the panel's list, taking it off any
    // other panel; nullptr detaches it. The points stay.
    void setParentChart(ChartPanel *panel);

    // Index of the sample under a pointer at panelPos (panel pixels), over the
    // samples in view, in sample order: a sample drawn exactly at that pixel
    // gives its own index; else a segment passing within 1 pixel gives the
    // index of its first sample; -1 when neither, when the series is not on a
    // panel, or when the pointer is outside the plot. On a high-DPI screen the
    // test runs on the device pixels the trace is drawn in (TraceHitTest).
    std::ptrdiff_t GetCursorValueIndex(QPoint panelPos) const;
    // The index found by the panel's hit pass at the last pointer move (-1
    // after the pointer left the panel): each move tests each series once, and
    // the window's read-out and the enter / leave signals share the answer.
    std::ptrdiff_t GetCursorValueIndex() const { return m_hitIndex; }

    // Whether the pointer was on the trace at the panel's last hit test.
    bool isHit() const { return m_hit; }
    // The panel's hit pass: first the index at the pointer (no signal), then
    // the hit state, which emits mouseEntered / mouseLeft when it changes.
    void setHitIndex(std::ptrdiff_t index) { m_hitIndex = index; }
    void setHit(bool hit);

    // Bytes held for this series: its share of the value buffers (a buffer
    // shared by k holders counts 1/k) plus the index and the object.
    std::size_t memoryBytes() const;

    const MinMaxPyramid &yIndex() const { return m_yIndex; }
    const MinMaxPyramid &xIndex() const { return m_xIndex; }
    // The points and their indexes as the reduction and the hit test read them.
    TraceView traceView() const;

signals:
    void mouseEntered(LineSeries *series);
    void mouseLeft(LineSeries *series);

private:
    std::vector<double> &writableX();
    std::vector<double> &writableY();
    void refreshPointers();
    void rebuildIndex();
    void dataChanged();

    Buffer m_x;
    Buffer m_y;
    // The buffers this series made itself and may change in place while no one else holds them.
    bool m_xOwned = false;
    bool m_yOwned = false;
    const double *m_xData = nullptr;
    const double *m_yData = nullptr;
    std::size_t m_count = 0;

    MinMaxPyramid m_yIndex;
    MinMaxPyramid m_xIndex; // only while x is not monotonic
    bool m_xMonotonic = true;
    double m_minX = 0.0;
    double m_maxX = 0.0;
    double m_minY = 0.0;
    double m_maxY = 0.0;

    QString m_legendTitle;
    bool m_showInLegend = true;
    QColor m_color = Qt::red;
    int m_lineWidth = 1;
    ChartPanel *m_parentChart = nullptr;
    bool m_hit = false;
    std::ptrdiff_t m_hitIndex = -1;
};
