/*
 * Builds and checks the filter of the current-account list. The three reads at the end fetch raw
 * rows by action name, and currencyChoices, customerChoices and addressChoices turn such rows into
 * code and description pairs. checkSearch then judges the filled-in filter and gives back the
 * period in the form listFields takes. No state is kept between calls, so the caller holds the
 * choices and the chosen values.
 */
#include "services/erp/erp_current_account.h"

#include <QSet>

#include "services/erp/erp_records.h"

namespace ErpCurrentAccount {

// For 2024-03-31 this gives 2024-01-01 to 2024-03-31. The format must stay one that Qt::ISODate
// parses, since checkSearch reads the dates back that way.
Dates defaultDates(const QDate& today) {
    return Dates{today.addDays(-90).toString(QStringLiteral("yyyy-MM-dd")),
                 today.toString(QStringLiteral("yyyy-MM-dd"))};
}

Row listFields(const QString& customer, const Dates& dates, const QString& currency, const QString& address) {
    return Row{{QStringLiteral("Entidade"), customer},
               {QStringLiteral("Data_Inicio"), dates.start},
               {QStringLiteral("Data_Fim"), dates.end},
               {QStringLiteral("Moeda"), currency},
               {QStringLiteral("Morada"), address}};
}

QList<LookupValue> euroOnly() { return {LookupValue{QStringLiteral("EUR"), QStringLiteral("Euro")}}; }

QList<LookupValue> currencyChoices(const QList<Row>& rows) {
    QList<LookupValue> read = NvLookup::lookupRows(rows, {QStringLiteral("Moeda"), QStringLiteral("Codigo"), QStringLiteral("Code")},
                                                   {QStringLiteral("Descricao"), QStringLiteral("Nome"),
                                                    QStringLiteral("Description"), QStringLiteral("Name")});
    // Done before the tests for "EUR" below, which are case sensitive: a code read as "eur" would
    // otherwise be missed and the fallback would add a second euro.
    for (LookupValue& value : read)
        value.code = value.code.toUpper();
    QList<LookupValue> choices;
    // Takes the first euro and stops, so further euro rows are dropped. The replies USD, eur, GBP
    // come out as EUR, USD, GBP.
    for (const LookupValue& value : read) {
        if (value.code == u"EUR") {
            choices.append(value);
            break;
        }
    }
    // Must run before the other currencies are appended: at this point an empty list means "no
    // euro in the reply". It also ensures that the result is never empty.
    if (choices.isEmpty())
        choices = euroOnly();
    for (const LookupValue& value : read) {
        if (value.code != u"EUR")
            choices.append(value);
    }
    return choices;
}

// The case counts, so "usd" is not found among upper-case choices and gives "EUR".
QString keptCurrency(const QList<LookupValue>& choices, const QString& current) {
    return hasChoice(choices, current.trimmed()) ? current : QStringLiteral("EUR");
}

QList<LookupValue> customerChoices(const QList<Row>& rows) {
    const QList<LookupValue> read = NvLookup::lookupRows(
        rows, {QStringLiteral("Entidade"), QStringLiteral("Codigo"), QStringLiteral("Code")},
        {QStringLiteral("Nome"), QStringLiteral("Descricao"), QStringLiteral("Description"), QStringLiteral("Name")});
    QList<LookupValue> choices;
    QSet<QString> seen;
    for (const LookupValue& value : read) {
        // Lower case serves the comparison alone: after "C01" a row "c01" is skipped, and the kept
        // choice has its code as it was read, which hasChoice needs for its exact match.
        const QString key = value.code.toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        choices.append(value);
    }
    return choices;
}

bool hasChoice(const QList<LookupValue>& choices, const QString& code) {
    for (const LookupValue& value : choices) {
        if (value.code == code)
            return true;
    }
    return false;
}

QList<LookupValue> addressChoices(const QList<Row>& rows) {
    return NvLookup::lookupRows(rows, {QStringLiteral("Codigo_Morada"), QStringLiteral("Codigo"), QStringLiteral("Code")},
                                {QStringLiteral("Morada1"), QStringLiteral("Morada"), QStringLiteral("Descricao"),
                                 QStringLiteral("Description"), QStringLiteral("Name")});
}

// The first failing test sets the error, in the order customer, address, dates. While the
// addresses are loading, an address already filled in does not count as chosen.
SearchCheck checkSearch(const QString& customer, const QString& address, bool addressesLoading,
                        const Dates& dates) {
    // The dates stay as given unless the last branch exchanges them: 2024-05-10 to 2024-05-01
    // becomes 2024-05-01 to 2024-05-10.
    SearchCheck check{QString(), dates};
    // Blank or unreadable text gives an invalid QDate, which is tested below before the two dates
    // are compared.
    const QDate start = QDate::fromString(dates.start.trimmed(), Qt::ISODate);
    const QDate end = QDate::fromString(dates.end.trimmed(), Qt::ISODate);
    if (customer.trimmed().isEmpty())
        check.error = QStringLiteral("Selecione a entidade.");
    else if (address.trimmed().isEmpty() || addressesLoading)
        check.error = QStringLiteral("Selecione a morada.");
    else if (!start.isValid() || !end.isValid())
        check.error = QStringLiteral("Indique as datas inicial e final.");
    else if (start > end)
        check.dates = Dates{dates.end, dates.start};
    return check;
}

QCoro::Task<QList<Row>> currencies(QPointer<NorvaneService> service, NorvaneSession session) {
    return ErpRecords::execute(service, std::move(session), QStringLiteral("Lookup.Currency"), QString(), Row());
}

QCoro::Task<QList<Row>> customers(QPointer<NorvaneService> service, NorvaneSession session) {
    return ErpRecords::execute(service, std::move(session), QStringLiteral("CurrentAccount.Entity.Query"), QString(),
                               Row());
}

// The customer goes into the request twice, as its text argument and as the field "Entidade".
QCoro::Task<QList<Row>> addresses(QPointer<NorvaneService> service, NorvaneSession session, QString customer) {
    return ErpRecords::execute(service, std::move(session), QStringLiteral("Entity.Address.Query"), customer,
                               Row{{QStringLiteral("Entidade"), customer}});
}

}  // namespace ErpCurrentAccount
