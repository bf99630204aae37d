#pragma once

#include <QString>
#include <optional>

#include "services/decimal.h"

// How the till reads and writes money and quantity texts: thin names over Decimal and
// DecimalText (Convention::Pos to read, Form::Till to show, Form::Wire to send). The back office sends amounts with a decimal point or a decimal comma,
// sometimes with thousands points; the till prints them with a decimal comma and no
// thousands separator. Every reader here follows DecimalText::Convention::Pos: "1.234,56",
// "1234,56" and "1234.56" read as 1234.56, "1,234.56" as 1.23456 (a lone comma is always
// the decimal mark), blanks are ignored.
namespace PosMoney {

// The amount of a text in cents, rounded once from the text as written, half away from
// zero ("1,005" is 1,01, "10,0049" is 10,00). A text that does not read, or whose amount
// lies beyond the range of Money, counts as 0.
Money readMoney(const QString& text);
// The same to ten-thousandths, for amounts that are computed on before they are rounded
// to cents.
MoneyTenThousandths readFineMoney(const QString& text);
// A quantity to thousandths, rounded once from the text as written, half away from zero;
// nothing when the text does not read or lies beyond the range.
std::optional<Quantity> readQuantity(const QString& text);
// Whether the text holds a number greater than zero, decided on the text itself.
bool isPositive(const QString& text);

// Two decimals, decimal comma, minus sign for negative values ("1234,50", "-0,50").
QString formatMoney(Money value);
// The same rounded from ten-thousandths, half away from zero.
QString formatMoney(MoneyTenThousandths value);

// Three decimals as formatMoney, then trailing zeros and a bare comma dropped: 2 gives
// "2", 2.5 "2,5", 0.125 "0,125".
QString formatQuantity(Quantity value);

// A quantity for the back office: exactly three decimals and a decimal point (1.5 gives
// "1.500").
QString quantityText(Quantity value);

}  // namespace PosMoney
