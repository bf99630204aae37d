#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "models/lookup_value.h"
#include "services/row.h"

class DocumentFormRecord;

// The pick-lists of the document form and how they are read: the twenty requests of the
// one-time load (one after another, each failure an empty list), the conversion of their
// rows, the series of a document type and the rules that settle "Serie" on them.
namespace DocumentLookups {

// The form's two ways of reading (its host binds them to the client and session).
using Lookup = std::function<QCoro::Task<QList<Row>>(QString action, QString text)>;
using Execute = std::function<QCoro::Task<QList<Row>>(QString action, QString query, Row fields)>;

// Entries from rows: the code the first non-empty trimmed code key, the description the
// first non-empty trimmed description key or "Sem descrição"; rows without a code are
// skipped, and of codes that differ only in letter case the first row wins.
QList<LookupValue> parse(const QList<Row>& rows, const QStringList& codeKeys, const QStringList& descriptionKeys);
// The addresses of an address query (the company's or an entity's).
QList<LookupValue> parseAddresses(const QList<Row>& rows);
// The series of a "Lookup.DocumentSeries" answer.
QList<LookupValue> parseSeries(const QList<Row>& rows);
// The entries a field offers so that its current code stays selectable (see
// NvLookup::lookupWithCurrent).
QList<LookupValue> withCurrent(const QList<LookupValue>& values, const QString& current);
// The description shown for a code in a read-only field: the first entry of that code
// (case ignored), else "Sem descrição".
QString describe(const QList<LookupValue>& values, const QString& code);

// Every list the form picks from, as one load leaves them.
struct Lists {
    QList<LookupValue> documentTypes, lineTypes, series, paymentMethods, accounts, vatRates, currencies, sellers,
        warehouses, codentValues, nattraValues, transportModes, aeatInvoiceTypes, operationNatures, danfeFormats,
        danfeEnvironments, danfePurposes, destinations, companyAddresses;
    // The rate of each VAT code of "Lookup.Vat" that gives one ("Taxa", "Taxa_IVA",
    // "Percentagem"), by the code as the lookup spells it.
    QHash<QString, QString> vatRateTexts;
    QString seriesType;     // the trimmed "Tipo" the series were read for
    QString companyHeader;  // "Company.Header": "Cabecalho", "Descricao" or "Nome"; "" when none
};

// One request of the load: a lookup of the action and text, or (the company's own
// addresses) an execute with the text as query and {"Entidade": text}.
struct Request {
    QString action;
    QString text;
    bool execute = false;
};
// The twenty requests of the load, in order; `type` is the series' text.
QList<Request> requests(const QString& type);
// The lists the twenty answers give, in the order of requests().
Lists listsOf(const QList<QList<Row>>& answers, const QString& type);

// The one-time load: the twenty requests in order, each waiting for the previous one;
// `type` is the document type the series are read for. Never fails.
QCoro::Task<Lists> load(Lookup lookup, Execute execute, QString type);

// The series of a load apply only while the type they were read for is still the
// form's (letter case ignored).
bool seriesApply(const Lists& lists, const QString& currentType);
// "Serie" after the load's series applied: the first entry's code when "Serie" is blank,
// else unchanged (none).
std::optional<QString> seriesAfterLoad(const QString& currentSeries, const QList<LookupValue>& series);
// The lists a load leaves in the form: `loaded`, keeping the `current` series when a type
// was chosen meanwhile (seriesApply), else with "Serie" settled on the loaded ones
// (seriesAfterLoad); the record takes the VAT rates.
Lists applied(Lists loaded, const Lists& current, DocumentFormRecord& record);
// "Serie" after the series of a changed type: the remembered series when the list has
// it (case ignored), else the first entry's code, else unchanged (none).
std::optional<QString> seriesAfterTypeChange(const QString& rememberedSeries, const QList<LookupValue>& series);

}  // namespace DocumentLookups
