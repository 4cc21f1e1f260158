#pragma once

#include <QToolButton>

// The small flat button that sits in a chart panel's corner ("X" closes the
// panel, "R" reverses it). It reports which mouse button was released over it,
// because only a left-button release acts.
class SpeedButton : public QToolButton
{
    Q_OBJECT
public:
    explicit SpeedButton(const QString &text, QWidget *parent = nullptr);

    void setFontColor(QRgb colour);
    QRgb fontColor() const { return m_fontColor; }

signals:
    void mouseReleased(SpeedButton *button, Qt::MouseButton mouseButton);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRgb m_fontColor = 0xFFFF0000;
};
