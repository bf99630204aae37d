// The open records of the workspace: reading a tapped row from the back office, the form
// that stands in place of the list (keyed, so that a new key gives a fresh form), the
// callbacks the forms read and write through, and closing back to the list.

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace_modules.h"
#include "screens/workspace_paper.h"
#include "screens/workspace_screen.h"
#include "services/erp/erp_catalog.h"
#include "services/erp/erp_documents.h"
#include "services/erp/erp_entities.h"
#include "services/erp/erp_records.h"
#include "services/norvane_error_text.h"
#include "widgets/norvane_theme.h"

namespace {

constexpr int snackBarMs = 4000;

// What a callback gives when the workspace that bound it is gone.
QCoro::Task<QList<Row>> noRows() {
    ErpRecords::throwNoClient();
    co_return {};
}

QCoro::Task<Row> noRow() {
    ErpRecords::throwNoClient();
    co_return {};
}

}  // namespace

std::optional<Row> WorkspaceScreen::openRecord() const {
    switch (m_moduleIndex) {
        case WorkspaceModules::documents:
            return m_documentRecord;
        case WorkspaceModules::documentSearch:
            return m_readOnlyRecord;
        case WorkspaceModules::entities:
            return m_entityRecord;
        case WorkspaceModules::catalog:
            return m_catalogRecord;
        case WorkspaceModules::categories:
            return m_categoryRecord;
        default:
            return std::nullopt;
    }
}

bool WorkspaceScreen::openRecordIsNew() const {
    switch (m_moduleIndex) {
        case WorkspaceModules::documents:
            return m_documentIsNew;
        case WorkspaceModules::entities:
            return m_entityIsNew;
        case WorkspaceModules::catalog:
            return m_catalogIsNew;
        case WorkspaceModules::categories:
            return m_categoryIsNew;
        default:
            return false;
    }
}

std::optional<ErpRecordKind> WorkspaceScreen::recordKind() const {
    switch (m_moduleIndex) {
        case WorkspaceModules::documents:
            return ErpRecordKind::Document;
        case WorkspaceModules::entities:
            return ErpRecordKind::Entity;
        case WorkspaceModules::catalog:
            return ErpRecordKind::Catalog;
        case WorkspaceModules::categories:
            return ErpRecordKind::Category;
        default:
            return std::nullopt;
    }
}

QString WorkspaceScreen::recordFormKey() const {
    const std::optional<ErpRecordKind> kind = recordKind();
    const std::optional<Row> record = openRecord();
    if (!kind || !record)
        return {};
    return ErpRecords::formKey(*kind, ErpRecord{*record, openRecordIsNew()});
}

void WorkspaceScreen::setFormFactory(WorkspaceRecordKind kind, WorkspaceRecordFormFactory factory) {
    if (factory)
        m_formFactories.insert(int(kind), std::move(factory));
    else
        m_formFactories.remove(int(kind));
    // A form already open keeps its key and its state; the next key gets the new form.
}

// --- opening ---------------------------------------------------------------------------

void WorkspaceScreen::details(const Row& row) {
    switch (m_moduleIndex) {
        case WorkspaceModules::documents:
            openDocument(row);
            break;
        case WorkspaceModules::documentSearch:
            openReadOnly(row);
            break;
        case WorkspaceModules::entities:
            openEntity(row);
            break;
        case WorkspaceModules::catalog:
            openCatalog(row);
            break;
        case WorkspaceModules::categories:
            openCategory(row, false);
            break;
        default:
            break;
    }
}

// Every open of a tapped row takes this one step: the module is noted, the record read,
// and the record opened only while the screen exists and shows the module the read began
// with (select() has closed the records of the module left). A back-office failure of a
// read opens on the list row (the reads' own rule); any other failure opens nothing and
// is shown.
QCoro::Task<void> WorkspaceScreen::openRead(QCoro::Task<std::optional<Row>> read,
                                            void (WorkspaceScreen::*open)(const Row&)) {
    QPointer<WorkspaceScreen> self(this);
    const int module = m_moduleIndex;
    std::optional<Row> record;
    try {
        record = co_await read;
    } catch (...) {
        if (self && m_moduleIndex == module)
            showSnackBar(NorvaneErrorText::forDisplay(std::current_exception()));
        co_return;
    }
    if (!self || !record || m_moduleIndex != module)
        co_return;
    (this->*open)(*record);
}

