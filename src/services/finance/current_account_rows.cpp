/*
 * Adds a running balance to the current account rows in one pass, in exact ten-thousandths. Each
 * amount is parsed strictly, and bad text and overflow end in the same exception, so a caller gets
 * a full list or none.
 */
#include "services/finance/current_account_rows.h"

#include <optional>

#include "services/base/format_exception.h"

namespace {

[[noreturn]] void invalidMoney() { throw FormatException(QStringLiteral("Valor monetário inválido na conta corrente")); }

}  // namespace

MoneyTenThousandths currentAccountMoney(QStringView text) {
    const std::optional<MoneyTenThousandths> amount =
        MoneyTenThousandths::readExact(text, DecimalText::Convention::BackOffice);
    if (!amount)
        invalidMoney();
    return *amount;
}

QList<Row> currentAccountRows(const QList<Row>& rows) {
    QList<Row> out;
    out.reserve(rows.size());
    MoneyTenThousandths running;
    for (const Row& row : rows) {
        // The debit is added before the credit is taken off, and each step is range checked. From
        // 0, a debit of 10 and a credit of 11.5 give "-1.5000", which the next row starts from.
        const std::optional<MoneyTenThousandths> debit =
            running.checkedAdd(currentAccountMoney(row.value(u"Valor_Debito")));
        const std::optional<MoneyTenThousandths> balance =
            debit ? debit->checkedSubtract(currentAccountMoney(row.value(u"Valor_Credito"))) : std::nullopt;
        if (!balance)
            invalidMoney();
        running = *balance;
        Row copy = row;
        copy.insert(QStringLiteral("Subtotal"), running.toText(4, u'.'));
        out.append(std::move(copy));
    }
    return out;
}
