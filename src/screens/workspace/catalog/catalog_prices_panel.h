#pragma once

#include "screens/workspace/catalog/catalog_panel_frame.h"

// The article form's "Preços": the article's special prices, added, changed and deleted
// in the price editor ("Novo preço" / "Alterar preço").
class CatalogPricesPanel : public CatalogPanelFrame {
    Q_OBJECT

public:
    CatalogPricesPanel(QString reference, CatalogExecute execute, QWidget* parent = nullptr);

protected:
    QCoro::Task<std::optional<Row>> openEditor(std::optional<Row> row) override;
};
