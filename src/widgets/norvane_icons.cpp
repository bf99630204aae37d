/*
 * Draws line icons in code instead of loading image files. Each public method passes a drawing to
 * render(), which runs it on a transparent pixmap for each of six sizes and collects the results
 * in one QIcon. The drawings use a grid of 24 by 24 units with y growing downwards, and take pen
 * and colour from the painter they are given.
 */
#include "widgets/norvane_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <cmath>
#include <functional>
#include <numbers>

namespace {

QIcon render(const QColor& requested, const NorvaneIcons::Drawing& draw) {
    // An invalid colour stands for the palette's text colour, read now: an icon already made does
    // not follow a later palette change.
    const QColor colour = requested.isValid() ? requested : QGuiApplication::palette().color(QPalette::Text);
    QIcon icon;
    for (int size : {16, 20, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The scale applies to the pen too: at 48 pixels the factor is 2, so the 1.8 line becomes
        // 3.6 pixels wide and the icon keeps its proportions.
        painter.scale(size / 24.0, size / 24.0);
        QPen pen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        draw(painter);
        // Painting must end before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Two curves mirrored about y = 12. Control points at 6.5 and 17.5 pull them only to about 7.9 and
// 16.1, which leaves room for the circle from 9 to 15.
void drawEye(QPainter& p) {
    QPainterPath outline;
    outline.moveTo(2.5, 12);
    outline.cubicTo(5.5, 6.5, 18.5, 6.5, 21.5, 12);
    outline.cubicTo(18.5, 17.5, 5.5, 17.5, 2.5, 12);
    p.drawPath(outline);
    p.drawEllipse(QPointF(12, 12), 3, 3);
}

}  // namespace

// The drawing is called once per size with a fresh painter, so settings it changes do not carry
// over to the next size.
QIcon NorvaneIcons::drawn(const Drawing& drawing, const QColor& colour) { return render(colour, drawing); }

QIcon NorvaneIcons::search(const QColor& colour) {
    return render(colour, [](QPainter& p) {
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        // The circle's edge on this diagonal lies at about 14.74, so the handle starts just
        // outside and its round cap closes the gap.
        p.drawLine(QPointF(15, 15), QPointF(20, 20));
    });
}

QIcon NorvaneIcons::mail(const QColor& colour) {
    return render(colour, [](QPainter& p) {
        p.drawRoundedRect(QRectF(3, 5.5, 18, 13), 2, 2);
        p.drawPolyline(QPolygonF({QPointF(3.5, 7), QPointF(12, 13), QPointF(20.5, 7)}));
    });
}

QIcon NorvaneIcons::lock(const QColor& colour) {
    return render(colour, [](QPainter& p) {
        p.drawRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 10.5);
        shackle.lineTo(8, 7.5);
        // Starts at the left end (8, 7.5) and, as negative angles run clockwise in Qt, passes over
        // the top to (16, 7.5).
        shackle.arcTo(QRectF(8, 3.5, 8, 8), 180, -180);
        shackle.lineTo(16, 10.5);
        p.drawPath(shackle);
        p.drawLine(QPointF(12, 14.5), QPointF(12, 16.5));
    });
}

QIcon NorvaneIcons::eye(const QColor& colour) { return render(colour, drawEye); }

QIcon NorvaneIcons::eyeOff(const QColor& colour) {
    return render(colour, [](QPainter& p) {
        drawEye(p);
        p.drawLine(QPointF(4, 4), QPointF(20, 20));
    });
}

QIcon NorvaneIcons::settings(const QColor& colour) {
    return render(colour, [](QPainter& p) {
        // A cog: eight teeth around a ring.
        QPainterPath cog;
        constexpr int teeth = 8;
        // Even steps lie on the outer radius and odd ones on the inner, each giving two points
        // 0.22 radians either side of its angle. Step 0 spans -0.22 to 0.22 at 9.0 and step 1
        // about 0.17 to 0.61 at 6.8, so the teeth narrow slightly towards the ring.
        for (int i = 0; i < teeth * 2; ++i) {
            const double angle = i * std::numbers::pi / teeth;
            for (double step : {-0.22, 0.22}) {
                const double radius = (i % 2 == 0) ? 9.0 : 6.8;
                const QPointF point(12 + radius * std::cos(angle + step),
                                    12 + radius * std::sin(angle + step));
                // The first point must move there, as a line on an empty path would start from (0,
                // 0).
                if (cog.elementCount() == 0)
                    cog.moveTo(point);
                else
                    cog.lineTo(point);
            }
        }
        cog.closeSubpath();
        p.drawPath(cog);
        p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
    });
}

QIcon NorvaneIcons::logout(const QColor& colour) {
    return render(colour, [](QPainter& p) {
        // The frame is left open on the right, where the arrow passes out through it.
        p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(5, 4), QPointF(5, 20), QPointF(10, 20)}));
        p.drawLine(QPointF(10, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
    });
}
