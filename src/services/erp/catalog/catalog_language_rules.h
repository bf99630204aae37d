#pragma once

#include <QList>
#include <QString>

#include "models/lookup_value.h"
#include "services/erp/catalog/catalog_panel_rules.h"

// The article's descriptions in other languages ("Catalog.Language"): one per language
// offered by "Catalog.Language.Options", added and deleted, never changed. Requests name
// the language "Codigo_Lingua_"; rows and options carry it as "Codigo_Lingua".
class CatalogLanguageRules : public CatalogPanelRules {
public:
    // The options the rows' languages are named from.
    void setOptions(const QList<Row>& options) { m_options = options; }
    const QList<Row>& options() const { return m_options; }

    // "Catalog.Language.Options" with an empty query and no fields.
    static CatalogPanelRequest optionsRequest();
    // The languages offered, read through the panel's channel.
    static QCoro::Task<QList<Row>> readOptions(const CatalogExecute& channel);
    // The language name of a row: the "Descricao" of the first option of its code, else
    // "Língua indisponível".
    QString language(const Row& row) const;
    // The editor's checks: "Escolha a língua." without a code, "Indique a descrição." with a
    // blank description; the result {"Codigo_Lingua_", "Descricao" trimmed} when they pass.
    static QString check(const QString& code, const QString& description);
    // A language offered: its "Codigo_Lingua" and its "Descricao".
    static LookupValue option(const Row& option);
    // "Descricao": the result's key of the typed description.
    static QString descriptionKey();
    static Row result(const QString& code, const QString& description);

    QString prefix() const override { return QStringLiteral("Catalog.Language"); }
    QString blankReferenceText() const override;
    QString emptyListText() const override;
    QString loadErrorText() const override;
    QString writeErrorText() const override;
    QString deleteErrorText() const override;
    QString deleteTitle() const override;
    QString deleteQuestion(const Row& row) const override;
    QList<CatalogPanelColumn> columns() const override;
    QList<RowButton> rowButtons() const override { return {RowButton::Delete}; }
    bool passes(const Row& row, const QString& search) const override;
    // Written: the language code (the result's "Codigo_Lingua_", a row's "Codigo_Lingua").
    QString writtenKey(const Row& row) const override;
    // Deleted: the language and the entity.
    QString deletedKey(const Row& row) const override;
    Row deleteKeyFields(const Row& row) const override;
    QString refuseCreate(const QList<Row>& rows, const Row& result, const QString& reference) const override;

private:
    QList<Row> m_options;
};
