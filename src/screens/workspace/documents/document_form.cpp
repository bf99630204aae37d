#include "screens/workspace/documents/document_form.h"

#include <QHBoxLayout>
#include <QLabel>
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
#include "screens/workspace/documents/document_delivery_panel.h"
#include "screens/workspace/documents/document_delivery_summary.h"
#include "screens/workspace/documents/document_duplicates_panel.h"
#include "screens/workspace/documents/document_field_binder.h"
#include "screens/workspace/documents/document_file_choice.h"
#include "screens/workspace/documents/document_files_panel.h"
#include "screens/workspace/documents/document_header.h"
#include "screens/workspace/documents/document_imports_panel.h"
#include "screens/workspace/documents/document_line_dialog.h"
#include "screens/workspace/documents/document_lines_table.h"
#include "screens/workspace/documents/document_main_tab.h"
#include "screens/workspace/documents/document_map_panel.h"
#include "screens/workspace/documents/document_payments_panel.h"
#include "screens/workspace/documents/document_questions.h"
#include "screens/workspace/documents/document_seals_panel.h"
#include "screens/workspace/documents/document_summary_box.h"
#include "screens/workspace/documents/document_taxes_panel.h"
#include "screens/workspace/entities/entity_snack_bar.h"
#include "screens/workspace_paper.h"
#include "services/clock.h"
#include "services/erp/documents/document_commands.h"
#include "services/erp/documents/document_complement.h"
#include "services/erp/documents/document_field_rules.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_messages.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/documents/document_session.h"
#include "services/erp/documents/document_state.h"
#include "services/erp/documents/document_sub_records.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/document_search_dialog.h"
#include "widgets/entity_map_utils.h"
#include "widgets/norvane_theme.h"

namespace {

QLabel* errorLine(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(name);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::error());
    label->setPalette(palette);
    label->hide();
    return label;
}

QCoro::Task<void> confirmedOnly(QCoro::Task<QString> created) { co_await created; }

QCoro::Task<void> keptAnswer(QCoro::Task<QList<Row>> reply, std::shared_ptr<QList<Row>> kept) {
    *kept = co_await reply;
}

}  // namespace

using Section = DocumentLoading::Section;

std::optional<QString> DocumentForm::documentDateError(const QString& text, bool required) {
    return DocumentFieldRules::dateError(text, required);
}

std::optional<QString> DocumentForm::documentTimeError(const QString& text) {
    return DocumentFieldRules::timeError(text);
}

QList<std::pair<int, QString>> DocumentForm::complementTabs() { return DocumentComplementBody::tabs(); }

DocumentForm::DocumentForm(Row headerRow, bool isNew, bool headerRead, WorkspaceRecordCallbacks callbacks,
                           QWidget* parent)
    : QWidget(parent),
      m_callbacks(std::move(callbacks)),
      m_record(std::move(headerRow), isNew, Clock::currentDateTime().date()),
      m_headerRead(isNew || headerRead) {
    m_fields = new DocumentFieldBinder(this, m_record);
    build();
    wire();
    refresh();
    // The loads run side by side; each applies its own result while the form exists.
    loadLookups();
    if (!isNew) {
        reloadDocument();
        loadComplementSections();
    }
    const QString entity = m_record.text(QStringLiteral("Entidade")).trimmed();
    if (!entity.isEmpty())
        loadAddresses(entity);
}

DocumentForm::~DocumentForm() = default;

bool DocumentForm::canSave() const {
    return commandsEnabled() && (m_record.isNew() || !m_record.isFinished());
}

bool DocumentForm::pickingProduct() const { return m_mainTab && m_mainTab->pickingProduct(); }

