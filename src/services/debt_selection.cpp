/*
 * Keeps, for a fixed list of debt rows, the amount to pay on each, the chosen rows and the rows
 * whose typed amount was refused, all tied together by row index. The constructor reads every debt
 * and starts each amount at it. After that, single edits come through setAmount(), select() and
 * unselect(), while distribute() replaces amounts and selection together. total() is worked out
 * afresh from these lists at each call.
 */
#include "services/debt_selection.h"

#include <algorithm>
#include <utility>

#include "services/base/format_exception.h"

Money debtCents(QStringView text) {
    const std::optional<Money> amount = Money::read(text, DecimalText::Convention::BackOffice);
    if (!amount)
        throw FormatException(QStringLiteral("Indique um valor numérico válido."));
    return *amount;
}

QString debtDecimal(Money amount) { return amount.toText(2, DecimalText::Form::Wire); }

QString debtMoney(Money amount) { return amount.toText(2, DecimalText::Form::Debt); }

namespace {

bool isSystemDocument(const Row& row) { return row.contains(u"Sistema") && row.value(u"Sistema") == u"1"; }

}  // namespace

DebtSelection::DebtSelection(QList<Row> rows) : m_rows(std::move(rows)) {
    m_amounts.reserve(m_rows.size());
    Money magnitudes;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Money debt = limit(i);
        magnitudes += debt.abs();  // raises when the debts together leave the range
        m_amounts.append(debt);
    }
}

Money DebtSelection::limit(qsizetype index) const { return debtCents(m_rows.at(index).value(u"Valor_Divida")); }

bool DebtSelection::selectable(qsizetype index) const {
    const Row& row = m_rows.at(index);
    return isDocumentNumber(row.value(u"Documento")) && !isSystemDocument(row);
}

bool DebtSelection::isDocumentNumber(QStringView text) {
    QStringView digits = text.trimmed();
    if (digits.startsWith(u'-'))
        return false;
    // One plus sign is dropped; a second sign then fails the digit test. "+007" is accepted and
    // "000" is not.
    if (digits.startsWith(u'+'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return false;
    bool positive = false;
    // The digits are scanned, not converted, so a number of any length is judged without overflow.
    for (const QChar ch : digits) {
        if (ch < u'0' || ch > u'9')
            return false;
        positive = positive || ch != u'0';
    }
    return positive;
}

void DebtSelection::setAmount(qsizetype index, QStringView text) {
    // Refused until a text is taken: the total never counts an amount the field no longer shows.
    if (!m_refused.contains(index))
        m_refused.append(index);
    // A throw here or below leaves the old amount stored and the row marked as refused.
    const Money amount = debtCents(text);
    const Money debt = limit(index);
    // The allowed range runs from the debt to zero on the debt's own side: for a debt of -50.00,
    // -50.00, -20.00 and 0 fit, while -50.01 and 10.00 do not.
    const bool fits = debt.isNegative() ? (debt <= amount && !amount.isPositive())
                                        : (!amount.isNegative() && amount <= debt);
    if (!fits)
        throw FormatException(QStringLiteral("O montante não pode exceder a dívida nem inverter o sinal."));
    m_amounts[index] = amount;
    m_refused.removeAll(index);
}

void DebtSelection::select(qsizetype index) {
    // A row already chosen is not added again, since total() would count it twice. Whether the row
    // is selectable is left to the caller.
    if (index >= 0 && index < m_rows.size() && !m_selected.contains(index))
        m_selected.append(index);
}

void DebtSelection::unselect(qsizetype index) { m_selected.removeAll(index); }

Money DebtSelection::total() const {
    // Every amount is at most its debt, and the debts' magnitudes fit together.
    Money sum;
    for (const qsizetype index : m_selected) {
        if (!m_refused.contains(index))
            sum += m_amounts.at(index);
    }
    return sum;
}

Money DebtSelection::distribute(QStringView text) {
    // Read and checked before the lists are cleared, so a bad text changes nothing. The sign is
    // dropped: "-60" spreads 60.
    Money left = debtCents(text).abs();
    if (left.isZero())
        throw FormatException(QStringLiteral("Indique um valor maior que zero."));
    m_selected.clear();
    m_refused.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        // The constructor has already read this debt without error, so the loop does not stop
        // halfway with the lists cleared.
        const Money debt = limit(i);
        m_amounts[i] = debt;
        // Rows passed over keep their full debt as the amount but stay unselected, so total()
        // leaves them out.
        if (!selectable(i) || left.isZero())
            continue;
        // Spreading 60 over selectable debts of 30, -20 and 100 gives 30, -20 and 10: a negative
        // debt uses up its magnitude too, and nothing is left.
        const Money take = std::min(debt.abs(), left);
        // Only a debt of zero gets here, as the money left is not zero; such a row is not
        // selected.
        if (take.isZero())
            continue;
        m_amounts[i] = debt.isNegative() ? -take : take;
        m_selected.append(i);
        left -= take;
    }
    return left;
}
