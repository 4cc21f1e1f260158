/*
 * Builds a hidden, translucent read-out box of 104 by 49 pixels holding three bold white labels
 * stacked at y 2, 16 and 30. paintEvent fills the box and outlines it, and the opacity effect
 * draws the whole widget, labels included, at 60 percent. The static colour helpers write and read
 * a label's WindowText palette entry, and makeLabel uses the setter for the labels' first colour.
 * The labels start empty apart from the "x=" and "y=" prefixes, so callers fill them and show the
 * box.
 */
#include "ReadoutBox.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>

namespace {
constexpr QRgb Fill = 0xFF9370DB;   // medium purple
constexpr QRgb Stroke = 0xFF2F4F4F; // dark slate grey
constexpr QRgb LabelText = 0xFFFFFFFF;

QLabel *makeLabel(QWidget *parent, const char *name, int y, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    // At x 2 and 100 wide, each label leaves a 2-pixel margin on both sides of the 104-pixel box.
    label->setGeometry(2, y, 100, 17);
    label->setWordWrap(false);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    ReadoutBox::setFontColor(label, LabelText);
    return label;
}
}

ReadoutBox::ReadoutBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Rectangle1"));
    setGeometry(8, 8, 104, 49);
    // The box never takes the pointer: it must not hide the trace under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The widget becomes the effect's parent, so the effect is deleted with the box.
    auto *opacity = new QGraphicsOpacityEffect(this);
    opacity->setOpacity(0.6);
    setGraphicsEffect(opacity);
    LabelVector = makeLabel(this, "LabelVector", 2, QString());
    LabelCoordX = makeLabel(this, "LabelCoordX", 16, QStringLiteral("x="));
    LabelCoordY = makeLabel(this, "LabelCoordY", 30, QStringLiteral("y="));
    // Starts hidden, so nothing shows until a caller fills the labels and shows the box.
    hide();
}

void ReadoutBox::setFontColor(QLabel *label, QRgb colour)
{
    QPalette p = label->palette();
    // fromRgba keeps the alpha byte, so fontColor reads back the same QRgb that was set.
    p.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(p);
}

QRgb ReadoutBox::fontColor(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText).rgba();
}

void ReadoutBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setPen(QColor::fromRgba(Stroke));
    p.setBrush(QColor::fromRgba(Fill));
    // Shrunk by one pixel so that the outline's right and bottom edges fall inside the widget
    // rather than just past it.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