namespace {

// A read that always gives a record.
QCoro::Task<std::optional<Row>> always(QCoro::Task<Row> read) { co_return co_await read; }

}  // namespace

void WorkspaceScreen::openDocument(const Row& row) {
    if (ErpDocuments::number(row).isEmpty())
        return;
    openRead(ErpDocuments::read(m_service, m_session, row), &WorkspaceScreen::showDocument);
}

void WorkspaceScreen::showDocument(const Row& record) {
    m_documentRecord = record;
    m_documentIsNew = false;
    refresh();
    scrollContentToTop(true);
}

void WorkspaceScreen::openReadOnly(const Row& row) {
    openRead(always(ErpDocuments::readSearchRow(m_service, m_session, row)), &WorkspaceScreen::showReadOnly);
}

void WorkspaceScreen::showReadOnly(const Row& record) {
    m_readOnlyRecord = record;
    m_readOnlyTitle = WorkspaceModules::module(m_moduleIndex).label;
    refresh();
    scrollContentToTop(true);
}

void WorkspaceScreen::openEntity(const Row& row) {
    if (ErpEntities::code(row).isEmpty()) {
        // A row without a code opens the form for a new entity with the row's values.
        entityEditor(row, true);
        return;
    }
    openRead(always(ErpEntities::read(m_service, m_session, row)), &WorkspaceScreen::showEntity);
}

void WorkspaceScreen::showEntity(const Row& record) { entityEditor(record, false); }

void WorkspaceScreen::entityEditor(const Row& record, bool isNew) {
    m_entityRecord = record;
    m_entityIsNew = isNew;
    refresh();
    scrollContentToTop(true);
}

void WorkspaceScreen::openCatalog(const Row& row) {
    if (ErpCatalog::reference(row).isEmpty()) {
        m_catalogRecord = row;
        m_catalogIsNew = true;
        refresh();
        return;
    }
    openRead(always(ErpCatalog::readArticle(m_service, m_session, row)), &WorkspaceScreen::showArticle);
}

void WorkspaceScreen::showArticle(const Row& record) {
    m_catalogRecord = record;
    m_catalogIsNew = false;
    refresh();
    scrollContentToTop(true);
}

void WorkspaceScreen::openCategory(const Row& record, bool isNew) {
    m_categoryRecord = record;
    m_categoryIsNew = isNew;
    refresh();
    scrollContentToTop(true);
}

void WorkspaceScreen::newEntity() { entityEditor(ErpEntities::newEntity(), true); }

// --- closing ---------------------------------------------------------------------------

void WorkspaceScreen::closeDocumentForm() {
    m_documentRecord.reset();
    refresh();
    if (m_moduleIndex == WorkspaceModules::documents)
        startLoad();
}

void WorkspaceScreen::closeRecord() {
    m_documentRecord.reset();
    m_entityRecord.reset();
    m_catalogRecord.reset();
    m_categoryRecord.reset();
    m_readOnlyRecord.reset();
    refresh();
}

// --- the form in place of the list -----------------------------------------------------

QScrollArea* WorkspaceScreen::recordPanel() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("recordScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(workspaceScrollBarSheet());
    auto* holder = new QWidget;
    holder->setObjectName(QStringLiteral("recordHolder"));
    holder->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(holder);

    m_snackBar = new QLabel(this);
    m_snackBar->setObjectName(QStringLiteral("snackBar"));
    m_snackBar->setTextFormat(Qt::PlainText);
    m_snackBar->setStyleSheet(
        QStringLiteral("QLabel { background: #323232; color: #FFFFFF;"
                       " border-radius: 4px; padding: 12px 16px; }"));
    m_snackBar->hide();
    m_snackTimer.setSingleShot(true);
    m_snackTimer.setInterval(snackBarMs);
    connect(&m_snackTimer, &QTimer::timeout, m_snackBar, &QWidget::hide);
    return scroll;
}

