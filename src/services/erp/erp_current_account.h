#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

#include "models/lookup_value.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The current-account module with the back office: the fields of its list and the
// dates it starts with.
namespace ErpCurrentAccount {

struct Dates {
    QString start;  // "yyyy-MM-dd"
    QString end;
};

// From 90 days before `today` to `today`.
Dates defaultDates(const QDate& today);

Row listFields(const QString& customer, const Dates& dates, const QString& currency, const QString& address);

// The currency choices of a "Lookup.Currency" reply: codes in upper case, the euro first
// (("EUR", "Euro") when the reply has none), then the others in reply order.
QList<LookupValue> currencyChoices(const QList<Row>& rows);
// The euro alone, what a failed currency load leaves.
QList<LookupValue> euroOnly();
// The currency to keep: `current` when a choice has it (trimmed), else "EUR".
QString keptCurrency(const QList<LookupValue>& choices, const QString& current);

// The customer choices of a "CurrentAccount.Entity.Query" reply: the first of each code
// (case ignored), in reply order.
QList<LookupValue> customerChoices(const QList<Row>& rows);
// Whether a chosen customer (trimmed) is still among the choices, compared exactly.
bool hasChoice(const QList<LookupValue>& choices, const QString& code);

// The address choices of an "Entity.Address.Query" reply.
QList<LookupValue> addressChoices(const QList<Row>& rows);

// What "Pesquisar" checks before the list loads: the error text (code "INVALID_REQUEST")
// or the period to search, start and end exchanged when the start lies after the end.
struct SearchCheck {
    QString error;
    Dates dates;
};
SearchCheck checkSearch(const QString& customer, const QString& address, bool addressesLoading,
                        const Dates& dates);

// The reads of the filter's lists.
QCoro::Task<QList<Row>> currencies(QPointer<NorvaneService> service, NorvaneSession session);
QCoro::Task<QList<Row>> customers(QPointer<NorvaneService> service, NorvaneSession session);
QCoro::Task<QList<Row>> addresses(QPointer<NorvaneService> service, NorvaneSession session, QString customer);

}  // namespace ErpCurrentAccount
