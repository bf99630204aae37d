#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "pos/models/linha_pos.h"
#include "pos/models/pos_partial_close_line.h"
#include "services/decimal.h"

// The quantities chosen for a partial close of a ticket: which lines count (a quantity
// and a value above zero), how much of each is chosen, and the figures the screen shows.
// A line is known by its document line number, else its line number, else its row among
// the counting lines: two lines without numbers that sell the same article at the same
// price are still two lines, and a quantity chosen on one never applies to the other.
class PosPartialCloseSelection {
public:
    explicit PosPartialCloseSelection(const QList<LinhaPos>& ticketLines);

    // The counting lines, in the ticket's order.
    const QList<LinhaPos>& lines() const { return m_lines; }
    // The line's quantity as read (0 when it does not read) and the quantity chosen, in
    // thousandths.
    Quantity lineQuantity(int row) const;
    Quantity chosen(int row) const;
    // Adds `step` (-1 or +1) to the chosen quantity of the line, kept from 0 to the
    // line's quantity.
    void change(int row, int step);

    // The chosen lines with their quantities, in the ticket's order.
    QList<PosPartialCloseLine> selectedLines() const;
    Quantity totalQuantity() const;
    Quantity chosenQuantity() const;
    Money chosenAmount() const;
    Money openAmount() const;
    // The open amount less the chosen one, never below zero.
    Money leftOpen() const;
    // Something is chosen, and not everything (that would be a full close).
    bool mayContinue() const;

    // "2" for a whole number, else three decimals with a decimal comma ("1,500").
    static QString quantityText(Quantity quantity);
    // Two decimals with a decimal comma and " €".
    static QString moneyText(Money amount);

private:
    QString key(int row) const;

    QList<LinhaPos> m_lines;
    QHash<QString, Quantity> m_chosen;
};
