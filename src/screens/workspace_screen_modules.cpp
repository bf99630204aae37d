// The module pages the workspace hosts: which page a module has, the filter bar of the
// module shown, and what the pages ask of the shell.

#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace/catalog/workspace_catalog_page.h"
#include "screens/workspace/documents/workspace_documents_page.h"
#include "screens/workspace/entities/workspace_entities_page.h"
#include "screens/workspace/finance/workspace_current_account_page.h"
#include "screens/workspace/finance/workspace_debt_receipt_page.h"
#include "screens/workspace/workspace_module_page.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace_screen.h"

// Links the workspace shell and its module pages in both directions. Going out, a module number
// picks a page, some numbers sharing one and unlisted numbers getting the plain page, and the
// selected page builds a filter bar that is kept per module. Coming back, the pages' requests to
// load, clear, report or scroll are handed to the shell's own methods. Requests that settle the
// list set their state first and call refresh() last, so it works from the final values.
WorkspaceModulePage* WorkspaceScreen::modulePage(int module) const {
    switch (module) {
        case WorkspaceModules::documents:
        case WorkspaceModules::documentSearch:
            return m_documentsPage;
        case WorkspaceModules::entities:
            return m_entitiesPage;
        case WorkspaceModules::catalog:
        case WorkspaceModules::categories:
            return m_catalogPage;
        case WorkspaceModules::currentAccount:
            return m_accountPage;
        case WorkspaceModules::debtReceipt:
            return m_debtReceiptPage;
        default:
            return m_plainPage;
    }
}

void WorkspaceScreen::showFilterBar() {
    const int module = m_moduleIndex;
    const bool visible = module != WorkspaceModules::home && module != WorkspaceModules::debtReceipt &&
                         ErpModules::implemented(module) && !hasOpenRecord();
    // Hiding the area leaves m_shownFilterBar unchanged, so closing a record brings the same bar
    // back without a swap.
    if (visible && m_shownFilterBar != module) {
        // Until a first bar is shown there may be no entry here, and value() would give a
        // default-constructed bar instead of a real one.
        if (m_filterBars.contains(m_shownFilterBar))
            m_filterBars.value(m_shownFilterBar).widget->hide();
        // A bar is built at its module's first showing and then reused. Modules that share a page
        // still get a bar each, as the key is the module.
        if (!m_filterBars.contains(module)) {
            WorkspaceFilterBar bar = selectedPage()->filterBar(module, WorkspaceModules::module(module).label);
            bar.widget->setParent(m_filterArea);
            m_filterArea->layout()->addWidget(bar.widget);
            m_filterBars.insert(module, bar);
        }
        const WorkspaceFilterBar bar = m_filterBars.value(module);
        // The one search field moves into the bar of the module shown.
        if (bar.searchSlot) {
            // Adding the field to this layout also takes it out of the bar it was in.
            bar.searchSlot->addWidget(m_search);
            m_search->setPlaceholderText(bar.searchLabel);
            m_search->setAccessibleName(bar.searchLabel);
            m_search->show();
        } else {
            m_search->hide();
        }
        bar.widget->show();
        m_shownFilterBar = module;
    }
    m_filterArea->setVisible(visible);
}

// --- what the pages ask of the shell ---------------------------------------------------

QPointer<NorvaneService> WorkspaceScreen::pageService() const { return m_service; }

NorvaneSession WorkspaceScreen::pageSession() const { return m_session; }

QWidget* WorkspaceScreen::pageWidget() { return this; }

int WorkspaceScreen::selectedModule() const { return m_moduleIndex; }

void WorkspaceScreen::startListLoad() { startLoad(); }

// Returns the task of load(), so a page can await its end; startListLoad() gives nothing to wait
// for.
QCoro::Task<void> WorkspaceScreen::reloadList() { return load(); }

void WorkspaceScreen::clearList() {
    ++m_generation;
    m_debounce.stop();
    replaceRows({});
    m_total = 0;
    m_page = 0;
    m_loading = false;
    refresh();
}

// Ends loading and drops the error, but keeps rows, total and page number, which clearList()
// resets.
void WorkspaceScreen::settleWithoutList() {
    m_loading = false;
    m_error.reset();
    refresh();
}

void WorkspaceScreen::refreshPage() { refresh(); }

void WorkspaceScreen::scrollPageToTop() { scrollContentToTop(true); }

void WorkspaceScreen::showPageMessage(const QString& text) { showSnackBar(text); }

void WorkspaceScreen::showListError(const QString& text) {
    m_error = text;
    m_loading = false;
    refresh();
}

void WorkspaceScreen::openAssistant() { openAi(); }
