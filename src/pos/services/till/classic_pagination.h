#pragma once

#include <QString>
#include <optional>

// The pages of a grid of `slotCount` buttons over `total` items. When the items do not fit,
// slots 0 and 1 become the page buttons and each page shows slotCount − 2 items from slot 2 on.
// Made afresh for every drawing of the grid; the requested page may be any number and is
// taken modulo the page count, so page numbers wrap both ways.
class ClassicPagination {
public:
    ClassicPagination(int total, int slotCount, int requestedPage);

    int capacity() const;
    int pages() const;
    int page() const;
    int next() const;
    int previous() const;
    // The index of the item in the slot; none for a page button or an empty slot.
    std::optional<int> item(int slot) const;
    // The caption of a page button: "< Pag n" in slot 0, "Pag n >" in the other.
    QString label(int slot) const;
    bool isPaged() const { return m_total > m_slots; }

private:
    int m_total;
    int m_slots;
    int m_requestedPage;
};
