/*
 * Feeds the customer and type filters: queries go out through ErpRecords::execute as named
 * requests, and the answered rows are turned into code and description entries. Customers pass
 * through entityEntries, which keeps the chosen one in the list, while types are screened again by
 * acceptsType even though loadTypes already asks for them filtered. After a reload, settledType
 * decides which type stays selected and shownType which entry is displayed. No state is held here;
 * the caller keeps rows, options and the chosen Entity.
 */
#include "services/erp/documents/document_filter.h"

#include <utility>

#include "services/base/norvane_log.h"
#include "services/erp/erp_documents.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"

namespace DocumentFilter {

namespace {

// Trimming and lower-casing here lets the flag checks and the company comparison use plain
// lower-case literals.
QString firstValue(const Row& row, std::initializer_list<QStringView> keys) {
    return row.firstNonBlank(keys).trimmed().toLower();
}

// A blank or absent flag counts as enabled, so a row that lacks the column is not filtered out.
// Any other unlisted word, such as "0", counts as not enabled.
bool enabled(const Row& row, std::initializer_list<QStringView> keys) {
    const QString value = firstValue(row, keys);
    return value.isEmpty() || value == u"1" || value == u"true" || value == u"sim" || value == u"yes" ||
           value == u"s";
}

// This is not the negation of `enabled`: a blank flag satisfies both, and an unknown word
// satisfies neither.
bool disabled(const Row& row, std::initializer_list<QStringView> keys) {
    const QString value = firstValue(row, keys);
    return value.isEmpty() || value == u"0" || value == u"false" || value == u"não" || value == u"nao" ||
           value == u"no" || value == u"n";
}

}  // namespace

QString all() { return QStringLiteral("<Todos>"); }

QCoro::Task<QList<Row>> searchOpenEntities(QPointer<NorvaneService> service, NorvaneSession session, QString text) {
    return ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Document.OpenEntity.Query"),
                               text.trimmed(), Row());
}

QCoro::Task<QList<Row>> searchNewDocumentEntities(QPointer<NorvaneService> service, NorvaneSession session,
                                                  QString text) {
    const QString trimmed = text.trimmed();
    // The length is taken after trimming, so " ab " counts as 2 characters and ends here without a
    // request.
    if (trimmed.size() < 3)
        co_return {};
    QCoro::Task<QList<Row>> searching =
        ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Entity.Query"), trimmed,
                            Row{{QStringLiteral("Limite"), QStringLiteral("50")}});
    co_return co_await searching;
}

QList<LookupValue> entityEntries(const QList<Row>& rows, const QString& chosenCode, const QString& chosenName) {
    // Alternative column names are passed because the rows may name the code and the name
    // differently.
    const QList<LookupValue> entries = NvLookup::lookupRows(
        rows, {QStringLiteral("Entidade"), QStringLiteral("Codigo"), QStringLiteral("Code")},
        {QStringLiteral("Nome"), QStringLiteral("Descricao"), QStringLiteral("Description"), QStringLiteral("Name")});
    return withChosenEntity(entries, chosenCode, chosenName);
}

QList<LookupValue> withChosenEntity(QList<LookupValue> entries, const QString& chosenCode, const QString& chosenName) {
    const QString code = chosenCode.trimmed();
    if (code.isEmpty())
        return entries;
    for (const LookupValue& entry : std::as_const(entries)) {
        // The comparison is exact and case-sensitive. With "C1" chosen and only "c1" listed, "C1"
        // is still put first.
        if (entry.code == code)
            return entries;
    }
    const QString name = chosenName.trimmed();
    entries.prepend(LookupValue{code, name.isEmpty() ? code : name});
    return entries;
}

QCoro::Task<QList<Row>> loadOpenEntities(QPointer<NorvaneService> service, NorvaneSession session) {
    try {
        // The task is awaited inside the try block, so a failure of the read surfaces here and
        // reaches the handler instead of the caller.
        QCoro::Task<QList<Row>> reading = searchOpenEntities(std::move(service), std::move(session), QString());
        co_return co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "document filter: customers not read:" << NorvaneLog::currentFailure();
        // The bar then offers no customers; the list still loads.
        co_return {};
    }
}

