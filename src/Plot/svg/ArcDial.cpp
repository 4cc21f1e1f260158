/*
 * Implements a rotary dial that stores one angle and draws it as a pointer from the centre of a
 * ring. A left press records the value and starts a drag. Each move while the button is held goes
 * through turnTo, which turns the pointer's position into an angle and emits on every change. The
 * release emits once more only when the value differs from the value at the press. A left double
 * click only emits doubleClicked, and setValue repaints without emitting.
 */
#include "ArcDial.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <numbers>

ArcDial::ArcDial(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void ArcDial::setValue(double degrees)
{
    // Out-of-range input is clamped, not wrapped: 270 becomes 180, not -90.
    m_value = std::clamp(degrees, -180.0, 180.0);
    update();
}

double ArcDial::angleAt(QPointF pos) const
{
    const QPointF c = QRectF(rect()).center();
    // Screen y grows downwards; flip it so angles turn anticlockwise.
    return std::atan2(c.y() - pos.y(), pos.x() - c.x()) * 180.0 / std::numbers::pi;
}

void ArcDial::turnTo(QPointF pos)
{
    // atan2 already gives -180 to 180, so no clamping is needed here.
    const double v = angleAt(pos);
    // Exact equality skips both the repaint and the signal when the pointer stays on the same
    // angle.
    if (v == m_value)
        return;
    m_value = v;
    update();
    emit valueChanged(m_value);
}

void ArcDial::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    // The snapshot that mouseReleaseEvent compares against.
    m_valueAtPress = m_value;
}

void ArcDial::mouseMoveEvent(QMouseEvent *event)
{
    // Both the drag flag and the held button are required, so a plain hover never turns the dial.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        turnTo(event->position());
}

void ArcDial::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    // The drag ends before the comparison, so a later move cannot turn the dial without a new
    // press.
    m_dragging = false;
    // Only movement turns the dial: a click, or the double click that hides
    // the dial's panel, must leave the value (and so the ratio) as it was.
    if (m_value != m_valueAtPress)
        emit valueChanged(m_value);
}

void ArcDial::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void ArcDial::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 2-pixel inset keeps the 1.5-pixel ring pen from being cut at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(palette().color(QPalette::Mid), 1.5));
    p.setBrush(palette().color(QPalette::Button));
    p.drawEllipse(r);
    const double a = m_value * std::numbers::pi / 180.0;
    const QPointF c = r.center();
    // Three pixels shorter than the radius so the round cap stays inside the ring.
    const double len = r.width() / 2 - 3;
    p.setPen(QPen(palette().color(QPalette::Highlight), 2.5, Qt::SolidLine, Qt::RoundCap));
    // y is negated as in angleAt, so 90 degrees draws straight up to (0, -len).
    p.drawLine(c, c + QPointF(std::cos(a) * len, -std::sin(a) * len));
}
