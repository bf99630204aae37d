/*
 * Does the arithmetic of fixed-scale numbers held as a qint64 count of their smallest unit. Texts
 * and doubles first become an exact DecimalText::Literal, and fromLiteral scales that to units, so
 * rounding happens in one place. Sums and differences all pass through checkedAdd; the operators
 * turn its empty result into an exception, saturatingAdd into an end of the range. The
 * DecimalDetail helpers serve the scale conversions and ratios defined in the header.
 */
#include "services/decimal.h"

#include "services/base/format_exception.h"

namespace DecimalDetail {

// The result fits for exponents up to 18. Scales are limited to 0 to 9, so the differences passed
// in by the header stay at 9 or below.
qint64 pow10(int exponent) {
    qint64 value = 1;
    for (int i = 0; i < exponent; ++i)
        value *= 10;
    return value;
}

std::optional<qint64> roundedQuotient(__int128 numerator, __int128 denominator) {
    if (denominator == 0)
        return std::nullopt;
    const bool negative = (numerator < 0) != (denominator < 0);
    // Magnitudes as unsigned, so that no negation overflows.
    using U = unsigned __int128;
    const U top = numerator < 0 ? U(0) - U(numerator) : U(numerator);
    const U bottom = denominator < 0 ? U(0) - U(denominator) : U(denominator);
    // The division truncates, then the remainder decides the rounding: -7 / 2 gives quotient 3 and
    // remainder 1, 1 >= 2 - 1 holds, and the result is -4. Comparing with bottom - remainder
    // avoids doubling the remainder, which could overflow.
    U quotient = top / bottom;
    const U remainder = top % bottom;
    // A remainder of half the divisor or more rounds away from zero.
    if (remainder >= bottom - remainder)
        ++quotient;
    // The same limit for both signs keeps the smallest qint64 out of the results.
    if (quotient > U(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    const qint64 magnitude = qint64(quotient);
    return negative ? -magnitude : magnitude;
}

}  // namespace DecimalDetail

template <int Decimals>
void Decimal<Decimals>::outOfRange() {
    throw FormatException(QStringLiteral("Valor fora dos limites suportados."));
}

template <int Decimals>
Decimal<Decimals> Decimal<Decimals>::fromUnits(qint64 units) {
    if (units == std::numeric_limits<qint64>::min())
        outOfRange();
    return Decimal(units);
}

template <int Decimals>
std::optional<Decimal<Decimals>> Decimal<Decimals>::fromLiteral(const DecimalText::Literal& number) {
    // toScaled never yields the smallest qint64, so the unchecked constructor keeps the range
    // symmetric.
    const std::optional<qint64> units = DecimalText::toScaled(number, Decimals);
    if (!units)
        return std::nullopt;
    return Decimal(*units);
}

template <int Decimals>
std::optional<Decimal<Decimals>> Decimal<Decimals>::read(QStringView text,
                                                         DecimalText::Convention convention) {
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, convention);
    return number ? fromLiteral(*number) : std::nullopt;
}

template <int Decimals>
std::optional<Decimal<Decimals>> Decimal<Decimals>::readExact(QStringView text,
                                                              DecimalText::Convention convention) {
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, convention);
    // Trailing zeros count as written: "1.500" does not read as Money, although its value fits in
    // cents.
    if (!number || number->writtenDecimals > Decimals)
        return std::nullopt;
    return fromLiteral(*number);
}

template <int Decimals>
std::optional<Decimal<Decimals>> Decimal<Decimals>::fromDouble(double value) {
    // The double's binary value is what gets rounded: 1.005 is stored slightly below that number,
    // so as Money it gives 1.00.
    const std::optional<DecimalText::Literal> number = DecimalText::fromDouble(value);
    return number ? fromLiteral(*number) : std::nullopt;
}

template <int Decimals>
std::optional<Decimal<Decimals>> Decimal<Decimals>::checkedAdd(Decimal other) const {
    qint64 sum = 0;
    // -kMax + -1 fits in a qint64 without overflow but lies outside the range, hence the second
    // test.
    if (__builtin_add_overflow(m_units, other.m_units, &sum) || sum == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Decimal(sum);
}

template <int Decimals>
std::optional<Decimal<Decimals>> Decimal<Decimals>::checkedSubtract(Decimal other) const {
    return checkedAdd(-other);
}

template <int Decimals>
Decimal<Decimals> Decimal<Decimals>::saturatingAdd(Decimal other) const {
    if (const std::optional<Decimal> sum = checkedAdd(other))
        return *sum;
    // A sum can leave the range only when both operands have the same sign, so the sign of one
    // tells which end was passed.
    return Decimal(other.m_units > 0 ? kMax : -kMax);
}

template <int Decimals>
Decimal<Decimals> Decimal<Decimals>::operator+(Decimal other) const {
    const std::optional<Decimal> sum = checkedAdd(other);
    if (!sum)
        outOfRange();
    return *sum;
}

template <int Decimals>
Decimal<Decimals> Decimal<Decimals>::operator-(Decimal other) const {
    return *this + -other;
}

// The header declares these scales extern, so their out-of-line members are emitted here. Another
// scale that uses them needs a line in both places.
template class Decimal<2>;
template class Decimal<3>;
template class Decimal<4>;
template class Decimal<5>;
