#pragma once

#include <QColor>
#include <QFont>
#include <QStringList>

class ChartPanel;

// The chart title: a list of text lines centred above the plot, bold, in its
// font colour. The box colour is kept for the colour schemes but the title is
// drawn without a box. Owned by its ChartPanel; every setter relays the change
// to the panel, which lays out and repaints.
class ChartTitle
{
public:
    explicit ChartTitle(ChartPanel *panel);
    ChartTitle(const ChartTitle &) = delete;
    ChartTitle &operator=(const ChartTitle &) = delete;

    // The lines, top to bottom.
    const QStringList &Text() const { return m_lines; }
    void setText(const QStringList &lines);
    void addLine(const QString &line);
    void clear();

    // Shown when true and there is at least one line; a hidden title gives its room to the plot.
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);

    // Box colour: stored only, the title has a transparent box.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);

private:
    ChartPanel *m_panel;
    QStringList m_lines;
    bool m_visible = true;
    QFont m_font;
    QColor m_color = Qt::white;
    QColor m_fontColor = Qt::black;
};