QString DocumentForm::snackText() const {
    return m_complement ? m_complement->snackBar()->shownText() : QString();
}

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

    if (!m_record.isNew()) {
        m_actions = new DocumentActions(card);
        layout->addWidget(m_actions);
        m_close = m_actions->closeButton();
        m_save = m_actions->saveButton();
    }

    auto* errorRow = new QHBoxLayout;
    m_errorLabel = errorLine(card, QStringLiteral("documentError"));
    // A line is kept for the message whether it shows or not: it comes and goes without
    // moving the form under the pointer.
    QSizePolicy keep = m_errorLabel->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_errorLabel->setSizePolicy(keep);
    m_errorLabel->setMinimumHeight(m_errorLabel->fontMetrics().lineSpacing());
    errorRow->addWidget(m_errorLabel, 1);
    m_retry = new QPushButton(QStringLiteral("Tentar novamente"), card);
    m_retry->setObjectName(QStringLiteral("documentRetry"));
    m_retry->setProperty("variant", QStringLiteral("outlined"));
    errorRow->addWidget(m_retry);
    layout->addLayout(errorRow);
    m_sectionErrorLabel = errorLine(card, QStringLiteral("documentSectionErrors"));
    layout->addWidget(m_sectionErrorLabel);

    if (m_record.isNew()) {
        auto* body = new DocumentCreateBody(*m_fields, m_lists, card);
        m_companyHeaders.append(body->companyHeader());
        m_close = body->closeButton();
        m_save = body->saveButton();
        layout->addWidget(body);
        return;
    }
    m_header = new DocumentHeader(*m_fields, m_lists, &m_entityAddresses, card);
    m_companyHeaders.append(m_header->companyHeader());
    layout->addWidget(m_header);
    m_mainTab = new DocumentMainTab(*m_fields, m_record, m_lists, m_callbacks.query, card);
    layout->addWidget(m_mainTab);
    m_complement = new DocumentComplementBody(*m_fields, m_lists, &m_paymentAccounts, &m_entityAddresses, card);
    layout->addWidget(m_complement);
}

void DocumentForm::wire() {
    connect(m_fields, &DocumentFieldBinder::textEdited, this, [this] {
        if (m_error) {
            dismissMessage();
            refresh();
        }
    });
    connect(m_fields, &DocumentFieldBinder::valueChosen, this, [this](const QString& key) {
        dismissMessage();
        if (key == u"Tipo")
            reloadSeriesForType(false);
        refresh();
    });
    connect(m_fields, &DocumentFieldBinder::picked, this, [this] { refresh(); });
    connect(m_retry, &QPushButton::clicked, this, [this] { retryRead(); });
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_callbacks.close)
            m_callbacks.close();
    });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    if (m_record.isNew())
        return;
    connect(m_actions, &DocumentActions::tabChosen, this, &DocumentForm::chooseTab);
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
    connect(body, &DocumentComplementBody::tabChosen, this, &DocumentForm::chooseTab);
    connect(body->duplicates()->generateButton(), &QPushButton::clicked, this, [this] { createDuplicate(); });
    connect(body->imports()->refreshButton(), &QPushButton::clicked, this,
            [this] { loadSection(Section::Imports, &DocumentForm::m_imports); });
    connect(body->commands(), &DocumentCommandsPanel::commandRequested, this,
            [this](DocumentTabCommands::Command command, const QString& title) {
                if (title.isEmpty())
                    runTabCommand(command);
                else
                    confirmTabCommand(command, title);
            });
    connect(body->files()->chooseButton(), &QPushButton::clicked, this, [this] { selectDocumentFile(); });
    connect(body->files()->attachButton(), &QPushButton::clicked, this, [this] { saveDocumentFile(); });
    connect(body->files()->refreshButton(), &QPushButton::clicked, this,
            [this] { loadSection(Section::Files, &DocumentForm::m_files); });
    connect(body->payments()->saveButton(), &QPushButton::clicked, this, [this] { savePayment(); });
    connect(body->seals()->createButton(), &QPushButton::clicked, this, [this] { saveSeal(); });
    connect(body->seals()->refreshButton(), &QPushButton::clicked, this,
            [this] { loadSection(Section::Seals, &DocumentForm::m_seals); });
    connect(body->delivery()->nowButton(), &QPushButton::clicked, this, [this] { setDeliveryNow(); });
}

void DocumentForm::chooseTab(int tab) {
    m_tab = tab;
    dismissMessage();
    refresh();
}

// --- the screen update -------------------------------------------------------------------

