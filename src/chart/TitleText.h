#pragma once

#include <QColor>
#include <QFont>

class ChartPanel;

// What a chart title and an axis title share: visibility, a bold font by
// default, a box colour (stored for the colour schemes; titles are drawn
// without a box) and a font colour. Every setter relays the change to the
// panel, which lays out or repaints.
class TitleText
{
public:
    explicit TitleText(ChartPanel *panel);
    TitleText(const TitleText &) = delete;
    TitleText &operator=(const TitleText &) = delete;

    // Shown when true and there is text; a hidden title gives its room to the plot.
    bool Visible() const { return m_visible; }
    void setVisible(bool visible);

    const QFont &font() const { return m_font; }
    void setFont(const QFont &font);

    // Box colour: stored only, titles have a transparent box.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    QColor fontColor() const { return m_fontColor; }
    void setFontColor(const QColor &color);

protected:
    ~TitleText() = default;
    // Text changed: the panel lays out again.
    void textChanged();

private:
    ChartPanel *m_panel;
    bool m_visible = true;
    QFont m_font;
    QColor m_color = Qt::white;
    QColor m_fontColor = Qt::black;
};
