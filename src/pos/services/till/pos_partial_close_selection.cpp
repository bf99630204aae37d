/*
 * Keeps the quantities picked for a partial close and derives the figures of the screen from them.
 * The constructor fixes the list of counting lines, change alters the picks, and the sums are
 * worked out afresh from both at each call. Picks are stored under the line's key, and a line with
 * nothing picked has no entry.
 */
#include "pos/services/till/pos_partial_close_selection.h"

#include <algorithm>

#include "pos/models/pos_money.h"
#include "pos/services/till/pos_pedido_utils.h"

PosPartialCloseSelection::PosPartialCloseSelection(const QList<LinhaPos>& ticketLines) {
    for (const LinhaPos& line : ticketLines) {
        if (linhaContaParaParcial(line))
            m_lines.append(line);
    }
}

QString PosPartialCloseSelection::key(int row) const {
    const LinhaPos& line = m_lines.at(row);
    if (const QString number = line.documentLineNumber.trimmed(); !number.isEmpty())
        return QStringLiteral("d|") + number;
    if (const QString number = line.lineNumber.trimmed(); !number.isEmpty())
        return QStringLiteral("n|") + number;
    return QStringLiteral("r|") + QString::number(row);
}

// Text that does not read becomes 0, which is then also the upper limit in change, so nothing can
// be picked on such a line.
Quantity PosPartialCloseSelection::lineQuantity(int row) const {
    return Quantity::read(m_lines.at(row).quantity, DecimalText::Convention::Pos).value_or(Quantity());
}

Quantity PosPartialCloseSelection::chosen(int row) const { return m_chosen.value(key(row), Quantity()); }

void PosPartialCloseSelection::change(int row, int step) {
    // Only this method accepts a row outside the list; lineQuantity and chosen need a valid one.
    if (row < 0 || row >= m_lines.size())
        return;
    // Units are thousandths, so 1000 is one whole piece.
    const Quantity one = Quantity::fromUnits(1000);
    // Just the sign of `step` is used: the move is one whole piece whatever its size.
    const Quantity moved = step < 0 ? chosen(row).saturatingAdd(-one) : chosen(row).saturatingAdd(one);
    // With 1,500 on the line, going up gives 1,000 and then 1,500, and one step down from there
    // gives 0,500. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp forbids.
    const Quantity value = std::clamp(moved, Quantity(), std::max(Quantity(), lineQuantity(row)));
    if (value.isPositive())
        m_chosen.insert(key(row), value);
    else
        m_chosen.remove(key(row));
}

QList<PosPartialCloseLine> PosPartialCloseSelection::selectedLines() const {
    QList<PosPartialCloseLine> selected;
    for (int row = 0; row < m_lines.size(); ++row) {
        if (const Quantity quantity = chosen(row); quantity.isPositive())
            selected.append(PosPartialCloseLine::fromLinha(m_lines.at(row), quantity));
    }
    return selected;
}

Quantity PosPartialCloseSelection::totalQuantity() const {
    Quantity total;
    for (int row = 0; row < m_lines.size(); ++row)
        total = total.saturatingAdd(lineQuantity(row));
    return total;
}

Quantity PosPartialCloseSelection::chosenQuantity() const {
    Quantity total;
    for (int row = 0; row < m_lines.size(); ++row)
        total = total.saturatingAdd(chosen(row));
    return total;
}

Money PosPartialCloseSelection::chosenAmount() const {
    Money total;
    // The amount is read from the partial line turned back into a LinhaPos, not from the ticket's
    // own line, whose total covers the full quantity.
    for (const PosPartialCloseLine& line : selectedLines()) {
        if (line.ticketQuantity && line.ticketQuantity->isPositive())
            total = total + PosMoney::readMoney(line.toLinhaPos().lineTotal);
    }
    return total;
}

Money PosPartialCloseSelection::openAmount() const {
    Money total;
    for (const LinhaPos& line : m_lines)
        total = total + PosMoney::readMoney(line.lineTotal);
    return total;
}

Money PosPartialCloseSelection::leftOpen() const {
    const Money left = openAmount() - chosenAmount();
    return left.isNegative() ? Money() : left;
}

bool PosPartialCloseSelection::mayContinue() const {
    const Quantity chosenTotal = chosenQuantity();
    // With 3 on the ticket, 1 or 2 chosen may continue, 0 and 3 may not.
    return chosenTotal.isPositive() && chosenTotal < totalQuantity();
}

QString PosPartialCloseSelection::quantityText(Quantity quantity) {
    // 2000 thousandths leave no remainder and show as 2; 1500 leave 500 and show as 1,500.
    return quantity.toText(quantity.units() % 1000 == 0 ? 0 : 3, u',');
}

QString PosPartialCloseSelection::moneyText(Money amount) { return PosMoney::formatMoney(amount) + QStringLiteral(" €"); }
