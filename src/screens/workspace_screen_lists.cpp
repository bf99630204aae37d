// The list side of the workspace: loading the selected module page by page, the total
// rule, the failures of a load, the module table, the customers and suppliers list, the
// search field with its debounce and the building blocks of the filter bars.

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "screens/workspace/catalog/workspace_catalog_page.h"
#include "screens/workspace/documents/workspace_documents_page.h"
#include "screens/workspace/finance/workspace_current_account_page.h"
#include "screens/workspace/finance/workspace_debt_receipt_page.h"
#include "screens/workspace/workspace_module_page.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_paper.h"
#include "screens/workspace_dashboard.h"
#include "screens/workspace_drawer.h"
#include "screens/workspace_elided_label.h"
#include "screens/workspace_screen.h"
#include "services/base/format_exception.h"
#include "services/erp/erp_module_list.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/norvane_theme.h"
#include "widgets/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"

namespace {

// Keeps the list state (rows, page, total, error, loading flag) and the widgets that show it in
// step. First loads, reloads, searches and "Carregar mais" pass through load(), which checks
// whether a request makes sense, reads one page and lets applyAnswer() merge it into m_rows and
// the model. refresh() and refreshBody() then derive the visible page from the state alone, so a
// change of state needs a refresh() after it. A model reset or a resize of the table's viewport
// refits the columns. Where load() returns with the screen still alive, it emits loadFinished().
QString tableSheet() {
    return QStringLiteral(R"(
QTableView {
    border: none;
    background: #FFFFFF;
    alternate-background-color: #F2F7F8;
    selection-background-color: #D3ECF1;
    selection-color: %1;
    gridline-color: transparent;
    outline: none;
}
QTableView::item { padding: 0 10px; border: none; }
QAbstractScrollArea::corner { background: transparent; border: none; }
QHeaderView::section {
    background: #EAF1F3;
    color: %1;
    border: none;
    border-bottom: 1px solid %2;
    padding: 0 13px;
}
)")
               .arg(NorvaneTheme::onSurface().name(), NorvaneTheme::surfaceVariant().name()) +
           workspaceScrollBarSheet();
}

}  // namespace

