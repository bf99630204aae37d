/*
 * Runs the filter bar, the list fields and the opened record of the documents and document search
 * modules. The chosen customer and type live in members; refreshFilter copies them to the bar's
 * lists and listFields puts them in the list request. Documents that are created, opened or saved
 * end up in m_document, and the host is then told to refresh the page. The coroutines hold a
 * QPointer to the page and test it before using members after a wait, because the page can be
 * destroyed meanwhile.
 */
#include "screens/workspace/documents/workspace_documents_page.h"

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "screens/workspace/documents/document_form.h"
#include "screens/workspace/workspace_modules.h"
#include "screens/workspace/workspace_page_host.h"
#include "services/base/norvane_log.h"
#include "services/clock.h"
#include "services/erp/documents/document_session.h"
#include "services/erp/documents/new_document.h"
#include "services/erp/erp_documents.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/busy_indicator.h"
#include "widgets/document_search_dialog.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"

namespace {

// The button has no parent yet; the caller has to put it in a layout or in a list's trailing slot.
QToolButton* iconButton(const QString& name, WorkspaceIcon icon, const QString& tip) {
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(WorkspaceIcons::icon(icon, NorvaneTheme::onSurface()));
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    return button;
}

QList<NvValueEntry> entriesOf(const QList<LookupValue>& values) {
    QList<NvValueEntry> entries;
    for (const LookupValue& value : values)
        entries.append(NvValueEntry{value.code, value.description});
    return entries;
}

// Order counts too: the same entries in another order are different. The refresh methods use this
// to leave a list alone when its entries have not changed.
bool sameEntries(const QList<NvValueEntry>& a, const QList<NvValueEntry>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a.at(i).value != b.at(i).value || a.at(i).label != b.at(i).label)
            return false;
    }
    return true;
}

}  // namespace

WorkspaceDocumentsPage::WorkspaceDocumentsPage(WorkspacePageHost& host, QObject* parent)
    : WorkspaceModulePage(host, parent) {}

// --- the bar ---------------------------------------------------------------------------

WorkspaceFilterBar WorkspaceDocumentsPage::filterBar(int module, const QString&) {
    WorkspaceFilterBar bar;
    auto* content = new QWidget;
    auto* flow = new WorkspaceFlowLayout(content);
    // The search module gets only the text and its button; it returns before the customer and type
    // lists are created.
    if (module == WorkspaceModules::documentSearch) {
        flow->addWidget(WorkspaceFilterBar::searchSlotFor(QStringLiteral("Pesquisar documento"), &bar));
        QPushButton* search = WorkspaceFilterBar::button(QStringLiteral("Pesquisar"), this,
                                                         [this] { host().startListLoad(); });
        search->setObjectName(QStringLiteral("documentSearchButton"));
        flow->addWidget(search);
        bar.widget = WorkspaceFilterBar::paper(content);
        bar.widget->setObjectName(QStringLiteral("documentFilterPanel"));
        return bar;
    }

    flow->addWidget(WorkspaceFilterBar::searchSlotFor(QStringLiteral("Pesquisar"), &bar));

    m_entityList = new NvValueList(content);
    m_entityList->setObjectName(QStringLiteral("documentEntity"));
    NvFieldDecoration customer = decoration(QStringLiteral("Cliente"));
    customer.prefixIcon = WorkspaceIcons::icon(WorkspaceIcon::People, NorvaneTheme::outline());
    m_entityList->setFieldDecoration(customer);
    m_entityList->setFixedWidth(320);
    flow->addWidget(m_entityList);

    QToolButton* pick = iconButton(QStringLiteral("documentPickEntity"), WorkspaceIcon::Search,
                                   QStringLiteral("Pesquisar outro cliente"));
    // The task is dropped on purpose of running alone: a QCoro task starts at once and goes on
    // without its handle.
    connect(pick, &QToolButton::clicked, this, [this] { pickDocumentEntity(false, false); });
    flow->addWidget(pick);
    m_clearEntity =
        iconButton(QStringLiteral("documentClearEntity"), WorkspaceIcon::Clear, QStringLiteral("Limpar cliente"));
    connect(m_clearEntity, &QToolButton::clicked, this, [this] { clearDocumentEntity(); });
    flow->addWidget(m_clearEntity);

    m_typeList = new NvValueList(content);
    m_typeList->setObjectName(QStringLiteral("documentType"));
    m_typeList->setFieldDecoration(decoration(QStringLiteral("Tipo de documento")));
    m_typeList->setFixedWidth(260);
    flow->addWidget(m_typeList);

    QPushButton* add = WorkspaceFilterBar::button(QStringLiteral("NOVO"), this, [this] { newDocument(); });
    add->setObjectName(QStringLiteral("documentNew"));
    flow->addWidget(add);

    bar.widget = WorkspaceFilterBar::paper(content);
    bar.widget->setObjectName(QStringLiteral("documentFilterPanel"));
    // The lists are new and have no trailing widget yet. -1 matches neither loading (1) nor idle
    // (0), so the refresh below installs the widget and the callback for whichever state holds.
    m_entityTrailing = -1;
    m_typeTrailing = -1;
    refreshFilter();
    return bar;
}

