#include "screens/workspace/documents/document_form.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "screens/workspace/documents/document_commands_panel.h"
#include "screens/workspace/documents/document_company_header.h"
#include "screens/workspace/documents/document_delivery_panel.h"
#include "screens/workspace/documents/document_delivery_summary.h"
#include "screens/workspace/documents/document_duplicates_panel.h"
#include "screens/workspace/documents/document_fields_panel.h"
#include "screens/workspace/documents/document_files_panel.h"
#include "screens/workspace/documents/document_imports_panel.h"
#include "screens/workspace/documents/document_map_panel.h"
#include "screens/workspace/documents/document_payments_panel.h"
#include "screens/workspace/documents/document_seals_panel.h"
#include "screens/workspace/documents/document_cancel_dialog.h"
#include "screens/workspace/documents/document_line_dialog.h"
#include "screens/workspace/documents/document_lines_table.h"
#include "screens/workspace/documents/document_summary_box.h"
#include "screens/workspace/documents/document_taxes_panel.h"
#include "screens/workspace/documents/document_text_field.h"
#include "screens/workspace/entities/entity_snack_bar.h"
#include "screens/workspace_paper.h"
#include "services/clock.h"
#include "services/erp/documents/document_complement.h"
#include "services/clock_timer.h"
#include "services/erp/documents/document_commands.h"
#include "services/erp/documents/document_session.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_numbers.h"
#include "services/norvane_exception.h"
#include "services/erp/documents/document_field_rules.h"
#include "services/erp/documents/document_loading.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/documents/document_messages.h"
#include "services/erp/documents/document_state.h"
#include "services/erp/documents/document_sub_records.h"
#include "services/erp/documents/document_tab_commands.h"
#include "services/norvane_error_text.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/entity_map_utils.h"
#include "widgets/document_preview_dialog.h"
#include "widgets/document_search_dialog.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"

namespace {

constexpr int kReserve = 190;

QFrame* verticalRule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* errorLine(QWidget* parent, const QString& name) {
    auto* label = plainLabel(QString(), parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::error());
    label->setPalette(palette);
    label->hide();
    return label;
}

QDate today() { return Clock::currentDateTime().date(); }

}  // namespace

std::optional<QString> DocumentForm::documentDateError(const QString& text, bool required) {
    return DocumentFieldRules::dateError(text, required);
}

std::optional<QString> DocumentForm::documentTimeError(const QString& text) {
    return DocumentFieldRules::timeError(text);
}

DocumentForm::DocumentForm(Row headerRow, bool isNew, bool headerRead, WorkspaceRecordCallbacks callbacks,
                           QWidget* parent)
    : QWidget(parent),
      m_callbacks(std::move(callbacks)),
      m_record(std::move(headerRow), isNew, today()),
      m_headerRead(isNew || headerRead) {
    build();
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

    if (!m_record.isNew())
        layout->addWidget(actionBar());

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
    connect(m_retry, &QPushButton::clicked, this, [this] { retryRead(); });
    errorRow->addWidget(m_retry);
    layout->addLayout(errorRow);
    m_sectionErrorLabel = errorLine(card, QStringLiteral("documentSectionErrors"));
    layout->addWidget(m_sectionErrorLabel);

    if (m_record.isNew()) {
        layout->addWidget(createDocumentBody());
        return;
    }
    layout->addWidget(documentHeader());
    m_mainTab = documentMainTab();
    layout->addWidget(m_mainTab);
    m_complementary = complementaryBody();
    layout->addWidget(m_complementary);
}

QPushButton* DocumentForm::topTab(const QString& label, int index) {
    auto* button = new QPushButton(label);
    button->setObjectName(QStringLiteral("documentTab%1").arg(index));
    button->setFixedHeight(40);
    connect(button, &QPushButton::clicked, this, [this, index] {
        m_tab = index;
        dismissMessage();
        refresh();
    });
    m_tabButtons.append({button, index});
    return button;
}

QPushButton* DocumentForm::closeButton(const QString& label) {
    m_close = new QPushButton(label);
    m_close->setObjectName(QStringLiteral("recordBack"));
    m_close->setProperty("variant", QStringLiteral("outlined"));
    m_close->setFixedHeight(40);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (m_callbacks.close)
            m_callbacks.close();
    });
    return m_close;
}

QWidget* DocumentForm::actionBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("documentActions"));
    // At the right end; on a narrow window the buttons wrap onto a second line.
    auto* layout = new WorkspaceFlowLayout(bar, 8);
    layout->setAlignment(Qt::AlignRight);
    layout->addWidget(topTab(QStringLiteral("DOCUMENTOS"), 0));
    layout->addWidget(topTab(QStringLiteral("DADOS COMPLEMENTARES"), 2));
    layout->addWidget(closeButton(QStringLiteral("VOLTAR")));
    m_save = new QPushButton(QStringLiteral("GRAVAR"));
    m_save->setObjectName(QStringLiteral("documentSave"));
    m_save->setFixedHeight(40);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(m_save);
    addCommandButtons(layout);
    return bar;
}

