/*
 * Shows a base picture and child widgets on a surface measured in fixed units, whatever the
 * widget's size. A resize leads to relayout, which works out scale and origin, moves the placed
 * widgets through toPixels and then reports a change. paintEvent uses the same scale and origin,
 * which keeps picture and controls aligned.
 */
#include "pos/widgets/classic_canvas.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

ClassicCanvas::ClassicCanvas(const QString& baseImage, QWidget* parent)
    : QWidget(parent), m_baseImage(baseImage), m_background(0xec, 0xec, 0xf1) {
    // A tenth of the 970 by 600 units, which gives a scale of 0.1.
    setMinimumSize(97, 60);
}

void ClassicCanvas::setBackground(const QColor& colour) {
    m_background = colour;
    update();
}

void ClassicCanvas::setMarginColour(const QColor& colour) {
    m_margin = colour;
    update();
}

void ClassicCanvas::place(QWidget* child, const QRectF& units) {
    if (child->parentWidget() != this)
        child->setParent(this);
    // Placing a widget again replaces its entry, and entries of deleted widgets are dropped on the
    // way.
    m_placed.removeIf([child](const Placed& placed) { return !placed.widget || placed.widget == child; });
    m_placed.append(Placed{child, units});
    child->setGeometry(toPixels(units));
    // Needed because setParent hides the widget it moves.
    child->show();
}

QRectF ClassicCanvas::unitsOf(const QWidget* child) const {
    for (const Placed& placed : m_placed) {
        if (placed.widget == child)
            return placed.units;
    }
    // A widget that was not placed gives an empty rectangle.
    return {};
}

QRect ClassicCanvas::toPixels(const QRectF& units) const {
    const double left = m_origin.x() + units.left() * m_scale;
    const double top = m_origin.y() + units.top() * m_scale;
    const double right = m_origin.x() + units.right() * m_scale;
    const double bottom = m_origin.y() + units.bottom() * m_scale;
    // The edges are rounded, not the width and height, so neighbours that share an edge in units
    // share it in pixels. At scale 1.5 and origin 0, units 1 to 2 become pixels 2 to 3 and units 2
    // to 3 become pixels 3 to 5.
    const int x = int(std::lround(left));
    const int y = int(std::lround(top));
    return QRect(x, y, int(std::lround(right)) - x, int(std::lround(bottom)) - y);
}

double ClassicCanvas::scaleFor(const QWidget* widget) {
    // Starts at the widget itself, so a canvas gets its own scale.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (const auto* canvas = qobject_cast<const ClassicCanvas*>(w))
            return canvas->scale();
    }
    return 1.0;
}

QFont ClassicCanvas::font(double units, double scale, QFont::Weight weight) {
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // Qt needs a pixel size above zero, which a small scale could round away.
    f.setPixelSize(std::max(1, int(std::lround(units * scale))));
    f.setWeight(weight);
    return f;
}

void ClassicCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ClassicCanvas::relayout() {
    // At 1940 by 900 pixels the ratios are 2 and 1.5: the smaller one fits both ways, the surface
    // is 1455 wide and starts at 242.5.
    const double scale = std::min(width() / unitsWide, height() / unitsHigh);
    const QPointF origin((width() - unitsWide * scale) / 2.0, (height() - unitsHigh * scale) / 2.0);
    // Compared before the members below are overwritten.
    const bool changed = !qFuzzyCompare(scale, m_scale) || origin != m_origin;
    m_scale = scale;
    m_origin = origin;
    for (const Placed& placed : std::as_const(m_placed)) {
        if (placed.widget)
            placed.widget->setGeometry(toPixels(placed.units));
    }
    // Comes last, so that receivers find the new scale and geometry in place; a moved origin alone
    // also triggers it.
    if (changed)
        emit scaleChanged(m_scale);
}

void ClassicCanvas::paintEvent(QPaintEvent*) {
    // The flag is set before loading, so a picture that cannot be read is not tried again at each
    // paint.
    if (!m_baseRead) {
        m_baseRead = true;
        if (!m_baseImage.isEmpty())
            m_base = QPixmap(m_baseImage);
    }
    QPainter painter(this);
    painter.fillRect(rect(), m_margin);
    const QRectF area(m_origin, QSizeF(unitsWide * m_scale, unitsHigh * m_scale));
    painter.fillRect(area, m_background);
    if (!m_base.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(area, m_base, QRectF(m_base.rect()));
    }
}