void WorkspaceDocumentsPage::refreshFilter() {
    refreshEntityList();
    refreshTypeList();
}

namespace {

// The end of a filter list: a spinner while it loads (the list cannot be changed), else
// its refresh button; `state` remembers which one is shown.
void showListLoading(NvValueList* list, bool loading, int& state, const QString& name, const QString& tip,
                     NvValueList::ChangeCallback onChanged, QObject* context, std::function<void()> reload) {
    const int wanted = loading ? 1 : 0;
    // Callbacks passed while the state is unchanged are discarded. The one installed earlier still
    // works because it reads the page's members when it runs, not values captured at the time.
    if (wanted == state)
        return;
    state = wanted;
    if (loading) {
        list->setChangeCallback({});
        auto* busy = new BusyIndicator(nullptr, 16);
        busy->setObjectName(name + QStringLiteral("Busy"));
        list->setTrailingWidget(busy);
        return;
    }
    list->setChangeCallback(std::move(onChanged));
    QToolButton* button = iconButton(name + QStringLiteral("Refresh"), WorkspaceIcon::Refresh, tip);
    button->setIconSize(QSize(18, 18));
    // With the page as context the connection ends when the page is destroyed, which the reload
    // function needs because it captures the page.
    QObject::connect(button, &QToolButton::clicked, context, [reload = std::move(reload)] { reload(); });
    list->setTrailingWidget(button);
}

}  // namespace

void WorkspaceDocumentsPage::refreshEntityList() {
    // Loads and setters refresh the filter without knowing whether the documents bar has been
    // built.
    if (!m_entityList)
        return;
    const QList<NvValueEntry> entries = entriesOf(m_entities);
    if (!sameEntries(m_entityList->entries(), entries))
        m_entityList->setEntries(entries);
    const QString code = m_entity.code.trimmed();
    // An invalid QVariant stands for no choice, so a code of only spaces also shows as none and
    // hides the clear button.
    m_entityList->setValue(code.isEmpty() ? QVariant() : QVariant(code));
    m_clearEntity->setVisible(!code.isEmpty());
    showListLoading(
        m_entityList, m_loadingEntities, m_entityTrailing, QStringLiteral("documentEntities"),
        QStringLiteral("Atualizar clientes"),
        [this](const QVariant& value) {
            const QString chosen = value.isValid() ? value.toString() : QString();
            // An empty choice changes nothing here; clearing goes through clearDocumentEntity,
            // which also records that the user wanted it.
            if (chosen.isEmpty())
                return;
            for (const LookupValue& entry : std::as_const(m_entities)) {
                if (entry.code == chosen) {
                    setDocumentEntity(entry.code, entry.description);
                    host().startListLoad();
                    // setDocumentEntity has just assigned m_entities, the list this loop walks, so
                    // the loop must not go on.
                    return;
                }
            }
        },
        this, [this] { loadDocumentEntities(); });
}

void WorkspaceDocumentsPage::refreshTypeList() {
    if (!m_typeList)
        return;
    const QList<NvValueEntry> entries = entriesOf(m_typeOptions);
    if (!sameEntries(m_typeList->entries(), entries))
        m_typeList->setEntries(entries);
    const std::optional<QString> shown = DocumentFilter::shownType(m_type, m_typeOptions);
    m_typeList->setValue(shown ? QVariant(*shown) : QVariant());
    showListLoading(
        m_typeList, m_loadingTypes, m_typeTrailing, QStringLiteral("documentTypes"),
        QStringLiteral("Atualizar tipos de documento"),
        [this](const QVariant& value) {
            setType(value.isValid() ? value.toString() : QString());
            host().startListLoad();
        },
        this, [this] { loadDocumentTypes(); });
}

