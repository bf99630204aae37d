/*
 * Reads a category from a record with alternative key names, offers the parents it may be given
 * and writes its values back under one fixed set of keys. fromRecord() and parentChoices() share
 * the same rule for picking between two keys, while values() takes its names from keys(). The
 * order travels as text from record to save, and orderChoice() only derives the number to show, so
 * displaying a category does not alter what is stored.
 */
#include "services/erp/catalog/catalog_category_record.h"

#include <algorithm>

namespace {

// Presence decides, not content: an empty "Descricao" wins over a filled "Nome".
QString either(const Row& record, QStringView first, QStringView second) {
    return record.contains(first) ? record.value(first) : record.value(second);
}

bool isTrue(const QString& lowered) { return lowered == u"1" || lowered == u"true" || lowered == u"sim"; }

}  // namespace

// Numbers beyond the range go to the nearest end: "150" shows 99 and "-3" shows 0. Blank text, or
// a number too large for an int, shows 0.
int CatalogCategory::orderChoice() const {
    bool ok = false;
    const int value = order.trimmed().toInt(&ok);
    return ok ? std::clamp(value, 0, 99) : 0;
}

namespace CatalogCategoryRecord {

CatalogCategory fromRecord(const Row& record) {
    CatalogCategory category;
    category.code = either(record, u"Categoria", u"Codigo");
    category.description = either(record, u"Descricao", u"Nome");
    category.parent = either(record, u"Pai", u"Categoria_Pai");
    // A stored order outside 0..99 is kept as it is: the list shows it held to the range,
    // and only the user's choice changes it.
    bool ok = false;
    // Going through int tidies the text: " 007 " becomes "7", while "1.5" or a blank becomes "0".
    const int order = record.value(u"Ordem").trimmed().toInt(&ok);
    category.order = ok ? QString::number(order) : QStringLiteral("0");
    // An unset active flag counts as set, but an unset POS flag below counts as clear.
    const QString active = either(record, u"Activo", u"Ativo").toLower();
    category.active = active.isEmpty() || isTrue(active);
    category.pos = isTrue(either(record, u"POS", u"Pos").toLower());
    return category;
}

// A new category has a blank own code, which excludes no row beyond those without a code, already
// dropped.
QList<LookupValue> parentChoices(const QList<Row>& rows, const QString& ownCode) {
    const QString own = ownCode.trimmed();
    QList<LookupValue> choices;
    for (const Row& row : rows) {
        const QString code = either(row, u"Categoria", u"Codigo").trimmed();
        const QString active = either(row, u"Activo", u"Ativo").trimmed().toLower();
        if (code.isEmpty() || code == own || !(active.isEmpty() || isTrue(active)))
            continue;
        choices.append(LookupValue{code, either(row, u"Descricao", u"Nome").trimmed()});
    }
    // The comparison is by character code, so "Zinco" comes before "abacate". The stable sort
    // keeps rows with equal descriptions in the order received.
    std::stable_sort(choices.begin(), choices.end(), [](const LookupValue& a, const LookupValue& b) {
        return QString::compare(a.description, b.description, Qt::CaseSensitive) < 0;
    });
    return choices;
}

// Parent and order go out exactly as held, so an untouched order of "150" is saved as "150"
// although the list shows 99.
Row values(const CatalogCategory& category) {
    const CatalogCategoryKeys& key = keys();
    return Row{{key.code, category.code.trimmed()},
               {key.description, category.description.trimmed()},
               {key.parent, category.parent},
               {key.order, category.order},
               {key.active, category.active ? QStringLiteral("1") : QStringLiteral("0")},
               {key.pos, category.pos ? QStringLiteral("1") : QStringLiteral("0")}};
}

const CatalogCategoryKeys& keys() {
    static const CatalogCategoryKeys names;
    return names;
}

}  // namespace CatalogCategoryRecord
