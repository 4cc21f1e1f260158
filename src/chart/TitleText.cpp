/*
 * Title setters that pass the panel only the work a change needs: visibility, font and text
 * trigger a new layout, while either colour triggers just a repaint.
 */
#include "TitleText.h"

#include "ChartPanel.h"

TitleText::TitleText(ChartPanel *panel) : m_panel(panel)
{
    m_font.setBold(true);
}

void TitleText::setVisible(bool visible)
{
    // Setting the same visibility returns early, so no layout is requested.
    if (visible == m_visible)
        return;
    m_visible = visible;
    m_panel->invalidateLayout();
}

void TitleText::setFont(const QFont &font)
{
    m_font = font;
    m_panel->invalidateLayout();
}

void TitleText::setColor(const QColor &color)
{
    m_color = color;
    m_panel->update();
}

void TitleText::setFontColor(const QColor &color)
{
    m_fontColor = color;
    m_panel->update();
}

void TitleText::textChanged()
{
    m_panel->invalidateLayout();
}
