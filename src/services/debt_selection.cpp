#include "services/debt_selection.h"

#include "services/format_exception.h"

Money debtCents(QStringView text) {
    const std::optional<Money> amount = Money::read(text, DecimalText::Convention::BackOffice);
    if (!amount)
        throw FormatException(QStringLiteral("Indique um valor numérico válido."));
    return *amount;
}

QString debtDecimal(Money amount) { return amount.toText(2, u'.'); }

QString debtMoney(Money amount) { return amount.toText(2, u',', u'.'); }
