/*
 * Every number is brought to an exact DecimalText::Literal and then passes through write, which
 * bounds the decimals and picks the workspace form. Doubles, scaled integers and stored texts thus
 * share one way of rounding and grouping. Input with no plain number in it leaves earlier.
 */
#include "services/pt_number_format.h"

#include <algorithm>
#include <cmath>

#include "services/decimal_text.h"

namespace {

constexpr int kMaxDecimals = 20;
constexpr int kMaxScale = 18;

QString write(const DecimalText::Literal& number, int decimals) {
    return DecimalText::write(number, std::clamp(decimals, 0, kMaxDecimals), DecimalText::Form::Workspace);
}

}  // namespace

QString PtNumberFormat::format(double value, int decimals) {
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    }
    // The dereference is unchecked, so NaN and the infinities must have returned above.
    return write(*DecimalText::fromDouble(value), decimals);
}

QString PtNumberFormat::format(const DecimalText::Literal& number, int decimals) {
    return write(number, decimals);
}

QString PtNumberFormat::amountText(QStringView text) {
    const QStringView trimmed = text.trimmed();
    const std::optional<DecimalText::Literal> number = DecimalText::read(trimmed, DecimalText::Convention::Workspace);
    // write would round a longer fraction to 20 decimals, so such a text is returned as it stands.
    if (!number || trimmed.contains(u'e', Qt::CaseInsensitive) || number->writtenDecimals > kMaxDecimals)
        return trimmed.toString();
    return write(*number, std::max(2, number->writtenDecimals));
}

QString PtNumberFormat::formatScaled(qint64 units, int scale, int decimals) {
    return write(DecimalText::fromScaled(units, std::clamp(scale, 0, kMaxScale)), decimals);
}
