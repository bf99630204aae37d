#pragma once

#include "screens/workspace/catalog/catalog_panel_frame.h"
#include "services/erp/catalog/catalog_link_rules.h"

// The article form's "Componentes" and "Compatíveis": the articles linked to the article
// as components (changed in "Alterar componente") or as compatible articles (added and
// deleted only). One panel serves both tabs: a change of kind resets and reloads it.
class CatalogLinksPanel : public CatalogPanelFrame {
    Q_OBJECT

public:
    CatalogLinksPanel(CatalogLinkKind kind, QString reference, CatalogSearch search, CatalogExecute execute,
                      QWidget* parent = nullptr);

    CatalogLinkKind kind() const;
    void setKind(CatalogLinkKind kind);

protected:
    QCoro::Task<std::optional<Row>> openEditor(std::optional<Row> row) override;

private:
    const CatalogLinkRules& linkRules() const;

    CatalogSearch m_search;
};
