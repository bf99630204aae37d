/*
 * Turns a total, a slot count and any requested page into item indexes and captions, computed
 * afresh from the three stored numbers on each call.
 */
#include "pos/services/till/classic_pagination.h"

#include <QtGlobal>

namespace {

int wrapped(int value, int modulus) {
    const int rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

}  // namespace

ClassicPagination::ClassicPagination(int total, int slotCount, int requestedPage)
    : m_total(qMax(total, 0)), m_slots(slotCount), m_requestedPage(requestedPage) {}

int ClassicPagination::capacity() const { return isPaged() ? m_slots - 2 : m_slots; }

int ClassicPagination::pages() const {
    const int perPage = capacity();
    // A paged grid of two slots or fewer has no room for items; answering one page keeps zero out
    // of the division below and of the modulus in wrapped().
    if (m_total == 0 || perPage <= 0)
        return 1;
    return (m_total + perPage - 1) / perPage;
}

int ClassicPagination::page() const { return wrapped(m_requestedPage, pages()); }

int ClassicPagination::next() const { return wrapped(page() + 1, pages()); }

int ClassicPagination::previous() const { return wrapped(page() - 1, pages()); }

std::optional<int> ClassicPagination::item(int slot) const {
    if (slot < 0 || slot >= m_slots)
        return std::nullopt;
    if (isPaged() && slot < 2)
        return std::nullopt;
    // With 20 items in 10 slots a page holds 8, so slot 2 of page 1 gives 2 + 8 - 2 = 8. The
    // 64-bit product cannot overflow.
    const qint64 index = qint64(slot) + qint64(page()) * capacity() - (isPaged() ? 2 : 0);
    if (index < m_total)
        return int(index);
    return std::nullopt;
}

QString ClassicPagination::label(int slot) const {
    if (slot == 0)
        return QStringLiteral("< Pag ") + QString::number(previous() + 1);
    return QStringLiteral("Pag ") + QString::number(next() + 1) + QStringLiteral(" >");
}
