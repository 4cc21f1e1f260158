// Close, reverse, combine and separate: the commands that change which panels exist.
#include "TForm1.h"

#include "ChartPanel.h"
#include "LineSeries.h"
#include "panels/SpeedButton.h"

namespace {
// The last index of `item` in `list`, or -1: a button's own list entry wins over an earlier stale one.
template <typename T> qsizetype lastIndexOf(const QList<T *> &list, const QObject *item)
{
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (list[i] == item)
            return i;
    return -1;
}
}

void TForm1::ChartMouseUp(QObject *sender, Qt::MouseButton button)
{
    auto *speedButton = qobject_cast<SpeedButton *>(sender);
    if (button != Qt::LeftButton || !speedButton)
        return;
    // The index is into CloseButtons; ChartCloseClick finds the panel through the button's parent,
    // not through this index.
    const qsizetype cSB = lastIndexOf(m_state.CloseButtons, speedButton);
    if (cSB >= 0)
        ChartCloseClick(int(cSB));
}

void TForm1::ChartReverseMouseUp(QObject *sender, Qt::MouseButton button)
{
    auto *speedButton = qobject_cast<SpeedButton *>(sender);
    if (button != Qt::LeftButton || !speedButton)
        return;
    const qsizetype rC = lastIndexOf(m_state.ReverseButtons, speedButton);
    if (rC >= 0)
        ReverseChart(int(rC));
}

void TForm1::ChartCloseClick(int cSB)
{
    SpeedButton *closeButton = m_state.CloseButtons[cSB];
    auto *panel = qobject_cast<ChartPanel *>(closeButton->parentWidget());
    const qsizetype idx = lastIndexOf(m_state.Charts, panel);
    if (idx < 0)
        return;
    // Series on the closed panel lose their parent chart but stay in VectorSeries, owned by the
    // window, so Separate can give them panels again. This must run before freePanel.
    for (LineSeries *series : std::as_const(m_state.VectorSeries))
        if (series->ParentChart() == panel)
            series->setParentChart(nullptr);
    // Deferred for the reason freePanel gives: this command may run inside this button's own
    // release event.
    closeButton->hide();
    closeButton->deleteLater();
    freePanel(panel);
    // The close button leaves at its own index, the panel and its reverse button at the panel's
    // index; while the lists stay parallel the two are equal.
    m_state.CloseButtons.removeAt(cSB);
    m_state.Charts.removeAt(idx);
    m_state.ReverseButtons.removeAt(idx);
    ArrangeCharts();
}

// Swaps x and y of every series on this panel, then swaps the two axis captions to match.
void TForm1::ReverseChart(int rC)
{
    auto *panel = qobject_cast<ChartPanel *>(m_state.ReverseButtons[rC]->parentWidget());
    const qsizetype ci = lastIndexOf(m_state.Charts, panel);
    if (ci < 0)
        return;
    bool found = false;
    for (LineSeries *series : std::as_const(m_state.VectorSeries)) {
        if (series->ParentChart() != panel)
            continue;
        series->swapXY();
        found = true;
    }
    // A panel with no series keeps its captions and zoom unchanged.
    if (!found)
        return;
    AxisTitle &bottom = panel->BottomAxis().Title();
    AxisTitle &left = panel->LeftAxis().Title();
    const QString bottomCaption = bottom.Caption();
    bottom.setCaption(left.Caption());
    left.setCaption(bottomCaption);
    // A zoomed range belongs to the old axis: both rescale to the swapped data.
    panel->UndoZoom();
}

void TForm1::MenuItemGraphCombineClick()
{
    if (m_state.Charts.isEmpty())
        return;
    ChartPanel *first = m_state.Charts[0];
    QString title = first->LeftAxis().Title().Caption();
    // Every close button but the first goes; the other panels' reverse buttons are their children
    // and go with the panels.
    for (qsizetype i = 1; i < m_state.CloseButtons.size(); ++i) {
        m_state.CloseButtons[i]->hide();
        m_state.CloseButtons[i]->deleteLater();
    }
    for (qsizetype i = 1; i < m_state.Charts.size(); ++i) {
        ChartPanel *panel = m_state.Charts[i];
        const QString caption = panel->LeftAxis().Title().Caption();
        // The loop ends only because AddSeries takes the series out of its old panel, so Series(0)
        // is always the next one left.
        while (panel->SeriesCount() > 0) {
            first->AddSeries(panel->Series(0));
            title += QStringLiteral(" and ") + caption;
        }
        freePanel(panel);
    }
    // Drops the pointers to the freed panels, keeping the first panel's entry in each parallel
    // list.
    m_state.Charts.resize(1);
    m_state.ReverseButtons.resize(1);
    for (int i = 0; i < first->SeriesCount(); ++i)
        first->Series(i)->setShowInLegend(true);
    first->LeftAxis().Title().setCaption(title);
    first->Title().clear();
    first->Title().addLine(QStringList{title, QStringLiteral(" vs "), first->BottomAxis().Title().Caption()});
    m_state.CloseButtons.resize(1);
    // The traces now sit in one panel in a new order, so colours are reassigned by position.
    AssignSeries0Colours();
    ArrangeCharts();
}

void TForm1::MenuItemGraphSeparateClick()
{
    // Last to first: a panel finds each series it loses at the end of its list.
    for (qsizetype i = m_state.VectorSeries.size() - 1; i >= 0; --i)
        m_state.VectorSeries[i]->setParentChart(nullptr);
    for (SpeedButton *button : std::as_const(m_state.CloseButtons)) {
        button->hide();
        button->deleteLater();
    }
    m_state.CloseButtons.clear();
    for (ChartPanel *panel : std::as_const(m_state.Charts))
        freePanel(panel);
    m_state.Charts.clear();
    m_state.ReverseButtons.clear();
    // One panel per vector, including vectors whose panel was closed. With three vectors the loop
    // builds Chart0, Chart1 and Chart2 and hosts series i on panel i.
    for (qsizetype i = 0; i < m_state.VectorSeries.size(); ++i) {
        AddChart();
        ChartPanel *panel = m_state.Charts.constLast();
        LineSeries *series = m_state.VectorSeries[i];
        series->setParentChart(panel);
        series->setShowInLegend(false);
        // Pieces, so a long x name is shared by every panel, not copied into each title.
        panel->Title().addLine(QStringList{m_state.VectorNames[i], QStringLiteral(" vs "), m_state.XAxisNames[i]});
        panel->BottomAxis().Title().setCaption(m_state.XAxisNames[i]);
        panel->LeftAxis().Title().setCaption(m_state.VectorNames[i]);
    }
    // Needed because AddChart gives each new panel a white background and red close buttons,
    // whatever the scheme.
    ApplyChartColours();
    AssignSeries0Colours();
    ArrangeCharts();
}