// Stores and shows the type without loading the list; a caller that wants the rows to follow
// starts the load itself.
void WorkspaceDocumentsPage::setType(const QString& text) {
    m_type = text;
    refreshFilter();
}

// --- the filter -------------------------------------------------------------------------

void WorkspaceDocumentsPage::prepare(int module) {
    if (module == WorkspaceModules::documents)
        prepareDocuments();
    else
        WorkspaceModulePage::prepare(module);
}

// Fills the filter before the first listing: customers and types are read, a missing choice is set
// to the first entry, and only then is the list loaded, so that its request carries the customer
// and type shown in the bar.
QCoro::Task<void> WorkspaceDocumentsPage::prepareDocuments() {
    QPointer<WorkspaceDocumentsPage> self(this);
    // Both tasks start when they are created, so the two reads run side by side and the waits
    // below only collect them.
    QCoro::Task<void> entities = loadDocumentEntities();
    QCoro::Task<void> types = loadDocumentTypes();
    co_await entities;
    co_await types;
    if (!self)
        co_return;
    ensureDocumentEntitySelection();
    // A type chosen earlier is kept; only a blank one is replaced by the first option.
    if (m_type.trimmed().isEmpty() && !m_typeOptions.isEmpty())
        setType(m_typeOptions.first().code);
    host().refreshPage();
    QCoro::Task<void> listing = host().reloadList();
    co_await listing;
}

QCoro::Task<void> WorkspaceDocumentsPage::loadDocumentEntities() {
    // A call during a running load returns at once and does not wait for that load to end.
    if (m_loadingEntities)
        co_return;
    QPointer<WorkspaceDocumentsPage> self(this);
    m_loadingEntities = true;
    refreshFilter();
    QCoro::Task<QList<Row>> reading = DocumentFilter::loadOpenEntities(host().pageService(), host().pageSession());
    const QList<Row> rows = co_await reading;
    if (!self)
        co_return;
    // m_entity is read after the wait, so a customer chosen while the rows were being read is the
    // one passed on.
    m_entities = DocumentFilter::entityEntries(rows, m_entity.code, m_entity.name);
    m_loadingEntities = false;
    refreshFilter();
}

QCoro::Task<void> WorkspaceDocumentsPage::loadDocumentTypes() {
    if (m_loadingTypes)
        co_return;
    QPointer<WorkspaceDocumentsPage> self(this);
    m_loadingTypes = true;
    refreshFilter();
    // A copy taken before the wait, so the rows are read and turned into options with the same
    // session.
    const NorvaneSession session = host().pageSession();
    // Empty means the read failed; an answer without rows is still a value and takes the normal
    // path below.
    std::optional<QList<Row>> rows;
    try {
        QCoro::Task<QList<Row>> reading = DocumentFilter::loadTypes(host().pageService(), session);
        rows = co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "document types not read, all types offered:"
                                   << NorvaneLog::currentFailure();
        // Only "<Todos>" is offered; the list still loads.
        rows.reset();
    }
    if (!self)
        co_return;
    if (rows) {
        m_typeOptions = DocumentFilter::typeOptions(*rows, session.company());
        // The options have to be replaced first, because the type is settled against the new ones.
        m_type = DocumentFilter::settledType(m_type, m_typeOptions);
    } else {
        // The type moves to the single option too, since an earlier choice would no longer be in
        // the list.
        m_typeOptions = {LookupValue{DocumentFilter::all(), DocumentFilter::all()}};
        m_type = DocumentFilter::all();
    }
    m_loadingTypes = false;
    refreshFilter();
}

// Makes a customer the current one and ends the cleared state, so later automatic selection works
// again. The list is not loaded here: the filter callers do that, while the new-document path goes
// on to the form.
void WorkspaceDocumentsPage::setDocumentEntity(const QString& code, const QString& name,
                                               const std::optional<Row>& row) {
    m_entity = DocumentFilter::chosen(code, name, row);
    m_entityCleared = false;
    // A customer chosen outside the list (a pick, a new document) shows in it too.
    m_entities = DocumentFilter::withChosenEntity(m_entities, m_entity.code, m_entity.name);
    refreshFilter();
}

