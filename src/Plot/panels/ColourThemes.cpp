// The white and black colour schemes and how they reach panels and traces.
#include "TForm1.h"

#include "ChartPanel.h"
#include "ColourSchemes.h"
#include "LineSeries.h"
#include "panels/SpeedButton.h"

// Only stores the scheme in the shared state. Nothing on screen changes until ApplyChartColours
// and AssignSeries0Colours run, so both menu commands call the three in this order. The scheme's
// series list must not be longer than the eleven-entry palette.
void TForm1::setScheme(const ColourScheme &scheme)
{
    m_state.BackgroundColour = scheme.background;
    m_state.ForegroundColour = scheme.foreground;
    std::copy(scheme.series.begin(), scheme.series.end(), m_state.SeriesColours.begin());
}

void TForm1::MenuItemGraphBlackClick()
{
    setScheme(BlackScheme);
    ApplyChartColours();
    AssignSeries0Colours();
}

void TForm1::MenuItemGraphWhiteClick()
{
    setScheme(WhiteScheme);
    ApplyChartColours();
    AssignSeries0Colours();
}

void TForm1::ApplyChartColours()
{
    const QColor bg = QColor::fromRgba(m_state.BackgroundColour);
    const QColor fg = QColor::fromRgba(m_state.ForegroundColour);
    for (ChartPanel *panel : std::as_const(m_state.Charts)) {
        panel->setColor(bg);
        panel->BottomAxis().setAxisColor(fg);
        panel->Title().setColor(fg);
        panel->Title().setFontColor(fg);
        panel->LeftAxis().setAxisColor(fg);
        panel->LeftAxis().Title().setColor(fg);
        panel->LeftAxis().Title().setFontColor(fg);
        panel->LeftAxis().setMinorGridColor(fg);
        panel->LeftAxis().setLabelsFontColor(fg);
        panel->BottomAxis().Title().setColor(fg);
        panel->BottomAxis().Title().setFontColor(fg);
        panel->BottomAxis().setMinorGridColor(fg);
        panel->BottomAxis().setLabelsFontColor(fg);
        panel->RightAxis().setAxisColor(fg);
        panel->RightAxis().setMinorGridColor(fg);
        panel->TopAxis().setAxisColor(fg);
        panel->TopAxis().setMinorGridColor(fg);
    }
    // The close buttons take a text colour derived from the background; the reverse buttons keep
    // the red that AddChart gave them.
    const QRgb buttonText = closeButtonTextColour(m_state.BackgroundColour);
    for (SpeedButton *button : std::as_const(m_state.CloseButtons))
        button->setFontColor(buttonText);
}

void TForm1::AssignSeries0Colours()
{
    // Colours follow the position of a trace in the walk over all panels, not its vector.
    std::size_t k = 0;
    for (ChartPanel *panel : std::as_const(m_state.Charts)) {
        for (int i = 0; i < panel->SeriesCount(); ++i) {
            // With eleven colours and panels of 5, 4 and 4 traces, k runs from 0 to 12, so the
            // third panel's last two traces, k = 11 and 12, reuse colours 0 and 1.
            panel->Series(i)->setSeriesColor(QColor::fromRgba(m_state.SeriesColours[k % m_state.SeriesColours.size()]));
            ++k;
        }
    }
}

void TForm1::endOfLoadColours()
{
    // Otherwise the stored scheme stays and only the traces get colours; the panels keep the white
    // background that AddChart gave them.
    if (m_state.BlackAtStart)
        MenuItemGraphBlackClick();
    AssignSeries0Colours();
}
