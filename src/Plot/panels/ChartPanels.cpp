// Creating, tiling and freeing the chart panels, and the axis-label rule.
#include "TForm1.h"

#include "AxisLabelRule.h"
#include "ClientArea.h"
#include "ChartPanel.h"
#include "LineSeries.h"
#include "Tiling.h"
#include "panels/SpeedButton.h"
#include "readout/ReadoutBox.h"

namespace {
constexpr QRgb ButtonRed = 0xFFFF0000;
}

void TForm1::FormResize()
{
    ArrangeCharts();
}

void TForm1::AddChart()
{
    auto *panel = new ChartPanel(m_clientArea);
    panel->setObjectName(QStringLiteral("Chart%1").arg(m_state.Charts.size()));
    QFont bold = panel->LeftAxis().Title().font();
    bold.setBold(true);
    panel->BottomAxis().Title().setFont(bold);
    panel->LeftAxis().Title().setFont(bold);
    panel->OnGetAxisLabel = [this](ChartAxis &axis, QString &labelText) { ChartGetAxisLabel(axis, labelText); };
    connect(panel, &ChartPanel::mouseLeft, this, [this](ChartPanel *p) { runCommand([this, p] { ChartMouseExit(p); }); });
    connect(panel, &ChartPanel::mouseMoved, this,
            [this](ChartPanel *p, QPointF pos) { runCommand([this, p, pos] { ChartMouseMove(p, pos); }); });
    panel->setColor(QColor::fromRgba(0xFFFFFFFF));
    panel->Title().setVisible(true);
    m_state.Charts.append(panel);

    auto makeButton = [&](const QString &text, int y) {
        auto *button = new SpeedButton(text, panel);
        button->move(2, y);
        button->setFontColor(ButtonRed);
        button->show();
        return button;
    };
    SpeedButton *close = makeButton(QStringLiteral("X"), 2);
    connect(close, &SpeedButton::mouseReleased, this,
            [this](SpeedButton *b, Qt::MouseButton mb) { runCommand([this, b, mb] { ChartMouseUp(b, mb); }); });
    m_state.CloseButtons.append(close);
    SpeedButton *reverse = makeButton(QStringLiteral("R"), 20);
    connect(reverse, &SpeedButton::mouseReleased, this,
            [this](SpeedButton *b, Qt::MouseButton mb) { runCommand([this, b, mb] { ChartReverseMouseUp(b, mb); }); });
    m_state.ReverseButtons.append(reverse);
    // The titles keep clear of the two buttons.
    const QRect buttons = close->geometry().united(reverse->geometry());
    panel->setReservedCorner(QSize(buttons.right() + 1, buttons.bottom() + 1));
    // Shown last: children shown into a hidden panel post it no layout request.
    panel->show();
}

void TForm1::ArrangeCharts()
{
    const int n = int(m_state.Charts.size());
    if (n == 0)
        return;
    const TileLayout layout = tileCharts(m_clientArea->width(), m_clientArea->height(), n);
    for (int i = 0; i < n; ++i) {
        const TileCell &cell = layout.cells[size_t(i)];
        ChartPanel *panel = m_state.Charts[i];
        // A client area too small for the grid gives empty cells: such a panel is simply not seen.
        panel->setGeometry(cell.x, cell.y, std::max(cell.width, 0), std::max(cell.height, 0));
        panel->setVisible(true);
        panel->Title().setVisible(cell.titleVisible);
        panel->BottomAxis().Title().setVisible(cell.bottomAxisTitleVisible);
    }
}

void TForm1::ChartGetAxisLabel(ChartAxis &axis, QString &labelText)
{
    ChartPanel *panel = axis.panel();
    if (&axis != &panel->LeftAxis() && &axis != &panel->BottomAxis())
        return;
    labelText = QString::fromStdString(axisLabelRule(labelText.toStdString(), axis.Minimum(), axis.Maximum()));
}

void TForm1::freePanel(ChartPanel *panel)
{
    // The read-out box belongs to the window; it must not die with its host.
    if (Rectangle1->parentWidget() == panel)
        detachReadout();
    // Freed later: the panel may be freed from inside one of its own buttons' events.
    panel->hide();
    panel->deleteLater();
}
