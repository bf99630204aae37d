/*
 * Serves two modules from one page object: the document list with its editable form, and the
 * document search with a read-only view. Each override branches on the module index, and the two
 * open records are held apart, in m_document and m_readOnly. Opening a row reads the record
 * through the shell's client, stores it and asks the shell to refresh, which then finds it through
 * record() or readOnlyRecord(). Saving writes, reads the stored document back and reloads the
 * list. Every step after a wait first checks that the page still exists.
 */
#include "screens/workspace/workspace_documents_page.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <utility>

#include "screens/workspace/workspace_page_host.h"
#include "screens/workspace_flow_layout.h"
#include "screens/workspace_modules.h"
#include "services/erp/erp_documents.h"

namespace {

}  // namespace

WorkspaceDocumentsPage::WorkspaceDocumentsPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent) {}

WorkspaceFilterBar WorkspaceDocumentsPage::filterBar(int module, const QString&) {
    WorkspaceFilterBar bar;
    auto* content = new QWidget;
    auto* flow = new WorkspaceFlowLayout(content);
    if (module == WorkspaceModules::documentSearch) {
        flow->addWidget(WorkspaceFilterBar::searchSlotFor(QStringLiteral("Pesquisar documento"), &bar));
        // The page is the connection's context, so a click can't reach the captured `this` once
        // the page is destroyed.
        QPushButton* search = WorkspaceFilterBar::button(QStringLiteral("Pesquisar"), this,
                                                         [this] { host().startListLoad(); });
        search->setObjectName(QStringLiteral("documentSearchButton"));
        flow->addWidget(search);
    } else {
        // The customer and document-type choices and "NOVO" belong to the documents
        // module's own bar; until it exists the list loads for every customer and type.
        flow->addWidget(WorkspaceFilterBar::searchSlotFor(QStringLiteral("Pesquisar"), &bar));
        QLabel* pending = WorkspaceFilterBar::note(
            QStringLiteral("A escolha de cliente e de tipo de documento e o novo documento ainda não estão "
                           "disponíveis."),
            content);
        pending->setObjectName(QStringLiteral("documentFilterPending"));
        pending->setMinimumWidth(260);
        pending->setMaximumWidth(520);
        flow->addWidget(pending);
    }
    bar.widget = WorkspaceFilterBar::paper(content);
    bar.widget->setObjectName(QStringLiteral("documentFilterPanel"));
    return bar;
}

// The task of prepareDocuments() is dropped here: a QCoro task starts at once and runs on without
// its handle, so selecting the module doesn't wait for the list.
void WorkspaceDocumentsPage::prepare(int module) {
    if (module == WorkspaceModules::documents)
        prepareDocuments();
    else
        WorkspaceModulePage::prepare(module);
}

QCoro::Task<void> WorkspaceDocumentsPage::prepareDocuments() {
    // The customers with open documents and the document types are loaded by the
    // documents module's bar; without it the list loads with no customer and "<Todos>".
    return host().reloadList();
}

Row WorkspaceDocumentsPage::listFields(int module) const {
    return module == WorkspaceModules::documents ? ErpDocuments::listFields(m_entity, m_view, m_type) : Row();
}

QList<Row> WorkspaceDocumentsPage::listRows(int module, const QList<Row>& answer) const {
    return module == WorkspaceModules::documents ? ErpDocuments::listPage(answer, m_type, m_typeOptions) : answer;
}

// A type with a code makes the total the number of rows shown, matching listRows(), which passes
// the same m_type to listPage().
bool WorkspaceDocumentsPage::countsShownRows(int module) const {
    return module == WorkspaceModules::documents && !ErpDocuments::typeCode(m_type).isEmpty();
}

std::optional<ErpRecord> WorkspaceDocumentsPage::record(int module) const {
    if (module == WorkspaceModules::documents && m_document)
        return ErpRecord{*m_document, m_documentIsNew};
    // A search result is never new, whatever m_documentIsNew holds for the other module.
    if (module == WorkspaceModules::documentSearch && m_readOnly)
        return ErpRecord{*m_readOnly, false};
    return std::nullopt;
}

// The search has no kind even with a record open, because it is shown through readOnlyRecord() and
// not in a form.
std::optional<ErpRecordKind> WorkspaceDocumentsPage::recordKind(int module) const {
    if (module == WorkspaceModules::documents)
        return ErpRecordKind::Document;
    return std::nullopt;
}