void WorkspaceDocumentsPage::clearDocumentEntity() {
    // The remembered row stays for the next new-document pick.
    const std::optional<Row> row = m_entity.row;
    m_entity = DocumentFilter::Entity();
    m_entity.row = row;
    // Without this flag the next ensureDocumentEntitySelection would choose the first customer
    // again and undo the clear.
    m_entityCleared = true;
    refreshFilter();
    host().startListLoad();
}

void WorkspaceDocumentsPage::ensureDocumentEntitySelection() {
    // A customer the user cleared stays cleared: the list keeps showing every customer.
    if (m_entityCleared)
        return;
    // Acts only when no customer is chosen, so calling it repeatedly never replaces a choice.
    if (m_entity.code.trimmed().isEmpty() && !m_entities.isEmpty())
        setDocumentEntity(m_entities.first().code, m_entities.first().description);
}

// Lets the user pick a customer and makes it the current one; true only when a code was picked.
// For a new document it searches other customers than the filter does and leaves the list as it
// is, otherwise it also awaits the reload of the list.
QCoro::Task<bool> WorkspaceDocumentsPage::pickDocumentEntity(bool requireConfirmation, bool forNewDocument) {
    QPointer<WorkspaceDocumentsPage> self(this);
    DocumentSearchSettings settings = forNewDocument
                                          ? DocumentSearchPresets::newDocumentEntity(requireConfirmation)
                                          : DocumentSearchPresets::customerWithOpenDocuments(requireConfirmation);
    settings.preferredCode = m_entity.code.trimmed();
    // The search functions capture the service and the session instead of the page, so a search
    // that runs after the page is gone does not touch it.
    const QPointer<NorvaneService> service = host().pageService();
    const NorvaneSession session = host().pageSession();
    if (forNewDocument) {
        if (const std::optional<Row> initial = DocumentFilter::pickerInitialRow(m_entity))
            settings.initialRows = {*initial};
        settings.search = [service, session](QString text) {
            return DocumentFilter::searchNewDocumentEntities(service, session, std::move(text));
        };
    } else {
        settings.search = [service, session](QString text) {
            return DocumentFilter::searchOpenEntities(service, session, std::move(text));
        };
    }
    QCoro::Task<std::optional<Row>> picking = showDocumentSearchDialog(host().pageWidget(), std::move(settings));
    const std::optional<Row> answer = co_await picking;
    // A dialog closed without an answer changes neither the customer nor the list.
    if (!self || !answer)
        co_return false;
    const auto [code, name] = DocumentFilter::pickedEntity(*answer);
    // A picked row without a code counts as no pick.
    if (code.trimmed().isEmpty())
        co_return false;
    setDocumentEntity(code, name, *answer);
    if (!forNewDocument) {
        QCoro::Task<void> listing = host().reloadList();
        co_await listing;
    }
    co_return true;
}

// Turns the current filter into the request fields of the documents list; another module gets an
// empty row.
Row WorkspaceDocumentsPage::listFields(int module) const {
    return module == WorkspaceModules::documents ? ErpDocuments::listFields(m_entity.code, m_entity.view, m_type)
                                                 : Row();
}

// The chosen type is applied to the rows of the loaded page, so fewer rows can be shown than were
// answered. Other modules get the answer unchanged.
QList<Row> WorkspaceDocumentsPage::listRows(int module, const QList<Row>& answer) const {
    return module == WorkspaceModules::documents ? ErpDocuments::listPage(answer, m_type, m_typeOptions) : answer;
}

// The list keeps the back office's total and pages even with a type chosen: counting
// only the matching rows of the loaded page would hide the later documents of the type.
bool WorkspaceDocumentsPage::countsShownRows(int) const { return false; }

// --- the new document ---------------------------------------------------------------------

