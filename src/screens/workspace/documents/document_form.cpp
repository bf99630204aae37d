/*
 * Shows one document, new or stored, and runs its reads and writes. The edited values live in
 * m_record; handlers change that record, m_error, m_busy or m_tab and then call refresh(), which
 * pushes the state into the panels. A write marks the form busy, awaits the back office, applies
 * the answer, usually reads the document again and ends the busy state. Its failure is kept in
 * m_error for the message bar instead of being thrown. The form can be destroyed during an await,
 * so the coroutines test a QPointer to it before they touch its members again.
 */
#include "screens/workspace/documents/document_form.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "screens/workspace/documents/document_actions.h"
#include "screens/workspace/documents/document_cancel_dialog.h"
#include "screens/workspace/documents/document_commands_panel.h"
#include "screens/workspace/documents/document_company_header.h"
#include "screens/workspace/documents/document_complement_body.h"
#include "screens/workspace/documents/document_create_body.h"
#include "screens/workspace/documents/document_delivery_summary.h"
#include "screens/workspace/documents/document_field_binder.h"
#include "screens/workspace/documents/document_header.h"
#include "screens/workspace/documents/document_lines_table.h"
#include "screens/workspace/documents/document_main_tab.h"
#include "screens/workspace/documents/document_message_bar.h"
#include "screens/workspace/documents/document_questions.h"
#include "screens/workspace/documents/document_summary_box.h"
#include "screens/workspace/workspace_paper.h"
#include "services/base/norvane_log.h"
#include "services/clock.h"
#include "services/erp/documents/document_commands.h"
#include "services/erp/documents/document_complement.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_messages.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/documents/document_session.h"
#include "services/erp/documents/document_state.h"
#include "services/erp/documents/document_sub_records.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/entity_map_utils.h"
#include "widgets/entity_snack_bar.h"

namespace {

// Drops the text that a line creation answers with, so that creating and updating a line both give
// the Task<void> that sendThenReload() takes. An exception from the awaited task still passes
// through.
QCoro::Task<void> confirmedOnly(QCoro::Task<QString> created) { co_await created; }

// Awaits a write and keeps its answer, for what follows it.
template <typename T>
QCoro::Task<void> keptAnswer(QCoro::Task<T> reply, std::shared_ptr<T> kept) {
    *kept = co_await reply;
}

}  // namespace

using Section = DocumentLoading::Section;

QList<std::pair<int, QString>> DocumentForm::complementTabs() { return DocumentComplementBody::tabs(); }

DocumentForm::DocumentForm(Row headerRow, bool isNew, bool headerRead, WorkspaceRecordCallbacks callbacks,
                           QWidget* parent)
    : QWidget(parent),
      m_callbacks(std::move(callbacks)),
      m_record(std::move(headerRow), isNew, Clock::currentDateTime().date()),
      m_headerRead(isNew || headerRead) {
    // The order counts: build() hands the field binder to the panels, wire() connects the buttons
    // that build() made, and refresh() writes to all of them. The loads come last because they
    // refresh the form themselves. A QCoro task starts at once and runs on when its handle is
    // dropped, so none of them is awaited here.
    m_fields = new DocumentFieldBinder(this, m_record);
    m_sections = new DocumentSections(m_callbacks.execute, [this] { return m_record.number(); }, this);
    build();
    wire();
    refresh();
    // The loads run side by side; each applies its own result while the form exists.
    loadLookups();
    if (!isNew) {
        reloadDocument();
        m_sections->loadTabs();
    }
    // An entity of blanks only is trimmed to nothing and starts no address load.
    const QString entity = m_record.entity().trimmed();
    if (!entity.isEmpty())
        loadAddresses(entity);
}

DocumentForm::~DocumentForm() = default;

// A new document has no finished state to respect, so only commandsEnabled() decides for it; a
// stored one must also not be finished.
bool DocumentForm::canSave() const {
    return commandsEnabled() && (m_record.isNew() || !m_record.isFinished());
}

// The main tab and the complement body are built for a stored document only, so on a new one this
// answers false and snackText() answers an empty text.
bool DocumentForm::pickingProduct() const { return m_mainTab && m_mainTab->pickingProduct(); }

QString DocumentForm::snackText() const { return m_complement ? m_complement->snackBar()->shownText() : QString(); }

// --- layout ----------------------------------------------------------------------------

