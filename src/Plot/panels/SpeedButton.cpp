#include "SpeedButton.h"

#include <QMouseEvent>

namespace {
constexpr int ButtonWidth = 16;
constexpr int ButtonHeight = 22;
}

SpeedButton::SpeedButton(const QString &text, QWidget *parent) : QToolButton(parent)
{
    setText(text);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(ButtonWidth, ButtonHeight);
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setFontColor(m_fontColor);
}

void SpeedButton::setFontColor(QRgb colour)
{
    m_fontColor = colour;
    QPalette p = palette();
    p.setColor(QPalette::ButtonText, QColor::fromRgba(colour));
    p.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    setPalette(p);
}

void SpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
    emit mouseReleased(this, event->button());
}