void DocumentForm::refresh() {
    const bool existing = !m_record.isNew();
    m_fields->refresh(existing && m_tab == 0, m_busy);
    for (DocumentCompanyHeader* header : std::as_const(m_companyHeaders))
        header->setHeader(m_companyHeader);

    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error ? NorvaneErrorText::localize(*m_error) : QString());
    const bool unread = existing && !m_headerRead;
    m_retry->setVisible(unread || (existing && m_reloadOffered));
    m_retry->setEnabled(!m_reading && !m_busy);
    QStringList sections;
    for (const auto& [section, text] : m_sectionErrors)
        sections.append(section + QStringLiteral(": ") + text);
    m_sectionErrorLabel->setVisible(!sections.isEmpty());
    m_sectionErrorLabel->setText(sections.join(u'\n'));

    m_close->setEnabled(!m_busy);
    m_save->setEnabled(canSave());
    // What the document's state refuses is disabled, with the reason as its tooltip.
    const QString state = m_record.text(QStringLiteral("Estado"));
    const QString changeRefusal = existing ? DocumentState::changeRefusal(state).value_or(QString()) : QString();
    if (unread)
        m_save->setToolTip(QStringLiteral("O documento não foi lido: tente novamente antes de gravar."));
    else
        m_save->setToolTip(changeRefusal);
    if (!existing)
        return;
    const std::optional<QString> cancelRefusal = DocumentState::cancelRefusal(state);
    m_actions->cancelButton()->setEnabled(commandsEnabled() && !cancelRefusal);
    m_actions->cancelButton()->setToolTip(cancelRefusal.value_or(QString()));
    m_actions->finishButton()->setEnabled(canSave());
    m_actions->finishButton()->setToolTip(changeRefusal);
    m_actions->printButton()->setVisible(state == u"Fechado");
    m_actions->printButton()->setEnabled(!m_busy);
    m_actions->showTab(m_tab);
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
    const QString refusal = DocumentState::changeRefusal(m_record.text(QStringLiteral("Estado"))).value_or(QString());
    table->setLocked(refusal);
    m_mainTab->creator()->setLocked(m_busy, refusal);
    m_fields->setLineInputsReadOnly(!refusal.isEmpty());
}

bool DocumentForm::sectionFailed(Section section) const {
    const QString name = DocumentLoading::sectionName(section);
    return std::any_of(m_sectionErrors.cbegin(), m_sectionErrors.cend(),
                       [&name](const auto& entry) { return entry.first == name; });
}

void DocumentForm::refreshComplement() {
    DocumentComplementBody* body = m_complement;
    body->showTab(m_tab);
    body->payments()->saveButton()->setEnabled(!m_busy && !m_paymentPending);
    body->taxes()->showTaxes(m_taxes, sectionFailed(Section::Taxes));
    body->imports()->showImports(m_imports, sectionFailed(Section::Imports));
    body->duplicates()->showDuplicates(m_duplicates);
    body->seals()->showSeals(m_seals);
    body->files()->showFiles(m_files);
    body->payments()->showPayments(m_payments, m_lists.paymentMethods);
    body->map()->showAddress(m_mapAddress.value(m_record.text(QStringLiteral("Morada"))));
    body->summary()->showAmounts(m_record);
    m_mainTab->deliverySummary()->showValues(m_record, m_lists.companyAddresses, m_entityAddresses);
}

// The user acts again: an old message of a write goes. The failure of the document's
// own read stays while the form cannot be saved (its "Tentar novamente" with it).
void DocumentForm::dismissMessage() {
    if (!m_error || m_busy || (!m_record.isNew() && !m_headerRead))
        return;
    m_error.reset();
}

void DocumentForm::showMessage(const QString& text) {
    m_lastMessage = text;
    if (m_callbacks.message)
        m_callbacks.message(text);
}

void DocumentForm::beginWrite() {
    m_busy = true;
    m_error.reset();
    refresh();
}

void DocumentForm::endWrite() {
    m_busy = false;
    refresh();
}

void DocumentForm::keepFailure(std::exception_ptr error, const QString& prefix) {
    m_error = prefix + DocumentCommands::writeFailureText(error);
}

// --- the back office ----------------------------------------------------------------------

QCoro::Task<void> DocumentForm::loadLookups() {
    QPointer<DocumentForm> self(this);
    const QString type = m_record.text(QStringLiteral("Tipo"));
    QCoro::Task<DocumentLookups::Lists> loading = DocumentLookups::load(m_callbacks.query, m_callbacks.execute, type);
    DocumentLookups::Lists lists = co_await loading;
    if (!self)
        co_return;
    const bool seriesApply = DocumentLookups::seriesApply(lists, m_record.text(QStringLiteral("Tipo")));
    if (!seriesApply)
        lists.series = m_lists.series;  // a type chosen meanwhile has its own series
    m_lists = std::move(lists);
    m_paymentAccounts = {LookupValue{QString(), QStringLiteral("Nenhuma")}};
    m_paymentAccounts.append(m_lists.accounts);
    if (seriesApply) {
        if (const std::optional<QString> series =
                DocumentLookups::seriesAfterLoad(m_record.text(QStringLiteral("Serie")), m_lists.series))
            m_record.setText(QStringLiteral("Serie"), *series);
    }
    m_companyHeader = m_lists.companyHeader;
    m_record.setVatRates(m_lists.vatRateTexts);
    refresh();
    emit lookupsApplied();
}

