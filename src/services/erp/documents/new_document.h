#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include "models/lookup_value.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// What a new document starts with before anything is written: the customer's details
// and address, the due date from its payment days, the type and the default series. The
// document is created only when the user saves it in the form.
namespace NewDocument {

// "Entity.Read" of the code: its first row, or an empty row when none or on failure.
QCoro::Task<Row> entityDetails(QPointer<NorvaneService> service, NorvaneSession session, QString code);
// "Entity.Address.Query" of the code with {"Entidade": code}; no rows on failure.
QCoro::Task<QList<Row>> entityAddresses(QPointer<NorvaneService> service, NorvaneSession session, QString code);
// "Lookup.DocumentSeries" of the type: the first row's "Serie", "Codigo" or "Descricao";
// "B" when blank, without rows or on failure.
QCoro::Task<QString> defaultSeries(QPointer<NorvaneService> service, NorvaneSession session, QString type);

// The days until payment: the first of "Dias", "Prazo_Dias", "Dias_Vencimento",
// "Prazo_Pagamento_Dias" whose whole part reads as 0 or more; else 0.
int paymentDays(const Row& details);
// The date (yyyy-MM-dd, else today) plus the days, as yyyy-MM-dd.
QString addDays(const QString& date, int days, QDate today);
// The address code: the first address row's "Codigo_Morada", "Codigo" or "Morada";
// without rows the details' "Codigo_Morada", "Morada", "Codigo_Morada_Default",
// "Morada_Default".
QString addressCode(const QList<Row>& addresses, const Row& details);
// The type of the new document: the chosen type's code, else the first option that is
// a real type; empty when there is none.
QString typeCode(const QString& typeText, const QList<LookupValue>& options);

// Everything the header is made of.
struct Parts {
    QString code;        // the customer
    QString chosenName;  // the name the filter shows ("<Todos>" when none)
    Row details;         // the chosen customer's row overlaid by its record
    QString address;
    QString type;
    QString series;
    QDate today;
};
// The sixteen keys of a new document's header, in order.
Row header(const Parts& parts);

}  // namespace NewDocument