// Runs synchronously up to its first wait, so the state is already "loading" when startLoad()
// returns. With more set, the shown rows are kept and the next page is added; otherwise the list
// starts again from page 0.
QCoro::Task<void> WorkspaceScreen::load(bool more) {
    QPointer<WorkspaceScreen> self(this);
    // Copied because m_moduleIndex can change during the wait, while the request and its failure
    // belong to this module.
    const int module = m_moduleIndex;

    // The debt receipt view loads its own data; it is asked to refresh when it exists,
    // and the list state is not touched.
    if (module == WorkspaceModules::debtReceipt) {
        QCoro::Task<void> refreshing = m_debtReceiptPage->refresh();
        co_await refreshing;
        if (self)
            emit loadFinished();
        co_return;
    }

    // Marks this load as the current one. If it takes number 5 and a keystroke raises the counter
    // to 6, its answer comes back with 5, no longer matches and is dropped.
    const quint64 generation = ++m_generation;
    // Pages count from 0, so with page 0 loaded "Carregar mais" asks for page 1. m_page itself
    // moves when the answer is accepted, not here.
    const int requestedPage = more ? m_page + 1 : 0;
    m_loading = true;
    m_error.reset();
    if (!more) {
        replaceRows({});
        m_total = 0;
    }
    refresh();

    if (!ErpModules::implemented(module)) {
        m_loading = false;
        m_page = 0;
        m_total = 0;
        refresh();
        emit loadFinished();
        co_return;
    }

    const bool account = module == WorkspaceModules::currentAccount;
    // The current account is filtered by its chosen customer; other modules use the text of the
    // search field.
    const QString filter = account ? m_accountPage->customer() : m_search->text();
    if (account && !m_accountPage->readyToLoad()) {
        stopWithoutRequest();
        co_return;
    }
    if (!ErpModuleList::sendsRequest(module, filter, m_catalogPage->category())) {
        stopWithoutRequest();
        co_return;
    }
    if (ErpModuleList::refusesFilter(module, filter)) {
        // Set before stopWithoutRequest(), which does not touch m_error and refreshes at once; in
        // the other order the error card would not appear.
        m_error = NorvaneErrorText::localize(QStringLiteral("Indique um filtro válido para pesquisar."),
                                             QStringLiteral("INVALID_REQUEST"));
        stopWithoutRequest();
        co_return;
    }

    // The handlers just record what went wrong, because C++ does not allow co_await inside a catch
    // block and an ended session has to be awaited. It also lets one check below discard the
    // errors of an overtaken load.
    std::optional<NorvaneException> backOfficeError;
    std::optional<QString> formatError;
    std::optional<QString> otherError;
    try {
        QCoro::Task<QList<Row>> request = ErpModuleList::read(m_service, m_session, module, filter,
                                                              modulePage(module)->listFields(module), requestedPage);
        const QList<Row> answer = co_await request;
        // The pointer is tested first, since m_generation belongs to a screen that may be gone.
        // applyAnswer() runs inside the try, so an answer it cannot read is reported like a failed
        // request.
        if (self && generation == m_generation)
            applyAnswer(answer, more, requestedPage);
    } catch (const NorvaneException& error) {
        backOfficeError = error;
    } catch (const FormatException& error) {
        formatError = NorvaneErrorText::forDisplay(error);
    } catch (...) {
        // Nothing above this step could show it: it is shown like any other error.
        otherError = NorvaneErrorText::forDisplay(std::current_exception());
    }

    if (!self)
        co_return;
    // m_loading is left as it is: it now belongs to whatever overtook this load, and clearing it
    // would hide the progress bar too early.
    if (generation != m_generation) {
        // Overtaken by a later load, a keystroke, a module change or a logout.
        emit loadFinished();
        co_return;
    }

    if (backOfficeError) {
        const ErpModuleList::Failure failure = ErpModuleList::failureOf(module, *backOfficeError);
        if (failure == ErpModuleList::Failure::SessionEnded) {
            QCoro::Task<void> ending = sessionEnded();
            co_await ending;
            // The dialog normally ends with the page closing, so the screen may no longer exist.
            // If it does, the loading state is ended here, because the common end of the method is
            // not reached.
            if (self) {
                m_loading = false;
                refresh();
                emit loadFinished();
            }
            co_return;
        }
        if (failure == ErpModuleList::Failure::NotOffered) {
            // A module the back office does not offer shows an empty list.
            m_page = requestedPage;
            replaceRows({});
            m_total = 0;
        } else {
            // The rows already shown stay (a failed "Carregar mais" keeps them).
            m_error = NorvaneErrorText::localize(backOfficeError->rawMessage(), backOfficeError->code(),
                                                 backOfficeError->fromServer());
        }
    } else if (formatError) {
        // An answer that cannot be read empties the list even for "Carregar mais", unlike the back
        // office's own errors and unexpected ones, which leave the rows in place.
        replaceRows({});
        m_total = 0;
        m_error = *formatError;
    } else if (otherError) {
        m_error = *otherError;
    }
    m_loading = false;
    refresh();
    emit loadFinished();
}

void WorkspaceScreen::startLoad(bool more) {
    // The load catches its own failures; nothing waits for it here.
    load(more);
}

// Ends a load that needs no request, with an empty list. m_error stays untouched, so the caller
// decides between the error card and a message.
void WorkspaceScreen::stopWithoutRequest() {
    m_loading = false;
    m_page = 0;
    replaceRows({});
    m_total = 0;
    refresh();
    emit loadFinished();
}