QWidget* DocumentForm::createDocumentBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("createDocumentBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->addStretch();
    top->addWidget(closeButton(QStringLiteral("DOCUMENTOS")));
    layout->addLayout(top);

    auto* customer = new QHBoxLayout;
    auto* header = new DocumentCompanyHeader(body);
    m_companyHeaders.append(header);
    customer->addWidget(header);
    customer->addWidget(verticalRule(body));
    DocumentTextField* name = input(QStringLiteral("Nome"), QStringLiteral("Cliente"), 5000);
    name->setReadOnly(true);
    name->setMinimumWidth(0);
    name->setMaximumWidth(QWIDGETSIZE_MAX);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    customer->addWidget(name, 1, Qt::AlignTop);
    layout->addLayout(customer);

    auto* first = new QWidget(body);
    auto* firstFlow = new WorkspaceFlowLayout(first);
    firstFlow->addWidget(lookup(QStringLiteral("Moeda"), QStringLiteral("Moeda"), &m_lists.currencies, 250, false));
    firstFlow->addWidget(lookup(QStringLiteral("Tipo"), QStringLiteral("Tipo de documento"), &m_lists.documentTypes,
                                320, false, false, [this] { reloadSeriesForType(false); }));
    firstFlow->addWidget(lookup(QStringLiteral("Serie"), QStringLiteral("Série"), &m_lists.series, 180, false));
    firstFlow->addWidget(dateInput(QStringLiteral("Data"), QStringLiteral("Data documento"), 170, true, false));
    layout->addWidget(first);

    auto* second = new QWidget(body);
    auto* secondFlow = new WorkspaceFlowLayout(second);
    secondFlow->addWidget(input(QStringLiteral("DescontoGeral1"), QStringLiteral("Desconto geral 1 (%)"), 150, 1));
    secondFlow->addWidget(input(QStringLiteral("DescontoGeral2"), QStringLiteral("Desconto geral 2 (%)"), 150, 1));
    secondFlow->addWidget(input(QStringLiteral("Referencia"), QStringLiteral("Referência externa"), 220));
    secondFlow->addWidget(input(QStringLiteral("Observacoes"), QStringLiteral("Observações"), 330, 0, 2));
    m_save = new QPushButton(QStringLiteral("CRIAR DOCUMENTO"), second);
    m_save->setObjectName(QStringLiteral("documentSave"));
    m_save->setFixedHeight(40);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    secondFlow->addWidget(m_save);
    layout->addWidget(second);
    return body;
}

