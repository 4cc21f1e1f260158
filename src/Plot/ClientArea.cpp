#include "ClientArea.h"

#include <QLayout>
#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr QRgb Lavender = 0xFFD6D3F6;
constexpr QRgb White = 0xFFFFFFFF;

// A layout that places nothing: the panels are tiled by the window itself.
// It is there for what Qt does when a child is shown or hidden: with no
// layout, Qt posts the parent a layout request each time and searches the
// whole queue of posted events for one to merge it with, which makes showing
// tens of thousands of panels take time that grows with their square. A
// layout instead takes the news and asks for one pass.
class PanelLayout : public QLayout
{
public:
    explicit PanelLayout(QWidget *parent) : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSizeConstraint(QLayout::SetNoConstraint);
    }
    void addItem(QLayoutItem *item) override { delete item; }
    int count() const override { return 0; }
    QLayoutItem *itemAt(int) const override { return nullptr; }
    QLayoutItem *takeAt(int) override { return nullptr; }
    QSize sizeHint() const override { return {}; }
};
}

ClientArea::ClientArea(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    new PanelLayout(this);
}

void ClientArea::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // From the middle of the bottom edge straight up to the middle of the top edge.
    QLinearGradient g(QPointF(width() / 2.0, height()), QPointF(width() / 2.0, 0));
    g.setColorAt(0.0, QColor::fromRgba(Lavender));
    g.setColorAt(1.0, QColor::fromRgba(White));
    p.fillRect(rect(), g);
}

void ClientArea::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (onResize)
        onResize();
}