void DocumentForm::build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new WorkspacePaper(this);
    card->setObjectName(QStringLiteral("documentCard"));
    outer->addWidget(card);
    outer->addStretch();
    auto* layout = new QVBoxLayout(card);
    const int margin = WorkspacePaper::shadow + 16;
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(12);

    // Only a stored document has the action bar. Close and save come from it here and from the
    // create body for a new document, but they end up in the same two members, so wire() and
    // refresh() need not know which.
    if (!m_record.isNew()) {
        m_actions = new DocumentActions(card);
        layout->addWidget(m_actions);
        m_close = m_actions->closeButton();
        m_save = m_actions->saveButton();
    }

    m_messages = new DocumentMessageBar(card);
    layout->addWidget(m_messages);

    // A new document stops here, without an action bar, header, main tab or complement body.
    // wire() and refresh() return early on the same condition before they reach those members;
    // code that uses them has to stay behind that test.
    if (m_record.isNew()) {
        auto* body = new DocumentCreateBody(*m_fields, m_lists, card);
        m_companyHeaders.append(body->companyHeader());
        m_close = body->closeButton();
        m_save = body->saveButton();
        layout->addWidget(body);
        return;
    }
    // The panels get the addresses of m_entityAddresses and m_paymentAccounts, so the loads must
    // go on assigning to these members in place.
    m_header = new DocumentHeader(*m_fields, m_lists, &m_entityAddresses, card);
    m_companyHeaders.append(m_header->companyHeader());
    layout->addWidget(m_header);
    m_mainTab = new DocumentMainTab(*m_fields, m_record, m_lists, m_callbacks.query, card);
    layout->addWidget(m_mainTab);
    m_complement =
        new DocumentComplementBody(*m_fields, m_record, m_lists, &m_paymentAccounts, &m_entityAddresses, card);
    layout->addWidget(m_complement);
}