QWidget* DocumentForm::documentHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("documentHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    auto* left = new QVBoxLayout;
    auto* company = new DocumentCompanyHeader(header);
    m_companyHeaders.append(company);
    left->addWidget(company);
    left->addWidget(dateInput(QStringLiteral("Data"), QStringLiteral("Data documento"), 175, false, true));
    left->addWidget(dateInput(QStringLiteral("Data_Vencimento"), QStringLiteral("Vencimento"), 175, true, true));
    left->addWidget(lookup(QStringLiteral("Vendedor"), QStringLiteral("Vendedor"), &m_lists.sellers, 330, true));
    left->addStretch();
    row->addLayout(left);
    row->addWidget(verticalRule(header));

    auto* right = new QVBoxLayout;
    // The document's number and state.
    m_title = plainLabel(QString(), header);
    m_title->setObjectName(QStringLiteral("documentTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    right->addWidget(m_title);
    auto* caption = plainLabel(QStringLiteral("Cliente"), header);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    caption->setPalette(palette);
    right->addWidget(caption);
    m_customerName = plainLabel(QString(), header);
    m_customerName->setObjectName(QStringLiteral("documentCustomer"));
    m_customerName->setWordWrap(true);
    QFont large = m_customerName->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    m_customerName->setFont(large);
    right->addWidget(m_customerName);
    NvValueList* address =
        lookup(QStringLiteral("Morada"), QStringLiteral("Morada"), &m_entityAddresses, 5000, true);
    address->setMinimumWidth(0);
    address->setMaximumWidth(QWIDGETSIZE_MAX);
    address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    right->addWidget(address);
    DocumentTextField* reference =
        input(QStringLiteral("Referencia"), QStringLiteral("- Referência externa"), 5000, 0, 1, true);
    reference->setMinimumWidth(0);
    reference->setMaximumWidth(QWIDGETSIZE_MAX);
    reference->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    right->addWidget(reference);
    m_discounts = plainLabel(QString(), header);
    m_discounts->setObjectName(QStringLiteral("documentDiscounts"));
    right->addWidget(m_discounts);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(
        lookup(QStringLiteral("Tipo"), QStringLiteral("Tipo de documento"), &m_lists.documentTypes, 210, true, true));
    typeRow->addWidget(lookup(QStringLiteral("Serie"), QStringLiteral("Série"), &m_lists.series, 110, true));
    typeRow->addStretch();
    right->addLayout(typeRow);
    right->addStretch();
    row->addLayout(right, 1);
    return header;
}

QWidget* DocumentForm::documentMainTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("documentMainTab"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(divider(tab));
    auto* title = plainLabel(QStringLiteral("Linhas do documento"), tab);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(lineCreator());
    m_linesTable = new DocumentLinesTable(tab);
    connect(m_linesTable, &DocumentLinesTable::editRequested, this, [this](int row) { openLine(row); });
    connect(m_linesTable, &DocumentLinesTable::deleteRequested, this, [this](int row) { deleteLine(row); });
    layout->addWidget(m_linesTable);
    // The read-only delivery summary on the left, the totals on the right; the totals go
    // below when the width is short.
    auto* bottomRow = new QWidget(tab);
    bottomRow->setObjectName(QStringLiteral("documentBottom"));
    auto* bottom = new WorkspaceFlowLayout(bottomRow, 16);
    bottom->setAlignment(Qt::AlignJustify);
    m_deliverySummary = new DocumentDeliverySummary(tab);
    bottom->addWidget(m_deliverySummary);
    m_summary = new DocumentSummaryBox(tab);
    bottom->addWidget(m_summary);
    layout->addWidget(bottomRow);
    return tab;
}

QWidget* DocumentForm::complementaryBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("documentComplementary"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(divider(body));
    // The header above is editable meanwhile.
    layout->addWidget(complementTabBar());
    layout->addWidget(complementPanels());
    return body;
}

DocumentTextField* DocumentForm::input(const QString& key, const QString& label, int width, int kind, int lines,
                                       bool locked) {
    auto* field = new DocumentTextField(key, label, width, DocumentTextField::Kind(kind), lines, this);
    field->setProperty("locked", locked);
    connect(field, &DocumentTextField::edited, this, [this](const QString& edited, const QString& text) {
        m_record.setText(edited, text);
        if (m_error) {
            dismissMessage();
            refresh();
        }
        // Other fields of the same key follow.
        for (DocumentTextField* other : std::as_const(m_textFields)) {
            if (other->key() == edited && !other->hasFocus())
                other->setText(text);
        }
    });
    m_textFields.append(field);
    return field;
}

DocumentTextField* DocumentForm::dateInput(const QString& key, const QString& label, int width, bool required,
                                           bool locked) {
    DocumentTextField* field = input(key, label, width, int(DocumentTextField::Kind::Date), 1, locked);
    field->setValidator([required](const QString& text) { return documentDateError(text, required); });
    connect(field, &DocumentTextField::pickRequested, this, [this](const QString& picked) { pickDate(picked); });
    return field;
}

DocumentTextField* DocumentForm::timeInput(const QString& key, const QString& label) {
    DocumentTextField* field = input(key, label, 120, int(DocumentTextField::Kind::Time));
    field->setValidator([](const QString& text) { return documentTimeError(text); });
    connect(field, &DocumentTextField::pickRequested, this, [this](const QString& picked) { pickTime(picked); });
    return field;
}

NvValueList* DocumentForm::lookup(const QString& key, const QString& label, const QList<LookupValue>* values,
                                  int width, bool locked, bool alwaysReadOnly, std::function<void()> onChangedExtra) {
    auto* field = new NvValueList(this);
    field->setObjectName(QStringLiteral("lookup_") + key);
    field->setFieldDecoration(decoration(label));
    field->setSearchable(false);
    field->setFixedWidth(nvFitWidth(this, width, kReserve));
    m_lookups.append(LookupBinding{field, key, values, alwaysReadOnly, locked, std::move(onChangedExtra)});
    return field;
}

// --- the screen update -------------------------------------------------------------------

void DocumentForm::refresh() {
    const bool existing = !m_record.isNew();
    const bool locked = existing && m_tab == 0;
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        if (!field->hasFocus())
            field->setText(m_record.text(field->key()));
        if (field->property("locked").toBool())
            field->setReadOnly(locked);
        field->setBusy(m_busy);
    }
    for (const LookupBinding& binding : std::as_const(m_lookups)) {
        const QString current = m_record.text(binding.key).trimmed();
        // The loading address list shows what it has; every other list keeps the current code.
        const QList<LookupValue> values =
            binding.withCurrent ? DocumentLookups::withCurrent(*binding.values, current) : *binding.values;
        QList<NvValueEntry> entries;
        for (const LookupValue& value : values)
            entries.append(NvValueEntry{value.code, value.description});
        binding.field->setEntries(entries);
        binding.field->setValue(current.isEmpty() ? QVariant() : QVariant(current));
        const bool editable = !binding.alwaysReadOnly && !(binding.locked && locked) && !m_busy;
        if (!editable) {
            binding.field->setChangeCallback({});
            continue;
        }
        const QString key = binding.key;
        const std::function<void()> extra = binding.onChangedExtra;
        binding.field->setChangeCallback([this, key, extra](const QVariant& value) {
            m_record.setText(key, value.isValid() ? value.toString() : QString());
            dismissMessage();
            if (extra)
                extra();
            refresh();
        });
    }
    for (DocumentCompanyHeader* header : std::as_const(m_companyHeaders))
        header->setHeader(m_companyHeader);

    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error ? NorvaneErrorText::localize(*m_error) : QString());
    const bool unread = existing && !m_headerRead;
    m_retry->setVisible(unread || (existing && m_reloadOffered));
    m_retry->setEnabled(!m_reading && !m_busy);
    QStringList sections;
    for (const auto& [action, text] : m_sectionErrors)
        sections.append(action + QStringLiteral(": ") + text);
    m_sectionErrorLabel->setVisible(!sections.isEmpty());
    m_sectionErrorLabel->setText(sections.join(u'\n'));

    m_close->setEnabled(!m_busy);
    m_save->setEnabled(canSave());
    // What the document's state refuses is disabled, with the reason as its tooltip.
    const QString state = m_record.text(QStringLiteral("Estado"));
    const QString changeRefusal = existing ? DocumentState::changeRefusal(state).value_or(QString()) : QString();
    if (m_cancel) {
        const std::optional<QString> cancelRefusal = DocumentState::cancelRefusal(state);
        m_cancel->setEnabled(commandsEnabled() && !cancelRefusal);
        m_cancel->setToolTip(cancelRefusal.value_or(QString()));
        m_finish->setEnabled(canSave());
        m_finish->setToolTip(changeRefusal);
        m_print->setVisible(state == u"Fechado");
        m_print->setEnabled(!m_busy);
    }
    if (unread)
        m_save->setToolTip(QStringLiteral("O documento não foi lido: tente novamente antes de gravar."));
    else
        m_save->setToolTip(changeRefusal);

    if (existing) {
        for (const auto& [button, index] : std::as_const(m_tabButtons)) {
            button->setProperty("variant", index == m_tab ? QString() : QStringLiteral("outlined"));
            button->style()->unpolish(button);
            button->style()->polish(button);
        }
        m_title->setText(DocumentState::title(m_record.number(), state));
        m_title->setVisible(!m_title->text().isEmpty());
        const QString name = m_record.text(QStringLiteral("Nome")).trimmed();
        m_customerName->setText(name.isEmpty() ? QStringLiteral("Selecione um cliente") : name);
        const auto percent = [this](const char* key) {
            const QString text = m_record.text(QString::fromLatin1(key));
            return text.trimmed().isEmpty() ? QStringLiteral("0,00%") : DocumentNumbers::shown(text) + u'%';
        };
        m_discounts->setText(QStringLiteral("Desc. 1 ") + percent("DescontoGeral1") + QStringLiteral("   Desc. 2 ") +
                             percent("DescontoGeral2"));
        m_mainTab->setVisible(m_tab == 0);
        m_complementary->setVisible(m_tab != 0);
        m_summary->showAmounts(m_record);
        refreshLines();
        refreshComplement();
    }
}

void DocumentForm::refreshLines() {
    m_linesTable->setLines(m_record.lines(), m_lists.lineTypes, m_lists.vatRateTexts);
    m_linesTable->setBusy(m_busy);
    // A closed or cancelled document takes no new, changed or deleted line.
    const QString refusal = DocumentState::changeRefusal(m_record.text(QStringLiteral("Estado"))).value_or(QString());
    m_linesTable->setLocked(refusal);
    for (QWidget* control : std::as_const(m_lineControls)) {
        control->setEnabled(!m_busy && refusal.isEmpty());
        control->setToolTip(refusal.isEmpty() ? control->accessibleName() : refusal);
    }
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        if (field->key().startsWith(u"Linha"))
            field->setReadOnly(!refusal.isEmpty());
    }
}

bool DocumentForm::validateShown() {
    bool valid = true;
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        if (field->isVisibleTo(this) || !isVisible())
            valid = field->validate() && valid;
    }
    return valid;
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
        QCoro::Task<void> taxes = loadSection(QStringLiteral("Document.Tax.Query"), &DocumentForm::m_taxes);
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

