#pragma once

#include <QWidget>

#include <functional>

// The window's client area below the menu bar: paints the lavender-to-white
// background and reports every resize, which re-tiles the chart panels.
class ClientArea : public QWidget
{
    Q_OBJECT
public:
    explicit ClientArea(QWidget *parent = nullptr);

    std::function<void()> onResize;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};
