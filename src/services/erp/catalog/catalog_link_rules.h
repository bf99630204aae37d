#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "services/erp/catalog/catalog_industry_rules.h"
#include "services/erp/catalog/catalog_panel_rules.h"

// Which links of an article a links panel shows.
enum class CatalogLinkKind { component, compatible };

// The articles an article is made of ("Catalog.Component", with numbers and the flags
// "Apresenta" and "Fixo") or is compatible with ("Catalog.Compatible", with a note). A
// link is known by the linked article's reference.
class CatalogLinkRules : public CatalogPanelRules {
public:
    explicit CatalogLinkRules(CatalogLinkKind kind) : m_kind(kind) {}

    CatalogLinkKind kind() const { return m_kind; }
    bool component() const { return m_kind == CatalogLinkKind::component; }
    // "componente" or "compatível".
    QString title() const;
    // "Referencia_Componente" or "Referencia_Compativeis".
    QString targetKey() const;

    static const QList<CatalogNumberField>& numberFields();
    // Whether the editor of `row` (none: a new link) starts with the flag ticked: a new
    // link does; an existing one when the row's value is set.
    static bool initialFlag(const std::optional<Row>& row, QStringView flag);
    // A component's check boxes, "Apresenta" and "Fixo", and how its editor starts them.
    static QStringList flagNames();
    static QList<bool> initialFlags(const std::optional<Row>& row);
    // The checks of "Gravar" and the link's fields: the target, then for a component the
    // six numbers, "Apresenta" and "Fixo", for a compatible article the trimmed note; an
    // existing link adds its "Data". The article may not be linked to itself.
    CatalogLineCheck check(const QString& reference, const QString& target, const Row& values, bool shown,
                           bool fixed, const std::optional<Row>& row) const;

    QString prefix() const override;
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
    QString refuseCreate(const QList<Row>& rows, const Row& result, const QString& reference) const override;

private:
    CatalogLinkKind m_kind;
};
