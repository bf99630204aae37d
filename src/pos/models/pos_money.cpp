#include "pos/models/pos_money.h"

#include <QRegularExpression>

namespace {

using DecimalText::Convention;

// The exact value of a double written with `decimals` decimals and a decimal comma; a
// value that is not finite writes as zero.
QString writeDouble(double value, int decimals) {
    const DecimalText::Literal number = DecimalText::fromDouble(value).value_or(DecimalText::Literal{});
    return DecimalText::write(number, decimals, u',');
}

}  // namespace

namespace PosMoney {

double parseMoney(const QString& text) {
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, Convention::Pos);
    if (!number)
        return 0;
    return DecimalText::toDouble(*number).value_or(0);
}

Money readMoney(const QString& text) { return Money::read(text, Convention::Pos).value_or(Money()); }

MoneyTenThousandths readFineMoney(const QString& text) {
    return MoneyTenThousandths::read(text, Convention::Pos).value_or(MoneyTenThousandths());
}

bool isPositive(const QString& text) {
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, Convention::Pos);
    return number && !number->negative && !number->isZero();
}

QString formatMoney(Money value) { return value.toText(2, u','); }

QString formatMoney(MoneyTenThousandths value) { return value.toText(2, u','); }

QString formatMoney(double value) { return writeDouble(value, 2); }

QString formatQuantity(double value) {
    QString text = writeDouble(value, 3);
    static const QRegularExpression trailingZeros(QStringLiteral(",?0+$"));
    const QRegularExpressionMatch match = trailingZeros.match(text);
    if (match.hasMatch())
        text.truncate(match.capturedStart());
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

std::optional<QString> quantityText(double value) {
    const std::optional<DecimalText::Literal> number = DecimalText::fromDouble(value);
    if (!number)
        return std::nullopt;
    return DecimalText::write(*number, 3, u'.');
}

}  // namespace PosMoney
