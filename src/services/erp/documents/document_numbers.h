#pragma once

#include <QString>
#include <optional>

#include "services/decimal_text.h"

// How the document form reads and writes its numbers: amounts and quantities travel as
// text with a decimal comma or point; the form writes money with two decimals, a decimal
// comma and no thousands separator. Numbers stay exact from the text to the money text.
namespace DocumentNumbers {

// Every blank removed; when the text has a comma, its points group thousands and are
// dropped, and the comma is the decimal point ("1.234,56" reads 1234.56, "1,5" 1.5,
// "1.5" 1.5). Then a plain, signed or exponent number; anything else reads as 0.
DecimalText::Literal number(const QString& text);

// The amount rounded to two decimals, ties away from zero (0,125 gives "0,13"), with a
// decimal comma: 1234,5 gives "1234,50", -3 gives "-3,00", -0,004 gives "0,00".
QString money(const DecimalText::Literal& value);

// An amount as the summary and the tables show it: the text read as number() reads it, in
// the pt_PT format with `decimals` decimals ("1 234,50"); an unreadable text as it is
// (trimmed); an empty one as "—".
QString shown(const QString& text, int decimals = 2);

// A number the form sends on: trimmed, a comma read as the decimal point and points never
// grouping (DecimalText::Convention::Till), so "1.234,56" does not read.
std::optional<DecimalText::Literal> pointedNumber(const QString& text);
// The same number as sent: with a decimal point and the decimals it was written with
// ("1,5" is "1.5", "0,50" is "0.50"); a text that is no number as it is (trimmed).
QString pointed(const QString& text);

}  // namespace DocumentNumbers
