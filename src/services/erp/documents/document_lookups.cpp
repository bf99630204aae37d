/*
 * Loads the form's pick-lists and settles the series on them. requests() fixes the order of the
 * calls, load() awaits them one by one and collects an answer for each, and listsOf() turns the
 * answers into lists purely by position, so those two functions must change together. applied()
 * then merges the result into the form's current state, because the user may have picked another
 * document type while the load was running. parse() is the common path from rows to entries.
 */
#include "services/erp/documents/document_lookups.h"

#include <QSet>
#include <exception>
#include <utility>

#include "services/base/norvane_log.h"
#include "services/erp/documents/document_form_record.h"

namespace DocumentLookups {

namespace {

// Unlike a lookup by presence, a key that is there but blank is passed over and the next one is
// tried.
QString firstNonEmpty(const Row& row, const QStringList& keys) {
    for (const QString& key : keys) {
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

const QStringList kNames = {QStringLiteral("Descricao"), QStringLiteral("Nome")};

// A failed lookup of the load is an empty list; the load goes on with the next one.
QCoro::Task<QList<Row>> guarded(Lookup lookup, QString action, QString text) {
    try {
        QCoro::Task<QList<Row>> reading = lookup(std::move(action), std::move(text));
        co_return co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "document look-up query failed:" << NorvaneLog::currentFailure();
        co_return {};
    }
}

// All arguments are taken by value: load() builds the fields as a temporary that is gone before
// the task is awaited. A failure is logged and becomes an empty list, which keeps the later
// answers at their positions.
QCoro::Task<QList<Row>> guardedExecute(Execute execute, QString action, QString query, Row fields) {
    try {
        QCoro::Task<QList<Row>> reading = execute(std::move(action), std::move(query), std::move(fields));
        co_return co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "document look-up execute failed:" << NorvaneLog::currentFailure();
        co_return {};
    }
}

}  // namespace

QList<LookupValue> parse(const QList<Row>& rows, const QStringList& codeKeys, const QStringList& descriptionKeys) {
    QList<LookupValue> values;
    QSet<QString> seen;
    for (const Row& row : rows) {
        const QString code = firstNonEmpty(row, codeKeys);
        // The lower-cased code is the key for duplicates, while the entry keeps the spelling of
        // its row: "FT" followed by "ft" leaves one entry, "FT".
        if (code.isEmpty() || seen.contains(code.toLower()))
            continue;
        seen.insert(code.toLower());
        const QString description = firstNonEmpty(row, descriptionKeys);
        values.append(LookupValue{code, description.isEmpty() ? NvLookup::noDescription() : description});
    }
    return values;
}

QList<LookupValue> parseSeries(const QList<Row>& rows) {
    return parse(rows, {QStringLiteral("Serie"), QStringLiteral("Codigo")}, kNames);
}

QList<LookupValue> withCurrent(const QList<LookupValue>& values, const QString& current) {
    return NvLookup::lookupWithCurrent(values, current);
}

// An unknown code and a blank one both end in the placeholder, since parse() never produces an
// entry with an empty code.
QString describe(const QList<LookupValue>& values, const QString& code) {
    const QString wanted = code.trimmed();
    for (const LookupValue& value : values) {
        if (value.code.compare(wanted, Qt::CaseInsensitive) == 0)
            return value.description;
    }
    return NvLookup::noDescription();
}

// The position of a request is its identity: listsOf() reads the document types at 0, the VAT
// rates at 5 and the company header at 19. Inserting an action in the middle shifts every later
// answer, so the indexes there have to move with it.
QList<Request> requests(const QString& type) {
    QList<Request> list;
    for (const char* action :
         {"Lookup.DocumentType", "Lookup.DocumentLineType", "Lookup.DocumentSeries", "Lookup.PaymentMethod",
          "DebtReceipt.Lookup", "Lookup.Vat", "Lookup.Currency", "Lookup.Seller", "Lookup.Warehouse",
          "Lookup.CODENT", "Lookup.NATTRA", "Lookup.TransportMode", "Lookup.AEATInvoiceType",
          "Lookup.OperationNature", "Lookup.DANFEFormat", "Lookup.DANFEEnvironment", "Lookup.DANFEPurpose",
          "Lookup.DocumentDestination"})
        list.append(Request{QString::fromLatin1(action), QString(), false});
    // Index 2 is "Lookup.DocumentSeries", the one lookup here that is narrowed by a text.
    list[2].text = type.trimmed();
    // The company's own addresses are asked for as those of entity "0"; load() sends that text
    // both as the query and as "Entidade".
    list.append(Request{QStringLiteral("Entity.Address.Query"), QStringLiteral("0"), true});
    list.append(Request{QStringLiteral("Company.Header"), QString(), false});
    return list;
}

QCoro::Task<Lists> load(Lookup lookup, Execute execute, QString type) {
    const QList<Request> table = requests(type);
    QList<QList<Row>> answers;
    for (const Request& request : table) {
        QCoro::Task<QList<Row>> reading =
            request.execute ? guardedExecute(execute, request.action, request.text,
                                             Row{{QStringLiteral("Entidade"), request.text}})
                            : guarded(lookup, request.action, request.text);
        // Awaiting inside the loop is what makes the calls sequential; the next request is not
        // created until this answer is in.
        answers.append(co_await reading);
    }
    co_return listsOf(answers, type);
}

Lists listsOf(const QList<QList<Row>>& answers, const QString& type) {
    Lists lists;
    // Remembered so that seriesApply() can later tell whether these series still belong to the
    // type in the form.
    lists.seriesType = type.trimmed();
    // A position beyond the answers counts as an empty answer, so a short list leaves the
    // remaining lists empty instead of reading out of range.
    const auto answer = [&answers](int index) { return index < answers.size() ? answers.at(index) : QList<Row>(); };
    const auto keys = [](std::initializer_list<const char*> names) {
        QStringList list;
        for (const char* name : names)
            list.append(QString::fromLatin1(name));
        return list;
    };
    lists.documentTypes = parse(answer(0), keys({"Tipo", "Tipo_Documento", "Codigo"}),
                                keys({"Tipo_Documento_Descricao", "Descricao_Tipo_Documento", "Descricao", "Nome"}));
    lists.lineTypes = parse(answer(1), keys({"Tipo", "Codigo"}), kNames);
    lists.series = parseSeries(answer(2));
    lists.paymentMethods = parse(answer(3), keys({"Codigo", "Tipo_Pagamento"}), kNames);
    QList<Row> accounts;
    // This answer can mix kinds of rows; only those whose "Kind" is exactly "Account" become
    // accounts.
    for (const Row& row : answer(4)) {
        if (row.value(u"Kind") == u"Account")
            accounts.append(row);
    }
    lists.accounts = parse(accounts, keys({"Codigo", "Conta"}), kNames);
    lists.vatRates = parse(answer(5), keys({"Codigo_Iva_Empresa", "Codigo_IVA_Empresa", "Codigo", "IVA"}),
                           keys({"Descricao", "Nome", "Iva", "Taxa"}));
    // The same answer is read a second time for the bare rates. The first row of a code that has a
    // rate wins, so a row without one does not block a later row of the same code. Codes are
    // compared here with their letter case, unlike in parse().
    for (const Row& row : answer(5)) {
        const QString code = row.firstNonBlank({u"Codigo_Iva_Empresa", u"Codigo_IVA_Empresa", u"Codigo", u"IVA"}).trimmed();
        const QString rate = row.firstNonBlank({u"Taxa", u"Taxa_IVA", u"Percentagem"}).trimmed();
        if (!code.isEmpty() && !rate.isEmpty() && !lists.vatRateTexts.contains(code))
            lists.vatRateTexts.insert(code, rate);
    }
    lists.currencies = parse(answer(6), keys({"Moeda", "Codigo"}), kNames);
    // "Utilizador" leads the description keys too, so a seller that has one is described by it
    // even when the row also has a "Nome".
    lists.sellers =
        parse(answer(7), keys({"Utilizador", "Codigo"}), keys({"Utilizador", "Codigo", "Nome", "Descricao"}));
    lists.warehouses = parse(answer(8), keys({"Armazem", "Codigo"}), kNames);
    lists.codentValues = parse(answer(9), keys({"CODENT", "Codigo"}), kNames);
    lists.nattraValues = parse(answer(10), keys({"NATTRA", "Codigo"}), kNames);
    lists.transportModes = parse(answer(11), keys({"Via", "Codigo"}), kNames);
    lists.aeatInvoiceTypes = parse(answer(12), keys({"TipoFactura", "Codigo"}), kNames);
    lists.operationNatures = parse(answer(13), keys({"Natureza", "Codigo"}), kNames);
    lists.danfeFormats = parse(answer(14), keys({"Formato_Danfe", "Codigo"}), kNames);
    lists.danfeEnvironments = parse(answer(15), keys({"Ambiente", "Codigo"}), kNames);
    lists.danfePurposes = parse(answer(16), keys({"Finalidade", "Codigo"}), kNames);
    lists.destinations = parse(answer(17), keys({"Entidade", "Codigo"}), keys({"Nome", "Descricao"}));
    lists.companyAddresses = parseAddresses(answer(18));
    const QList<Row> header = answer(19);
    lists.companyHeader = header.isEmpty() ? QString() : firstNonEmpty(header.first(), keys({"Cabecalho", "Descricao", "Nome"}));
    return lists;
}

bool seriesApply(const Lists& lists, const QString& currentType) {
    return currentType.trimmed().toLower() == lists.seriesType.toLower();
}

// Only a blank series is filled in; one already in the form stays, even if the loaded list does
// not contain it.
std::optional<QString> seriesAfterLoad(const QString& currentSeries, const QList<LookupValue>& series) {
    if (currentSeries.trimmed().isEmpty() && !series.isEmpty())
        return series.first().code;
    return std::nullopt;
}

std::optional<QString> seriesAfterTypeChange(const QString& rememberedSeries, const QList<LookupValue>& series) {
    const QString remembered = rememberedSeries.trimmed();
    if (!remembered.isEmpty()) {
        for (const LookupValue& value : series) {
            // The match ignores case but the remembered spelling is returned: "a" remembered
            // against a listed "A" gives "a".
            if (value.code.compare(remembered, Qt::CaseInsensitive) == 0)
                return remembered;
        }
    }
    if (!series.isEmpty())
        return series.first().code;
    return std::nullopt;
}

// The order matters for "Serie": the type is checked first, so a series read for an outdated type
// is never written into the record. With "FT" loaded and "NC" now in the form, the current series
// list is kept and "Serie" is not touched; the other lists are taken over either way.
Lists applied(Lists loaded, const Lists& current, DocumentFormRecord& record) {
    if (!seriesApply(loaded, record.text(QStringLiteral("Tipo")))) {
        loaded.series = current.series;  // a type chosen meanwhile has its own series
    } else if (const std::optional<QString> series =
                   seriesAfterLoad(record.text(QStringLiteral("Serie")), loaded.series)) {
        record.setText(QStringLiteral("Serie"), *series);
    }
    // Done in both cases, since the VAT rates do not depend on the document type.
    record.setVatRates(loaded.vatRateTexts);
    return loaded;
}

// "Morada" serves as a code and, as the last choice, as a description, so a row with nothing but
// "Morada" shows the same text for both.
QList<LookupValue> parseAddresses(const QList<Row>& rows) {
    return parse(rows, {QStringLiteral("Codigo_Morada"), QStringLiteral("Morada"), QStringLiteral("Codigo")},
                 {QStringLiteral("Descricao"), QStringLiteral("Morada1"), QStringLiteral("Morada")});
}

}  // namespace DocumentLookups
