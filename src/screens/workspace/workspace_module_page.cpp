/*
 * Supplies the defaults a module page falls back on, and the guarded requests that derived pages
 * build on. By default a page has a plain search bar, loads its list when selected and has no
 * record. Reads and form callbacks can outlast the page, so they hold a QPointer to it and test
 * that before touching the host.
 */
#include "screens/workspace/workspace_module_page.h"

#include <QPointer>
#include <utility>

#include "screens/workspace/workspace_page_host.h"
#include "services/erp/documents/document_commands.h"
#include "services/norvane_error_text.h"

namespace {

// The co_return makes this a coroutine, so the exception is kept in the task and reaches whoever
// awaits it, not the code that merely calls the callback.
QCoro::Task<QList<Row>> noRows() {
    ErpRecords::throwNoClient();
    co_return {};
}

// Takes the task by value so that the coroutine's frame keeps it alive during the wait.
QCoro::Task<std::optional<Row>> optionalRecord(QCoro::Task<Row> read) {
    Row row = co_await read;
    co_return std::optional<Row>(std::move(row));
}

}  // namespace

WorkspaceModulePage::WorkspaceModulePage(WorkspacePageHost& host, QObject* parent)
    : QObject(parent), m_host(host) {}

WorkspaceModulePage::~WorkspaceModulePage() = default;

WorkspaceFilterBar WorkspaceModulePage::filterBar(int, const QString& moduleLabel) {
    // The label "Catálogo" gives "Pesquisar catálogo".
    return WorkspaceFilterBar::searchBlock(QStringLiteral("Pesquisar ") + moduleLabel.toLower());
}

void WorkspaceModulePage::refreshFilter() {}

void WorkspaceModulePage::prepare(int) { m_host.startListLoad(); }

// Calls the virtual closeRecords(), so a page with records needs to override only that one to have
// them closed on leaving.
void WorkspaceModulePage::leave() { closeRecords(); }

Row WorkspaceModulePage::listFields(int) const { return {}; }

QList<Row> WorkspaceModulePage::listRows(int, const QList<Row>& answer) const { return answer; }

bool WorkspaceModulePage::countsShownRows(int) const { return false; }

std::optional<ErpRecord> WorkspaceModulePage::record(int) const { return std::nullopt; }

std::optional<ErpRecordKind> WorkspaceModulePage::recordKind(int) const { return std::nullopt; }

WorkspaceRecordCallbacks WorkspaceModulePage::callbacks(ErpRecordKind) { return {}; }

QWidget* WorkspaceModulePage::recordForm(const WorkspaceRecordRequest&) { return nullptr; }

std::optional<std::pair<QString, Row>> WorkspaceModulePage::readOnlyRecord(int) const { return std::nullopt; }

void WorkspaceModulePage::open(int, const Row&) {}

void WorkspaceModulePage::closeRecords() {}

QCoro::Task<void> WorkspaceModulePage::openRead(QCoro::Task<std::optional<Row>> read,
                                                std::function<void(const Row&)> show) {
    // Both are noted before the wait, since the page or the selection may change during it. If a
    // read starts in module 2 and the user moves to module 4, neither its record nor its error is
    // shown.
    QPointer<WorkspaceModulePage> self(this);
    const int module = m_host.selectedModule();
    std::optional<Row> record;
    try {
        record = co_await read;
    } catch (...) {
        if (self && m_host.selectedModule() == module)
            m_host.showPageMessage(NorvaneErrorText::forDisplay(std::current_exception()));
        co_return;
    }
    // `self` is tested first because m_host is a member of the page. An empty record opens nothing
    // and shows no message.
    if (!self || !record || m_host.selectedModule() != module)
        co_return;
    show(*record);
}

std::optional<QString> WorkspaceModulePage::emptyListText(int) const { return std::nullopt; }

QCoro::Task<void> WorkspaceModulePage::openRead(QCoro::Task<Row> read, std::function<void(const Row&)> show) {
    return openRead(optionalRecord(std::move(read)), std::move(show));
}

// The callbacks below only start coroutines that take their arguments by value: nothing
// depends on these lambdas once a task has started.

WorkspaceModulePage::RowsQuery WorkspaceModulePage::lookupCallback() {
    const QPointer<WorkspaceModulePage> self(this);
    // The client and session are fetched at each call, not when the callback is made, so a form
    // kept open uses the current ones.
    return [self](QString action, QString text) {
        return self ? ErpRecords::lookup(self->m_host.pageService(), self->m_host.pageSession(), std::move(action),
                                         std::move(text))
                    : noRows();
    };
}

WorkspaceModulePage::RowsQuery WorkspaceModulePage::queryCallback() {
    const QPointer<WorkspaceModulePage> self(this);
    return [self](QString action, QString text) {
        return self ? ErpRecords::query(self->m_host.pageService(), self->m_host.pageSession(), std::move(action),
                                        std::move(text))
                    : noRows();
    };
}

WorkspaceModulePage::RowsExecute WorkspaceModulePage::executeCallback(bool documentBlanks) {
    const QPointer<WorkspaceModulePage> self(this);
    return [self, documentBlanks](QString action, QString query, Row fields) {
        // Worked out before the call below, which moves `action` away. Both the page's flag and
        // the action itself must allow blank fields.
        const bool blanks = documentBlanks && DocumentCommands::sendsBlankFields(action);
        return self ? ErpRecords::execute(self->m_host.pageService(), self->m_host.pageSession(),
                                          std::move(action), std::move(query), std::move(fields), blanks)
                    : noRows();
    };
}

// The save counterpart of noRows(): a task that fails when awaited, so the form handles a vanished
// page like any failed save.
QCoro::Task<Row> WorkspaceModulePage::pageGone() {
    ErpRecords::throwNoClient();
    co_return {};
}
