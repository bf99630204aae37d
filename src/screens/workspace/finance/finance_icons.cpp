/*
 * Paints the finance icons in code, without image files. The icon functions hand drawn() a lambda,
 * which runs at once on a transparent pixmap and comes back as a QIcon. Nothing is cached, so each
 * call paints anew.
 */
#include "screens/workspace/finance/finance_icons.h"

#include <QPainter>
#include <QPixmap>
#include <functional>

namespace FinanceIcons {

namespace {

// At a ratio of 2 the 30 × 30 pixels become a 15 × 15 coordinate space, which the lambdas draw in.
// The ratio has to be set before the painter opens, or the shapes would fill only a quarter of the
// pixmap.
QIcon drawn(const std::function<void(QPainter&)>& draw) {
    QPixmap pixmap(30, 30);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    // The painter must let go of the pixmap before it is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

QIcon prohibition() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(0xC6, 0x28, 0x28), 2));
        p.setBrush(Qt::NoBrush);
        // The 2-wide pen reaches 1 beyond the outline, so the ring spans 0.5 to 14.5 and is not
        // clipped.
        p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
        p.drawLine(QPointF(3.5, 11.5), QPointF(11.5, 3.5));
    });
}

QIcon cancelled() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xC6, 0x28, 0x28));
        p.drawRoundedRect(QRectF(1, 1, 13, 13), 3, 3);
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(4.5, 4.5), QPointF(10.5, 10.5));
        p.drawLine(QPointF(10.5, 4.5), QPointF(4.5, 10.5));
    });
}

QIcon active() {
    return drawn([](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2E, 0x7D, 0x32));
        p.drawRoundedRect(QRectF(1, 1, 13, 13), 3, 3);
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygonF({QPointF(4, 7.5), QPointF(6.5, 10), QPointF(11, 5)}));
    });
}

QIcon documentPdf() {
    return drawn([](QPainter& p) {
        p.setPen(QPen(QColor(0x8E, 0x24, 0x1B), 1));
        p.setBrush(QColor(0xE5, 0x39, 0x35));
        p.drawPolygon(QPolygonF({QPointF(2.5, 0.5), QPointF(10, 0.5), QPointF(13.5, 4), QPointF(13.5, 14.5),
                                 QPointF(2.5, 14.5)}));
        p.setPen(QPen(Qt::white, 1.4));
        p.drawLine(QPointF(5, 7), QPointF(11, 7));
        p.drawLine(QPointF(5, 9.5), QPointF(11, 9.5));
        p.drawLine(QPointF(5, 12), QPointF(9, 12));
    });
}

QIcon calendar() {
    return drawn([](QPainter& p) {
        const QColor ink(0x00, 0x67, 0x77);
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(1.5, 2.5, 12, 11), 1.5, 1.5);
        // Painted after the white body, so it covers the top as a header band from 2.5 to 5.5.
        p.fillRect(QRectF(1.5, 2.5, 12, 3), ink);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // Six day marks: columns start at x 3.5, 6.7 and 9.9, rows at y 7.2 and 10.0. The last
        // mark ends at 11.7 and 11.6, inside the body's edge at 13.5.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 3; ++column)
                p.drawRect(QRectF(3.5 + column * 3.2, 7.2 + row * 2.8, 1.8, 1.6));
        }
    });
}

QIcon debtClass(const QColor& colour, bool barred) {
    return drawn([colour, barred](QPainter& p) {
        if (barred) {
            p.setPen(QPen(colour, 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
            p.drawLine(QPointF(3.5, 11.5), QPointF(11.5, 3.5));
            // Leaves only the lambda; drawn() still finishes the icon, without the filled circle
            // below.
            return;
        }
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QRectF(1.5, 1.5, 12, 12));
    });
}

// The match is exact and case-sensitive, so "a" or an empty class gives black.
QColor classColour(const QString& debtClass) {
    if (debtClass == u"A")
        return QColor(0x2E, 0x7D, 0x32);
    if (debtClass == u"B")
        return QColor(0x15, 0x65, 0xC0);
    if (debtClass == u"C")
        return QColor(0xC6, 0x28, 0x28);
    return Qt::black;
}

}  // namespace FinanceIcons
