// The hover read-out: the box that names the trace under the pointer and shows
// the sample's values, placed just above and to the right of the pointer.
#include "TForm1.h"

#include "ChartPanel.h"
#include "FormatGeneral.h"
#include "LineSeries.h"
#include "readout/ReadoutBox.h"

namespace {
QString readoutNumber(double v)
{
    return QString::fromStdU16String(FormatGeneral(v, 6, 6));
}
}

void TForm1::placeReadout(QPoint pointer, double x, double y)
{
    // The box's lower-left corner sits one pixel right of and one pixel above the pointer.
    Rectangle1->move(pointer.x() + 1, pointer.y() - 1 - Rectangle1->height());
    Rectangle1->setVisible(true);
    Rectangle1->raise();
    Rectangle1->LabelCoordX->setText(QStringLiteral("x=") + readoutNumber(x));
    Rectangle1->LabelCoordY->setText(QStringLiteral("y=") + readoutNumber(y));
}

void TForm1::hostReadout(ChartPanel *panel)
{
    if (Rectangle1->parentWidget() != panel) {
        const bool shown = !Rectangle1->isHidden();
        Rectangle1->setParent(panel);
        Rectangle1->setVisible(shown);
    }
}

void TForm1::detachReadout()
{
    // Without a host the box is parked on a hidden widget, so it is never displayed.
    Rectangle1->setParent(m_readoutParking);
    Rectangle1->hide();
}

bool TForm1::isReadoutDetached() const
{
    return Rectangle1->parentWidget() == m_readoutParking;
}

void TForm1::SeriesMouseEnter(LineSeries *series)
{
    ChartPanel *panel = series->ParentChart();
    if (panel) {
        hostReadout(panel);
        const QPoint p = panel->lastPointerPosition();
        const std::ptrdiff_t i = series->GetCursorValueIndex();
        if (i >= 0) {
            placeReadout(p, series->x(std::size_t(i)), series->y(std::size_t(i)));
            Rectangle1->LabelVector->setText(series->LegendTitle());
            ReadoutBox::setFontColor(Rectangle1->LabelVector, series->SeriesColor().rgba());
        }
    }
    series->setLineWidth(2);
}

void TForm1::SeriesMouseExit(LineSeries *series)
{
    ChartPanel *panel = series->ParentChart();
    if (panel) {
        const QPoint p = panel->lastPointerPosition();
        const std::ptrdiff_t i = series->GetCursorValueIndex();
        if (i >= 0) {
            hostReadout(panel);
            placeReadout(p, series->x(std::size_t(i)), series->y(std::size_t(i)));
        }
    }
    series->setLineWidth(1);
}

void TForm1::ChartMouseMove(ChartPanel *panel, QPointF pos)
{
    const QPoint p = pos.toPoint();
    // Every hit series overwrites the box, so the last one in panel order
    // shows. The panel has hit-tested each series at this move already.
    for (int k = 0; k < panel->SeriesCount(); ++k) {
        const LineSeries *series = panel->Series(k);
        const std::ptrdiff_t i = series->GetCursorValueIndex();
        if (i >= 0)
            placeReadout(p, series->x(std::size_t(i)), series->y(std::size_t(i)));
    }
}

void TForm1::ChartMouseExit(ChartPanel *)
{
    detachReadout();
}
