#pragma once

#include <QWidget>

// A rotary dial whose value is an angle in degrees from -180 to 180: 0 points
// right, positive angles turn anticlockwise. Dragging with the left button turns
// it to the angle of the pointer around its centre; every change while dragging
// raises valueChanged, and the release raises it once more when the value differs
// from the value at the press. setValue raises nothing.
class ArcDial : public QWidget
{
    Q_OBJECT
public:
    explicit ArcDial(QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double degrees);

    // The angle of a point in this widget's coordinates around the centre.
    double angleAt(QPointF pos) const;

signals:
    void valueChanged(double degrees);
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void turnTo(QPointF pos);

    double m_value = 0;
    double m_valueAtPress = 0;
    bool m_dragging = false;
};