QCoro::Task<void> DocumentForm::retryRead() {
    if (m_reading || m_busy)
        co_return;
    m_error.reset();
    QCoro::Task<void> reading = reloadDocument();
    co_await reading;
}

QCoro::Task<void> DocumentForm::loadSection(QString action, QList<Row> DocumentForm::* rows) {
    const QString number = m_record.number();
    if (number.isEmpty())
        co_return;
    QPointer<DocumentForm> self(this);
    try {
        QCoro::Task<QList<Row>> reading = DocumentLoading::section(m_callbacks.execute, action, number);
        QList<Row> answer = co_await reading;
        if (!self)
            co_return;
        this->*rows = std::move(answer);
        m_sectionErrors.removeIf([&action](const auto& entry) { return entry.first == action; });
    } catch (...) {
        if (!self)
            co_return;
        const QString text = NorvaneErrorText::forDisplay(std::current_exception());
        bool replaced = false;
        for (auto& entry : m_sectionErrors) {
            if (entry.first == action) {
                entry.second = text;
                replaced = true;
            }
        }
        if (!replaced)
            m_sectionErrors.append({action, text});
    }
    refresh();
}

QCoro::Task<void> DocumentForm::loadAddresses(QString entity) {
    QPointer<DocumentForm> self(this);
    QList<Row> rows;
    bool loaded = false;
    try {
        QCoro::Task<QList<Row>> reading = m_callbacks.execute(QStringLiteral("Entity.Address.Query"), entity,
                                                              Row{{QStringLiteral("Entidade"), entity}});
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
    if (!validateShown()) {
        emit saveFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    const bool created = m_record.isNew();
    m_busy = true;
    m_error.reset();
    refresh();
    try {
        QCoro::Task<Row> saving = m_callbacks.save(m_record.saveFields());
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
            m_error = DocumentCommands::writeFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
    emit saveFinished();
}

// --- pickers --------------------------------------------------------------------------------

namespace {

// A picker dialog: `content` above "OK" and "Cancelar".
QDialog* pickerDialog(QWidget* parent, const QString& name, const QString& title, QWidget* content) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(name);
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    content->setParent(dialog);
    layout->addWidget(content);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    return dialog;
}

}  // namespace

QCoro::Task<void> DocumentForm::pickDate(QString key) {
    QPointer<DocumentForm> self(this);
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(this, DocumentFieldRules::pickerDate(m_record.text(key), today()),
                               DocumentFieldRules::firstPickerDate(), DocumentFieldRules::lastPickerDate());
    const std::optional<QDate> chosen = co_await picking;
    if (!self || !chosen)
        co_return;
    m_record.setText(key, chosen->toString(QStringLiteral("yyyy-MM-dd")));
    refresh();
}

QCoro::Task<void> DocumentForm::pickTime(QString key) {
    QPointer<DocumentForm> self(this);
    auto* time = new QTimeEdit;
    time->setDisplayFormat(QStringLiteral("HH:mm"));
    time->setTime(DocumentFieldRules::pickerTime(m_record.text(key), Clock::currentDateTime().time()));
    QPointer<QDialog> dialog = pickerDialog(this, QStringLiteral("timePicker"), QStringLiteral("Escolher hora"), time);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    if (!self || !dialog)
        co_return;
    if (result == QDialog::Accepted)
        m_record.setText(key, DocumentFieldRules::timeText(time->time()));
    dialog->deleteLater();
    refresh();
}

// --- complementary tabs -------------------------------------------------------------------
//
// The tabs under "DADOS COMPLEMENTARES": panels of the form's own fields, the tables of the
// document's sub-records and the writes that add them (duplicates, seals, files, payments)
// or change the whole document (the commands tab).

QList<std::pair<int, QString>> DocumentForm::complementTabs() {
    return {{2, QStringLiteral("DADOS")},     {3, QStringLiteral("TRANSPORTE")}, {4, QStringLiteral("VOLUMES")},
            {7, QStringLiteral("IMPOSTOS")},  {8, QStringLiteral("DUPLICATA")},  {9, QStringLiteral("IMP/EXP")},
            {10, QStringLiteral("MAPA")},     {11, QStringLiteral("COMANDOS")},  {12, QStringLiteral("FICHEIROS")},
            {13, QStringLiteral("PAGAMENTOS")}, {15, QStringLiteral("LACRES")}};
}

QString DocumentForm::snackText() const { return m_snackBar ? m_snackBar->shownText() : QString(); }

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

DocumentTextField* DocumentForm::textField(const QString& key, const QString& label, int width,
                                           DocumentTextField::Kind kind, int lines) {
    return input(key, label, width, int(kind), lines);
}

DocumentTextField* DocumentForm::dateField(const QString& key, const QString& label, int width) {
    return dateInput(key, label, width, false, false);
}

DocumentTextField* DocumentForm::timeField(const QString& key, const QString& label) { return timeInput(key, label); }

NvValueList* DocumentForm::listField(const QString& key, const QString& label, const QList<LookupValue>* values,
                                     int width, bool withCurrent) {
    NvValueList* field = lookup(key, label, values, width, false);
    m_lookups.last().withCurrent = withCurrent;
    return field;
}

QPushButton* DocumentForm::actionButton(const QString& text, const QString& name, bool outlined) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    if (outlined)
        button->setProperty("variant", QStringLiteral("outlined"));
    m_actionButtons.append(button);
    return button;
}

QWidget* DocumentForm::complementTabBar() {
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("complementTabBar"));
    auto* flow = new WorkspaceFlowLayout(bar, 6);
    for (const auto& [id, label] : complementTabs()) {
        QPushButton* button = topTab(label, id);
        button->setObjectName(QStringLiteral("complementTab%1").arg(id));
        button->setFixedHeight(30);
        QFont small = button->font();
        small.setBold(true);
        small.setPointSizeF(small.pointSizeF() * 0.85);
        button->setFont(small);
        flow->addWidget(button);
    }
    return bar;
}

