/*
 * Holds layout items in a plain list and deletes those still in it on destruction; an item removed
 * with takeAt() belongs to the caller.
 */
#include "widgets/item_list_layout.h"

ItemListLayout::~ItemListLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void ItemListLayout::addItem(QLayoutItem* item) { m_items.append(item); }

int ItemListLayout::count() const { return int(m_items.size()); }

// Gives nullptr outside the list, which is how Qt's walks over a layout find the end.
QLayoutItem* ItemListLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* ItemListLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}
