/*
 * Builds one line change from what the till holds at the moment of the tap. make() settles the
 * table and then the quantity, and throws if either is missing, before it fills the result. Price
 * and discount become text with a decimal point, and the order-card flag picks the codes sent
 * along. The result is a separate value, so later input on the screen does not alter it.
 */
#include "pos/services/till/classic_pending_mutation.h"

#include <limits>
#include <optional>

#include "pos/services/errors/pos_state_error.h"
#include "pos/services/till/classic_command_code.h"
#include "services/decimal.h"
#include "services/decimal_text.h"

namespace {

using DecimalText::Convention;

// The keypad's quantity: a whole number above zero that fits the request, else none.
std::optional<int> wholeQuantity(const QString& text) {
    if (text.isEmpty())
        return 1;
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, Convention::Till);
    if (!number || number->negative || number->isZero())
        return std::nullopt;
    // digits × 10^exponent is whole when the digits below the point are all zeros.
    if (number->exponent < 0) {
        // Digits "250" with exponent -2 have their fraction from index 1, and the "5" there
        // refuses the quantity; "200" passes as 2. For "5" with exponent -2 the start would be -1,
        // so it is raised to 0.
        const qsizetype fraction = qsizetype(-number->exponent);
        const std::string& digits = number->digits;
        const qsizetype start = qsizetype(digits.size()) - fraction;
        for (qsizetype i = qMax<qsizetype>(start, 0); i < qsizetype(digits.size()); ++i) {
            if (digits[size_t(i)] != '0')
                return std::nullopt;
        }
    }
    const std::optional<qint64> whole = DecimalText::toScaled(*number, 0);
    if (!whole)
        return std::nullopt;
    // 2147483648 fits the 64-bit value but not an int, so it is refused before the cast can change
    // it.
    if (*whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*whole);
}

}  // namespace

ClassicPendingMutation ClassicPendingMutation::make(const ClassicLineChangeInput& input) {
    QString mesa = input.activeMesa.trimmed();
    // A table in hand takes precedence; the position text is read as a card number only when there
    // is none and the terminal works with order cards.
    if (mesa.isEmpty() && input.orderCard) {
        if (const std::optional<QString> card = classicCommandCode(input.positionText))
            mesa = *card;
    }
    if (mesa.isEmpty())
        throw PosStateError(QStringLiteral("Selecione a mesa ou comanda."));

    const std::optional<int> quantity = wholeQuantity(input.quantityText);
    if (!quantity)
        throw PosStateError(QStringLiteral("O contrato SOAP atual aceita quantidades inteiras positivas."));

    QString price = QStringLiteral("0");
    // An empty field stays "0", while typed text is always written with two decimals, so a typed
    // zero becomes "0.00".
    if (!input.valueText.isEmpty())
        price = Money::read(input.valueText, Convention::Till).value_or(Money()).toText(2, u'.');
    QString discount = QStringLiteral("0");
    if (!input.discountText.isEmpty()) {
        const std::optional<DecimalText::Literal> typed = DecimalText::read(input.discountText, Convention::Till);
        // The number of decimals typed is kept, unlike the price's fixed two. Text that does not
        // read as a number is passed on as typed.
        discount = typed ? DecimalText::write(*typed, typed->writtenDecimals, u'.') : input.discountText;
    }

    ClassicPendingMutation change;
    change.article = input.article;
    change.mesa = mesa;
    change.operation = input.operation;
    change.quantity = *quantity;
    change.price = price;
    change.discount = discount;
    // Both codes follow the same flag, so "-1" always travels with contract "2.0" and "00" with
    // "1.0".
    change.positionCode = input.orderCard ? QStringLiteral("-1") : QStringLiteral("00");
    change.contractVersion = input.orderCard ? QStringLiteral("2.0") : QStringLiteral("1.0");
    change.entryOnly = input.entryOnly;
    change.documentType = input.documentType;
    return change;
}
