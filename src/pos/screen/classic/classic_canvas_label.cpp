/*
 * Draws a text at canvas scale, over a rounded box if one is set. Without word wrap, shownSize()
 * first shrinks the font if allowed, then shownText() cuts what still does not fit. Both are
 * worked out from the current width at each paint, so the setters only store a value and ask for a
 * repaint.
 */
#include "pos/screen/classic/classic_canvas_label.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include "pos/widgets/classic_canvas.h"

ClassicCanvasLabel::ClassicCanvasLabel(const QString& text, double size, bool bold, Qt::Alignment alignment,
                                       QWidget* parent)
    : QWidget(parent), m_text(text), m_size(size), m_bold(bold), m_alignment(alignment) {
    setAccessibleName(text);
}

void ClassicCanvasLabel::setText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    // The accessible name holds the whole text, even when the drawn one is cut.
    setAccessibleName(text);
    update();
}

void ClassicCanvasLabel::setColour(const QColor& colour) {
    m_colour = colour;
    update();
}

void ClassicCanvasLabel::setBox(const QColor& colour, double radius) {
    m_box = colour;
    m_radius = radius;
    update();
}

void ClassicCanvasLabel::setShrinkToFit(bool shrink) {
    m_shrink = shrink;
    update();
}

void ClassicCanvasLabel::setWordWrap(bool wrap) {
    m_wrap = wrap;
    update();
}

double ClassicCanvasLabel::shownSize() const {
    if (!m_shrink)
        return m_size;
    const double scale = ClassicCanvas::scaleFor(this);
    const QFont::Weight weight = m_bold ? QFont::Bold : QFont::Normal;
    // Leaves out the margin of 2 units on each side that paintEvent() keeps free.
    const double room = width() - 4 * scale;
    double size = m_size;
    // A size of 12 is measured at 12, 11 and so on down to 7; if none fits, 6 is returned
    // unmeasured.
    for (; size > 6.0; size -= 1.0) {
        if (QFontMetricsF(ClassicCanvas::font(size, scale, weight)).horizontalAdvance(m_text) <= room)
            break;
    }
    return size;
}

QString ClassicCanvasLabel::shownText() const {
    if (m_wrap)
        return m_text;
    const double scale = ClassicCanvas::scaleFor(this);
    const QFontMetricsF metrics(ClassicCanvas::font(shownSize(), scale, m_bold ? QFont::Bold : QFont::Normal));
    QString shown;
    // Each line is cut by itself, so a long one does not swallow those after it.
    for (const QString& line : m_text.split(u'\n'))
        shown += (shown.isEmpty() ? QString() : QStringLiteral("\n")) +
                 metrics.elidedText(line, Qt::ElideRight, width() - 4 * scale);
    return shown;
}

void ClassicCanvasLabel::paintEvent(QPaintEvent*) {
    const double scale = ClassicCanvas::scaleFor(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An invalid colour means no box. The box is drawn even when the text is empty.
    if (m_box.isValid()) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), m_radius * scale, m_radius * scale);
        painter.fillPath(box, m_box);
    }
    if (m_text.isEmpty())
        return;
    const QRectF area = QRectF(rect()).adjusted(2 * scale, 0, -2 * scale, 0);
    painter.setFont(ClassicCanvas::font(shownSize(), scale, m_bold ? QFont::Bold : QFont::Normal));
    painter.setPen(m_colour);
    if (m_wrap) {
        painter.drawText(area, int(m_alignment) | Qt::TextWordWrap, m_text);
        return;
    }
    painter.drawText(area, int(m_alignment), shownText());
}
