/*
 * Places items line by line, with arrange() behind both measuring and placing, so that the height
 * reported for a width matches the lines laid out at that width. heightForWidth() runs it without
 * moving the items; setGeometry() runs it again and moves them. Empty items are passed over and
 * take no spacing.
 */
#include "widgets/workspace_flow_layout.h"

#include <QWidget>
#include <algorithm>

WorkspaceFlowLayout::WorkspaceFlowLayout(QWidget* parent, int spacing) : ItemListLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

int WorkspaceFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The widest and the tallest item minimum, not their sum, since each item can have a line of its
// own.
QSize WorkspaceFlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : m_items) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

// Asks for room for everything on one line: widths 40, 40 and 30 with a spacing of 12 give 134,
// plus the margins.
QSize WorkspaceFlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += (width > 0 ? m_spacing : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void WorkspaceFlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int WorkspaceFlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins margins = contentsMargins();
    const QRect room = rect.marginsRemoved(margins);
    int x = room.x();
    int y = room.y();
    int lineHeight = 0;
    // The items of the current line, placed once the line's height is known (so that
    // each is centred vertically on its line).
    QList<std::pair<QLayoutItem*, QRect>> line;
    // The layout's alignment places each line: to the right end (Qt::AlignRight), or with
    // the room left over shared between its items (Qt::AlignJustify); else from the left.
    const Qt::Alignment placing = alignment();
    const auto flush = [&] {
        if (apply && !line.isEmpty()) {
            const int free = room.right() + 1 - (line.last().second.right() + 1);
            const int gaps = int(line.size()) - 1;
            for (qsizetype i = 0; i < line.size(); ++i) {
                auto& [item, box] = line[i];
                // Item i moves by its share of the free room: 20 over 3 items shifts them by 0, 10
                // and 20. An item alone has no gap to widen.
                if (free > 0 && (placing & Qt::AlignJustify) && gaps > 0)
                    box.moveLeft(box.left() + free * int(i) / gaps);
                else if (free > 0 && (placing & Qt::AlignRight))
                    box.moveLeft(box.left() + free);
                box.moveTop(box.top() + (lineHeight - box.height()) / 2);
                item->setGeometry(box);
            }
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        QSize size = item->sizeHint();
        // A hint of 300 in a room of 200 is cut to 200, but a minimum of 250 keeps it at 250.
        size.setWidth(std::min(size.width(), std::max(room.width(), item->minimumSize().width())));
        // The first test keeps an item too wide for the room from leaving an empty line before it.
        // In a room of 100 with spacing 12 and widths 40, 40 and 30, the third would span 104 to
        // 134, so it wraps.
        if (x > room.x() && x + size.width() > room.right() + 1) {
            flush();
            x = room.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        line.append({item, QRect(QPoint(x, y), size)});
        x += size.width() + m_spacing;
        lineHeight = std::max(lineHeight, size.height());
    }
    // The loop places a line only when the next one starts, so the last is still waiting.
    flush();
    // y already includes the top margin; without items the result is just the two margins.
    return y + lineHeight - rect.y() + margins.bottom();
}
