#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

#include "services/erp/catalog/catalog_panel_rules.h"

// A price type: its code and the label shown for it.
struct CatalogPriceType {
    QString code;
    QString label;
};

// One text of the price editor: the row key it is written to, its label and whether it
// takes a date ("AAAA-MM-DD").
struct CatalogPriceInput {
    QString key;
    QString label;
    bool date = false;
};

// What the price editor holds: the type, the six texts and the chosen weekdays.
struct CatalogPriceEntry {
    QString type = QStringLiteral("Q");
    QString start;
    QString end;
    QString price;
    QString discount;
    QString dateStart;
    QString dateEnd;
    QSet<QString> days;
};

// The outcome of the editor's checks: the first failing check's text, or the fields the
// price is written with.
struct CatalogPriceCheck {
    QString error;
    Row result;
};

// The special prices of an article ("Catalog.Price"): six types that decide what "Inicio"
// and "Fim" mean and which of price, discount, dates and weekdays apply. A price is known
// by its type and start.
class CatalogPriceRules : public CatalogPanelRules {
public:
    enum class Field { Type, Range, Price, Discount, Dates, Days };

    static const QList<CatalogPriceType>& types();
    // "1" "Segunda" ... "7" "Domingo".
    static const QList<CatalogPriceType>& weekdays();
    // The label of a type code; "" for an unknown one.
    static QString typeLabel(const QString& code);
    // The "Dia" cell's weekday codes ("," or ";" between them), trimmed, in order.
    static QStringList dayCodes(const QString& cell);
    // The weekday names of a "Dia" cell, unknown codes dropped, joined by ", ".
    static QString dayNames(const QString& cell);
    // The six texts of the editor, in the order shown: "Inicio", "Fim", "Preco_Venda",
    // "Desconto", "Data_Inicio", "Data_Fim" (those of CatalogPriceEntry).
    static const QList<CatalogPriceInput>& inputs();
    // "Tipo": the row key of the type chosen above them.
    static QString typeKey();

    // What the editor shows first for `row` (none: a new price, type Q applied).
    static CatalogPriceEntry open(const std::optional<Row>& row);
    // The editor after choosing `code`: a new price also takes the type's defaults.
    static CatalogPriceEntry applyType(CatalogPriceEntry entry, const QString& code, bool isNew);
    // Whether the editor lets the user change `field`.
    static bool editable(Field field, const QString& type, bool isNew);
    // The checks of "Gravar", in order, against every row of the last load; the result
    // map when they pass. A negative price is refused, and so is a discount given
    // together with a price above 0.
    static CatalogPriceCheck check(const CatalogPriceEntry& entry, const std::optional<Row>& row,
                                   const QList<Row>& rows);

    QString prefix() const override { return QStringLiteral("Catalog.Price"); }
    QString blankReferenceText() const override;
    QString emptyListText() const override;
    QString loadErrorText() const override;
    QString writeErrorText() const override;
    QString deleteErrorText() const override;
    QString deleteTitle() const override;
    QString deleteQuestion(const Row& row) const override;
    QList<CatalogPanelColumn> columns() const override;
    QList<RowButton> rowButtons() const override;
    bool passes(const Row& row, const QString& search) const override;
    QString writtenKey(const Row& row) const override;
    Row deleteKeyFields(const Row& row) const override;
    // A price must be found by its key; after an update its price and discount must read
    // back as sent (equal texts, or texts that read as equal numbers).
    QString confirmWrite(const QList<Row>& rows, const Row& result, bool isNew) const override;

    // The "Tipo" column: the type's label, the row's "Descricao" for an unknown type.
    static QString typeText(const Row& row);
    // "Preço" and "Desc.%": two decimals with a decimal comma; a text that is not a
    // number as it came.
    static QString money(const QString& cell);
};