std::optional<std::pair<QString, Row>> WorkspaceDocumentsPage::readOnlyRecord(int module) const {
    if (module == WorkspaceModules::documentSearch && m_readOnly)
        return std::make_pair(m_readOnlyTitle, *m_readOnly);
    return std::nullopt;
}

// The lambdas may capture a bare `this` because openRead() calls them only while the page exists
// and its module is still selected.
void WorkspaceDocumentsPage::open(int module, const Row& row) {
    if (module == WorkspaceModules::documentSearch) {
        openRead(ErpDocuments::readSearchRow(host().pageService(), host().pageSession(), row),
                 [this](const Row& record) {
                     m_readOnly = record;
                     m_readOnlyTitle = WorkspaceModules::module(WorkspaceModules::documentSearch).label;
                     host().refreshPage();
                     host().scrollPageToTop();
                 });
        return;
    }
    // A row without a document number can't be read back, so the tap does nothing.
    if (ErpDocuments::number(row).isEmpty())
        return;
    openRead(ErpDocuments::read(host().pageService(), host().pageSession(), row),
             [this](const Row& record) { showDocument(record); });
}

// The record came from a read, so it already exists and its next save must not be sent as new. The
// refresh comes before the scroll, so that the scroll acts on the opened record.
void WorkspaceDocumentsPage::showDocument(const Row& record) {
    m_document = record;
    m_documentIsNew = false;
    host().refreshPage();
    host().scrollPageToTop();
}

// Only the state is cleared; the caller refreshes the screen. The title may stay, as it is read
// only together with m_readOnly.
void WorkspaceDocumentsPage::closeRecords() {
    m_document.reset();
    m_readOnly.reset();
}

void WorkspaceDocumentsPage::closeDocumentForm() {
    m_document.reset();
    host().refreshPage();
    // startListLoad() loads whichever module is selected, so without this check closing the form
    // could reload another module's list.
    if (host().selectedModule() == WorkspaceModules::documents)
        host().startListLoad();
}

WorkspaceRecordCallbacks WorkspaceDocumentsPage::callbacks(ErpRecordKind) {
    // The form may call back after the page is gone, so the lambdas hold a guarded pointer instead
    // of `this`.
    const QPointer<WorkspaceDocumentsPage> self(this);
    WorkspaceRecordCallbacks callbacks;
    callbacks.execute = executeCallback(true);
    callbacks.query = lookupCallback();
    callbacks.save = [self](Row fields) { return self ? self->saveDocument(std::move(fields)) : pageGone(); };
    callbacks.close = [self] {
        if (self)
            self->closeDocumentForm();
    };
    return callbacks;
}

// Saves the form, then reads the document back under the number the reply gives. For a new
// document, the save goes out with m_documentIsNew true; once a number has come back the flag
// turns false, so a second save from the same form updates that document instead of creating
// another.
QCoro::Task<Row> WorkspaceDocumentsPage::saveDocument(Row fields) {
    QPointer<WorkspaceDocumentsPage> self(this);
    QCoro::Task<ErpDocuments::SaveReply> saving =
        ErpDocuments::save(host().pageService(), host().pageSession(), fields, m_documentIsNew);
    const ErpDocuments::SaveReply reply = co_await saving;
    // With no number there is nothing to read back, and with the page gone host() can't be used.
    // Either way the form gets the reply's own row, and the page's state stays as it was.
    if (!self || reply.number.trimmed().isEmpty())
        co_return reply.saved;

    QCoro::Task<std::optional<Row>> reading =
        ErpDocuments::readSaved(host().pageService(), host().pageSession(), fields, reply.number);
    const std::optional<Row> header = co_await reading;
    // The page may also have gone during the second wait, so it is checked again before its
    // members are touched.
    if (self) {
        m_documentIsNew = false;
        m_document = header ? *header : reply.saved;
        host().refreshPage();
        // The list behind the form shows the saved document.
        QCoro::Task<void> listing = host().reloadList();
        co_await listing;
    }
    // Both values live in the coroutine, so the caller gets its row even when the page is gone. If
    // the reread found nothing, the row of the save reply stands in.
    co_return header ? *header : reply.saved;
}
