#pragma once

#include <QString>

// How the till reads and writes money and quantity texts. The back office sends amounts
// with a decimal point or a decimal comma, sometimes with thousands points; the till
// prints them with a decimal comma and no thousands separator.
namespace PosMoney {

// "1.234,56", "1234,56" and "1234.56" read as 1234.56; "1,234.56" reads as 1.23456 (a
// lone comma is always the decimal mark). Blanks are ignored; an empty text, a text that
// is not a number and a number too large for a double read as 0.
double parseMoney(const QString& text);

// Two decimals, decimal comma, minus sign for negative values ("1234,50", "-0,50"). The
// decimals are those nearest to the exact value of the double; an exact tie goes away
// from zero (0.125 gives "0,13"). A value that rounds to zero prints as "0,00", and a
// value that is not finite prints as zero.
QString formatMoney(double value);

// Three decimals as formatMoney, then trailing zeros and a bare comma dropped: 2 gives
// "2", 2.5 "2,5", 0.125 "0,125", 1.0004 "1".
QString formatQuantity(double value);

}  // namespace PosMoney
