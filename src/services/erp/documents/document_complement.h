#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "models/lookup_value.h"
#include "services/row.h"

// The rules of the complementary data of a document: the loading and delivery times that
// "AGORA" writes, the freight modes, the tax and import tables and the addresses of the
// document's entity as the delivery summary and the map show them.
namespace DocumentComplement {

// "AGORA": the date and the time (yyyy-MM-dd, HH:mm) of one instant five minutes after
// `now`, so that 23:58 gives the next day at 00:03.
struct DeliveryTime {
    QString date;
    QString time;
};
DeliveryTime deliveryNow(const QDateTime& now);

// "Modalidade_Frete": "9" "Sem frete", "0", "1", "2".
const QList<LookupValue>& freightModes();

// A tax row is internal when its "Interno", in lower case and not trimmed, is "1" or "true".
bool isInternalTax(const Row& row);
// The tax rows of one table, in reply order.
QList<Row> taxesOf(const QList<Row>& taxes, bool internal);
// The six cells of a tax row: name, base (3 decimals), rate (2), law, value (4), rounded
// value (2).
QStringList taxCells(const Row& row);
// The five cells of an import row, as received.
QStringList importCells(const Row& row);

// The map address parts of each address of the entity, by code, in reply order (a later
// row of a code replaces an earlier one); rows without code or street give none.
QList<std::pair<QString, QStringList>> mapAddressParts(const QList<Row>& rows);

// The read-only summary of an address field: the description of the first entry whose
// code matches the text (both trimmed, case ignored); else the text trimmed, in lower case.
QString addressSummary(const QList<LookupValue>& addresses, const QString& code);
// "date time", trimmed.
QString dateTimeSummary(const QString& date, const QString& time);

}  // namespace DocumentComplement
