/*
 * Draws a three-quarter arc whose starting angle a timer moves on. The show and hide events start
 * and stop that timer, so a hidden indicator asks for no repaints.
 */
#include "widgets/busy_indicator.h"

#include <QPainter>

BusyIndicator::BusyIndicator(QWidget* parent, int diameter) : QWidget(parent), m_diameter(diameter) {
    setObjectName(QStringLiteral("busyIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(diameter, diameter);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Steps of 8 degrees every 16 ms make a turn in 45 ticks, about 720 ms; 352 + 8 wraps to
        // 0.
        m_angle = (m_angle + 8) % 360;
        update();
    });
}

void BusyIndicator::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

QSize BusyIndicator::sizeHint() const { return QSize(m_diameter, m_diameter); }

void BusyIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The default diameter of 18 gives a pen of 2.25; below 16 the minimum of 2 applies.
    const qreal width = std::max(2.0, m_diameter / 8.0);
    QPen pen(m_colour.isValid() ? m_colour : palette().color(QPalette::WindowText), width, Qt::SolidLine,
             Qt::RoundCap);
    painter.setPen(pen);
    // Inset by a whole pen width, so that the stroke and its round caps are not clipped.
    const QRectF box = QRectF(rect()).adjusted(width, width, -width, -width);
    // Qt angles count in sixteenths of a degree, anticlockwise.
    painter.drawArc(box, -m_angle * 16, 270 * 16);
}

void BusyIndicator::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer.start();
}

void BusyIndicator::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}
