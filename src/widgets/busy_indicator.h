#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A small turning arc that shows that something is running. It turns only while shown.
class BusyIndicator : public QWidget {
    Q_OBJECT

public:
    explicit BusyIndicator(QWidget* parent = nullptr, int diameter = 18);

    void setColour(const QColor& colour);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    QColor m_colour;
    int m_diameter;
    int m_angle = 0;
};
