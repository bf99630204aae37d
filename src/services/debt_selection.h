#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include "services/decimal.h"
#include "services/row.h"

// The money conversions of the debt receipt: amounts in whole cents, read from the back
// office's money texts and written in its wire form and in the screen form.

// The amount of a money text, rounded to cents half away from zero on the third decimal
// ("2,345" is 2,35; "-2,345" is -2,35; "0,0049" is 0). White space anywhere is ignored;
// with a comma present, points are thousands separators ("1.234,56"), otherwise a point is
// the decimal mark ("1.234" is 1,23). An empty text is 0. Anything else that is not a sign,
// digits and optionally a point and digits, and an amount beyond the range of Money, raise
// FormatException "Indique um valor numérico válido.".
Money debtCents(QStringView text);

// The wire form: an optional "-", the whole units without grouping, ".", two digits
// ("-1234.56").
QString debtDecimal(Money amount);

// The screen form: an optional "-", the whole units grouped by "." in threes, ",", two
// digits ("-1.234,56").
QString debtMoney(Money amount);

// The open debts of one customer as the debt receipt view shows them (oldest due date
// first), the amount the receipt would pay on each and the rows it pays.
//
// Every amount lies between 0 and its row's debt, with the debt's sign. The view adds and
// removes selected rows through its check boxes (only on selectable rows); distribute()
// applies the rule itself. A failed operation leaves the selection as it was.
class DebtSelection {
public:
    // Every amount starts at the row's full debt; nothing is selected. A row whose
    // "Valor_Divida" is no money text raises FormatException "Indique um valor numérico
    // válido."; debts whose magnitudes together leave the range of Money raise
    // "Valor fora dos limites suportados.", so that no sum of amounts can overflow later.
    explicit DebtSelection(QList<Row> rows = {});

    const QList<Row>& rows() const { return m_rows; }
    qsizetype size() const { return m_rows.size(); }

    // The debt of the row: its "Valor_Divida" (absent: 0), read at each call.
    Money limit(qsizetype index) const;
    // "Documento" a whole number greater than 0 and "Sistema" not exactly "1".
    bool selectable(qsizetype index) const;
    // Whether the text is a whole number greater than 0 (blanks around it and a sign
    // allowed, of any size): the "Documento" of a real document. Anything else counts as 0.
    static bool isDocumentNumber(QStringView text);
    Money amount(qsizetype index) const { return m_amounts.at(index); }

    // Stores the amount of one row, which must lie between 0 and the row's debt:
    // otherwise FormatException "O montante não pode exceder a dívida nem inverter o
    // sinal." (or the format error of debtCents), the amount stays as it was and the row
    // is refused until an amount is stored for it or distribute() runs. The selection is
    // not touched.
    void setAmount(qsizetype index, QStringView text);

    // The selected rows, in the order they were chosen.
    const QList<qsizetype>& selected() const { return m_selected; }
    bool isSelected(qsizetype index) const { return m_selected.contains(index); }
    void select(qsizetype index);
    void unselect(qsizetype index);

    // Whether the last text given for the row was refused.
    bool refused(qsizetype index) const { return m_refused.contains(index); }

    // The sum of the amounts of the selected rows that are not refused: what the fields
    // show, a refused text counting for nothing.
    Money total() const;

    // Spreads the magnitude of `text` over the selectable rows, oldest first, each up to
    // its whole debt, and selects the rows it pays; every other amount returns to its full
    // debt. What is left after the last row is returned (zero when the amount was spent).
    // A zero amount raises FormatException "Indique um valor maior que zero.".
    Money distribute(QStringView text);

private:
    QList<Row> m_rows;
    QList<Money> m_amounts;
    QList<qsizetype> m_selected;
    QList<qsizetype> m_refused;
};