QCoro::Task<void> WorkspaceDocumentsPage::newDocument() {
    // A second "NOVO" while the pick of the first runs is ignored.
    if (m_newDocumentRunning)
        co_return;
    QPointer<WorkspaceDocumentsPage> self(this);
    m_newDocumentRunning = true;
    // Frees "NOVO" again on the returns below that may leave the page alive; with the flag still
    // set, later presses would be ignored. The test covers a page destroyed during the pick.
    const auto finish = [&self] {
        if (self)
            self->m_newDocumentRunning = false;
    };
    if (m_entity.code.trimmed().isEmpty()) {
        if (m_entities.isEmpty()) {
            QCoro::Task<void> loading = loadDocumentEntities();
            co_await loading;
            if (!self)
                co_return;
        }
        // Gives the dialog a customer to prefer. After a clear this does nothing, and the pick
        // starts without a preferred code.
        ensureDocumentEntitySelection();
    }
    QCoro::Task<bool> picking = pickDocumentEntity(true, true);
    const bool picked = co_await picking;
    if (!self || !picked) {
        finish();
        co_return;
    }
    // The pick stored its customer in m_entity, so the code is read only now; the one from before
    // the dialog may be another.
    const QString code = m_entity.code.trimmed();
    const QPointer<NorvaneService> service = host().pageService();
    const NorvaneSession session = host().pageSession();
    // The details begin with the row remembered for the customer; the fields of the record read
    // next are inserted after it.
    Row details = m_entity.row.value_or(Row());
    // This read and the next use only local copies of the service, session and code, so the page
    // is tested once, after both.
    QCoro::Task<Row> reading = NewDocument::entityDetails(service, session, code);
    const Row record = co_await reading;
    for (const Row::Field& field : record)
        details.insert(field.first, field.second);
    QCoro::Task<QList<Row>> addressing = NewDocument::entityAddresses(service, session, code);
    const QList<Row> addresses = co_await addressing;
    if (!self)
        co_return;

    NewDocument::Parts parts;
    parts.code = code;
    parts.chosenName = m_entity.name;
    parts.details = details;
    parts.address = NewDocument::addressCode(addresses, details);
    parts.today = Clock::currentDateTime().date();
    parts.type = NewDocument::typeCode(m_type, m_typeOptions);
    // When the filter's type has no code of its own but one was found for the document, the filter
    // takes it over, so the list and the new document agree.
    if (ErpDocuments::typeCode(m_type).isEmpty() && !parts.type.isEmpty())
        setType(parts.type);
    // Without a type no header is built: the user gets the message and m_document stays as it was.
    if (parts.type.isEmpty()) {
        host().showPageMessage(NorvaneErrorText::localize(
            QStringLiteral("Escolha um tipo de documento antes de criar."), QStringLiteral("INVALID_REQUEST")));
        finish();
        co_return;
    }
    QCoro::Task<QString> series = NewDocument::defaultSeries(service, session, parts.type);
    parts.series = co_await series;
    if (!self)
        co_return;
    m_newDocumentRunning = false;
    // The header exists only in memory until the form saves it. m_documentIsNew is what makes
    // saveDocument ask for a create instead of an update.
    m_document = NewDocument::header(parts);
    m_documentIsNew = true;
    m_documentRead = true;
    host().refreshPage();
    host().scrollPageToTop();
}

// --- records --------------------------------------------------------------------------------

std::optional<ErpRecord> WorkspaceDocumentsPage::record(int module) const {
    // Each module sees only its own record, so a document held for the documents module does not
    // appear in the search module.
    if (module == WorkspaceModules::documents && m_document)
        return ErpRecord{*m_document, m_documentIsNew};
    if (module == WorkspaceModules::documentSearch && m_readOnly)
        return ErpRecord{*m_readOnly, false};
    return std::nullopt;
}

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

// Returns a form without a parent, which the caller has to place, or null for a kind other than a
// document. A new document counts as read, since there is nothing stored to read yet.
QWidget* WorkspaceDocumentsPage::recordForm(const WorkspaceRecordRequest& request) {
    if (request.kind != ErpRecordKind::Document)
        return nullptr;
    return new DocumentForm(request.record, request.isNew, request.isNew || m_documentRead, request.callbacks);
}

void WorkspaceDocumentsPage::open(int module, const Row& row) {
    // A search result becomes a read-only record with the module's label as title, while a row of
    // the documents list goes to the form that can save.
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
    // A row without a document number is ignored.
    if (ErpDocuments::number(row).isEmpty())
        return;
    openDocument(row);
}

QCoro::Task<void> WorkspaceDocumentsPage::openDocument(Row row) {
    QPointer<WorkspaceDocumentsPage> self(this);
    // The module is remembered before the wait. If the user has changed module when the answer
    // comes, both the document and an error message are dropped.
    const int module = host().selectedModule();
    QCoro::Task<std::optional<ErpDocuments::Opened>> opening =
        ErpDocuments::open(host().pageService(), host().pageSession(), std::move(row));
    std::optional<ErpDocuments::Opened> opened;
    try {
        opened = co_await opening;
    } catch (...) {
        if (self && host().selectedModule() == module)
            host().showPageMessage(NorvaneErrorText::forDisplay(std::current_exception()));
        co_return;
    }
    // A document read while the user moved to another module does not open there.
    if (self && opened && host().selectedModule() == module)
        showDocument(opened->record, opened->read);
}

