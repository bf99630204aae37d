/*
 * Ties the readers to one text convention and gives each formatter its number of decimals and its
 * form.
 */
#include "pos/models/pos_money.h"

namespace PosMoney {

using DecimalText::Convention;
using DecimalText::Form;

Money readMoney(const QString& text) { return Money::read(text, Convention::Pos).value_or(Money()); }

MoneyTenThousandths readFineMoney(const QString& text) {
    return MoneyTenThousandths::read(text, Convention::Pos).value_or(MoneyTenThousandths());
}

std::optional<Quantity> readQuantity(const QString& text) { return Quantity::read(text, Convention::Pos); }

// Works on the number as written, before any rounding, so "0,001" is positive although readMoney
// makes 0 of it.
bool isPositive(const QString& text) {
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, Convention::Pos);
    return number && !number->negative && !number->isZero();
}

QString formatMoney(Money value) { return value.toText(2, Form::Till); }

QString formatMoney(MoneyTenThousandths value) { return value.toText(2, Form::Till); }

QString formatQuantity(Quantity value) {
    QString text = value.toText(3, Form::Till);
    // The loop halts at the comma, so "10,000" shrinks to "10," and then to "10"; zeros of the
    // whole part stay.
    while (text.endsWith(u'0') && text.contains(u','))
        text.chop(1);
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

QString quantityText(Quantity value) { return value.toText(3, Form::Wire); }

}  // namespace PosMoney
