#pragma once

#include "screens/workspace/catalog/catalog_panel_frame.h"

// The article form's "Industrialização": the bill of materials of the article, one line
// per component article, edited in "Nova industrialização" / "Alterar industrialização".
class CatalogIndustryPanel : public CatalogPanelFrame {
    Q_OBJECT

public:
    CatalogIndustryPanel(QString reference, CatalogSearch search, CatalogExecute execute, QWidget* parent = nullptr);

protected:
    QCoro::Task<std::optional<Row>> openEditor(std::optional<Row> row) override;

private:
    CatalogSearch m_search;
};