QWidget* DocumentForm::complementPanels() {
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    const auto add = [&](int id, QWidget* panel) {
        m_complementPanels.append({id, panel});
        layout->addWidget(panel);
    };
    add(2, new DocumentFieldsPanel(*this, QStringLiteral("documentDataPanel"),
                                   DocumentFieldsPanel::dataItems(&m_lists.codentValues, &m_lists.nattraValues,
                                                                  &m_lists.transportModes, &m_lists.aeatInvoiceTypes,
                                                                  &m_lists.warehouses),
                                   holder));
    add(3, new DocumentFieldsPanel(*this, QStringLiteral("documentTransportPanel"),
                                   DocumentFieldsPanel::transportItems(), holder));
    add(4, new DocumentFieldsPanel(*this, QStringLiteral("documentVolumesPanel"), DocumentFieldsPanel::volumeItems(),
                                   holder));
    m_taxesPanel = new DocumentTaxesPanel(holder);
    add(7, m_taxesPanel);
    m_duplicatesPanel = new DocumentDuplicatesPanel(*this, holder);
    connect(m_duplicatesPanel->generateButton(), &QPushButton::clicked, this, [this] { createDuplicate(); });
    add(8, m_duplicatesPanel);
    m_importsPanel = new DocumentImportsPanel(holder);
    connect(m_importsPanel->refreshButton(), &QPushButton::clicked, this,
            [this] { loadSection(QStringLiteral("Document.Import.Query"), &DocumentForm::m_imports); });
    add(9, m_importsPanel);
    m_mapPanel = new DocumentMapPanel(holder);
    add(10, m_mapPanel);
    auto* commands = new DocumentCommandsPanel(*this, &m_lists.documentTypes, &m_lists.destinations, holder);
    connect(commands, &DocumentCommandsPanel::commandRequested, this,
            [this](const QString& action, const QString& title) {
                if (title.isEmpty())
                    runTabCommand(action);
                else
                    confirmTabCommand(action, title);
            });
    add(11, commands);
    m_filesPanel = new DocumentFilesPanel(*this, holder);
    connect(m_filesPanel->chooseButton(), &QPushButton::clicked, this, [this] { selectDocumentFile(); });
    connect(m_filesPanel->attachButton(), &QPushButton::clicked, this, [this] { saveDocumentFile(); });
    connect(m_filesPanel->refreshButton(), &QPushButton::clicked, this,
            [this] { loadSection(QStringLiteral("Document.File.Query"), &DocumentForm::m_files); });
    add(12, m_filesPanel);
    // Under the files, whose attach it answers.
    m_snackBar = new EntitySnackBar(holder);
    m_snackBar->setObjectName(QStringLiteral("documentSnack"));
    layout->addWidget(m_snackBar);
    m_paymentsPanel = new DocumentPaymentsPanel(*this, &m_lists.paymentMethods, &m_paymentAccounts, holder);
    connect(m_paymentsPanel->saveButton(), &QPushButton::clicked, this, [this] { savePayment(); });
    add(13, m_paymentsPanel);
    m_sealsPanel = new DocumentSealsPanel(*this, holder);
    connect(m_sealsPanel->createButton(), &QPushButton::clicked, this, [this] { saveSeal(); });
    connect(m_sealsPanel->refreshButton(), &QPushButton::clicked, this,
            [this] { loadSection(QStringLiteral("Document.Seal.Query"), &DocumentForm::m_seals); });
    add(15, m_sealsPanel);

    // "Saída e entrega" beside the totals, under every tab.
    auto* bottom = new QWidget(holder);
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    auto* delivery = new DocumentDeliveryPanel(*this, &m_lists.companyAddresses, &m_entityAddresses, bottom);
    connect(delivery->nowButton(), &QPushButton::clicked, this, [this] { setDeliveryNow(); });
    row->addWidget(delivery, 1, Qt::AlignTop);
    m_complementSummary = new DocumentSummaryBox(bottom);
    row->addWidget(m_complementSummary, 0, Qt::AlignTop);
    layout->addWidget(divider(holder));
    layout->addWidget(bottom);

    return holder;
}

void DocumentForm::loadComplementSections() {
    loadSection(QStringLiteral("Document.Duplicate.Query"), &DocumentForm::m_duplicates);
    loadSection(QStringLiteral("Document.File.Query"), &DocumentForm::m_files);
    loadSection(QStringLiteral("Document.Seal.Query"), &DocumentForm::m_seals);
    loadSection(QStringLiteral("Document.Payment.Query"), &DocumentForm::m_payments);
    loadSection(QStringLiteral("Document.Import.Query"), &DocumentForm::m_imports);
}

