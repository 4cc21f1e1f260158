#include "SpeedButton.h"

#include <QApplication>
#include <QHash>
#include <QMouseEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace {
constexpr int ButtonWidth = 16;
constexpr int ButtonHeight = 22;

// The style caches what it draws under the identity of the palette it is
// given, and every widget palette is an object of its own: drawn with its own
// palette, each button ever made would add cache entries (up to the pixmap
// cache's limit, and Qt keeps their string keys beyond it). Buttons of one
// text colour therefore draw with one shared palette.
const QPalette &sharedPalette(QRgb colour)
{
    static QHash<QRgb, QPalette> palettes;
    auto it = palettes.find(colour);
    if (it == palettes.end()) {
        QPalette p = QApplication::palette();
        p.setColor(QPalette::ButtonText, QColor::fromRgba(colour));
        p.setColor(QPalette::WindowText, QColor::fromRgba(colour));
        it = palettes.insert(colour, p);
    }
    return *it;
}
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

void SpeedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.palette = sharedPalette(m_fontColor);
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
}
