#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "services/erp/catalog/catalog_panel_rules.h"

// One number field of a bill-of-materials or component editor: its key, label, digits
// and the text a new line starts with.
struct CatalogNumberField {
    QString key;
    QString label;
    int integerDigits = 13;
    int decimalDigits = 2;
    QString initial;
};

// The outcome of a line editor's "Gravar": an error text (the chosen article missing, or
// an invalid number field's key), or the fields the line is written with.
struct CatalogLineCheck {
    QString error;
    QStringList invalidFields;
    Row result;
};

// What every line editor reads and writes beside its number fields and flags.
namespace CatalogLineRules {
// The description of a line: its "Descricao".
QString description(const Row& line);
// The reference and description of the article the picker chose: its "Referencia", else
// its "Codigo"; its "Descricao", else its "Nome" (a key the row lacks falls through).
QString chosenReference(const Row& article);
QString chosenDescription(const Row& article);
// "Observacoes": the note of a compatible link.
QString noteKey();
}  // namespace CatalogLineRules

// The bill of materials of an article ("Catalog.Industry"): component articles with
// quantity, factor, sizes, cost, remainder, a "Fixo" flag and the subtotal the back
// office computes. A line is known by its component's reference.
class CatalogIndustryRules : public CatalogPanelRules {
public:
    static const QList<CatalogNumberField>& numberFields();
    // "Referencia_Industria": the row's key of the component article.
    static QString targetKey();
    // The line's check boxes: "Fixo".
    static QStringList flagNames();
    // Whether the editor of `row` (none: a new line) starts with "Fixo" ticked: a new line
    // does, and an existing one without "Fixo"; else when its "Fixo" is "1", "true" or "sim".
    static bool initialFixed(const std::optional<Row>& row);
    // The checks of "Gravar" and the line's fields: "Referencia_Industria", the six
    // numbers (trimmed, "," made "."), "Fixo" ("true"/"false") and, for an existing line,
    // its "Data". The article itself may be one of its components.
    static CatalogLineCheck check(const QString& reference, const QString& component, const Row& numbers,
                                  bool fixed, const std::optional<Row>& row);

    QString prefix() const override { return QStringLiteral("Catalog.Industry"); }
    QString blankReferenceText() const override;
    QString emptyListText() const override;
    QString loadErrorText() const override;
    QString writeErrorText() const override;
    QString deleteErrorText() const override;
    QString deleteTitle() const override;
    QString deleteQuestion(const Row& row) const override;
    QString notConfirmedText() const override;
    QList<CatalogPanelColumn> columns() const override;
    QList<RowButton> rowButtons() const override;
    bool passes(const Row& row, const QString& search) const override;
    bool emptiesRowsOnLoadError() const override { return true; }
    QString writtenKey(const Row& row) const override;
    Row deleteKeyFields(const Row& row) const override;
    QString refuseCreate(const QList<Row>& rows, const Row& result, const QString& reference) const override;
};