QCoro::Task<void> DocumentForm::reloadSeriesForType(bool raise) {
    QPointer<DocumentForm> self(this);
    const QString remembered = m_record.text(QStringLiteral("Serie")).trimmed();
    const QString type = m_record.text(QStringLiteral("Tipo")).trimmed();
    QList<Row> rows;
    try {
        QCoro::Task<QList<Row>> reading = DocumentLoading::series(m_callbacks.query, type);
        rows = co_await reading;
    } catch (...) {
        // A failed series read after a change of type leaves the series as they were.
        if (raise)
            throw;
        co_return;
    }
    if (!self || m_record.text(QStringLiteral("Tipo")).trimmed().toLower() != type.toLower())
        co_return;
    m_lists.series = DocumentLookups::parseSeries(rows);
    if (const std::optional<QString> series = DocumentLookups::seriesAfterTypeChange(remembered, m_lists.series))
        m_record.setText(QStringLiteral("Serie"), *series);
    refresh();
}

QCoro::Task<void> DocumentForm::reloadDocument() {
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
        if (!document.header.isEmpty() || !document.lines.isEmpty()) {
            m_record.applyServerValues(document.header.isEmpty() ? m_record.headerRow() : document.header.first(),
                                       document.lines);
            refresh();
            QCoro::Task<void> series = reloadSeriesForType(true);
            co_await series;
            if (!self)
                co_return;
        }
        QCoro::Task<void> taxes = loadSection(Section::Taxes, &DocumentForm::m_taxes);
        co_await taxes;
    } catch (...) {
        if (self)
            m_error = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    m_reading = false;
    refresh();
    emit reloadFinished();
}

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

