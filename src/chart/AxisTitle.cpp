#include "AxisTitle.h"

#include "ChartPanel.h"

AxisTitle::AxisTitle(ChartPanel *panel) : m_panel(panel)
{
    m_font.setBold(true);
}

void AxisTitle::setCaption(const QString &caption)
{
    if (caption == m_caption)
        return;
    m_caption = caption;
    m_panel->invalidateLayout();
}

void AxisTitle::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_panel->invalidateLayout();
}

void AxisTitle::setFont(const QFont &font)
{
    m_font = font;
    m_panel->invalidateLayout();
}

void AxisTitle::setColor(const QColor &color)
{
    m_color = color;
    m_panel->update();
}

void AxisTitle::setFontColor(const QColor &color)
{
    m_fontColor = color;
    m_panel->update();
}