std::optional<WorkspaceRecordRequest> WorkspaceScreen::recordRequest() {
    // Only the selected module's record has a form here.
    const std::optional<Row> record = openRecord();
    if (!record)
        return std::nullopt;
    const std::optional<ErpRecordKind> kind = recordKind();
    if (!kind)
        return std::nullopt;
    WorkspaceRecordRequest request;
    request.kind = *kind;
    request.key = recordFormKey();
    request.record = *record;
    request.isNew = openRecordIsNew();
    request.title = ErpRecords::title(*kind, ErpRecord{request.record, request.isNew});
    request.callbacks = recordCallbacks(request.kind);
    return request;
}

WorkspaceRecordCallbacks WorkspaceScreen::recordCallbacks(WorkspaceRecordKind kind) {
    const QPointer<WorkspaceScreen> self(this);
    WorkspaceRecordCallbacks callbacks;
    // The callbacks only start the workspace's own coroutines, which take their
    // arguments by value: nothing depends on these lambdas once a task has started.
    const bool document = kind == WorkspaceRecordKind::Document;
    callbacks.execute = [self, document](QString action, QString query, Row fields) {
        // Closing or updating a document also sends the fields it emptied.
        const bool blanks = document && (action == u"Document.Close" || action == u"Document.Update");
        return self ? self->executeRows(std::move(action), std::move(query), std::move(fields), blanks)
                    : noRows();
    };
    // The form of an entity, an article or a category closes back to its list.
    const auto closesBackToList = [self](std::optional<Row> WorkspaceScreen::*record) {
        return [self, record] {
            if (!self)
                return;
            (self.data()->*record).reset();
            self->refresh();
        };
    };
    switch (kind) {
        case WorkspaceRecordKind::Document:
            callbacks.query = [self](QString action, QString text) {
                return self ? self->lookup(std::move(action), std::move(text)) : noRows();
            };
            callbacks.save = [self](Row fields) {
                return self ? self->saveDocument(std::move(fields)) : noRow();
            };
            callbacks.close = [self] {
                if (self)
                    self->closeDocumentForm();
            };
            break;
        case WorkspaceRecordKind::Entity:
            callbacks.query = [self](QString action, QString text) {
                return self ? self->lookup(std::move(action), std::move(text)) : noRows();
            };
            callbacks.save = [self](Row values) {
                return self ? self->saveEntity(std::move(values)) : noRow();
            };
            callbacks.close = closesBackToList(&WorkspaceScreen::m_entityRecord);
            break;
        case WorkspaceRecordKind::Catalog:
            callbacks.query = [self](QString action, QString text) {
                return self ? self->queryRows(std::move(action), std::move(text)) : noRows();
            };
            callbacks.save = [self](Row record) {
                return self ? self->saveAndList(ErpRecordKind::Catalog, std::move(record),
                                                &WorkspaceScreen::m_catalogRecord)
                            : noRow();
            };
            callbacks.close = closesBackToList(&WorkspaceScreen::m_catalogRecord);
            callbacks.assistant = [self] {
                if (self)
                    self->openAi();
            };
            break;
        case WorkspaceRecordKind::Category:
            // The category form's look-ups go out as executes with the text as query.
            callbacks.query = [self](QString action, QString text) {
                return self ? self->executeRows(std::move(action), std::move(text), Row(), false) : noRows();
            };
            callbacks.save = [self](Row record) {
                return self ? self->saveAndList(ErpRecordKind::Category, std::move(record),
                                                &WorkspaceScreen::m_categoryRecord)
                            : noRow();
            };
            callbacks.close = closesBackToList(&WorkspaceScreen::m_categoryRecord);
            break;
    }
    return callbacks;
}

