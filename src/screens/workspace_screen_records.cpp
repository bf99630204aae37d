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
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "widgets/norvane_theme.h"

namespace {

constexpr int snackBarMs = 4000;

NorvaneException noClient() { return NorvaneException(QString(), QStringLiteral("CONNECTION")); }

// What a callback gives when the workspace that bound it is gone.
QCoro::Task<QList<Row>> noRows() {
    throw noClient();
    co_return {};
}

QCoro::Task<Row> noRow() {
    throw noClient();
    co_return {};
}

QString documentNumber(const Row& row) { return row.firstPresent({u"Documento", u"Numero", u"Codigo"}); }

// A copy of `row` with every field of `read` written over it.
Row overlaid(Row row, const Row& read) {
    for (const Row::Field& field : read)
        row.insert(field.first, field.second);
    return row;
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

QString WorkspaceScreen::recordFormKey() const {
    switch (m_moduleIndex) {
        case WorkspaceModules::documents:
            if (!m_documentRecord)
                return {};
            return QStringLiteral("document-form-") +
                   (m_documentIsNew ? QStringLiteral("new") : documentNumber(*m_documentRecord));
        case WorkspaceModules::entities:
            if (!m_entityRecord)
                return {};
            return QStringLiteral("entity-form-") +
                   (m_entityIsNew ? QStringLiteral("new")
                                  : m_entityRecord->firstPresent({u"Entidade", u"Codigo"}));
        case WorkspaceModules::catalog:
            if (!m_catalogRecord)
                return {};
            return QStringLiteral("catalog-form-") +
                   (m_catalogIsNew ? QStringLiteral("new")
                                   : m_catalogRecord->firstPresent({u"Referencia", u"Codigo"}));
        case WorkspaceModules::categories:
            if (!m_categoryRecord)
                return {};
            return QStringLiteral("category-form-") +
                   (m_categoryIsNew ? QStringLiteral("new")
                                    : m_categoryRecord->firstPresent({u"Categoria", u"Codigo"}));
        default:
            return {};
    }
}

void WorkspaceScreen::setFormFactory(WorkspaceRecordKind kind, WorkspaceRecordFormFactory factory) {
    if (factory)
        m_formFactories.insert(int(kind), std::move(factory));
    else
        m_formFactories.remove(int(kind));
    // A form already open keeps its key and its state; the next key gets the new form.
}

Row WorkspaceScreen::mergeDocumentHeader(const Row& row, const Row& read) {
    const QString customer =
        row.firstNonBlank({u"Nome", u"Nome_Entidade", u"Nome_Cliente", u"Cliente", u"Entidade"});
    Row merged = overlaid(row, read);
    if (read.firstNonBlank({u"Nome", u"Nome_Entidade", u"Nome_Cliente"}).isEmpty() && !customer.isEmpty())
        merged.insert(QStringLiteral("Nome"), customer);
    return merged;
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

// Every read below is dropped when the user changed module while it ran: its record
// belongs to a module no longer shown, and select() has closed the records already.

QCoro::Task<void> WorkspaceScreen::openDocument(Row row) {
    QPointer<WorkspaceScreen> self(this);
    const int module = m_moduleIndex;
    const QString number = documentNumber(row);
    if (number.isEmpty())
        co_return;
    std::optional<Row> record;
    try {
        if (!m_service)
            throw noClient();
        QCoro::Task<QList<Row>> request =
            m_service->query(m_session, QStringLiteral("Document.Read"), number);
        const QList<Row> read = co_await request;
        if (self)
            record = read.isEmpty() ? row : mergeDocumentHeader(row, read.first());
    } catch (const NorvaneException&) {
        // The form opens on the list row alone.
        record = row;
    } catch (...) {
        // A reply that could not be read opens nothing.
    }
    if (!self || !record || m_moduleIndex != module)
        co_return;
    m_documentRecord = std::move(record);
    m_documentIsNew = false;
    refresh();
    scrollContentToTop(true);
}

QCoro::Task<void> WorkspaceScreen::openReadOnly(Row row) {
    QPointer<WorkspaceScreen> self(this);
    const int module = m_moduleIndex;
    const QString identifier = row.firstPresent({u"Documento", u"Numero", u"Codigo", u"Pedido", u"Recibo"});
    Row record = row;
    bool opens = true;
    if (!identifier.trimmed().isEmpty()) {
        try {
            if (!m_service)
                throw noClient();
            QCoro::Task<QList<Row>> request =
                m_service->query(m_session, QStringLiteral("Document.Search.Read"), identifier);
            const QList<Row> read = co_await request;
            if (!read.isEmpty())
                record = overlaid(row, read.first());
        } catch (const NorvaneException&) {
            // The view opens on the list row.
        } catch (...) {
            opens = false;
        }
    }
    if (!self || !opens || m_moduleIndex != module)
        co_return;
    m_readOnlyRecord = std::move(record);
    m_readOnlyTitle = WorkspaceModules::module(m_moduleIndex).label;
    refresh();
    scrollContentToTop(true);
}

QCoro::Task<void> WorkspaceScreen::openEntity(Row row) {
    QPointer<WorkspaceScreen> self(this);
    const int module = m_moduleIndex;
    const QString code = row.firstPresent({u"Codigo", u"Entidade"});
    if (code.isEmpty()) {
        // A row without a code opens the form for a new entity with the row's values.
        entityEditor(row, true);
        co_return;
    }
    std::optional<Row> record;
    try {
        if (!m_service)
            throw noClient();
        QCoro::Task<QList<Row>> request = m_service->query(m_session, QStringLiteral("Entity.Read"), code);
        const QList<Row> read = co_await request;
        if (self)
            record = read.isEmpty() ? row : overlaid(row, read.first());
    } catch (const NorvaneException&) {
        record = row;
    } catch (...) {
    }
    if (!self || !record || m_moduleIndex != module)
        co_return;
    entityEditor(*record, false);
}

void WorkspaceScreen::entityEditor(const Row& record, bool isNew) {
    m_entityRecord = record;
    m_entityIsNew = isNew;
    refresh();
    scrollContentToTop(true);
}

QCoro::Task<void> WorkspaceScreen::openCatalog(Row row) {
    QPointer<WorkspaceScreen> self(this);
    const int module = m_moduleIndex;
    const QString reference = row.firstPresent({u"Referencia", u"Codigo", u"Artigo"});
    if (reference.isEmpty()) {
        m_catalogRecord = row;
        m_catalogIsNew = true;
        refresh();
        co_return;
    }
    std::optional<Row> record;
    try {
        if (!m_service)
            throw noClient();
        NorvaneService::ExecuteOptions options;
        options.page = 0;
        options.fields = Row{{QStringLiteral("Referencia"), reference}};
        QCoro::Task<QList<Row>> request =
            m_service->execute(m_session, QStringLiteral("Catalog.Query"), options);
        const QList<Row> read = co_await request;
        if (self)
            record = read.isEmpty() ? row : overlaid(row, read.first());
    } catch (const NorvaneException&) {
        record = row;
    } catch (...) {
    }
    if (!self || !record || m_moduleIndex != module)
        co_return;
    m_catalogRecord = std::move(record);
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

void WorkspaceScreen::newEntity() {
    entityEditor(Row{{QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
                     {QStringLiteral("Activo"), QStringLiteral("1")},
                     {QStringLiteral("Privado"), QStringLiteral("0")},
                     {QStringLiteral("Pais"), QStringLiteral("PT")},
                     {QStringLiteral("Actividade"), QStringLiteral("00")}},
                 true);
}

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
    WorkspaceRecordRequest request;
    request.key = recordFormKey();
    switch (m_moduleIndex) {
        case WorkspaceModules::documents:
            request.kind = WorkspaceRecordKind::Document;
            request.title = m_documentIsNew
                                ? QStringLiteral("Novo documento")
                                : QStringLiteral("Documento ") + documentNumber(*m_documentRecord);
            break;
        case WorkspaceModules::entities:
            request.kind = WorkspaceRecordKind::Entity;
            request.title = m_entityIsNew ? QStringLiteral("Nova entidade")
                                          : QStringLiteral("Entidade ") +
                                                m_entityRecord->firstPresent({u"Codigo", u"Entidade"});
            break;
        case WorkspaceModules::catalog:
            request.kind = WorkspaceRecordKind::Catalog;
            request.title = m_catalogIsNew
                                ? QStringLiteral("Novo artigo")
                                : QStringLiteral("Artigo ") +
                                      m_catalogRecord->firstPresent({u"Referencia", u"Codigo", u"Artigo"});
            break;
        case WorkspaceModules::categories:
            request.kind = WorkspaceRecordKind::Category;
            request.title = m_categoryIsNew ? QStringLiteral("Nova categoria")
                                            : QStringLiteral("Categoria ") +
                                                  m_categoryRecord->firstPresent({u"Categoria", u"Codigo"});
            break;
        default:
            return std::nullopt;
    }
    request.title = request.title.trimmed();
    request.record = *record;
    request.isNew = openRecordIsNew();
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
                return self ? self->saveCatalog(std::move(record)) : noRow();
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
                return self ? self->saveCategory(std::move(record)) : noRow();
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
    if (action == u"Entity.Query" || action == u"Category.Query") {
        QCoro::Task<QList<Row>> request =
            executeRows(std::move(action), std::move(text),
                        Row{{QStringLiteral("Limite"), QStringLiteral("100")}}, false);
        QList<Row> rows = co_await request;
        co_return rows;
    }
    QCoro::Task<QList<Row>> request = queryRows(std::move(action), std::move(text));
    QList<Row> rows = co_await request;
    co_return rows;
}

QCoro::Task<QList<Row>> WorkspaceScreen::queryRows(QString action, QString text) {
    if (!m_service)
        throw noClient();
    QCoro::Task<QList<Row>> request = m_service->query(m_session, action, text);
    QList<Row> rows = co_await request;
    co_return rows;
}

QCoro::Task<QList<Row>> WorkspaceScreen::executeRows(QString action, QString query, Row fields,
                                                     bool includeEmptyFields) {
    if (!m_service)
        throw noClient();
    NorvaneService::ExecuteOptions options;
    options.query = std::move(query);
    options.fields = std::move(fields);
    options.includeEmptyFields = includeEmptyFields;
    QCoro::Task<QList<Row>> request = m_service->execute(m_session, action, options);
    QList<Row> rows = co_await request;
    co_return rows;
}

QCoro::Task<Row> WorkspaceScreen::saveDocument(Row fields) {
    QPointer<WorkspaceScreen> self(this);
    const bool isNew = m_documentIsNew;
    QString number = fields.firstPresent({u"Documento", u"Numero"});
    QCoro::Task<QList<Row>> saving =
        executeRows(isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update"), number,
                    fields, !isNew);
    const QList<Row> reply = co_await saving;
    if (!reply.isEmpty()) {
        const Row& first = reply.first();
        if (first.contains(u"Documento") || first.contains(u"Numero") || first.contains(u"Codigo"))
            number = documentNumber(first);
    }
    if (!self || number.trimmed().isEmpty())
        co_return reply.isEmpty() ? fields : reply.first();

    QCoro::Task<QList<Row>> reading = queryRows(QStringLiteral("Document.Read"), number);
    const QList<Row> read = co_await reading;
    const std::optional<Row> header =
        read.isEmpty() ? std::nullopt : std::optional<Row>(mergeDocumentHeader(fields, read.first()));
    if (self) {
        m_documentIsNew = false;
        m_documentRecord = header ? *header : reply.isEmpty() ? fields : reply.first();
        refresh();
        // The list behind the form shows the saved document.
        QCoro::Task<void> listing = load();
        co_await listing;
    }
    if (header)
        co_return *header;
    co_return reply.isEmpty() ? fields : reply.first();
}

QCoro::Task<Row> WorkspaceScreen::saveEntity(Row values) {
    QPointer<WorkspaceScreen> self(this);
    if (!m_service)
        throw noClient();
    const bool create = m_entityIsNew;
    QCoro::Task<void> saving = m_service->saveEntity(m_session, values, create);
    co_await saving;
    if (self) {
        m_entityRecord.reset();
        refresh();
        showSnackBar(create ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada."));
        QCoro::Task<void> listing = load();
        co_await listing;
    }
    co_return values;
}

QCoro::Task<Row> WorkspaceScreen::saveCatalog(Row record) {
    // The reply is not examined: an answer without an error is a saved article.
    QString reference = record.firstPresent({u"Referencia", u"Codigo"});
    return saveAndList(QStringLiteral("Catalog.Save"), std::move(reference), std::move(record),
                       &WorkspaceScreen::m_catalogRecord);
}

QCoro::Task<Row> WorkspaceScreen::saveCategory(Row record) {
    QString code = record.firstPresent({u"Categoria", u"Codigo"});
    return saveAndList(QStringLiteral("Category.Save"), std::move(code), std::move(record),
                       &WorkspaceScreen::m_categoryRecord);
}

// Saves the record, closes its form and reads the list behind it again.
QCoro::Task<Row> WorkspaceScreen::saveAndList(QString action, QString key, Row record,
                                              std::optional<Row> WorkspaceScreen::*open) {
    QPointer<WorkspaceScreen> self(this);
    QCoro::Task<QList<Row>> saving = executeRows(std::move(action), std::move(key), record, false);
    co_await saving;
    if (self) {
        (this->*open).reset();
        refresh();
        QCoro::Task<void> listing = load();
        co_await listing;
    }
    co_return record;
}
