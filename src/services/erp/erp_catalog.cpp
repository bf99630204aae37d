#include "services/erp/erp_catalog.h"

#include <utility>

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

QCoro::Task<Row> readArticle(QPointer<NorvaneService> service, NorvaneSession session, Row row) {
    const QString article = reference(row);
    return ErpRecords::overlay(row, ErpRecords::execute(std::move(service), std::move(session),
                                                        QStringLiteral("Catalog.Query"), QString(),
                                                        Row{{QStringLiteral("Referencia"), article}}));
}

bool isActive(const Row& row) {
    const QString flag =
        (row.contains(u"Activo") ? row.value(u"Activo") : row.value(u"Active")).trimmed().toLower();
    return flag.isEmpty() || flag == u"1" || flag == u"true" || flag == u"sim";
}

QCoro::Task<QList<LookupValue>> readCategories(QPointer<NorvaneService> service, NorvaneSession session) {
    QCoro::Task<QList<Row>> reading =
        ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Category.Query"), QString(),
                            Row{{QStringLiteral("Limite"), QStringLiteral("50")}});
    const QList<Row> rows = co_await reading;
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

}  // namespace ErpCatalog