void WorkspaceScreen::refreshRecordPanel() {
    auto* holder = m_recordPage->widget();
    if (m_moduleIndex == WorkspaceModules::documentSearch) {
        // The read-only view has no state of its own: it is rebuilt when its record changes.
        auto* view = qobject_cast<WorkspaceRecordView*>(m_recordForm.data());
        if (view && m_recordFormKey.isEmpty() && m_readOnlyRecord && view->record() == *m_readOnlyRecord)
            return;
        dropRecordForm();
        if (!m_readOnlyRecord)
            return;
        const QPointer<WorkspaceScreen> self(this);
        m_recordForm = new WorkspaceRecordView(m_readOnlyTitle, *m_readOnlyRecord, [self] {
            if (!self)
                return;
            self->m_readOnlyRecord.reset();
            self->refresh();
        });
        m_recordForm->setObjectName(QStringLiteral("readOnlyView"));
        holder->layout()->addWidget(m_recordForm);
        return;
    }
    const QString key = recordFormKey();
    if (m_recordForm && !key.isEmpty() && key == m_recordFormKey)
        return;  // the same key keeps the form and its state
    dropRecordForm();
    std::optional<WorkspaceRecordRequest> request = recordRequest();
    if (!request)
        return;
    const WorkspaceRecordFormFactory factory = m_formFactories.value(int(request->kind));
    QWidget* form = factory ? factory(*request) : nullptr;
    if (!form)
        form = workspaceGenericRecordForm(*request);
    form->setObjectName(key);
    m_recordForm = form;
    m_recordFormKey = key;
    holder->layout()->addWidget(form);
}

void WorkspaceScreen::dropRecordForm() {
    m_recordFormKey.clear();
    if (!m_recordForm)
        return;
    // The form may be the one whose button is closing it: it goes once the event is over.
    QWidget* form = m_recordForm.data();
    m_recordForm.clear();
    form->hide();
    form->setObjectName(QString());
    form->setParent(nullptr);
    form->deleteLater();
}

void WorkspaceScreen::showSnackBar(const QString& text) {
    m_snackBar->setText(text);
    m_snackBar->adjustSize();
    m_snackBar->move((width() - m_snackBar->width()) / 2, height() - m_snackBar->height() - 24);
    m_snackBar->raise();
    m_snackBar->show();
    m_snackTimer.start();
}

// --- the callbacks ---------------------------------------------------------------------

QCoro::Task<QList<Row>> WorkspaceScreen::lookup(QString action, QString text) {
    return ErpRecords::lookup(m_service, m_session, std::move(action), std::move(text));
}

QCoro::Task<QList<Row>> WorkspaceScreen::queryRows(QString action, QString text) {
    return ErpRecords::query(m_service, m_session, std::move(action), std::move(text));
}

QCoro::Task<QList<Row>> WorkspaceScreen::executeRows(QString action, QString query, Row fields,
                                                     bool includeEmptyFields) {
    return ErpRecords::execute(m_service, m_session, std::move(action), std::move(query), std::move(fields),
                               includeEmptyFields);
}

QCoro::Task<Row> WorkspaceScreen::saveDocument(Row fields) {
    QPointer<WorkspaceScreen> self(this);
    QCoro::Task<ErpDocuments::SaveReply> saving =
        ErpDocuments::save(m_service, m_session, fields, m_documentIsNew);
    const ErpDocuments::SaveReply reply = co_await saving;
    if (!self || reply.number.trimmed().isEmpty())
        co_return reply.saved;

    QCoro::Task<std::optional<Row>> reading = ErpDocuments::readSaved(m_service, m_session, fields, reply.number);
    const std::optional<Row> header = co_await reading;
    if (self) {
        m_documentIsNew = false;
        m_documentRecord = header ? *header : reply.saved;
        refresh();
        // The list behind the form shows the saved document.
        QCoro::Task<void> listing = load();
        co_await listing;
    }
    co_return header ? *header : reply.saved;
}

QCoro::Task<Row> WorkspaceScreen::saveEntity(Row values) {
    QPointer<WorkspaceScreen> self(this);
    const bool create = m_entityIsNew;
    QCoro::Task<void> saving = ErpEntities::save(m_service, m_session, values, create);
    co_await saving;
    if (self) {
        m_entityRecord.reset();
        refresh();
        showSnackBar(ErpEntities::savedText(create));
        QCoro::Task<void> listing = load();
        co_await listing;
    }
    co_return values;
}

// Saves an article or a category, closes its form and reads the list behind it again.
QCoro::Task<Row> WorkspaceScreen::saveAndList(ErpRecordKind kind, Row record,
                                              std::optional<Row> WorkspaceScreen::*open) {
    QPointer<WorkspaceScreen> self(this);
    QCoro::Task<void> saving = ErpRecords::saveRecord(m_service, m_session, kind, record);
    co_await saving;
    if (self) {
        (this->*open).reset();
        refresh();
        QCoro::Task<void> listing = load();
        co_await listing;
    }
    co_return record;
}
