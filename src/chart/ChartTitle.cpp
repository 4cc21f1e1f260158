#include "ChartTitle.h"

#include "ChartPanel.h"

ChartTitle::ChartTitle(ChartPanel *panel) : m_panel(panel)
{
    m_font.setBold(true);
}

void ChartTitle::setText(const QStringList &lines)
{
    m_lines = lines;
    m_panel->invalidateLayout();
}

void ChartTitle::addLine(const QString &line)
{
    m_lines.append(line);
    m_panel->invalidateLayout();
}

void ChartTitle::clear()
{
    m_lines.clear();
    m_panel->invalidateLayout();
}

void ChartTitle::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_panel->invalidateLayout();
}

void ChartTitle::setFont(const QFont &font)
{
    m_font = font;
    m_panel->invalidateLayout();
}

void ChartTitle::setColor(const QColor &color)
{
    m_color = color;
    m_panel->update();
}

void ChartTitle::setFontColor(const QColor &color)
{
    m_fontColor = color;
    m_panel->update();
}