// Called by load() with an answer that is still current. If a page brings 50 rows and the module's
// filter leaves 30, m_rows has 30 and m_answered 50; with a total of 50, refreshBody() then offers
// no further page.
void WorkspaceScreen::applyAnswer(const QList<Row>& answer, bool more, int requestedPage) {
    const int module = m_moduleIndex;
    const WorkspaceModulePage* shownPage = modulePage(module);
    const qsizetype previous = m_rows.size();
    ErpModuleList::Page page = ErpModuleList::apply(module, answer, shownPage->listRows(module, answer), m_rows,
                                                    more, shownPage->countsShownRows(module));
    m_page = requestedPage;
    m_total = page.total;
    // A page may show fewer rows than it brought (a filter of the module's own).
    m_answered = (more ? m_answered : 0) + answer.size();
    // Appending is right only if the new list is the old one plus the added rows. With 50 shown
    // and 20 added, 70 rows pass; 65 mean that earlier rows changed, and the model is filled
    // again. The test must precede the move of page.shown.
    const bool appended = more && module != WorkspaceModules::currentAccount &&
                          page.shown.size() == previous + page.added.size() && m_model->rowCount() == previous;
    if (appended) {
        m_rows = std::move(page.shown);
        m_model->appendRows(page.added);
    } else {
        replaceRows(std::move(page.shown));
    }
}

// m_rows and the model hold the same rows in the same order. Code that changes one must change the
// other, as a click on the table reads its row from the model.
void WorkspaceScreen::replaceRows(QList<Row> rows) {
    m_rows = std::move(rows);
    m_model->setRows(m_rows);
}

// The generation goes up at the keystroke and not when the timer fires, so an answer for the old
// text cannot appear during the pause. start() restarts a running timer: keys at 0, 300 and 600 ms
// give one load at 1000 ms.
void WorkspaceScreen::delayedLoad() {
    ++m_generation;
    m_debounce.start();
}

void WorkspaceScreen::clearSearch() {
    // Without this, a keystroke made just before would start a second load after the one below.
    m_debounce.stop();
    m_search->clear();
    startLoad();
}

void WorkspaceScreen::refresh() {
    const WorkspaceModules::Module& module = WorkspaceModules::module(m_moduleIndex);
    m_title->setText(module.label);
    m_refresh->setEnabled(!m_loading);
    m_drawer->setSelectedModule(m_moduleIndex);
    showFilterBar();
    // load() leaves m_loading alone for the debt receipt module, so the flag says nothing about
    // that view and the bar is kept hidden there.
    m_progress->setVisible(m_moduleIndex != WorkspaceModules::debtReceipt && m_loading);
    m_catalogPage->refreshFilter();
    m_accountPage->refreshFilter();
    m_documentsPage->refreshFilter();
    refreshBody();
}

// The first matching case wins: debt receipt view, error, message, dashboard, open record, list.
// An error therefore covers rows that are still held, and a list being loaded shows as an empty
// table under the progress bar.
void WorkspaceScreen::refreshBody() {
    const int module = m_moduleIndex;
    // A closed record's form goes: the next record gets a fresh one.
    if (!hasOpenRecord())
        dropRecordForm();
    if (module == WorkspaceModules::debtReceipt) {
        m_body->setCurrentWidget(m_debtPage);
        return;
    }
    if (m_error) {
        m_errorLabel->setText(NorvaneErrorText::localize(*m_error));
        m_body->setCurrentWidget(m_errorPage);
        return;
    }
    const bool record = hasOpenRecord();
    // load() empties the rows before it asks, so without the loading test "no results" would flash
    // on each reload. An open record keeps its form even if the list behind it is empty.
    if (!m_loading && !record && m_rows.isEmpty()) {
        // The text is trimmed, so a field holding just spaces still counts as having no filter.
        if (!ErpModuleList::loadsWithoutFilter(module) && m_search->text().trimmed().isEmpty())
            m_messageLabel->setText(QStringLiteral("Indique um filtro para pesquisar."));
        else if (module == WorkspaceModules::home)
            m_messageLabel->setText(QStringLiteral("Sem dados."));
        else if (const std::optional<QString> text = selectedPage()->emptyListText(module))
            m_messageLabel->setText(*text);
        else
            m_messageLabel->setText(QStringLiteral("Sem resultados para esta consulta."));
        m_body->setCurrentWidget(m_messagePage);
        return;
    }
    if (module == WorkspaceModules::home) {
        // refresh() runs several times per load; comparing first avoids giving the dashboard the
        // same rows again.
        if (m_dashboard->rows() != m_rows)
            m_dashboard->setRows(m_rows);
        m_body->setCurrentWidget(m_dashboardScroll);
        return;
    }
    static const QList<int> withForms = {WorkspaceModules::documents, WorkspaceModules::documentSearch,
                                         WorkspaceModules::entities, WorkspaceModules::catalog,
                                         WorkspaceModules::categories};
    if (record && withForms.contains(module)) {
        refreshRecordPanel();
        m_body->setCurrentWidget(m_recordPage);
        return;
    }
    const bool entities = module == WorkspaceModules::entities;
    m_entityHeader->setVisible(entities);
    m_resultCount->setVisible(!entities);
    m_resultCount->setText(QStringLiteral("%1 de %2 resultados").arg(m_rows.size()).arg(m_total));
    const bool account = module == WorkspaceModules::currentAccount;
    // The parent is the paper frame built in nvModuleTable(). Hiding the table alone would leave
    // an empty frame next to the account grid.
    m_table->parentWidget()->setVisible(!account);
    m_accountPage->grid()->setVisible(account);
    if (account)
        m_accountPage->showRows(m_rows);
    // The back office's pages, not the rows a filter kept of them, tell whether more remain.
    m_loadMore->setVisible(!account && std::max(m_rows.size(), m_answered) < m_total);
    // Disabled during a load, so a second click cannot ask for the same page again.
    m_loadMore->setEnabled(!m_loading);
    m_body->setCurrentWidget(m_listPage);
}

