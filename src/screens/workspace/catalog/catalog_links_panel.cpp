/*
 * Serves two kinds of article links with one panel, the kind living in the rules object and not in
 * a field of the panel. Changing the kind swaps the rules, which makes the frame drop its rows and
 * load again. The editor is set up from those same rules: components get numbers and flags, the
 * other kind gets a note.
 */
#include "screens/workspace/catalog/catalog_links_panel.h"

#include <memory>
#include <utility>

#include "screens/workspace/catalog/catalog_line_editor.h"

CatalogLinksPanel::CatalogLinksPanel(CatalogLinkKind kind, QString reference, CatalogSearch search,
                                     CatalogExecute execute, QWidget* parent)
    : CatalogPanelFrame(std::make_unique<CatalogLinkRules>(kind), std::move(reference), std::move(execute), parent),
      m_search(std::move(search)) {
    setObjectName(QStringLiteral("catalogLinksPanel"));
    start();
}

const CatalogLinkRules& CatalogLinksPanel::linkRules() const { return static_cast<const CatalogLinkRules&>(rules()); }

CatalogLinkKind CatalogLinksPanel::kind() const { return linkRules().kind(); }

void CatalogLinksPanel::setKind(CatalogLinkKind kind) {
    // Setting the current kind again does nothing, which spares a reload and keeps the rows and
    // the page.
    if (kind != this->kind())
        replaceRules(std::make_unique<CatalogLinkRules>(kind));
}

QCoro::Task<std::optional<Row>> CatalogLinksPanel::openEditor(std::optional<Row> row) {
    // A copy, also held by the check below, because setKind() can replace the panel's rules while
    // the editor is open.
    const CatalogLinkRules rules = linkRules();
    CatalogLineEditor::Setup setup;
    setup.title = row ? QStringLiteral("Alterar componente") : QStringLiteral("Novo ") + rules.title();
    setup.chooseLabel = QStringLiteral("Escolher artigo (pesquisa ao 3.º carácter)");
    setup.targetKey = rules.targetKey();
    if (rules.component()) {
        setup.numbers = CatalogLinkRules::numberFields();
        setup.flags = CatalogLinkRules::flagNames();
        setup.flagValues = CatalogLinkRules::initialFlags(row);
    } else {
        setup.note = true;
    }
    // The picker is told to leave out the article itself, so that it is not offered as its own
    // link.
    setup.excludeReference = reference();
    const QString own = reference();
    auto* editor = new CatalogLineEditor(
        setup, row, m_search,
        [rules, own, row](const QString& target, const Row& values, const QList<bool>& flags) {
            // Without check boxes the flag list is empty, and value(0) and value(1) both give
            // false.
            return rules.check(own, target, values, flags.value(0), flags.value(1), row);
        },
        this);
    return CatalogEditorDialog::run(editor);
}