// The members are set before the refresh, because record() and recordForm() take the document and
// its flags from them.
void WorkspaceDocumentsPage::showDocument(const Row& record, bool read) {
    m_document = record;
    m_documentIsNew = false;
    m_documentRead = read;
    host().refreshPage();
    host().scrollPageToTop();
}

// Forgets both records without refreshing the page or loading a list; that is left to the caller.
void WorkspaceDocumentsPage::closeRecords() {
    m_document.reset();
    m_readOnly.reset();
}

void WorkspaceDocumentsPage::closeDocumentForm() {
    m_document.reset();
    // The list behind the form needs a customer again before it is loaded below. With another
    // module selected, neither the selection nor the load happens.
    if (host().selectedModule() == WorkspaceModules::documents)
        ensureDocumentEntitySelection();
    host().refreshPage();
    if (host().selectedModule() == WorkspaceModules::documents)
        host().startListLoad();
}

WorkspaceRecordCallbacks WorkspaceDocumentsPage::callbacks(ErpRecordKind) {
    // The callbacks can be called after the page is gone, so they capture this pointer instead of
    // the page. A save then answers with pageGone(), while close and message do nothing.
    const QPointer<WorkspaceDocumentsPage> self(this);
    WorkspaceRecordCallbacks callbacks;
    callbacks.execute = executeCallback(true);
    callbacks.query = lookupCallback();
    callbacks.save = [self](Row fields) { return self ? self->saveDocument(std::move(fields)) : pageGone(); };
    callbacks.close = [self] {
        if (self)
            self->closeDocumentForm();
    };
    callbacks.message = [self](QString text) {
        if (self)
            self->host().showPageMessage(text);
    };
    return callbacks;
}

// Writes the fields, reads the document back and shows the result, then reloads the list. An
// update answered without a number returns the reply and leaves the page untouched; a create
// answered so throws to the form.
QCoro::Task<Row> WorkspaceDocumentsPage::saveDocument(Row fields) {
    QPointer<WorkspaceDocumentsPage> self(this);
    // Taken before the waits, since the flag is set to false further down and the create messages
    // still need the original value.
    const bool create = m_documentIsNew;
    QCoro::Task<ErpDocuments::SaveReply> saving =
        ErpDocuments::save(host().pageService(), host().pageSession(), fields, create);
    const ErpDocuments::SaveReply reply = co_await saving;
    // The write has been answered even though the page is gone, so the caller still gets the saved
    // row.
    if (!self)
        co_return reply.saved;
    if (reply.number.trimmed().isEmpty()) {
        // A create is confirmed by the number it answers; without one nothing can be shown.
        if (create)
            throw NorvaneException(DocumentSession::createNotConfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
        co_return reply.saved;
    }

    std::optional<Row> header;
    // Tells a read that threw from one that answered without a record; header is empty in both
    // cases.
    std::exception_ptr unread;
    try {
        QCoro::Task<std::optional<Row>> reading =
            ErpDocuments::readSaved(host().pageService(), host().pageSession(), fields, reply.number);
        header = co_await reading;
    } catch (...) {
        // The write was confirmed: the form shows it, and its own read offers the retry.
        unread = std::current_exception();
    }
    if (self) {
        // From here on the document exists, so the next save is an update and does not create a
        // second one.
        m_documentIsNew = false;
        m_documentRead = !unread;
        // A header that was read wins. If the read threw, one is built from the sent fields and
        // the reply; if it found no record, the reply's row is used. So a create answered with
        // number 15 whose read fails shows the built header with m_documentRead false, and the
        // message below names 15.
        m_document = header ? *header : unread ? ErpDocuments::savedHeader(fields, reply) : reply.saved;
        host().refreshPage();
        if (unread && create)
            host().showPageMessage(DocumentSession::createdUnreadText(reply.number));
        // The list behind the form shows the saved document.
        QCoro::Task<void> listing = host().reloadList();
        co_await listing;
    }
    // Reached also when the page went away during the read back, so it relies only on local
    // values.
    co_return header ? *header : reply.saved;
}
