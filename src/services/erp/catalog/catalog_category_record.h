#pragma once

#include <QList>
#include <QString>

#include "models/lookup_value.h"
#include "services/row.h"

// The values the category form edits.
struct CatalogCategory {
    QString code;
    QString description;
    QString parent;  // empty: no parent
    // The order as the record held it, sent unchanged until the user picks one; the list
    // shows `orderChoice()`.
    QString order = QStringLiteral("0");
    bool active = true;
    bool pos = false;

    // The order as the 0..99 list shows it: the whole number held to 0..99, 0 when it is
    // not a number.
    int orderChoice() const;
};

// The keys of a category's saved values, which the form's inputs are named after.
struct CatalogCategoryKeys {
    QString code = QStringLiteral("Categoria");
    QString description = QStringLiteral("Descricao");
    QString parent = QStringLiteral("Pai");
    QString order = QStringLiteral("Ordem");
    QString active = QStringLiteral("Activo");
    QString pos = QStringLiteral("POS");
};

// The category record of the category form: its first values, the parents it may have
// and the values of its save.
namespace CatalogCategoryRecord {

// The category of a list row (or of the values of a new one). "X, else Y" takes Y only
// when the row has no key X at all: code "Categoria" else "Codigo", description
// "Descricao" else "Nome", parent "Pai" else "Categoria_Pai", order "Ordem" (a number
// outside 0..99 is kept), active "Activo" else "Ativo" (set when missing or empty), POS
// "POS" else "Pos".
CatalogCategory fromRecord(const Row& record);

// The parents offered for the category `ownCode`: the rows with a code ("Categoria",
// else "Codigo", trimmed) other than `ownCode` (trimmed, exact) that are active ("Activo"
// else "Ativo" empty, "1", "true" or "sim"), described by "Descricao" else "Nome",
// sorted by description in character-code order.
QList<LookupValue> parentChoices(const QList<Row>& rows, const QString& ownCode);

// "Categoria", "Descricao" (both trimmed), "Pai", "Ordem", "Activo", "POS" ("1"/"0").
Row values(const CatalogCategory& category);
const CatalogCategoryKeys& keys();

}  // namespace CatalogCategoryRecord
