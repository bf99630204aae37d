/*
 * Builds the requests and default values for articles and categories, and turns the forms'
 * contents into what a save sends. Reads and writes go through ErpRecords::execute, which gets the
 * service and session moved into it; nothing is kept here between calls. A save rebuilds the
 * form's opening values from the original record and compares them with the current ones to choose
 * its fields.
 */
#include "services/erp/erp_catalog.h"

#include <utility>

#include "services/erp/catalog/catalog_article_record.h"
#include "services/erp/catalog/catalog_category_record.h"
#include "services/erp/erp_modules.h"
#include "services/erp/erp_records.h"

namespace ErpCatalog {

Row listFields(const QString& category) {
    return Row{{QStringLiteral("Categoria"), category},
               {QStringLiteral("Limite"), QString::number(ErpModules::catalogRowLimit)}};
}

QString reference(const Row& row) { return row.firstPresent({u"Referencia", u"Codigo", u"Artigo"}); }

Row newArticle(const QString& category) {
    return Row{{QStringLiteral("Activo"), QStringLiteral("1")},
               {QStringLiteral("Vendedor"), QStringLiteral("1")},
               {QStringLiteral("Servico"), QStringLiteral("0")},
               {QStringLiteral("POS"), QStringLiteral("0")},
               {QStringLiteral("Categoria"), category.trimmed()}};
}

Row newCategory() {
    return Row{{QStringLiteral("Activo"), QStringLiteral("1")}, {QStringLiteral("POS"), QStringLiteral("0")}};
}

// Not a coroutine itself: it hands the pending query to overlay and returns that task, so the
// row's reference is taken before anything is awaited.
QCoro::Task<Row> readArticle(QPointer<NorvaneService> service, NorvaneSession session, Row row) {
    const QString article = reference(row);
    return ErpRecords::overlay(row, ErpRecords::execute(std::move(service), std::move(session),
                                                        QStringLiteral("Catalog.Query"), QString(),
                                                        Row{{QStringLiteral("Referencia"), article}}));
}

bool isActive(const Row& row) {
    // The presence of "Activo" decides, not its content: a row with a blank "Activo" and "Active"
    // set to "0" reads the blank and counts as active.
    const QString flag =
        (row.contains(u"Activo") ? row.value(u"Activo") : row.value(u"Active")).trimmed().toLower();
    return flag.isEmpty() || flag == u"1" || flag == u"true" || flag == u"sim";
}

QCoro::Task<QList<LookupValue>> readCategories(QPointer<NorvaneService> service, NorvaneSession session) {
    QCoro::Task<QList<Row>> reading =
        ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Category.Query"), QString(),
                            Row{{QStringLiteral("Limite"), QStringLiteral("50")}});
    const QList<Row> rows = co_await reading;
    // Filtering happens after the reply, so inactive rows use up the limit: 50 rows with 8
    // inactive leave 42 choices.
    QList<Row> active;
    for (const Row& row : rows) {
        if (isActive(row))
            active.append(row);
    }
    co_return NvLookup::lookupRows(
        active,
        {QStringLiteral("Categoria"), QStringLiteral("Codigo_Categoria"), QStringLiteral("Codigo"),
         QStringLiteral("Code"), QStringLiteral("Valor")},
        {QStringLiteral("Descricao"), QStringLiteral("Description"), QStringLiteral("Nome"),
         QStringLiteral("Name"), QStringLiteral("Categoria_Descricao"), QStringLiteral("Valor")});
}

// The baseline for saveFields(). Any kind other than Category is read as an article.
Row loadedValues(ErpRecordKind kind, const Row& record) {
    if (kind == ErpRecordKind::Category)
        return CatalogCategoryRecord::values(CatalogCategoryRecord::fromRecord(record));
    return CatalogArticleRecord::initialTexts(record);
}

Row saveFields(const Row& loaded, const Row& values) {
    Row fields;
    for (const Row::Field& field : values) {
        // With "Nome" loaded as "Azul" and now "", the empty text is sent; blank both times, it is
        // skipped. Unchanged non-blank fields are sent too, untrimmed. A key found only in the
        // loaded values is never sent.
        if (!field.second.trimmed().isEmpty() || !loaded.value(field.first).trimmed().isEmpty())
            fields.insert(field.first, field.second);
    }
    return fields;
}

// The record and values are taken by value because a coroutine can outlive its caller's arguments
// while suspended.
QCoro::Task<void> save(QPointer<NorvaneService> service, NorvaneSession session, ErpRecordKind kind, Row record,
                       Row values) {
    const QString action =
        kind == ErpRecordKind::Catalog ? QStringLiteral("Catalog.Save") : QStringLiteral("Category.Save");
    // The key comes from the edited values, not from the record as opened.
    QString key = ErpRecords::identifier(kind, values);
    Row fields = saveFields(loadedValues(kind, record), values);
    QCoro::Task<QList<Row>> saving = ErpRecords::execute(std::move(service), std::move(session), action,
                                                         std::move(key), std::move(fields), true);
    // An exception from the request leaves through this await to the caller.
    co_await saving;
}

QString savedText(ErpRecordKind kind, bool create) {
    if (kind == ErpRecordKind::Catalog)
        return create ? QStringLiteral("Artigo criado.") : QStringLiteral("Artigo gravado.");
    return create ? QStringLiteral("Categoria criada.") : QStringLiteral("Categoria gravada.");
}

}  // namespace ErpCatalog
