#pragma once

#include <QString>
#include <QStringView>

#include "models/decimal.h"

// The money conversions of the debt receipt: amounts in whole cents, read from the back
// office's money texts and written in its wire form and in the screen form.

// The amount of a money text, rounded to cents half away from zero on the third decimal
// ("2,345" is 2,35; "-2,345" is -2,35; "0,0049" is 0). White space anywhere is ignored;
// with a comma present, points are thousands separators ("1.234,56"), otherwise a point is
// the decimal mark ("1.234" is 1,23). An empty text is 0. Anything else that is not a sign,
// digits and optionally a point and digits, and an amount beyond the range of Money, raise
// FormatException "Indique um valor numérico válido.".
Money debtCents(QStringView text);

// The wire form: an optional "-", the whole units without grouping, ".", two digits
// ("-1234.56").
QString debtDecimal(Money amount);

// The screen form: an optional "-", the whole units grouped by "." in threes, ",", two
// digits ("-1.234,56").
QString debtMoney(Money amount);
