#pragma once

#include <QList>
#include <QStringView>

#include "services/decimal.h"
#include "services/row.h"

// The rows of the current account with their running balance.

// A copy of the rows, in order, each with "Subtotal" set to the balance after it: the
// sum so far of "Valor_Debito" minus "Valor_Credito", exact in ten-thousandths and
// written "-", the whole units, "." and four decimals ("-1.5000"). An amount that is no
// money text, or a balance beyond the range of the money type, raises FormatException
// "Valor monetário inválido na conta corrente" and gives no rows.
QList<Row> currentAccountRows(const QList<Row>& rows);

// One amount of the current account: white space dropped, an empty text is 0; with a
// comma, points are thousands separators and the comma the decimal mark; then a sign,
// digits and at most four decimals. Anything else raises the format error above.
MoneyTenThousandths currentAccountMoney(QStringView text);
