#pragma once

#include <QLabel>
#include <QWidget>

// The translucent box that names the trace under the pointer and shows the
// sample's values. It belongs to the window for the whole run; a chart panel
// only hosts it (as its parent) while it is shown.
class ReadoutBox : public QWidget
{
    Q_OBJECT
public:
    explicit ReadoutBox(QWidget *parent = nullptr);

    QLabel *LabelVector;
    QLabel *LabelCoordX;
    QLabel *LabelCoordY;

    // Sets a label's text colour, e.g. the trace's own colour for the name.
    static void setFontColor(QLabel *label, QRgb colour);
    static QRgb fontColor(const QLabel *label);

protected:
    void paintEvent(QPaintEvent *event) override;
};