QCoro::Task<bool> DocumentForm::sendThenReload(QCoro::Task<void> sent, QString done, std::function<void()> confirmed) {
    QPointer<DocumentForm> self(this);
    try {
        co_await sent;
        if (!self)
            co_return false;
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
    m_error.reset();
    QCoro::Task<void> reading = reloadDocument();
    co_await reading;
}

QCoro::Task<void> DocumentForm::loadSection(Section section, QList<Row> DocumentForm::* rows) {
    const QString number = m_record.number();
    if (number.isEmpty())
        co_return;
    QPointer<DocumentForm> self(this);
    const QString name = DocumentLoading::sectionName(section);
    try {
        QCoro::Task<QList<Row>> reading = DocumentLoading::section(m_callbacks.execute, section, number);
        QList<Row> answer = co_await reading;
        if (!self)
            co_return;
        this->*rows = std::move(answer);
        m_sectionErrors.removeIf([&name](const auto& entry) { return entry.first == name; });
    } catch (...) {
        if (!self)
            co_return;
        const QString text = NorvaneErrorText::forDisplay(std::current_exception());
        const auto found = std::find_if(m_sectionErrors.begin(), m_sectionErrors.end(),
                                        [&name](const auto& entry) { return entry.first == name; });
        if (found == m_sectionErrors.end())
            m_sectionErrors.append({name, text});
        else
            found->second = text;
    }
    refresh();
}

QCoro::Task<void> DocumentForm::loadAddresses(QString entity) {
    QPointer<DocumentForm> self(this);
    QList<Row> rows;
    bool loaded = false;
    try {
        QCoro::Task<QList<Row>> reading = DocumentSession::entityAddresses(m_callbacks.execute, entity);
        rows = co_await reading;
        loaded = true;
    } catch (const std::exception&) {
        // Without addresses the header shows the code it has.
        rows.clear();
    }
    if (!self)
        co_return;
    m_entityAddresses = DocumentLookups::parse(
        rows, {QStringLiteral("Codigo_Morada"), QStringLiteral("Morada"), QStringLiteral("Codigo")},
        {QStringLiteral("Descricao"), QStringLiteral("Morada1"), QStringLiteral("Morada")});
    // A failed load keeps the map addresses there were.
    if (loaded) {
        m_mapAddress.clear();
        for (const auto& [code, parts] : DocumentComplement::mapAddressParts(rows))
            m_mapAddress.insert(code, EntityMapUtils::buildEntityMapAddress(parts));
    }
    refresh();
}

QCoro::Task<void> DocumentForm::save() {
    if (!canSave())
        co_return;
    if (!m_fields->validateShown()) {
        emit saveFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    const bool created = m_record.isNew();
    beginWrite();
    try {
        QCoro::Task<Row> saving = DocumentSession::save(m_callbacks.save, m_record.saveFields());
        const Row saved = co_await saving;
        // A created document is shown by a fresh form of its own key; this one applies nothing.
        if (self && !created) {
            m_record.applyServerValues(saved);
            refresh();
            QCoro::Task<bool> reloading = reloadAfterWrite(DocumentSession::savedText());
            co_await reloading;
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

void DocumentForm::loadComplementSections() {
    loadSection(Section::Duplicates, &DocumentForm::m_duplicates);
    loadSection(Section::Files, &DocumentForm::m_files);
    loadSection(Section::Seals, &DocumentForm::m_seals);
    loadSection(Section::Payments, &DocumentForm::m_payments);
    loadSection(Section::Imports, &DocumentForm::m_imports);
}

void DocumentForm::setDeliveryNow() {
    if (m_busy)
        return;
    const DocumentComplement::DeliveryTime now = DocumentComplement::deliveryNow(Clock::currentDateTime());
    m_record.setText(QStringLiteral("Data_Carga"), now.date);
    m_record.setText(QStringLiteral("Data_Entrega"), now.date);
    m_record.setText(QStringLiteral("Hora_Carga"), now.time);
    m_record.setText(QStringLiteral("Hora_Entrega"), now.time);
    refresh();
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
    QPointer<DocumentForm> self(this);
    const int quantity = DocumentSubRecords::duplicateQuantity(m_record);
    const Row fields = DocumentSubRecords::duplicateFields(m_record);
    beginWrite();
    try {
        QCoro::Task<QList<Row>> sending = DocumentSession::createDuplicates(m_callbacks.execute, number, fields);
        const QList<Row> answer = co_await sending;
        if (!self)
            co_return;
        // The list first, so that what the back office holds is shown either way.
        QCoro::Task<void> reloading = loadSection(Section::Duplicates, &DocumentForm::m_duplicates);
        co_await reloading;
        if (!self)
            co_return;
        DocumentSubRecords::requireDuplicatesConfirmed(answer, number, quantity);
    } catch (...) {
        if (self)
            keepFailure(std::current_exception());
    }
    if (!self)
        co_return;
    endWrite();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::saveSeal() {
    const QString number = m_record.number();
    const QString seal = m_record.text(QStringLiteral("Lacre_Numero")).trimmed();
    if (number.isEmpty() || seal.isEmpty() || m_busy)
        co_return;
    QPointer<DocumentForm> self(this);
    m_busy = true;
    refresh();
    try {
        QCoro::Task<void> sending = DocumentSession::saveSeal(m_callbacks.execute, number, seal);
        co_await sending;
        if (!self)
            co_return;
        m_record.setText(QStringLiteral("Lacre_Numero"), QString());
        m_record.setText(QStringLiteral("Lacre_Quantidade"), QString());
        refresh();
        QCoro::Task<void> reloading = loadSection(Section::Seals, &DocumentForm::m_seals);
        co_await reloading;
    } catch (...) {
        // The seal number stays in its field for another try.
        if (self)
            keepFailure(std::current_exception(), QStringLiteral("Não foi possível gravar o lacre: "));
    }
    if (!self)
        co_return;
    endWrite();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::selectDocumentFile() {
    if (m_busy)
        co_return;
    QPointer<DocumentForm> self(this);
    QCoro::Task<std::optional<DocumentFileChoice>> choosing = DocumentFileChoice::choose(this);
    const std::optional<DocumentFileChoice> chosen = co_await choosing;
    if (!self)
        co_return;
    if (chosen && chosen->error) {
        m_error = *chosen->error;
    } else if (chosen) {
        m_fileBytes = chosen->content;
        m_record.setText(QStringLiteral("Ficheiro_Nome"), chosen->name);
        m_record.setText(QStringLiteral("Ficheiro_Tipo"), chosen->type);
    }
    if (chosen)
        refresh();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::saveDocumentFile() {
    const QString number = m_record.number();
    if (m_busy)
        co_return;
    if (number.isEmpty() || !m_fileBytes) {
        m_complement->snackBar()->showText(QStringLiteral("Escolha primeiro o ficheiro a anexar."));
        emit tabActionFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    const Row fields = DocumentSubRecords::fileFields(
        number, m_record.text(QStringLiteral("Ficheiro_Nome")), m_record.text(QStringLiteral("Ficheiro_Tipo")),
        m_record.text(QStringLiteral("Ficheiro_Descricao")), *m_fileBytes);
    m_busy = true;
    refresh();
    try {
        QCoro::Task<void> sending = DocumentSession::attachFile(m_callbacks.execute, number, fields);
        co_await sending;
        if (!self)
            co_return;
        m_fileBytes.reset();
        for (const char* key : {"Ficheiro_Nome", "Ficheiro_Tipo", "Ficheiro_Descricao"})
            m_record.setText(QString::fromLatin1(key), QString());
        refresh();
        QCoro::Task<void> reloading = loadSection(Section::Files, &DocumentForm::m_files);
        co_await reloading;
    } catch (...) {
        // The chosen file and its fields stay, so that the attach can be repeated.
        if (self)
            keepFailure(std::current_exception(), QStringLiteral("Erro ao anexar ficheiro: "));
    }
    if (!self)
        co_return;
    endWrite();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::savePayment() {
    const QString number = m_record.number();
    if (number.isEmpty() || m_busy || m_paymentPending)
        co_return;
    if (!DocumentPayment::inputValid(m_record)) {
        m_error = DocumentPayment::inputErrorText();
        refresh();
        emit tabActionFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    // Set until the back office confirms: a payment is never sent twice unseen.
    m_paymentPending = true;
    beginWrite();
    const Row fields = DocumentPayment::fields(m_record);
    try {
        QCoro::Task<bool> sending = DocumentSession::pay(m_callbacks.execute, number, fields);
        const bool confirmed = co_await sending;
        if (!self)
            co_return;
        if (confirmed) {
            m_paymentPending = false;
            m_record.setText(QStringLiteral("Pagamento_Valor"), QString());
            m_record.setText(QStringLiteral("Pagamento_Numero_Deposito"), QString());
            refresh();
        }
        QCoro::Task<void> listing = loadSection(Section::Payments, &DocumentForm::m_payments);
        co_await listing;
        if (!self)
            co_return;
        if (!confirmed)
            throw NorvaneException(DocumentPayment::unconfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
        QCoro::Task<bool> reloading = reloadAfterWrite(DocumentSession::paidText());
        co_await reloading;
        if (!self)
            co_return;
        QCoro::Task<void> again = loadSection(Section::Payments, &DocumentForm::m_payments);
        co_await again;
    } catch (...) {
        if (self) {
            keepFailure(std::current_exception());
            if (m_paymentPending)
                m_error = *m_error + DocumentPayment::repeatWarning();
        }
    }
    if (!self)
        co_return;
    endWrite();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::confirmTabCommand(DocumentTabCommands::Command command, QString title) {
    if (m_busy)
        co_return;
    if (DocumentTabCommands::needsDestination(command) &&
        m_record.text(QStringLiteral("ComandoEntidadeDestino")).isEmpty()) {
        m_error = NorvaneErrorText::localize(DocumentTabCommands::destinationMissingText(),
                                             QStringLiteral("INVALID_REQUEST"));
        refresh();
        emit tabActionFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    QCoro::Task<bool> asking = DocumentQuestions::askCommand(this, title);
    const bool confirmed = co_await asking;
    if (!self)
        co_return;
    if (!confirmed) {
        emit tabActionFinished();
        co_return;
    }
    QCoro::Task<void> running = runTabCommand(command);
    co_await running;
}

QCoro::Task<void> DocumentForm::runTabCommand(DocumentTabCommands::Command command) {
    const QString number = m_record.number();
    if (number.isEmpty() || m_busy)
        co_return;
    QPointer<DocumentForm> self(this);
    beginWrite();
    // The answer is kept to name what the write made.
    auto answer = std::make_shared<QList<Row>>();
    QCoro::Task<bool> sent = sendThenReload(
        keptAnswer(DocumentSession::command(m_callbacks.execute, command, number, DocumentTabCommands::fields(m_record)),
                   answer),
        DocumentSession::commandDoneText());
    if (!co_await sent || !self)
        co_return;
    if (command == DocumentTabCommands::Command::Duplicate && !m_error)
        showMessage(DocumentMessages::duplicated(*answer));
    emit tabActionFinished();
}

// --- lines: the line writes ---------------------------------------------------------------

void DocumentForm::clearLineInputs() {
    for (const Row::Field& field : DocumentLineRules::clearedInputs())
        m_record.setText(field.first, field.second);
    m_fields->showLineInputs();
}

QCoro::Task<void> DocumentForm::saveLine(Row line, bool create) {
    const QString number = m_record.number();
    if (m_record.isNew() || number.isEmpty()) {
        m_record.setLines(DocumentLineRules::withLocalLine(m_record.lines(), line, create));
        m_record.recalculateTotals();
        if (create)
            clearLineInputs();
        refresh();
        emit lineActionFinished();
        co_return;
    }
    if (m_busy)
        co_return;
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
    const auto confirmed = [this, create] {
        if (create)
            clearLineInputs();
        refresh();
    };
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
    const Row line = m_record.lines().at(row);
    const QString number = m_record.number();
    if (m_record.isNew() || number.isEmpty()) {
        QList<Row> lines = m_record.lines();
        lines.removeAt(row);
        m_record.setLines(lines);
        m_record.recalculateTotals();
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
        QStringLiteral("Confirma a eliminação da linha %1?").arg(line.value(u"Linha")), QStringLiteral("Eliminar"));
    const bool confirmed = co_await asking;
    if (!self)
        co_return;
    if (confirmed) {
        m_error.reset();
        refresh();
        QCoro::Task<bool> sent = sendThenReload(DocumentSession::deleteLine(m_callbacks.execute, number, line),
                                                DocumentSession::commandDoneText());
        if (!co_await sent || !self)
            co_return;
    } else {
        endWrite();
    }
    emit lineActionFinished();
}

// --- commands of an open document ---------------------------------------------------------

QCoro::Task<void> DocumentForm::documentAction(Command command) {
    const QString number = m_record.number();
    if (number.isEmpty() || !commandsEnabled())
        co_return;
    const bool close = command == Command::Close;
    QPointer<DocumentForm> self(this);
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
        if (!given || !commandsEnabled()) {
            emit commandFinished();
            co_return;
        }
        reason = *given;
    }
    beginWrite();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> sending = close ? DocumentSession::close(m_callbacks.execute, number, m_record.values())
                                          : DocumentSession::cancel(m_callbacks.execute, number, m_record.values(),
                                                                    reason);
        co_await sending;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        keepFailure(failure);
        endWrite();
        emit commandFinished();
        co_return;
    }
    // What the back office confirmed holds from here on, also when the document cannot be
    // read again: a confirmed close is closed, and its A4 print opens.
    if (close) {
        m_record.setText(QStringLiteral("Estado"), QStringLiteral("Fechado"));
        refresh();
    }
    // The reload shows the document as the back office keeps it after the command; a
    // cancel is shown done only when the document read back is cancelled.
    const QString done = close ? DocumentSession::closedText() : DocumentCommands::cancelNotConfirmedText();
    QCoro::Task<bool> reloading = reloadAfterWrite(done);
    const bool read = co_await reloading;
    if (!self)
        co_return;
    if (close) {
        m_record.setText(QStringLiteral("Estado"), QStringLiteral("Fechado"));
        const std::optional<QString> unread = m_error;
        refresh();
        QCoro::Task<void> printing = printDocument();
        co_await printing;
        if (!self)
            co_return;
        if (unread && m_error != unread)
            m_error = *unread + u'\n' + m_error.value_or(QString());
    }
    if (!close && read && !DocumentCommands::cancelConfirmed(m_record.text(QStringLiteral("Estado"))))
        keepFailure(std::make_exception_ptr(NorvaneException(DocumentCommands::cancelNotConfirmedText())));
    endWrite();
    emit commandFinished();
}

QCoro::Task<void> DocumentForm::printDocument() {
    QPointer<DocumentForm> self(this);
    try {
        QCoro::Task<Row> reading = DocumentSession::printRow(m_callbacks.query, m_record.number());
        const Row print = co_await reading;
        if (!self)
            co_return;
        QCoro::Task<void> preview = openDocumentPrint(this, print);
        co_await preview;
    } catch (...) {
        if (self) {
            m_error = NorvaneErrorText::localize(DocumentCommands::printFailedText() +
                                                 NorvaneErrorText::forDisplay(std::current_exception()));
            refresh();
        }
    }
}
