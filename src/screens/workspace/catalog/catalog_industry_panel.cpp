/*
 * Sets up the generic line editor for bill-of-materials lines, while loading, listing, writing and
 * deleting stay with the panel frame, which works through the rules given to it in the
 * constructor. One dialog serves both a new and an existing line. CatalogIndustryRules supplies
 * its fields and also judges what was typed.
 */
#include "screens/workspace/catalog/catalog_industry_panel.h"

#include <memory>
#include <utility>

#include "screens/workspace/catalog/catalog_line_editor.h"
#include "services/erp/catalog/catalog_industry_rules.h"

CatalogIndustryPanel::CatalogIndustryPanel(QString reference, CatalogSearch search, CatalogExecute execute,
                                           QWidget* parent)
    : CatalogPanelFrame(std::make_unique<CatalogIndustryRules>(), std::move(reference), std::move(execute), parent),
      m_search(std::move(search)) {
    setObjectName(QStringLiteral("catalogIndustryPanel"));
    start();
}

QCoro::Task<std::optional<Row>> CatalogIndustryPanel::openEditor(std::optional<Row> row) {
    CatalogLineEditor::Setup setup;
    setup.title = row ? QStringLiteral("Alterar industrialização") : QStringLiteral("Nova industrialização");
    setup.chooseLabel = QStringLiteral("Referência indústria · escolher artigo");
    setup.targetKey = CatalogIndustryRules::targetKey();
    setup.numbers = CatalogIndustryRules::numberFields();
    setup.flags = CatalogIndustryRules::flagNames();
    setup.flagValues = {CatalogIndustryRules::initialFixed(row)};
    // The picker offers every article, the article itself included.
    const QString own = reference();
    // The check holds its own copies of the reference and the row, because it can run after this
    // function has returned its task.
    auto* editor = new CatalogLineEditor(
        setup, row, m_search,
        [own, row](const QString& target, const Row& values, const QList<bool>& flags) {
            return CatalogIndustryRules::check(own, target, values, flags.value(0), row);
        },
        this);
    return CatalogEditorDialog::run(editor);
}