void DocumentForm::wire() {
    // Typing refreshes the form only when there is a message to take away, which spares a full
    // update at each keystroke.
    connect(m_fields, &DocumentFieldBinder::textEdited, this, [this] {
        if (m_error) {
            dismissMessage();
            refresh();
        }
    });
    // A new type calls for the series of that type. The call passes false because nobody awaits it
    // here: a failed read is logged instead of thrown.
    connect(m_fields, &DocumentFieldBinder::valueChosen, this, [this](const QString& key) {
        dismissMessage();
        if (key == DocumentFormRecord::typeKey())
            reloadSeriesForType(false);
        refresh();
    });
    connect(m_fields, &DocumentFieldBinder::picked, this, [this] { refresh(); });
    connect(m_sections, &DocumentSections::changed, this, &DocumentForm::refresh);
    connect(m_messages->retryButton(), &QPushButton::clicked, this, [this] { retryRead(); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_callbacks.close)
            m_callbacks.close();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    if (m_record.isNew())
        return;
    // Shared by the action bar and the complement body, so that both move the same m_tab. Tab 0 is
    // the main tab; with any other number refresh() shows the complement body instead.
    const auto chooseTab = [this](int tab) {
        m_tab = tab;
        dismissMessage();
        refresh();
    };
    connect(m_actions, &DocumentActions::tabChosen, this, chooseTab);
    connect(m_actions->cancelButton(), &QPushButton::clicked, this, [this] { documentAction(Command::Cancel); });
    connect(m_actions->finishButton(), &QPushButton::clicked, this, [this] { documentAction(Command::Close); });
    connect(m_actions->printButton(), &QPushButton::clicked, this, [this] { printDocument(); });

    DocumentLineCreator* creator = m_mainTab->creator();
    connect(creator, &DocumentLineCreator::productEdited, this, [this] { refresh(); });
    connect(creator, &DocumentLineCreator::createRequested, this,
            [this] { saveLine(DocumentLineRules::inlineLine(m_record.fields()), true); });
    connect(creator, &DocumentLineCreator::clearRequested, this, [this] {
        clearLineInputs();
        refresh();
    });
    connect(m_mainTab, &DocumentMainTab::inputsPicked, this, [this] { refresh(); });
    connect(m_mainTab, &DocumentMainTab::failed, this, [this](const QString& text) {
        m_error = text;
        refresh();
    });
    connect(m_mainTab, &DocumentMainTab::lineEdited, this, [this](const Row& line) { saveLine(line, false); });
    connect(m_mainTab, &DocumentMainTab::lineEditEnded, this, &DocumentForm::lineActionFinished);
    connect(m_mainTab->linesTable(), &DocumentLinesTable::deleteRequested, this, [this](int row) { deleteLine(row); });

    DocumentComplementBody* body = m_complement;
    connect(body, &DocumentComplementBody::tabChosen, this, chooseTab);
    connect(body, &DocumentComplementBody::sectionRequested, this,
            [this](Section section) { m_sections->load(section); });
    connect(body, &DocumentComplementBody::duplicateRequested, this, [this] { createDuplicate(); });
    connect(body->commands(), &DocumentCommandsPanel::commandChosen, this,
            [this](DocumentTabCommands::Command command) { runTabCommand(command); });
    // A refused command leaves its reason in the message bar, while a declined one only reports
    // that the action ended.
    connect(body->commands(), &DocumentCommandsPanel::refused, this, [this](const QString& text) {
        m_error = text;
        refresh();
        emit tabActionFinished();
    });
    connect(body->commands(), &DocumentCommandsPanel::declined, this, &DocumentForm::tabActionFinished);
    connect(body, &DocumentComplementBody::fileChosen, this, [this](const DocumentFileChoice& chosen) {
        if (chosen.error) {
            m_error = *chosen.error;
        } else {
            m_fileBytes = chosen.content;
            m_record.setChosenFile(chosen.name, chosen.type);
        }
        refresh();
        emit tabActionFinished();
    });
    connect(body, &DocumentComplementBody::fileChoiceEnded, this, &DocumentForm::tabActionFinished);
    connect(body, &DocumentComplementBody::fileAttachRequested, this, [this] { saveDocumentFile(); });
    connect(body, &DocumentComplementBody::paymentRequested, this, [this] { savePayment(); });
    connect(body, &DocumentComplementBody::sealRequested, this, [this] { saveSeal(); });
    // This changes the record without a write of its own, so it has to check m_busy itself: a
    // write that is under way may still replace the record's values.
    connect(body, &DocumentComplementBody::deliveryNowRequested, this, [this] {
        if (m_busy)
            return;
        m_record.setDeliveryNow(Clock::currentDateTime());
        refresh();
    });
}

// --- the screen update -------------------------------------------------------------------

void DocumentForm::refresh() {
    // Can be called at any time and as often as needed, since it derives everything from the
    // current members. Code that changes one of them has to call it, or the screen keeps showing
    // the old state.
    const bool existing = !m_record.isNew();
    m_fields->refresh(existing && m_tab == 0, m_busy);
    for (DocumentCompanyHeader* header : std::as_const(m_companyHeaders))
        header->setHeader(m_companyHeader);

    // A stored document whose header was never read needs another read before it can be saved.
    // After a write that could not be read back, m_reloadOffered asks for the same although the
    // header is known. The third argument matches the guard in retryRead(): no reading and no
    // write under way.
    const bool unread = existing && !m_headerRead;
    m_messages->showMessages(m_error, unread || (existing && m_reloadOffered), !m_reading && !m_busy,
                             m_sections->errors());
    m_close->setEnabled(!m_busy);
    m_save->setEnabled(canSave());
    // What the document's state refuses is disabled, with the reason as its tooltip.
    const QString state = m_record.state();
    // No refusal becomes an empty text, which also clears a tooltip left from an earlier state.
    // The unread document is tested first, so its reason wins over that of the state.
    const QString changeRefusal = existing ? DocumentState::changeRefusal(state).value_or(QString()) : QString();
    if (unread)
        m_save->setToolTip(QStringLiteral("O documento não foi lido: tente novamente antes de gravar."));
    else
        m_save->setToolTip(changeRefusal);
    if (!existing)
        return;
    m_actions->showState(m_tab, state, m_busy, commandsEnabled(), canSave());
    m_header->showRecord(m_record);
    m_mainTab->setBusy(m_busy);
    m_mainTab->setVisible(m_tab == 0);
    m_complement->setVisible(m_tab != 0);
    m_mainTab->summary()->showAmounts(m_record);
    refreshLines();
    refreshComplement();
}

void DocumentForm::refreshLines() {
    DocumentLinesTable* table = m_mainTab->linesTable();
    table->setLines(m_record.lines(), m_lists.lineTypes, m_lists.vatRateTexts);
    table->setBusy(m_busy);
    // A closed or cancelled document takes no new, changed or deleted line.
    const QString refusal = DocumentState::changeRefusal(m_record.state()).value_or(QString());
    // An empty refusal means that the state allows changes. The table and the creator get the text
    // itself, the line inputs only the yes or no made from it.
    table->setLocked(refusal);
    m_mainTab->creator()->setLocked(m_busy, refusal);
    m_fields->setLineInputsReadOnly(!refusal.isEmpty());
}

void DocumentForm::refreshComplement() {
    m_complement->showTab(m_tab);
    // An address code without an entry gives an empty map address. A payment that awaits its
    // confirmation counts here like a running write, in line with the guard in savePayment().
    m_complement->showSections(*m_sections, m_lists.paymentMethods,
                               m_mapAddress.value(m_record.address()), m_record,
                               !m_busy && !m_paymentPending);
    m_mainTab->deliverySummary()->showValues(m_record, m_lists.companyAddresses, m_entityAddresses);
}

// The user acts again: an old message of a write goes. The failure of the document's
// own read stays while the form cannot be saved (its "Tentar novamente" with it).
void DocumentForm::dismissMessage() {
    if (!m_error || m_busy || (!m_record.isNew() && !m_headerRead))
        return;
    m_error.reset();
}

// The text is kept in m_lastMessage even when no message callback was given.
void DocumentForm::showMessage(const QString& text) {
    m_lastMessage = text;
    if (m_callbacks.message)
        m_callbacks.message(text);
}

// Opens a write: the old message goes and the controls are disabled before anything is sent. Each
// path on which the form survives has to reach endWrite(), or the form stays busy.
void DocumentForm::beginWrite() {
    m_busy = true;
    m_error.reset();
    refresh();
}

// Leaves m_error alone, so a failure kept just before appears with this refresh.
void DocumentForm::endWrite() {
    m_busy = false;
    refresh();
}

// Only stores the text. The callers go on to endWrite(), whose refresh shows it.
void DocumentForm::keepFailure(std::exception_ptr error, const QString& prefix) {
    m_error = prefix + DocumentCommands::writeFailureText(error);
}

// --- the back office ----------------------------------------------------------------------

QCoro::Task<void> DocumentForm::loadLookups() {
    QPointer<DocumentForm> self(this);
    // The type is copied before the wait, so the load works with the type the document had when it
    // started.
    const QString type = m_record.type();
    QCoro::Task<DocumentLookups::Lists> loading = DocumentLookups::load(m_callbacks.query, m_callbacks.execute, type);
    DocumentLookups::Lists lists = co_await loading;
    if (!self)
        co_return;
    m_lists = DocumentLookups::applied(std::move(lists), m_lists, m_record);
    // The list is rebuilt and not extended, so a second load cannot double the accounts. With two
    // accounts read it has three entries: "Nenhuma" with an empty value, then the two.
    m_paymentAccounts = {LookupValue{QString(), QStringLiteral("Nenhuma")}};
    m_paymentAccounts.append(m_lists.accounts);
    m_companyHeader = m_lists.companyHeader;
    refresh();
    emit lookupsApplied();
}

// Reads the series of the current type and lets seriesAfterTypeChange() decide whether the
// document's series changes. With raise set, a failed read is thrown to the caller, as
// reloadDocument() needs it; without it, the failure is logged.
QCoro::Task<void> DocumentForm::reloadSeriesForType(bool raise) {
    QPointer<DocumentForm> self(this);
    // Series and type are remembered as they were before the wait, for the two decisions that
    // follow it.
    const QString remembered = m_record.series().trimmed();
    const QString type = m_record.type().trimmed();
    QList<Row> rows;
    try {
        QCoro::Task<QList<Row>> reading = DocumentLoading::series(m_callbacks.query, type);
        rows = co_await reading;
    } catch (...) {
        // A failed series read after a change of type leaves the series as they were.
        if (raise)
            throw;
        qCWarning(lcErp).noquote() << "document series not read after a change of type, series kept:"
                                   << NorvaneLog::currentFailure();
        co_return;
    }
    // An answer for a type that is no longer chosen is dropped. If the user picks type A and then
    // B, the answer for A finds B in the record and changes nothing; a difference in case alone
    // does not count.
    if (!self || m_record.type().trimmed().toLower() != type.toLower())
        co_return;
    m_lists.series = DocumentLookups::parseSeries(rows);
    if (const std::optional<QString> series = DocumentLookups::seriesAfterTypeChange(remembered, m_lists.series))
        m_record.setSeries(*series);
    refresh();
}

QCoro::Task<void> DocumentForm::reloadDocument() {
    // Without a number there is nothing to read, and the call ends without reloadFinished(). The
    // method does not clear m_error on its own: callers that judge the read by that member have to
    // reset it first.
    const QString number = m_record.number();
    if (number.isEmpty())
        co_return;
    QPointer<DocumentForm> self(this);
    m_reading = true;
    refresh();
    try {
        QCoro::Task<DocumentLoading::Document> reading = DocumentLoading::read(m_callbacks.query, number);
        const DocumentLoading::Document document = co_await reading;
        if (!self)
            co_return;
        // The document has been read: its unread fields no longer stand in the way of a save.
        m_headerRead = true;
        m_reloadOffered = false;
        // An answer with neither header nor lines leaves the record untouched. Lines without a
        // header are applied together with the header row the record already has.
        if (!document.header.isEmpty() || !document.lines.isEmpty()) {
            m_record.applyServerValues(document.header.isEmpty() ? m_record.headerRow() : document.header.first(),
                                       document.lines);
            refresh();
            // Passing true sends a failed series read to the catch below, so it is reported like a
            // failure of the document itself. By then the header counts as read and saving is not
            // held back.
            QCoro::Task<void> series = reloadSeriesForType(true);
            co_await series;
            if (!self)
                co_return;
        }
        QCoro::Task<void> taxes = m_sections->load(Section::Taxes);
        co_await taxes;
    } catch (...) {
        // A failure ends here and is never thrown on, so the callers learn of it through m_error
        // alone.
        if (self)
            m_error = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    m_reading = false;
    refresh();
    emit reloadFinished();
}

// Reads the document after a write that went through. If the read fails, the message joins the
// text of the finished write with the reason, so the user does not take the write for failed and
// repeat it. True also comes back when the form is gone, so a caller has to test its own pointer
// before using the answer.
QCoro::Task<bool> DocumentForm::reloadAfterWrite(QString done) {
    QPointer<DocumentForm> self(this);
    m_error.reset();
    QCoro::Task<void> reloading = reloadDocument();
    co_await reloading;
    if (!self || !m_error)
        co_return true;
    m_error = DocumentSession::doneButUnreadText(done, *m_error);
    m_reloadOffered = true;
    refresh();
    co_return false;
}

// Sends a write, runs the caller's step and reads the document again. The result says whether the
// form still exists, not whether the write succeeded: after a failure it is true and m_error holds
// the reason. The caller marks the form busy beforehand and this method ends that state.
QCoro::Task<bool> DocumentForm::sendThenReload(QCoro::Task<void> sent, QString done, std::function<void()> confirmed) {
    QPointer<DocumentForm> self(this);
    try {
        co_await sent;
        if (!self)
            co_return false;
        // Runs before the read, so what follows from an accepted write holds even when the
        // document cannot be read back.
        if (confirmed)
            confirmed();
        QCoro::Task<bool> reloading = reloadAfterWrite(done);
        co_await reloading;
    } catch (...) {
        if (self)
            keepFailure(std::current_exception());
    }
    if (!self)
        co_return false;
    endWrite();
    co_return true;
}

QCoro::Task<void> DocumentForm::retryRead() {
    if (m_reading || m_busy)
        co_return;
    // Clearing the message first lets the refresh at the start of reloadDocument() take it off the
    // screen while the new read runs.
    m_error.reset();
    QCoro::Task<void> reading = reloadDocument();
    co_await reading;
}

QCoro::Task<void> DocumentForm::loadAddresses(QString entity) {
    QPointer<DocumentForm> self(this);
    QCoro::Task<std::optional<QList<Row>>> reading = DocumentSession::entityAddresses(m_callbacks.execute, entity);
    const std::optional<QList<Row>> rows = co_await reading;
    if (!self)
        co_return;
    // Without addresses the header shows the code it has, and the map the addresses there were.
    m_entityAddresses = DocumentLookups::parseAddresses(rows.value_or(QList<Row>()));
    // No value means that the read failed, and an empty list that there are no addresses. Both
    // empty m_entityAddresses, but only the second also clears the map addresses.
    if (rows) {
        m_mapAddress.clear();
        for (const auto& [code, parts] : DocumentComplement::mapAddressParts(*rows))
            m_mapAddress.insert(code, EntityMapUtils::buildEntityMapAddress(parts));
    }
    refresh();
}

QCoro::Task<void> DocumentForm::save() {
    if (!canSave())
        co_return;
    // Fields that do not validate end the attempt before anything is sent, yet saveFinished() is
    // still emitted for whoever waits for it.
    if (!m_fields->validateShown()) {
        emit saveFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    // Taken before the wait, because the record could stop being new once the answer is in.
    const bool created = m_record.isNew();
    beginWrite();
    try {
        QCoro::Task<Row> saving = DocumentSession::save(m_callbacks.save, m_record.saveFields());
        const Row saved = co_await saving;
        // A created document is shown by a fresh form of its own key; this one applies nothing.
        if (self && !created) {
            // The returned row is applied before the full read, so the saved values are on the
            // screen even if that read fails.
            m_record.applyServerValues(saved);
            refresh();
            QCoro::Task<bool> reloading = reloadAfterWrite(DocumentSession::savedText());
            co_await reloading;
            // The message of success appears only when the read back went well too; otherwise
            // m_error already says that the document was saved but not read.
            if (self && !m_error)
                showMessage(DocumentMessages::saved());
        }
    } catch (...) {
        if (self)
            keepFailure(std::current_exception());
    }
    if (!self)
        co_return;
    endWrite();
    emit saveFinished();
}

// --- complementary tabs -------------------------------------------------------------------
//
// The tabs under "DADOS COMPLEMENTARES": panels of the form's own fields, the tables of the
// document's sub-records and the writes that add them (duplicates, seals, files, payments)
// or change the whole document (the commands tab).

QCoro::Task<void> DocumentForm::writeSubRecord(QCoro::Task<void> sent, Section section, std::function<void()> done,
                                               std::function<void()> check, QString prefix, QString readBack) {
    // The common path of duplicates, seals, files and payments. After the send is accepted it runs
    // done, loads the section's list, runs check and, given a readBack text, reads the whole
    // document. A throw from any step skips the rest, but endWrite() and the finish signal still
    // follow. The caller has to mark the form busy first.
    QPointer<DocumentForm> self(this);
    try {
        co_await sent;
        if (!self)
            co_return;
        if (done)
            done();
        refresh();
        QCoro::Task<void> reloading = m_sections->load(section);
        co_await reloading;
        if (!self)
            co_return;
        // The check comes after the list was loaded, so when it throws, the user sees the message
        // next to the rows the back office really holds.
        if (check)
            check();
        // Only a payment passes this text. Once the document has been read again, the section is
        // loaded a second time, so that its list is no older than the amounts.
        if (!readBack.isEmpty()) {
            QCoro::Task<bool> reading = reloadAfterWrite(readBack);
            co_await reading;
            if (!self)
                co_return;
            QCoro::Task<void> again = m_sections->load(section);
            co_await again;
        }
    } catch (...) {
        if (self) {
            // The kept message is set before the payment warning is added to it, so m_error has a
            // value at that point.
            keepFailure(std::current_exception(), prefix);
            // A payment that may have been recorded is not to be repeated unseen.
            if (section == Section::Payments && m_paymentPending)
                m_error = *m_error + DocumentPayment::repeatWarning();
        }
    }
    if (!self)
        co_return;
    endWrite();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::createDuplicate() {
    const QString number = m_record.number();
    if (number.isEmpty() || m_busy)
        co_return;
    if (const std::optional<QString> error = DocumentSubRecords::duplicateError(m_record)) {
        m_error = *error;
        refresh();
        emit tabActionFinished();
        co_return;
    }
    // The quantity is fixed before the write, because the check runs after several waits and has
    // to compare with what was sent, not with what the field holds by then.
    const int quantity = DocumentSubRecords::duplicateQuantity(m_record);
    beginWrite();
    // The list is read first, so that what the back office holds is shown either way.
    auto answer = std::make_shared<QList<Row>>();
    // The wrapper fills the shared answer before the check reads it. Shared ownership keeps it
    // alive for both, whichever of them ends last.
    QCoro::Task<void> writing = writeSubRecord(
        keptAnswer(DocumentSession::createDuplicates(m_callbacks.execute, number,
                                                     DocumentSubRecords::duplicateFields(m_record)),
                   answer),
        Section::Duplicates, {},
        [answer, number, quantity] { DocumentSubRecords::requireDuplicatesConfirmed(*answer, number, quantity); });
    co_await writing;
}

QCoro::Task<void> DocumentForm::saveSeal() {
    const QString number = m_record.number();
    const QString seal = m_record.sealNumber().trimmed();
    // A seal number of blanks only is trimmed to nothing and the click does nothing, without a
    // message or a finish signal.
    if (number.isEmpty() || seal.isEmpty() || m_busy)
        co_return;
    m_busy = true;
    refresh();
    // On a failure the seal number stays in its field for another try.
    const auto done = [this] {
        for (const Row::Field& field : DocumentSubRecords::sealClearedInputs())
            m_record.setText(field.first, field.second);
    };
    QCoro::Task<void> writing = writeSubRecord(DocumentSession::saveSeal(m_callbacks.execute, number, seal),
                                               Section::Seals, done, {},
                                               QStringLiteral("Não foi possível gravar o lacre: "));
    co_await writing;
}

QCoro::Task<void> DocumentForm::saveDocumentFile() {
    const QString number = m_record.number();
    if (m_busy)
        co_return;
    // The test is whether a file was chosen, not whether it has content: a chosen file of zero
    // bytes passes. The hint goes to the snack bar of the complement body and leaves m_error as it
    // is.
    if (number.isEmpty() || !m_fileBytes) {
        m_complement->snackBar()->showText(QStringLiteral("Escolha primeiro o ficheiro a anexar."));
        emit tabActionFinished();
        co_return;
    }
    const Row fields = DocumentSubRecords::fileFields(
        number, m_record.fileName(), m_record.fileType(), m_record.fileDescription(), *m_fileBytes);
    m_busy = true;
    refresh();
    // On a failure the chosen file and its fields stay, so that the attach can be repeated.
    const auto done = [this] {
        m_fileBytes.reset();
        for (const Row::Field& field : DocumentSubRecords::fileClearedInputs())
            m_record.setText(field.first, field.second);
    };
    QCoro::Task<void> writing = writeSubRecord(DocumentSession::attachFile(m_callbacks.execute, number, fields),
                                               Section::Files, done, {}, QStringLiteral("Erro ao anexar ficheiro: "));
    co_await writing;
}

QCoro::Task<void> DocumentForm::savePayment() {
    const QString number = m_record.number();
    // A pending payment blocks the next one even after the form is no longer busy. The flag falls
    // only in the confirmed case below, so after a failure or an unclear answer this form sends no
    // further payment.
    if (number.isEmpty() || m_busy || m_paymentPending)
        co_return;
    if (!DocumentPayment::inputValid(m_record)) {
        m_error = DocumentPayment::inputErrorText();
        refresh();
        emit tabActionFinished();
        co_return;
    }
    // Set until the back office confirms: a payment is never sent twice unseen.
    m_paymentPending = true;
    beginWrite();
    // Starts as false and takes the answer of the back office. With true, the pending flag and the
    // inputs are cleared and the document is read again. With false, done leaves everything as it
    // is, the list is loaded, and check throws, which shows the failure with the warning against
    // repeating the payment.
    auto confirmed = std::make_shared<bool>(false);
    const auto done = [this, confirmed] {
        if (!*confirmed)
            return;
        m_paymentPending = false;
        for (const Row::Field& field : DocumentPayment::clearedInputs())
            m_record.setText(field.first, field.second);
    };
    const auto check = [confirmed] {
        if (!*confirmed)
            throw NorvaneException(DocumentPayment::unconfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
    };
    QCoro::Task<void> writing = writeSubRecord(
        keptAnswer(DocumentSession::pay(m_callbacks.execute, number, DocumentPayment::fields(m_record)), confirmed),
        Section::Payments, done, check, {}, DocumentSession::paidText());
    co_await writing;
}

QCoro::Task<void> DocumentForm::runTabCommand(DocumentTabCommands::Command command) {
    const QString number = m_record.number();
    if (number.isEmpty() || m_busy)
        co_return;
    QPointer<DocumentForm> self(this);
    beginWrite();
    // The answer is kept to name what the write made.
    auto answer = std::make_shared<QList<Row>>();
    const Row fields = DocumentTabCommands::fields(m_record);
    QCoro::Task<bool> sent = sendThenReload(
        keptAnswer(DocumentSession::command(m_callbacks.execute, command, number, fields), answer),
        DocumentSession::commandDoneText());
    // False from sendThenReload() means that the form was destroyed, so no member may be used
    // after it.
    if (!co_await sent || !self)
        co_return;
    // The answer is looked at only when no error was kept. A duplicate that was made but whose
    // document could not be read again shows that failure instead of this message.
    if (command == DocumentTabCommands::Command::Duplicate && !m_error)
        showMessage(DocumentMessages::duplicated(*answer));
    emit tabActionFinished();
}

// --- lines: the line writes ---------------------------------------------------------------

void DocumentForm::clearLineInputs() {
    for (const Row::Field& field : DocumentLineRules::clearedInputs())
        m_record.setText(field.first, field.second);
    // The record is cleared first, so the inputs are shown from the emptied values.
    m_fields->showLineInputs();
}

QCoro::Task<void> DocumentForm::saveLine(Row line, bool create) {
    const QString number = m_record.number();
    // The lines of a document that is not stored yet change in the record only, with no call to
    // the back office and no busy state.
    if (m_record.isNew() || number.isEmpty()) {
        m_record.saveLocalLine(line, create);
        if (create)
            clearLineInputs();
        refresh();
        emit lineActionFinished();
        co_return;
    }
    if (m_busy)
        co_return;
    // Refused before anything is sent, so the inputs and the lines stay as they are and only the
    // message appears.
    if (const std::optional<QString> refused = DocumentLineRules::saveError(line, create)) {
        m_error = NorvaneErrorText::forDisplay(NorvaneException(*refused, QStringLiteral("INVALID_REQUEST"), false));
        refresh();
        emit lineActionFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    beginWrite();
    QCoro::Task<void> sending = create ? confirmedOnly(DocumentSession::createLine(m_callbacks.execute, number, line))
                                       : DocumentSession::updateLine(m_callbacks.execute, number, line);
    // Runs once the back office has accepted the line. A failed creation therefore leaves the
    // typed values in the inputs for another try, and a change to an existing line does not touch
    // them.
    const auto confirmed = [this, create] {
        if (create)
            clearLineInputs();
        refresh();
    };
    // A QCoro task can only be moved, so the started write is handed over here and must not be
    // used afterwards.
    QCoro::Task<bool> sent = sendThenReload(std::move(sending), DocumentSession::commandDoneText(), confirmed);
    if (!co_await sent || !self)
        co_return;
    emit lineActionFinished();
}

// A stored line is deleted only after the user confirms it, under the busy state, and a
// failed delete is shown: a double click must not delete twice, and a silent failure
// would leave the user believing the line gone.
QCoro::Task<void> DocumentForm::deleteLine(int row) {
    if (row < 0 || row >= m_record.lines().size() || m_busy)
        co_return;
    // The line is copied, since the list in the record may be replaced while the question is open
    // or the document is read again.
    const Row line = m_record.lines().at(row);
    const QString number = m_record.number();
    if (m_record.isNew() || number.isEmpty()) {
        m_record.removeLocalLine(row);
        refresh();
        emit lineActionFinished();
        co_return;
    }
    if (const std::optional<QString> refused = DocumentLineRules::deleteError(line)) {
        m_error = *refused;
        refresh();
        emit lineActionFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    m_busy = true;  // held while the question is open too: a second click asks nothing
    refresh();
    QCoro::Task<bool> asking = DocumentQuestions::ask(
        this, QStringLiteral("Eliminar linha"),
        QStringLiteral("Confirma a eliminação da linha %1?").arg(DocumentLines::number(line)), QStringLiteral("Eliminar"));
    const bool confirmed = co_await asking;
    if (!self)
        co_return;
    if (confirmed) {
        // An old message goes only now that the user has confirmed; after a refusal it is still
        // there.
        m_error.reset();
        refresh();
        QCoro::Task<bool> sent = sendThenReload(DocumentSession::deleteLine(m_callbacks.execute, number, line),
                                                DocumentSession::commandDoneText());
        if (!co_await sent || !self)
            co_return;
    } else {
        // Nothing was sent, so only the busy state has to be ended. On the other branch
        // sendThenReload() does that.
        endWrite();
    }
    emit lineActionFinished();
}

// --- commands of an open document ---------------------------------------------------------

QCoro::Task<void> DocumentForm::documentAction(Command command) {
    const QString number = m_record.number();
    if (number.isEmpty() || !commandsEnabled())
        co_return;
    // Any command other than Close is carried out as a cancel.
    const bool close = command == Command::Close;
    QPointer<DocumentForm> self(this);
    // Only a close needs valid fields; a cancel goes on to ask for its reason.
    if (close && !m_fields->validateShown()) {
        emit commandFinished();
        co_return;
    }
    QString reason;
    if (!close) {
        QCoro::Task<std::optional<QString>> asking = DocumentCancelDialog::ask(this);
        const std::optional<QString> given = co_await asking;
        if (!self)
            co_return;
        // The form is not marked busy while the dialog is open, so the commands may have been
        // disabled meanwhile and are tested again. A reason that was given but is empty still
        // counts as given.
        if (!given || !commandsEnabled()) {
            emit commandFinished();
            co_return;
        }
        reason = *given;
    }
    beginWrite();
    try {
        QCoro::Task<void> sending = close ? DocumentSession::close(m_callbacks.execute, number, m_record.values())
                                          : DocumentSession::cancel(m_callbacks.execute, number, m_record.values(),
                                                                    reason);
        co_await sending;
    } catch (...) {
        // The command failed, so the record keeps its state and nothing is read again; the reason
        // is shown and the form is released.
        if (self) {
            keepFailure(std::current_exception());
            endWrite();
            emit commandFinished();
        }
        co_return;
    }
    if (!self)
        co_return;
    // What the back office confirmed holds from here on, also when the document cannot be
    // read again: a confirmed close is closed, and its A4 print opens.
    if (close) {
        m_record.setClosed();
        refresh();
    }
    // The reload shows the document as the back office keeps it after the command; a
    // cancel is shown done only when the document read back is cancelled.
    const QString done = close ? DocumentSession::closedText() : DocumentCommands::cancelNotConfirmedText();
    // For a cancel, the text to go with a failed read says that it is not confirmed, so the
    // message never claims a cancel that nobody has seen in the document.
    QCoro::Task<bool> reloading = reloadAfterWrite(done);
    const bool read = co_await reloading;
    if (!self)
        co_return;
    if (close) {
        // Set a second time because the read may have put the state from the back office over the
        // one set above.
        m_record.setClosed();
        // Remembered because printDocument() writes its own failure into the same m_error.
        const std::optional<QString> unread = m_error;
        refresh();
        QCoro::Task<void> printing = printDocument();
        co_await printing;
        if (!self)
            co_return;
        // Joins the two failures. If the read left "A" and the print fails with "B", the message
        // becomes "A", a line break and "B". If the print works, m_error is still "A" and nothing
        // is added twice.
        if (unread && m_error != unread)
            m_error = *unread + u'\n' + m_error.value_or(QString());
    }
    // Tested only when the read succeeded, since a failed read has already left its own message. A
    // document read back in any other state than cancelled is reported as a failure.
    if (!close && read && !DocumentCommands::cancelConfirmed(m_record.state()))
        keepFailure(std::make_exception_ptr(NorvaneException(DocumentCommands::cancelNotConfirmedText())));
    endWrite();
    emit commandFinished();
}

QCoro::Task<void> DocumentForm::printDocument() {
    QPointer<DocumentForm> self(this);
    // Failures stay inside this method, so documentAction() can await it without a catch of its
    // own. It does not clear an earlier message either, which the joining of messages after a
    // close relies on.
    try {
        QCoro::Task<Row> reading = DocumentSession::printRow(m_callbacks.query, m_record.number());
        const Row print = co_await reading;
        if (!self)
            co_return;
        QCoro::Task<void> preview = openDocumentPrint(this, print);
        co_await preview;
    } catch (...) {
        if (self) {
            // Reading for print is not a write, so the text is built here and not by
            // keepFailure(); the refresh is needed because the print button starts this method
            // without any write around it.
            m_error = NorvaneErrorText::localize(DocumentCommands::printFailedText() +
                                                 NorvaneErrorText::forDisplay(std::current_exception()));
            refresh();
        }
    }
}