void DocumentForm::refreshComplement() {
    const auto failed = [this](const char* action) {
        for (const auto& entry : std::as_const(m_sectionErrors)) {
            if (entry.first == QLatin1String(action))
                return true;
        }
        return false;
    };
    for (const auto& [id, panel] : std::as_const(m_complementPanels))
        panel->setVisible(id == m_tab);
    for (QPushButton* button : std::as_const(m_actionButtons))
        button->setEnabled(!m_busy);
    m_paymentsPanel->saveButton()->setEnabled(!m_busy && !m_paymentPending);
    m_taxesPanel->showTaxes(m_taxes, failed("Document.Tax.Query"));
    m_importsPanel->showImports(m_imports, failed("Document.Import.Query"));
    m_duplicatesPanel->showDuplicates(m_duplicates);
    m_sealsPanel->showSeals(m_seals);
    m_filesPanel->showFiles(m_files);
    m_paymentsPanel->showPayments(m_payments, m_lists.paymentMethods);
    m_mapPanel->showAddress(m_mapAddress.value(m_record.text(QStringLiteral("Morada"))));
    m_complementSummary->showAmounts(m_record);
    m_deliverySummary->showValues(m_record, m_lists.companyAddresses, m_entityAddresses);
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
    m_busy = true;
    m_error.reset();
    refresh();
    try {
        QCoro::Task<QList<Row>> sending = DocumentSession::createDuplicates(m_callbacks.execute, number, fields);
        const QList<Row> answer = co_await sending;
        if (!self)
            co_return;
        // The list first, so that what the back office holds is shown either way.
        QCoro::Task<void> reloading = loadSection(QStringLiteral("Document.Duplicate.Query"), &DocumentForm::m_duplicates);
        co_await reloading;
        if (!self)
            co_return;
        DocumentSubRecords::requireDuplicatesConfirmed(answer, number, quantity);
    } catch (...) {
        if (self)
            m_error = DocumentCommands::writeFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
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
        QCoro::Task<void> reloading = loadSection(QStringLiteral("Document.Seal.Query"), &DocumentForm::m_seals);
        co_await reloading;
    } catch (...) {
        // The seal number stays in its field for another try.
        if (self)
            m_error = QStringLiteral("Não foi possível gravar o lacre: ") +
                      DocumentCommands::writeFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::selectDocumentFile() {
    if (m_busy)
        co_return;
    QPointer<DocumentForm> self(this);
    QPointer<QFileDialog> dialog = new QFileDialog(this, QStringLiteral("Escolher ficheiro"));
    dialog->setObjectName(QStringLiteral("documentFilePicker"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    if (!self || !dialog)
        co_return;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty()) {
        emit tabActionFinished();
        co_return;
    }
    const QFileInfo info(chosen.first());
    // A file too large is refused before anything of it is read.
    if (const std::optional<QString> tooLarge = DocumentSubRecords::fileSizeError(info.size())) {
        m_error = QStringLiteral("Erro ao selecionar ficheiro: ") + *tooLarge;
    } else {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly)) {
            m_error = QStringLiteral("Erro ao selecionar ficheiro: ") + file.errorString();
        } else {
            m_fileBytes = file.readAll();
            m_record.setText(QStringLiteral("Ficheiro_Nome"), info.fileName());
            m_record.setText(QStringLiteral("Ficheiro_Tipo"), DocumentSubRecords::fileType(info.fileName()));
        }
    }
    refresh();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::saveDocumentFile() {
    const QString number = m_record.number();
    if (m_busy)
        co_return;
    if (number.isEmpty() || !m_fileBytes) {
        m_snackBar->showText(QStringLiteral("Escolha primeiro o ficheiro a anexar."));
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
        m_record.setText(QStringLiteral("Ficheiro_Nome"), QString());
        m_record.setText(QStringLiteral("Ficheiro_Tipo"), QString());
        m_record.setText(QStringLiteral("Ficheiro_Descricao"), QString());
        refresh();
        QCoro::Task<void> reloading = loadSection(QStringLiteral("Document.File.Query"), &DocumentForm::m_files);
        co_await reloading;
    } catch (...) {
        // The chosen file and its fields stay, so that the attach can be repeated.
        if (self)
            m_error = QStringLiteral("Erro ao anexar ficheiro: ") + DocumentCommands::writeFailureText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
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
    m_busy = true;
    m_error.reset();
    refresh();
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
        QCoro::Task<void> listing = loadSection(QStringLiteral("Document.Payment.Query"), &DocumentForm::m_payments);
        co_await listing;
        if (!self)
            co_return;
        if (!confirmed)
            throw NorvaneException(DocumentPayment::unconfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
        QCoro::Task<bool> reloading = reloadAfterWrite(DocumentSession::paidText());
        co_await reloading;
        if (!self)
            co_return;
        QCoro::Task<void> again = loadSection(QStringLiteral("Document.Payment.Query"), &DocumentForm::m_payments);
        co_await again;
    } catch (...) {
        if (self) {
            const QString text = DocumentCommands::writeFailureText(std::current_exception());
            m_error = m_paymentPending ? text + DocumentPayment::repeatWarning() : text;
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    refresh();
    emit tabActionFinished();
}

QCoro::Task<void> DocumentForm::confirmTabCommand(QString action, QString title) {
    if (m_busy)
        co_return;
    if (DocumentTabCommands::needsDestination(action) &&
        m_record.text(QStringLiteral("ComandoEntidadeDestino")).isEmpty()) {
        m_error = NorvaneErrorText::localize(DocumentTabCommands::destinationMissingText(),
                                             QStringLiteral("INVALID_REQUEST"));
        refresh();
        emit tabActionFinished();
        co_return;
    }
    QPointer<DocumentForm> self(this);
    auto* question = DocumentPanelParts::text(DocumentTabCommands::question(), nullptr);
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("commandConfirm"));
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    // The operation is named above the question.
    QLabel* operation = NorvaneTheme::heading(title, 1.15, dialog);
    operation->setObjectName(QStringLiteral("commandConfirmTitle"));
    layout->addWidget(operation);
    question->setParent(dialog);
    layout->addWidget(question);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("commandConfirmCancel"));
    QPushButton* confirm = buttons->addButton(QStringLiteral("Confirmar"), QDialogButtonBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("commandConfirmYes"));
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    if (!self)
        co_return;
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted) {
        emit tabActionFinished();
        co_return;
    }
    QCoro::Task<void> running = runTabCommand(action);
    co_await running;
}

QCoro::Task<void> DocumentForm::runTabCommand(QString action) {
    const QString number = m_record.number();
    if (number.isEmpty() || m_busy)
        co_return;
    QPointer<DocumentForm> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    QList<Row> answer;  // kept to name what the write made
    QCoro::Task<bool> sending = sendThenReload(action, number, DocumentTabCommands::fields(m_record),
                                               [&answer](const QList<Row>& rows) { answer = rows; });
    if (!co_await sending || !self)
        co_return;
    m_busy = false;
    refresh();
    if (action == u"Document.Duplicate" && !m_error)
        showMessage(DocumentMessages::duplicated(answer));
    emit tabActionFinished();
}

// Sends one write of the open document, then reads the document back to show what the back
// office keeps; `check` (when given) throws on an answer that does not confirm the write.
// A failure is kept to be shown. False when the form went away meanwhile.
QCoro::Task<bool> DocumentForm::sendThenReload(QString action, QString number, Row fields,
                                               std::function<void(const QList<Row>&)> check) {
    QPointer<DocumentForm> self(this);
    try {
        QCoro::Task<QList<Row>> sending = DocumentSession::command(m_callbacks.execute, action, number, fields);
        const QList<Row> answer = co_await sending;
        if (!self)
            co_return false;
        if (check)
            check(answer);
        QCoro::Task<bool> reloading = reloadAfterWrite(DocumentSession::commandDoneText());
        co_await reloading;
    } catch (...) {
        if (self)
            m_error = DocumentCommands::writeFailureText(std::current_exception());
    }
    co_return !self.isNull();
}

// --- lines: the inline creator, the line dialog and the line actions -----------------------

QWidget* DocumentForm::lineCreator() {
    auto* creator = new QWidget;
    creator->setObjectName(QStringLiteral("documentLineCreator"));
    auto* flow = new WorkspaceFlowLayout(creator);
    flow->addWidget(input(QStringLiteral("LinhaEAN"), QStringLiteral("EAN"), 110));
    DocumentTextField* product = input(QStringLiteral("LinhaProduto"), QStringLiteral("Produto/Serviço"), 260);
    connect(product, &DocumentTextField::edited, this, [this](const QString&, const QString& text) {
        refresh();
        scheduleInlineProductSearch(text);
    });
    flow->addWidget(product);
    auto* pick = new QPushButton(creator);
    pick->setObjectName(QStringLiteral("pickInlineProduct"));
    pick->setToolTip(QStringLiteral("Pesquisar produto/serviço"));
    pick->setAccessibleName(QStringLiteral("Pesquisar produto/serviço"));
    pick->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    pick->setFixedSize(40, 40);
    connect(pick, &QPushButton::clicked, this, [this] { pickInlineProduct(); });
    flow->addWidget(pick);
    flow->addWidget(input(QStringLiteral("LinhaDescricao"), QStringLiteral("Descrição"), 260));
    for (const auto& [key, label] : {std::pair{"LinhaQuantidade", "Qtd."}, std::pair{"LinhaPreco", "Preço"},
                                     std::pair{"LinhaDesconto", "Desconto"}})
        flow->addWidget(input(QString::fromLatin1(key), QString::fromUtf8(label), 100,
                              int(DocumentTextField::Kind::Number)));
    flow->addWidget(lookup(QStringLiteral("LinhaIVA"), QStringLiteral("IVA"), &m_lists.vatRates, 160, false));
    auto* create = new QPushButton(QStringLiteral("CRIAR LINHA"), creator);
    create->setObjectName(QStringLiteral("createLine"));
    create->setAccessibleName(create->text());
    create->setFixedHeight(40);
    connect(create, &QPushButton::clicked, this,
            [this] { saveLine(DocumentLineRules::inlineLine(m_record.fields()), true); });
    flow->addWidget(create);
    auto* clear = new QPushButton(QStringLiteral("LIMPAR"), creator);
    clear->setObjectName(QStringLiteral("clearLine"));
    clear->setAccessibleName(clear->text());
    clear->setProperty("variant", QStringLiteral("outlined"));
    clear->setFixedHeight(40);
    connect(clear, &QPushButton::clicked, this, [this] {
        clearLineInputs();
        refresh();
    });
    flow->addWidget(clear);
    m_lineControls = {pick, create, clear};

    m_inlineSearchTimer = new ClockTimer(this);
    m_inlineSearchTimer->setSingleShot(true);
    m_inlineSearchTimer->setInterval(std::chrono::milliseconds(inlineSearchDelayMs));
    connect(m_inlineSearchTimer, &ClockTimer::timeout, this, [this] {
        if (!m_busy && !m_pickingProduct)
            pickInlineProduct();
    });
    return creator;
}

void DocumentForm::scheduleInlineProductSearch(const QString& text) {
    m_inlineSearchTimer->stop();
    if (text.trimmed().size() >= 3)
        m_inlineSearchTimer->start();
}

QCoro::Task<void> DocumentForm::pickInlineProduct() {
    if (m_pickingProduct)
        co_return;
    const QString text = m_record.text(QStringLiteral("LinhaProduto")).trimmed();
    if (text.size() < 3) {
        // The main tab's own snack bar (the complementary tabs have theirs under the files).
        auto* snack = findChild<EntitySnackBar*>(QStringLiteral("documentLinesSnack"));
        if (!snack) {
            snack = new EntitySnackBar(this);
            snack->setObjectName(QStringLiteral("documentLinesSnack"));
        }
        snack->showFloating(NorvaneErrorText::localize(QStringLiteral("Digite pelo menos 3 caracteres."),
                                                   QStringLiteral("INVALID_REQUEST")));
        co_return;
    }
    QPointer<DocumentForm> self(this);
    m_pickingProduct = true;
    DocumentSearchSettings settings = DocumentSearchPresets::documentLineArticle();
    settings.title = QStringLiteral("Pesquisar produto/serviço");
    settings.hint = QStringLiteral("Referência ou descrição");
    settings.initialText = text;
    settings.minimumCharacters = 3;
    const auto query = m_callbacks.query;
    settings.search = [query](QString typed) { return query(QStringLiteral("Catalog.Query"), typed); };
    std::optional<Row> picked;
    try {
        QCoro::Task<std::optional<Row>> choosing = showDocumentSearchDialog(this, std::move(settings));
        picked = co_await choosing;
    } catch (...) {
        if (self)
            m_error = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    m_pickingProduct = false;
    if (picked) {
        const Row inputs = DocumentLineRules::pickedInputs(*picked, m_lists.vatRates);
        for (const Row::Field& field : inputs)
            m_record.setText(field.first, field.second);
    }
    refresh();
}

void DocumentForm::clearLineInputs() {
    for (const Row::Field& field : DocumentLineRules::clearedInputs())
        m_record.setText(field.first, field.second);
    for (DocumentTextField* field : std::as_const(m_textFields)) {
        if (field->key().startsWith(u"Linha")) {
            field->setText(m_record.text(field->key()));
            field->lineEdit()->setCursorPosition(0);
        }
    }
}

QCoro::Task<void> DocumentForm::openLine(int row) {
    if (row < 0 || row >= m_record.lines().size() || m_busy)
        co_return;
    QPointer<DocumentForm> self(this);
    const Row line = m_record.lines().at(row);
    bool stock = false;
    try {
        QCoro::Task<QList<Row>> reading = m_callbacks.query(QStringLiteral("Catalog.Read"), line.value(u"Referencia"));
        const QList<Row> article = co_await reading;
        if (article.isEmpty())
            throw NorvaneException(QStringLiteral("O servidor não devolveu a ficha do artigo."));
        stock = DocumentLineRules::stockArticle(line, article);
    } catch (...) {
        if (self) {
            m_error = NorvaneErrorText::forDisplay(std::current_exception());
            refresh();
            emit lineActionFinished();
        }
        co_return;
    }
    if (!self)
        co_return;
    QCoro::Task<std::optional<Row>> asking =
        DocumentLineDialog::ask(this, line, stock, m_lists.vatRates, m_lists.warehouses);
    const std::optional<Row> answer = co_await asking;
    if (!self)
        co_return;
    if (!answer) {
        emit lineActionFinished();
        co_return;
    }
    QCoro::Task<void> saving = saveLine(*answer, false);
    co_await saving;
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
    m_busy = true;
    m_error.reset();
    refresh();
    const QString action = create ? QStringLiteral("Document.Line.Create") : QStringLiteral("Document.Line.Update");
    const auto confirmCreation = [this, create](const QList<Row>& answer) {
        if (!create)
            return;
        if (!DocumentLineRules::creationConfirmed(answer))
            throw NorvaneException(DocumentLineRules::creationNotConfirmedText());
        clearLineInputs();
        refresh();
    };
    QCoro::Task<bool> sending =
        sendThenReload(action, number, DocumentLineRules::saveFields(number, line, create), confirmCreation);
    if (!co_await sending || !self)
        co_return;
    m_busy = false;
    refresh();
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
    QCoro::Task<bool> asking = confirm(QStringLiteral("Eliminar linha"),
                                       QStringLiteral("Confirma a eliminação da linha %1?").arg(line.value(u"Linha")),
                                       QStringLiteral("Eliminar"));
    const bool confirmed = co_await asking;
    if (!self)
        co_return;
    if (confirmed) {
        m_error.reset();
        refresh();
        QCoro::Task<bool> sending = sendThenReload(QStringLiteral("Document.Line.Delete"), number,
                                                   DocumentLineRules::deleteFields(number, line));
        if (!co_await sending || !self)
            co_return;
    }
    m_busy = false;
    refresh();
    emit lineActionFinished();
}

// --- commands of an open document ---------------------------------------------------------

void DocumentForm::addCommandButtons(QLayout* bar) {
    m_cancel = new QPushButton(QStringLiteral("ANULAR"));
    m_cancel->setObjectName(QStringLiteral("documentCancel"));
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    m_cancel->setFixedHeight(40);
    connect(m_cancel, &QPushButton::clicked, this, [this] { documentAction(QStringLiteral("Document.Cancel")); });
    bar->addWidget(m_cancel);
    m_finish = new QPushButton(QStringLiteral("FINALIZAR"));
    m_finish->setObjectName(QStringLiteral("documentClose"));
    m_finish->setFixedHeight(40);
    connect(m_finish, &QPushButton::clicked, this, [this] { documentAction(QStringLiteral("Document.Close")); });
    bar->addWidget(m_finish);
    m_print = new QPushButton(QStringLiteral("A4"));
    m_print->setObjectName(QStringLiteral("documentPrint"));
    m_print->setProperty("variant", QStringLiteral("text"));
    m_print->setFixedHeight(40);
    connect(m_print, &QPushButton::clicked, this, [this] { printDocument(); });
    bar->addWidget(m_print);
}

QCoro::Task<bool> DocumentForm::confirm(QString title, QString text, QString yes) {
    QPointer<QMessageBox> box = new QMessageBox(QMessageBox::Question, title, text, QMessageBox::NoButton, this);
    box->setObjectName(QStringLiteral("documentConfirm"));
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole)->setObjectName(QStringLiteral("confirmNo"));
    box->addButton(yes, QMessageBox::AcceptRole)->setObjectName(QStringLiteral("confirmYes"));
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(box);
    co_await finished;
    if (!box)
        co_return false;
    const bool accepted = box->buttonRole(box->clickedButton()) == QMessageBox::AcceptRole;
    box->deleteLater();
    co_return accepted;
}

QCoro::Task<void> DocumentForm::documentAction(QString action) {
    const QString number = m_record.number();
    if (number.isEmpty() || !commandsEnabled())
        co_return;
    const bool close = action == u"Document.Close";
    const bool cancel = action == u"Document.Cancel";
    QPointer<DocumentForm> self(this);
    if (close && !validateShown()) {
        emit commandFinished(action);
        co_return;
    }
    QString reason;
    if (cancel) {
        QCoro::Task<std::optional<QString>> asking = DocumentCancelDialog::ask(this);
        const std::optional<QString> given = co_await asking;
        if (!self)
            co_return;
        if (!given || !commandsEnabled()) {
            emit commandFinished(action);
            co_return;
        }
        reason = *given;
    }
    m_busy = true;
    m_error.reset();
    refresh();
    std::exception_ptr failure;
    try {
        if (close) {
            QCoro::Task<void> closing = DocumentSession::close(m_callbacks.execute, number, m_record.values());
            co_await closing;
        } else if (cancel) {
            QCoro::Task<void> cancelling =
                DocumentSession::cancel(m_callbacks.execute, number, m_record.values(), reason);
            co_await cancelling;
        } else {
            QCoro::Task<QList<Row>> sending = m_callbacks.execute(
                action, number, DocumentCommands::fields(m_record.values(), action, number, reason));
            co_await sending;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        m_error = DocumentCommands::writeFailureText(failure);
        m_busy = false;
        refresh();
        emit commandFinished(action);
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
    if (cancel && read && !DocumentCommands::cancelConfirmed(m_record.text(QStringLiteral("Estado"))))
        m_error = DocumentCommands::writeFailureText(
            std::make_exception_ptr(NorvaneException(DocumentCommands::cancelNotConfirmedText())));
    m_busy = false;
    refresh();
    emit commandFinished(action);
}

QCoro::Task<void> DocumentForm::printDocument() {
    QPointer<DocumentForm> self(this);
    try {
        QCoro::Task<QList<Row>> reading = m_callbacks.query(QStringLiteral("Document.Print.Query"), m_record.number());
        const QList<Row> rows = co_await reading;
        if (rows.isEmpty())
            throw NorvaneException(DocumentCommands::noPrintText());
        if (!self)
            co_return;
        QCoro::Task<void> preview = openDocumentPrint(this, rows.first());
        co_await preview;
    } catch (...) {
        if (self) {
            m_error = NorvaneErrorText::localize(DocumentCommands::printFailedText() +
                                                 NorvaneErrorText::forDisplay(std::current_exception()));
            refresh();
        }
    }
}
