#include "services/pt_number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace {

constexpr int kMaxDecimals = 20;
constexpr int kMaxScale = 18;

// Writes the number whose exact magnitude is intDigits "." fracDigits (plain ASCII digits,
// intDigits possibly empty) with `decimals` decimals, rounding half away from zero.
QString compose(bool negative, std::string intDigits, std::string fracDigits, int decimals) {
    if (intDigits.empty()) {
        intDigits = "0";
    }
    const bool roundUp = fracDigits.size() > static_cast<size_t>(decimals) && fracDigits[decimals] >= '5';
    fracDigits.resize(decimals, '0');

    // Every digit kept, integer and fraction together, so one carry runs through both.
    std::string digits = intDigits + fracDigits;
    if (roundUp) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0 && digits[i] == '9') {
            digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++digits[i];
        } else {
            digits.insert(digits.begin(), '1');
        }
    }
    const size_t intLength = digits.size() - static_cast<size_t>(decimals);
    std::string integer = digits.substr(0, intLength);
    const std::string fraction = digits.substr(intLength);
    const size_t firstNonZero = integer.find_first_not_of('0');
    integer = firstNonZero == std::string::npos ? std::string("0") : integer.substr(firstNonZero);

    const bool isZero = digits.find_first_not_of('0') == std::string::npos;

    QString text;
    text.reserve(static_cast<qsizetype>(integer.size() + integer.size() / 3 + fraction.size() + 2));
    if (negative && !isZero) {
        text.append(QLatin1Char('-'));
    }
    for (size_t i = 0; i < integer.size(); ++i) {
        if (i > 0 && (integer.size() - i) % 3 == 0) {
            text.append(PtNumberFormat::groupSeparator());
        }
        text.append(QLatin1Char(integer[i]));
    }
    if (decimals > 0) {
        text.append(PtNumberFormat::decimalSeparator());
        text.append(QLatin1String(fraction.data(), static_cast<qsizetype>(fraction.size())));
    }
    return text;
}

}  // namespace

QString PtNumberFormat::format(double value, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    if (std::isnan(value)) {
        return QStringLiteral("NaN");
    }
    if (std::isinf(value)) {
        return value < 0 ? QStringLiteral("-∞") : QStringLiteral("∞");
    }
    // The exact decimal expansion of a double ends within 1074 fraction digits, so this
    // precision writes it in full and nothing is rounded before compose() does.
    constexpr int kExactPrecision = 1100;
    char buffer[310 + 1 + kExactPrecision + 8];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::fixed, kExactPrecision);
    if (result.ec != std::errc()) {
        return QStringLiteral("NaN");
    }
    const std::string written(buffer, result.ptr);
    const size_t point = written.find('.');
    std::string intDigits = written.substr(0, point);
    std::string fracDigits = point == std::string::npos ? std::string() : written.substr(point + 1);
    return compose(std::signbit(value), std::move(intDigits), std::move(fracDigits), decimals);
}

QString PtNumberFormat::formatScaled(qint64 units, int scale, int decimals) {
    decimals = std::clamp(decimals, 0, kMaxDecimals);
    scale = std::clamp(scale, 0, kMaxScale);
    const bool negative = units < 0;
    // Magnitude without overflow, the smallest qint64 included.
    const quint64 magnitude =
        negative ? quint64(0) - static_cast<quint64>(units) : static_cast<quint64>(units);
    std::string digits = std::to_string(magnitude);
    if (digits.size() < static_cast<size_t>(scale) + 1) {
        digits.insert(0, static_cast<size_t>(scale) + 1 - digits.size(), '0');
    }
    const size_t intLength = digits.size() - static_cast<size_t>(scale);
    return compose(negative, digits.substr(0, intLength), digits.substr(intLength), decimals);
}