QWidget* WorkspaceScreen::nvModuleTable() {
    m_table = new QTableView;
    m_table->setObjectName(QStringLiteral("moduleTable"));
    m_table->setModel(m_model);
    m_table->setStyleSheet(tableSheet());
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideRight);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setCursor(Qt::PointingHandCursor);
    // Every line is as high as every other, and no column is measured against its rows:
    // a long list costs only the lines on screen.
    QHeaderView* lines = m_table->verticalHeader();
    lines->hide();
    lines->setSectionResizeMode(QHeaderView::Fixed);
    lines->setDefaultSectionSize(40);
    QHeaderView* header = m_table->horizontalHeader();
    // Widths come from fitColumns(), and the user may drag them; the next model reset or resize of
    // the viewport computes them anew and replaces a dragged width.
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setFixedHeight(44);
    header->setMinimumSectionSize(48);
    // The viewport is watched and not the table, because its width also changes when the vertical
    // scroll bar appears or goes.
    m_table->viewport()->installEventFilter(this);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!index.isValid() || index.row() >= m_model->rowCount())
            return;
        details(m_model->rowAt(index.row()));
    });

    auto* frame = new WorkspacePaper;
    frame->setObjectName(QStringLiteral("moduleTableFrame"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(WorkspacePaper::shadow + 6, WorkspacePaper::shadow + 6,
                               WorkspacePaper::shadow + 6, WorkspacePaper::shadow + 8);
    // Adding the table to this layout makes the frame its parent, which refreshBody() relies on to
    // show or hide both together.
    layout->addWidget(m_table);
    return frame;
}

bool WorkspaceScreen::eventFilter(QObject* watched, QEvent* event) {
    if (m_table && watched == m_table->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is passed on after the fit, so the table still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void WorkspaceScreen::fitColumns() {
    const QList<WorkspaceTableColumn>& columns = m_model->columns();
    if (columns.isEmpty())
        return;
    // The columns keep their widths; the room beyond them goes to the columns without a
    // width, by their flex, so that the table fills the panel (and is at least 1040 wide).
    const int minimum = m_model->module() == WorkspaceModules::entities ? 0 : minimumTableWidth;
    // In a viewport 900 pixels wide the entities list is fitted to 900, while other modules get
    // 1040 and scroll sideways by 140. At 1300 both use the full 1300.
    const int target = std::max(m_table->viewport()->width(), minimum);
    const QList<int> widths = WorkspaceTableColumn::fittedWidths(columns, target);
    QHeaderView* header = m_table->horizontalHeader();
    for (int i = 0; i < widths.size(); ++i)
        header->resizeSection(i, widths.at(i));
}

