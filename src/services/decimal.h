#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <limits>
#include <optional>

#include "services/decimal_text.h"

// An exact number with a fixed count of decimals, kept as a whole number of its smallest
// unit (10^-Decimals) in 64 bits. Money is counted in cents, the current-account balance in
// ten-thousandths, quantities in thousandths. Nothing passes through floating point;
// rounding happens only where a function says so, and then always half away from zero.
//
// The range is ±(2^63 − 1) units, the same on both sides so that negation and the absolute
// value never overflow. Readers give nothing for a number outside it; the arithmetic
// operators raise FormatException "Valor fora dos limites suportados." instead of wrapping,
// and the checked forms give nothing.
template <int Decimals>
class Decimal {
    static_assert(Decimals >= 0 && Decimals <= 9);

public:
    static constexpr int kDecimals = Decimals;

    constexpr Decimal() = default;

    // units × 10^-Decimals; the smallest qint64 lies outside the range and raises.
    static Decimal fromUnits(qint64 units);
    constexpr qint64 units() const { return m_units; }

    // The number a text holds under the convention, rounded half away from zero to the
    // unit; nothing when the text does not read or the number is outside the range.
    static std::optional<Decimal> read(QStringView text, DecimalText::Convention convention);
    // The same, but a text with more than Decimals decimals written does not read.
    static std::optional<Decimal> readExact(QStringView text, DecimalText::Convention convention);
    static std::optional<Decimal> fromLiteral(const DecimalText::Literal& number);
    // The exact value of the double, rounded half away from zero to the unit.
    static std::optional<Decimal> fromDouble(double value);

    // A number of another scale: exact when it has fewer decimals (nothing when that
    // leaves the range), rounded half away from zero when it has more.
    template <int Other>
    static std::optional<Decimal> from(Decimal<Other> other);

    // value × numerator ÷ denominator, rounded once, half away from zero, to the unit of
    // this type; nothing for a zero denominator or a result outside the range.
    template <int V, int Q>
    static std::optional<Decimal> ofRatio(Decimal<V> value, Decimal<Q> numerator, Decimal<Q> denominator);

    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool isNegative() const { return m_units < 0; }
    constexpr bool isPositive() const { return m_units > 0; }
    constexpr Decimal abs() const { return Decimal(m_units < 0 ? -m_units : m_units); }
    constexpr Decimal operator-() const { return Decimal(-m_units); }

    std::optional<Decimal> checkedAdd(Decimal other) const;
    std::optional<Decimal> checkedSubtract(Decimal other) const;
    // The sum held at the end of the range instead of leaving it.
    Decimal saturatingAdd(Decimal other) const;
    Decimal operator+(Decimal other) const;
    Decimal operator-(Decimal other) const;
    Decimal& operator+=(Decimal other) { return *this = *this + other; }
    Decimal& operator-=(Decimal other) { return *this = *this - other; }

    friend constexpr auto operator<=>(Decimal, Decimal) = default;

    DecimalText::Literal toLiteral() const { return DecimalText::fromScaled(m_units, Decimals); }
    // With `decimals` decimals (fewer round half away from zero, more are zeros), the
    // decimal mark and, when not null, the group mark every three whole digits.
    QString toText(int decimals, QChar decimalMark, QChar groupMark = QChar()) const {
        return DecimalText::write(toLiteral(), decimals, decimalMark, groupMark);
    }
    // With `decimals` decimals in one of the program's written forms.
    QString toText(int decimals, DecimalText::Form form) const {
        return DecimalText::write(toLiteral(), decimals, form);
    }

private:
    static constexpr qint64 kMax = std::numeric_limits<qint64>::max();

    constexpr explicit Decimal(qint64 units) : m_units(units) {}
    [[noreturn]] static void outOfRange();

    template <int>
    friend class Decimal;

    qint64 m_units = 0;
};

using Money = Decimal<2>;                // cents
using MoneyTenThousandths = Decimal<4>;  // the current-account balance; line totals as read
using Quantity = Decimal<3>;             // quantities of articles
using Percent = Decimal<5>;              // discount rates in percent, as the till sends them

// Out-of-line members; the scales the program uses are instantiated in decimal.cpp.
extern template class Decimal<2>;
extern template class Decimal<3>;
extern template class Decimal<4>;
extern template class Decimal<5>;

namespace DecimalDetail {
qint64 pow10(int exponent);
// numerator ÷ denominator rounded half away from zero; nothing for a zero denominator or
// a quotient outside ±(2^63 − 1).
std::optional<qint64> roundedQuotient(__int128 numerator, __int128 denominator);
}  // namespace DecimalDetail

template <int Decimals>
template <int Other>
std::optional<Decimal<Decimals>> Decimal<Decimals>::from(Decimal<Other> other) {
    if constexpr (Other <= Decimals) {
        qint64 units = 0;
        if (__builtin_mul_overflow(other.units(), DecimalDetail::pow10(Decimals - Other), &units))
            return std::nullopt;
        return Decimal(units);
    } else {
        const std::optional<qint64> units =
            DecimalDetail::roundedQuotient(other.units(), DecimalDetail::pow10(Other - Decimals));
        return units ? std::optional(Decimal(*units)) : std::nullopt;
    }
}

template <int Decimals>
template <int V, int Q>
std::optional<Decimal<Decimals>> Decimal<Decimals>::ofRatio(Decimal<V> value, Decimal<Q> numerator,
                                                            Decimal<Q> denominator) {
    // |value × numerator| < 2^126, so the product fits; the scales meet in the quotient.
    __int128 top = __int128(value.units()) * numerator.units();
    __int128 bottom = denominator.units();
    if constexpr (Decimals >= V) {
        if (__builtin_mul_overflow(top, __int128(DecimalDetail::pow10(Decimals - V)), &top))
            return std::nullopt;
    } else {
        bottom *= DecimalDetail::pow10(V - Decimals);
    }
    const std::optional<qint64> units = DecimalDetail::roundedQuotient(top, bottom);
    return units ? std::optional(Decimal(*units)) : std::nullopt;
}
