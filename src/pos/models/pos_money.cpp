#include "pos/models/pos_money.h"

#include <QByteArray>
#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace {

// The exact decimal expansion of |value| rounded to the given number of decimals, halves
// away from zero, with the sign of the value unless the result is zero. A double has at
// most 1074 fractional decimal digits, so the expansion is exact and a tie can be told
// from a value just under it.
QString formatFixed(double value, int decimals) {
    if (!std::isfinite(value))
        value = 0;
    const bool negative = std::signbit(value);
    const double magnitude = std::fabs(value);

    int exponent = 0;
    std::frexp(magnitude, &exponent);
    const int precision = std::clamp(53 - exponent, decimals + 1, 1074);

    char buffer[1500];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, precision);
    const std::string text(buffer, result.ptr);
    const std::size_t dot = text.find('.');

    std::string digits = text.substr(0, dot) + text.substr(dot + 1, decimals);
    if (text[dot + 1 + decimals] >= '5') {
        std::size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }
    const bool zero = std::all_of(digits.begin(), digits.end(), [](char c) { return c == '0'; });

    const std::size_t integerDigits = digits.size() - decimals;
    QString out;
    out.reserve(int(digits.size()) + 2);
    if (negative && !zero)
        out += u'-';
    out += QLatin1StringView(digits.data(), qsizetype(integerDigits));
    if (decimals > 0) {
        out += u',';
        out += QLatin1StringView(digits.data() + integerDigits, decimals);
    }
    return out;
}

}  // namespace

namespace PosMoney {

double parseMoney(const QString& text) {
    QString s = text.trimmed();
    s.remove(u' ');
    if (s.isEmpty())
        return 0;
    const bool hasPoint = s.contains(u'.');
    const bool hasComma = s.contains(u',');
    if (hasPoint && hasComma) {
        s.remove(u'.');
        s.replace(u',', u'.');
    } else if (hasComma) {
        s.replace(u',', u'.');
    }

    static const QRegularExpression syntax(
        QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!syntax.match(s).hasMatch())
        return 0;

    const QByteArray latin = s.toLatin1();
    const char* begin = latin.constData();
    const char* end = begin + latin.size();
    if (*begin == '+')
        ++begin;
    double value = 0;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc() || ptr != end || !std::isfinite(value))
        return 0;
    return value;
}

QString formatMoney(double value) { return formatFixed(value, 2); }

QString formatQuantity(double value) {
    QString text = formatFixed(value, 3);
    static const QRegularExpression trailingZeros(QStringLiteral(",?0+$"));
    const QRegularExpressionMatch match = trailingZeros.match(text);
    if (match.hasMatch())
        text.truncate(match.capturedStart());
    if (text.endsWith(u','))
        text.chop(1);
    return text;
}

}  // namespace PosMoney
