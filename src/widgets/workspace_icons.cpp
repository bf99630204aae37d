/*
 * Draws the workspace icons from strokes and hands the chosen drawing to NorvaneIcons::drawn() as
 * a callback, together with its colour. The shapes are coordinates in the 24-unit square, with y
 * growing downwards. They use the painter's pen and brush as they find them, and the one shape
 * that changes the brush puts it back.
 */
#include "widgets/workspace_icons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

#include "widgets/norvane_icons.h"

namespace {

// Paints on a 24-unit square with a round 1.8-unit pen.
void draw(QPainter& p, WorkspaceIcon kind) {
    // There is no default: a kind without a case would paint nothing, so a new icon needs its case
    // here.
    switch (kind) {
        case WorkspaceIcon::House:
            p.drawPolyline(QPolygonF({QPointF(3, 11), QPointF(12, 3.5), QPointF(21, 11)}));
            // The walls are open at the top and start at 9.5, close enough under the roof line
            // (about 8.9 at x = 5.5) for the thick strokes to join.
            p.drawPolyline(
                QPolygonF({QPointF(5.5, 9.5), QPointF(5.5, 20.5), QPointF(18.5, 20.5), QPointF(18.5, 9.5)}));
            p.drawPolyline(
                QPolygonF({QPointF(10, 20.5), QPointF(10, 14.5), QPointF(14, 14.5), QPointF(14, 20.5)}));
            break;
        case WorkspaceIcon::PosTerminal:
            p.drawRoundedRect(QRectF(3.5, 3.5, 17, 10.5), 1.5, 1.5);
            p.drawLine(QPointF(7, 7.5), QPointF(13, 7.5));
            // The stem runs from the screen's lower edge (3.5 + 10.5 = 14) to the top of the base
            // at 17.
            p.drawLine(QPointF(12, 14), QPointF(12, 17));
            p.drawRoundedRect(QRectF(5.5, 17, 13, 3.5), 1, 1);
            break;
        case WorkspaceIcon::Document: {
            QPainterPath sheet;
            sheet.moveTo(6, 3);
            sheet.lineTo(14, 3);
            sheet.lineTo(19, 8);
            sheet.lineTo(19, 21);
            sheet.lineTo(6, 21);
            sheet.closeSubpath();
            p.drawPath(sheet);
            // Only two sides of the folded corner are drawn; the outline's slant from (14, 3) to
            // (19, 8) is the third.
            p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(14, 8), QPointF(19, 8)}));
            p.drawLine(QPointF(9, 12.5), QPointF(16, 12.5));
            p.drawLine(QPointF(9, 16), QPointF(16, 16));
            break;
        }
        case WorkspaceIcon::Lorry: {
            p.drawRect(QRectF(2.5, 6, 12, 10));
            p.drawPolyline(QPolygonF({QPointF(14.5, 9), QPointF(18.5, 9), QPointF(21.5, 12.5),
                                      QPointF(21.5, 16), QPointF(14.5, 16)}));
            // The wheels reach up to 15.5, over the body's lower edge at 16. Filling them with the
            // application's Base colour hides that edge inside them, so they must come after the
            // body. The old brush is restored for whatever is painted next.
            const QBrush fill = p.brush();
            p.setBrush(QGuiApplication::palette().color(QPalette::Base));
            p.drawEllipse(QPointF(7, 17.5), 2, 2);
            p.drawEllipse(QPointF(17.5, 17.5), 2, 2);
            p.setBrush(fill);
            break;
        }
        case WorkspaceIcon::People:
            p.drawEllipse(QPointF(9, 8), 3.2, 3.2);
            // drawArc() takes sixteenths of a degree, counter-clockwise from three o'clock, so
            // this is the upper half of a circle of radius 6 around (9, 19.5).
            p.drawArc(QRectF(3, 13.5, 12, 12), 0, 180 * 16);
            p.drawEllipse(QPointF(16.5, 9), 2.5, 2.5);
            // The arc stops at 110 degrees, just past its top at about x = 16.1, and so stays
            // clear of the front figure's shoulders, which end at x = 15.
            p.drawArc(QRectF(13.5, 14, 8, 8), 0, 110 * 16);
            break;
        case WorkspaceIcon::Box: {
            QPainterPath cube;
            cube.moveTo(3, 7.5);
            cube.lineTo(12, 3);
            cube.lineTo(21, 7.5);
            cube.lineTo(21, 16.5);
            cube.lineTo(12, 21);
            cube.lineTo(3, 16.5);
            cube.closeSubpath();
            p.drawPath(cube);
            // The three inner edges meet at (12, 12), which makes the hexagon read as a cube.
            p.drawPolyline(QPolygonF({QPointF(3, 7.5), QPointF(12, 12), QPointF(21, 7.5)}));
            p.drawLine(QPointF(12, 12), QPointF(12, 21));
            break;
        }
        case WorkspaceIcon::Shapes: {
            QPainterPath triangle;
            triangle.moveTo(12, 3);
            triangle.lineTo(17, 11);
            triangle.lineTo(7, 11);
            triangle.closeSubpath();
            p.drawPath(triangle);
            // The circle and the square both span 13.5 to 20.5 vertically, so they stand on one
            // base line.
            p.drawEllipse(QPointF(7.5, 17), 3.5, 3.5);
            p.drawRect(QRectF(13.5, 13.5, 7, 7));
            break;
        }
        case WorkspaceIcon::Wallet:
            p.drawRoundedRect(QRectF(3, 6, 18, 14), 2, 2);
            // The flap is left open because both ends lie on the body's upper edge at y = 6.
            p.drawPolyline(QPolygonF({QPointF(5, 6), QPointF(16, 3.5), QPointF(17, 6)}));
            p.drawRoundedRect(QRectF(14, 11, 7, 5), 1, 1);
            p.drawPoint(QPointF(16.5, 13.5));
            break;
        case WorkspaceIcon::Receipt: {
            QPainterPath paper;
            paper.moveTo(6, 3);
            paper.lineTo(18, 3);
            paper.lineTo(18, 21);
            // Each turn cuts one tooth 4 units wide, from right to left: the low points are x =
            // 14, 10 and 6. Three teeth fill the paper's width of 12 exactly, so the count and the
            // step must change together.
            for (int i = 0; i < 3; ++i) {
                paper.lineTo(16 - 4 * i, 19.5);
                paper.lineTo(14 - 4 * i, 21);
            }
            paper.lineTo(6, 21);
            paper.closeSubpath();
            p.drawPath(paper);
            p.drawLine(QPointF(9, 8), QPointF(15, 8));
            p.drawLine(QPointF(9, 11.5), QPointF(15, 11.5));
            p.drawLine(QPointF(9, 15), QPointF(13, 15));
            break;
        }
        case WorkspaceIcon::SearchList:
            // The first row passes above the lens, whose top is at 9.5, and may be longer; the
            // other two stop short of its left edge at 11.
            p.drawLine(QPointF(3, 6), QPointF(12, 6));
            p.drawLine(QPointF(3, 11), QPointF(8.5, 11));
            p.drawLine(QPointF(3, 16), QPointF(8, 16));
            p.drawEllipse(QPointF(15, 13.5), 4, 4);
            p.drawLine(QPointF(18, 16.5), QPointF(21.5, 20));
            break;
        case WorkspaceIcon::Calendar:
            p.drawRoundedRect(QRectF(3.5, 5, 17, 15.5), 2, 2);
            p.drawLine(QPointF(3.5, 10), QPointF(20.5, 10));
            p.drawLine(QPointF(8, 3), QPointF(8, 7));
            p.drawLine(QPointF(16, 3), QPointF(16, 7));
            // A point is as wide as the pen, which is enough for a day mark.
            p.drawPoint(QPointF(8, 14));
            p.drawPoint(QPointF(12, 14));
            p.drawPoint(QPointF(16, 14));
            p.drawPoint(QPointF(8, 17.5));
            p.drawPoint(QPointF(12, 17.5));
            break;
        case WorkspaceIcon::Kanban:
            p.drawRoundedRect(QRectF(3, 3.5, 18, 17), 2, 2);
            // The columns are 3 wide with gaps of 1.5 and share their top at 7; just their heights
            // differ.
            p.drawRoundedRect(QRectF(6, 7, 3, 10), 0.8, 0.8);
            p.drawRoundedRect(QRectF(10.5, 7, 3, 6), 0.8, 0.8);
            p.drawRoundedRect(QRectF(15, 7, 3, 8), 0.8, 0.8);
            break;
        case WorkspaceIcon::Assistant: {
            // A four-pointed star around c with tips at distance r. Using the centre as the
            // control point of each curve bends the sides inwards.
            const auto sparkle = [&p](QPointF c, qreal r) {
                QPainterPath star;
                star.moveTo(c.x(), c.y() - r);
                star.quadTo(c, QPointF(c.x() + r, c.y()));
                star.quadTo(c, QPointF(c.x(), c.y() + r));
                star.quadTo(c, QPointF(c.x() - r, c.y()));
                star.quadTo(c, QPointF(c.x(), c.y() - r));
                p.drawPath(star);
            };
            sparkle(QPointF(10, 13.5), 7);
            sparkle(QPointF(18, 6), 3.2);
            break;
        }
        case WorkspaceIcon::Menu:
            p.drawLine(QPointF(4, 7), QPointF(20, 7));
            p.drawLine(QPointF(4, 12), QPointF(20, 12));
            p.drawLine(QPointF(4, 17), QPointF(20, 17));
            break;
        case WorkspaceIcon::Refresh: {
            // From 60 degrees the arc turns counter-clockwise to 345, leaving a gap of 75 degrees
            // at the right. The arrow head sits by its starting end, near (15.75, 5.5), so moving
            // one means moving the other.
            p.drawArc(QRectF(4.5, 4.5, 15, 15), 60 * 16, 285 * 16);
            p.drawPolyline(QPolygonF({QPointF(15.5, 3.5), QPointF(16.2, 6.2), QPointF(13.2, 7.4)}));
            break;
        }
        case WorkspaceIcon::Search:
            p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
            // The handle starts about 6.4 from the lens centre, just beyond the radius of 6; the
            // pen's width closes the gap.
            p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
            break;
        case WorkspaceIcon::Clear:
            p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
            p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
            break;
        case WorkspaceIcon::Plus:
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
            break;
        case WorkspaceIcon::Back:
            p.drawLine(QPointF(19, 12), QPointF(5, 12));
            // The middle point of the head is the shaft's left end, (5, 12), so that the strokes
            // meet in the tip.
            p.drawPolyline(QPolygonF({QPointF(11, 6), QPointF(5, 12), QPointF(11, 18)}));
            break;
    }
}

}  // namespace

// The lambda holds its own copy of `kind`, so it does not depend on this call's arguments when it
// runs.
QIcon WorkspaceIcons::icon(WorkspaceIcon kind, const QColor& colour) {
    return NorvaneIcons::drawn([kind](QPainter& painter) { draw(painter, kind); }, colour);
}
