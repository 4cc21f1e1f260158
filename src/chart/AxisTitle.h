#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class ChartPanel;

// The title of one chart axis: a caption drawn beside the axis (rotated for a
// vertical axis), bold by default, in its font colour. The box colour is kept
// for the colour schemes but titles are drawn without a box. Owned by its
// ChartAxis; every setter relays the change to the panel, which lays out and
// repaints.
class AxisTitle
{
public:
    explicit AxisTitle(ChartPanel *panel);
    AxisTitle(const AxisTitle &) = delete;
    AxisTitle &operator=(const AxisTitle &) = delete;

    const QString &Caption() const { return m_caption; }
    void setCaption(const QString &caption);

    // Shown when true and the caption is not empty; a hidden title gives its room to the plot.
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);

    // Box colour: stored only, titles have a transparent box.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);

private:
    ChartPanel *m_panel;
    QString m_caption;
    bool m_visible = true;
    QFont m_font;
    QColor m_color = Qt::white;
    QColor m_fontColor = Qt::black;
};
