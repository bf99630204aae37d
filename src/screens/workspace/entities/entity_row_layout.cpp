/*
 * Places a row's children next to each other or one below the other, depending on the width. One
 * routine both measures and places, so a height query and the later placing agree.
 */
#include "screens/workspace/entities/entity_row_layout.h"

#include <algorithm>

EntityRowLayout::EntityRowLayout(QWidget* parent) : ItemListLayout(parent) { setContentsMargins(0, 0, 0, 14); }

int EntityRowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize EntityRowLayout::minimumSize() const { return QSize(120, 0); }

QSize EntityRowLayout::sizeHint() const { return QSize(sideBySideWidth, heightForWidth(sideBySideWidth)); }

void EntityRowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int EntityRowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const int count = int(m_items.size());
    // An empty row takes just its bottom margin; returning here also keeps count, the divisor
    // below, from being zero.
    if (count == 0)
        return contentsMargins().bottom();
    int height = 0;
    if (inner.width() >= sideBySideWidth) {
        // Three children at width 900 get (900 - 28) / 3 = 290 each; the integer division drops
        // the remainder.
        const int share = (inner.width() - 14 * (count - 1)) / count;
        for (int i = 0; i < count; ++i) {
            QLayoutItem* item = m_items.at(i);
            const int h = item->hasHeightForWidth() ? item->heightForWidth(share) : item->sizeHint().height();
            if (apply)
                item->setGeometry(QRect(inner.x() + i * (share + 14), inner.y(), share, h));
            height = std::max(height, h);
        }
    } else {
        int y = 0;
        for (int i = 0; i < count; ++i) {
            QLayoutItem* item = m_items.at(i);
            const int h =
                item->hasHeightForWidth() ? item->heightForWidth(inner.width()) : item->sizeHint().height();
            if (apply)
                item->setGeometry(QRect(inner.x(), inner.y() + y, inner.width(), h));
            // No gap follows the last child: two stacked children of height 100 give 212, or 226
            // with the bottom margin.
            y += h + (i + 1 < count ? 12 : 0);
        }
        height = y;
    }
    return height + contentsMargins().bottom();
}
