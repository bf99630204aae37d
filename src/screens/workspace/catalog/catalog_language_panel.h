#pragma once

#include <QList>
#include <optional>

#include "screens/workspace/catalog/catalog_panel_frame.h"

class CatalogLanguageRules;

// The article form's "Língua": the article's descriptions in the languages the back
// office offers, added in "Nova língua" and deleted; never changed. "NOVO" waits for the
// language options.
class CatalogLanguagePanel : public CatalogPanelFrame {
    Q_OBJECT

public:
    CatalogLanguagePanel(QString reference, CatalogExecute execute, QWidget* parent = nullptr);

    QList<Row> options() const;

protected:
    QCoro::Task<std::optional<Row>> openEditor(std::optional<Row> row) override;
    QCoro::Task<QList<Row>> fetch(QString reference, bool full) override;
    void accepted() override;
    bool canCreate() const override;

private:
    CatalogLanguageRules& languageRules();
    const CatalogLanguageRules& languageRules() const;

    std::optional<QList<Row>> m_fetchedOptions;
};