Entity chosen(const QString& code, const QString& name, const std::optional<Row>& row) {
    Entity entity;
    entity.code = code.trimmed();
    const QString trimmedName = name.trimmed();
    entity.name = trimmedName.isEmpty() ? entity.code : trimmedName;
    entity.view = entity.code;
    // The built row carries the code under both "Codigo" and "Entidade", so a reader of either
    // column finds it.
    entity.row = row ? *row
                     : Row{{QStringLiteral("Codigo"), entity.code},
                           {QStringLiteral("Entidade"), entity.code},
                           {QStringLiteral("Nome"), entity.name}};
    return entity;
}

std::pair<QString, QString> pickedEntity(const Row& row) {
    // The presence of the column decides, not its content: a blank "Codigo" is returned as it is,
    // even when "Entidade" has a value.
    const QString code = row.contains(u"Codigo") ? row.value(u"Codigo") : row.value(u"Entidade");
    const QString name = row.contains(u"Nome") ? row.value(u"Nome") : row.contains(u"Descricao") ? row.value(u"Descricao") : code;
    return {code, name};
}

std::optional<Row> pickerInitialRow(const Entity& entity) {
    const QString code = entity.code.trimmed();
    if (code.isEmpty())
        return std::nullopt;
    // The blank-code check comes first, so a row kept beside a blank code is not handed to the
    // picker.
    if (entity.row)
        return entity.row;
    return Row{{QStringLiteral("Codigo"), code},
               {QStringLiteral("Entidade"), code},
               {QStringLiteral("Nome"), entity.name.trimmed()}};
}

// The type must be for customers, active and no receipt. A row without any of these flags passes,
// since blank is read favourably in each test.
bool acceptsType(const Row& row, const QString& company) {
    if (!enabled(row, {u"Cliente", u"Customer"}) || !enabled(row, {u"Activo", u"Ativo", u"Active"}) ||
        !disabled(row, {u"Recibo", u"Receipt"}))
        return false;
    const QString owner = firstValue(row, {u"Empresa", u"Codigo_Empresa", u"Company"});
    // A row that names no company belongs to all of them; otherwise the names must agree, ignoring
    // case and outer blanks.
    return owner.isEmpty() || owner == company.trimmed().toLower();
}

QList<LookupValue> typeOptions(const QList<Row>& rows, const QString& company) {
    // The all-choice stays at index 0 even when no row is accepted, and settledType relies on that
    // position.
    QList<LookupValue> options{LookupValue{all(), all()}};
    for (const Row& row : rows) {
        if (!acceptsType(row, company))
            continue;
        const QString code = row.firstNonBlank({u"Tipo", u"Tipo_Documento", u"Codigo", u"Code"}).trimmed();
        if (code.isEmpty())
            continue;
        const QString description =
            row.firstNonBlank({u"Descricao_Tipo_Documento", u"Tipo_Documento_Descricao", u"Descricao_Documento",
                               u"Documento_Descricao", u"Descricao", u"Description", u"Nome", u"Name"})
                .trimmed();
        options.append(LookupValue{code, description.isEmpty() ? NvLookup::noDescription() : description});
    }
    return options;
}

QString settledType(const QString& currentText, const QList<LookupValue>& options) {
    const QString code = ErpDocuments::typeCode(currentText);
    if (currentText.trimmed() != all() && !code.isEmpty()) {
        for (qsizetype i = 1; i < options.size(); ++i) {
            if (options.at(i).code.compare(code, Qt::CaseInsensitive) == 0)
                return code;
        }
    }
    return all();
}

std::optional<QString> shownType(const QString& typeText, const QList<LookupValue>& options) {
    const QString trimmed = typeText.trimmed();
    if (trimmed == all())
        return all();
    const QString code = ErpDocuments::typeCode(trimmed);
    for (const LookupValue& option : options) {
        // Unlike settledType, this match is case-sensitive.
        if (option.code == code)
            return code;
    }
    return std::nullopt;
}

QCoro::Task<QList<Row>> loadTypes(QPointer<NorvaneService> service, NorvaneSession session) {
    // The company is copied first because the session is moved into the same call that builds the
    // filter row, and the evaluation order of arguments is not fixed.
    const QString company = session.company();
    return ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Lookup.DocumentType"),
                               QString(),
                               Row{{QStringLiteral("Empresa"), company},
                                   {QStringLiteral("Cliente"), QStringLiteral("1")},
                                   {QStringLiteral("Activo"), QStringLiteral("1")},
                                   {QStringLiteral("Recibo"), QStringLiteral("0")}});
}

}  // namespace DocumentFilter
