/*
 * Reads catalogue rows for a picker and filters them in one pass, keeping their order; offered()
 * relies on reference() and isActive() for its tests.
 */
#include "services/erp/catalog/catalog_article_choice.h"

namespace CatalogArticleChoice {

QString reference(const Row& row) {
    return row.contains(u"Referencia") ? row.value(u"Referencia") : row.value(u"Codigo");
}

bool isActive(const Row& row) {
    // A missing field means active, but a field that is present and blank means inactive.
    if (!row.contains(u"Activo")) {
        return true;
    }
    const QString flag = row.value(u"Activo").trimmed().toLower();
    return flag == u"1" || flag == u"true" || flag == u"sim" || flag == u"yes";
}

QString title(const Row& row) {
    const QString text = row.contains(u"Descricao") ? row.value(u"Descricao") : row.value(u"Nome");
    return text.trimmed().isEmpty() ? QStringLiteral("Artigo sem descrição") : text;
}

QList<Row> offered(const QList<Row>& rows, const std::optional<QString>& excluded, int limit) {
    QList<Row> shown;
    for (const Row& row : rows) {
        const QString ref = reference(row);
        // The exclusion compares the untrimmed reference exactly, so case and outer spaces count.
        if (ref.trimmed().isEmpty() || (excluded && ref == *excluded) || !isActive(row)) {
            continue;
        }
        shown.append(row);
        if (shown.size() == limit) {
            break;
        }
    }
    return shown;
}

}  // namespace CatalogArticleChoice
