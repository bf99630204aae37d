/*
 * Paints the icons as strokes on a 24-unit square and returns them as QIcon. The caller's kind
 * picks one branch of a painter callback, which goes to NorvaneIcons::drawn together with the
 * colour. The branches only add shapes and leave the pen as they find it, so line width and colour
 * come from outside. Both thumbs share one helper, and the downward one is the same drawing
 * mirrored.
 */
#include "screens/ai/ai_icons.h"

#include <QPainter>
#include <QPainterPath>

#include "widgets/norvane_icons.h"

namespace {

// Draws the upright hand and, as a separate rectangle to its left, the cuff. The hand's left edge
// at x = 8 is also the cuff's right edge (3.5 + 4.5), so the two shapes meet without a gap.
void drawThumb(QPainter& p, bool filled) {
    QPainterPath hand;
    hand.moveTo(8, 10.5);
    hand.lineTo(11.5, 3.5);
    hand.cubicTo(13.5, 3.5, 14.5, 5, 14, 7);
    hand.lineTo(13.3, 9.5);
    hand.lineTo(18.5, 9.5);
    hand.cubicTo(20, 9.5, 21, 10.8, 20.6, 12.2);
    hand.lineTo(18.8, 18.8);
    hand.cubicTo(18.5, 19.8, 17.6, 20.5, 16.6, 20.5);
    hand.lineTo(8, 20.5);
    hand.closeSubpath();
    // The fill takes the pen's colour, so a solid thumb matches its outline. The brush stays set
    // for the cuff as well; without `filled` both keep the brush the painter came with.
    if (filled)
        p.setBrush(p.pen().color());
    p.drawPath(hand);
    p.drawRect(QRectF(3.5, 10.5, 4.5, 10));
}

}  // namespace

QIcon AiIcons::icon(AiIcon kind, const QColor& colour, bool filled) {
    // The callback holds copies of `kind` and `filled`, so it does not depend on this call's
    // arguments still existing when it runs.
    return NorvaneIcons::drawn(
        [kind, filled](QPainter& p) {
            switch (kind) {
                case AiIcon::LastQuestion: {
                    QPainterPath arc;
                    arc.moveTo(19, 18);
                    arc.cubicTo(19, 10, 15, 8, 6, 8);
                    p.drawPath(arc);
                    p.drawPolyline(QPolygonF({QPointF(10, 4), QPointF(6, 8), QPointF(10, 12)}));
                    break;
                }
                case AiIcon::ToBottom:
                    p.drawLine(QPointF(12, 4), QPointF(12, 16));
                    p.drawPolyline(QPolygonF({QPointF(7, 11), QPointF(12, 16), QPointF(17, 11)}));
                    p.drawLine(QPointF(5, 20), QPointF(19, 20));
                    break;
                case AiIcon::Clear:
                    p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
                    p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 3.5), QPointF(14.5, 3.5), QPointF(15, 6.5)}));
                    p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20.5), QPointF(17, 20.5), QPointF(18, 6.5)}));
                    p.drawLine(QPointF(10, 10), QPointF(10, 17));
                    p.drawLine(QPointF(14, 10), QPointF(14, 17));
                    break;
                case AiIcon::Copy:
                    p.drawRoundedRect(QRectF(8.5, 8.5, 11, 12), 1.5, 1.5);
                    p.drawPolyline(QPolygonF({QPointF(15.5, 5.5), QPointF(15.5, 3.5), QPointF(4.5, 3.5),
                                              QPointF(4.5, 15.5), QPointF(6.5, 15.5)}));
                    break;
                case AiIcon::Sql:
                    p.drawEllipse(QRectF(5, 3.5, 14, 5));
                    p.drawLine(QPointF(5, 6), QPointF(5, 18));
                    p.drawLine(QPointF(19, 6), QPointF(19, 18));
                    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three
                    // o'clock. Start and span of 180 * 16 = 2880 therefore run from the left edge
                    // through the bottom to the right edge, which gives only the front half of
                    // each ring.
                    p.drawArc(QRectF(5, 15.5, 14, 5), 180 * 16, 180 * 16);
                    p.drawArc(QRectF(5, 9.5, 14, 5), 180 * 16, 180 * 16);
                    break;
                case AiIcon::Sources: {
                    QPainterPath book;
                    book.moveTo(12, 7);
                    book.cubicTo(9, 4.5, 5.5, 4.5, 3, 5.5);
                    book.lineTo(3, 19);
                    book.cubicTo(5.5, 18, 9, 18, 12, 20);
                    book.cubicTo(15, 18, 18.5, 18, 21, 19);
                    book.lineTo(21, 5.5);
                    book.cubicTo(18.5, 4.5, 15, 4.5, 12, 7);
                    // The outline has come back to the top of the fold at (12, 7); this last
                    // stroke draws the spine down to (12, 20).
                    book.lineTo(12, 20);
                    p.drawPath(book);
                    break;
                }
                case AiIcon::Download:
                    p.drawLine(QPointF(12, 3.5), QPointF(12, 15));
                    p.drawPolyline(QPolygonF({QPointF(7, 10), QPointF(12, 15), QPointF(17, 10)}));
                    p.drawPolyline(QPolygonF({QPointF(4, 15), QPointF(4, 20), QPointF(20, 20), QPointF(20, 15)}));
                    break;
                case AiIcon::ThumbUp:
                    drawThumb(p, filled);
                    break;
                case AiIcon::ThumbDown:
                    // Move first, then flip: a point at y lands at 24 - y, so the thumb's tip at
                    // 3.5 is drawn at 20.5. In the opposite order it would land at -27.5, outside
                    // the square.
                    p.translate(0, 24);
                    p.scale(1, -1);
                    drawThumb(p, filled);
                    break;
                case AiIcon::PutQuestion: {
                    // A pencil: the question goes back into the field to be edited.
                    QPainterPath pencil;
                    pencil.moveTo(4, 20);
                    pencil.lineTo(5, 15.5);
                    pencil.lineTo(15.5, 5);
                    pencil.lineTo(19, 8.5);
                    pencil.lineTo(8.5, 19);
                    pencil.closeSubpath();
                    p.drawPath(pencil);
                    p.drawLine(QPointF(13, 7.5), QPointF(16.5, 11));
                    break;
                }
                case AiIcon::Duration:
                    // A stopwatch: the dial, the crown on top and one hand.
                    p.drawEllipse(QRectF(4.5, 6.5, 15, 15));
                    p.drawLine(QPointF(10, 3), QPointF(14, 3));
                    p.drawLine(QPointF(12, 3), QPointF(12, 6.5));
                    p.drawLine(QPointF(12, 14), QPointF(15, 10.5));
                    break;
            }
        },
        colour);
}
