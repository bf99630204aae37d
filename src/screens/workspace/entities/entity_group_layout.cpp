/*
 * Flows a group's children in wrapping lines that shrink with the space on offer. One routine,
 * arrange, does both the measuring and the placing: heightForWidth runs it on a rectangle of
 * height 0 with placing off, and setGeometry runs it with placing on. Both passes follow the same
 * rules, so the reported height matches the lines that are laid out later.
 */
#include "screens/workspace/entities/entity_group_layout.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

EntityGroupLayout::EntityGroupLayout(QWidget* parent) : ItemListLayout(parent) { setContentsMargins(14, 14, 14, 14); }

double EntityGroupLayout::factor(int innerWidth) { return std::clamp(double(innerWidth) / fullWidth, 0.0, 1.0); }

int EntityGroupLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize EntityGroupLayout::minimumSize() const {
    const QMargins margins = contentsMargins();
    return QSize(margins.left() + margins.right() + 60, margins.top() + margins.bottom());
}

// The 28 is the left and right margins of 14, which leaves an inner width of 630 and a factor of
// exactly 1.
QSize EntityGroupLayout::sizeHint() const { return QSize(fullWidth + 28, heightForWidth(fullWidth + 28)); }

void EntityGroupLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int EntityGroupLayout::arrange(const QRect& rect, bool apply) const {
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const double scale = factor(inner.width());
    const int gap = int(std::lround(12 * scale));
    int x = inner.x();
    int y = inner.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        QWidget* widget = item->widget();
        if (widget && widget->isHidden())
            continue;
        const QVariant wanted = widget ? widget->property("nvWidth") : QVariant();
        const QSize hint = item->sizeHint();
        const int width = wanted.isValid() ? int(std::lround(std::clamp(wanted.toInt(), 0, fullWidth) * scale))
                                           : hint.width();
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : hint.height();
        // The first child of a line stays there however wide it is. QRect::right() is x + width -
        // 1, hence the + 1 that lets an exact fit pass.
        if (x > inner.x() && x + width > inner.right() + 1) {
            x = inner.x();
            y += lineHeight + 10;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(x, y, width, height));
        x += width + gap;
        lineHeight = std::max(lineHeight, height);
    }
    const QMargins margins = contentsMargins();
    return y + lineHeight - rect.y() + margins.bottom();
}
