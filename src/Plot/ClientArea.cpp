#include "ClientArea.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
constexpr QRgb Lavender = 0xFFD6D3F6;
constexpr QRgb White = 0xFFFFFFFF;
}

ClientArea::ClientArea(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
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
