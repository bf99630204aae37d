/*
 * Builds the lines tab and runs its two dialogs as coroutines, one that searches a product for the
 * inline inputs and one that edits an existing line. The search writes the picked values straight
 * into the shared record, while an edited line is only handed on by signal. Either coroutine can
 * outlive the tab while it waits, so each checks a guarded pointer before it touches a member
 * again. Failures leave as display text through the failed signal.
 */
#include "screens/workspace/documents/document_main_tab.h"

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "screens/workspace/documents/document_delivery_summary.h"
#include "screens/workspace/documents/document_field_builder.h"
#include "screens/workspace/documents/document_line_creator.h"
#include "screens/workspace/documents/document_line_dialog.h"
#include "screens/workspace/documents/document_lines_table.h"
#include "screens/workspace/documents/document_summary_box.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_session.h"
#include "services/norvane_error_text.h"
#include "widgets/document_search_dialog.h"
#include "widgets/entity_snack_bar.h"
#include "widgets/workspace_flow_layout.h"

DocumentMainTab::DocumentMainTab(DocumentFieldBinder& fields, DocumentFormRecord& record,
                                 const DocumentLookups::Lists& lists, DocumentLookups::Lookup lookup, QWidget* parent)
    : QWidget(parent), m_record(record), m_lists(lists), m_lookup(std::move(lookup)) {
    setObjectName(QStringLiteral("documentMainTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::rule(this));
    auto* title = new QLabel(QStringLiteral("Linhas do documento"), this);
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    m_creator = new DocumentLineCreator(fields, lists, this);
    layout->addWidget(m_creator);
    connect(m_creator, &DocumentLineCreator::searchRequested, this, [this] { pickInlineProduct(); });
    // A search that falls due by itself is dropped, not queued, while a write runs or a search is
    // already open.
    connect(m_creator, &DocumentLineCreator::searchDue, this, [this] {
        if (!m_busy && !m_pickingProduct)
            pickInlineProduct();
    });
    m_linesTable = new DocumentLinesTable(this);
    connect(m_linesTable, &DocumentLinesTable::editRequested, this, [this](int row) { openLine(row); });
    layout->addWidget(m_linesTable);
    auto* bottomRow = new QWidget(this);
    bottomRow->setObjectName(QStringLiteral("documentBottom"));
    auto* bottom = new WorkspaceFlowLayout(bottomRow, 16);
    bottom->setAlignment(Qt::AlignJustify);
    m_deliverySummary = new DocumentDeliverySummary(this);
    bottom->addWidget(m_deliverySummary);
    m_summary = new DocumentSummaryBox(this);
    bottom->addWidget(m_summary);
    layout->addWidget(bottomRow);
}

// Asks for a product with the text typed so far and copies the choice into the record's inline
// inputs. A second call while one is waiting returns at once.
QCoro::Task<void> DocumentMainTab::pickInlineProduct() {
    if (m_pickingProduct)
        co_return;
    const QString text = m_record.productSearch().trimmed();
    // The length is taken after trimming, so "ab " counts as 2 and gets the message. The picking
    // flag is not set yet, so this early return has nothing to undo.
    if (text.size() < 3) {
        // The tab's own snack bar (the complementary tabs have theirs under the files).
        auto* snack = findChild<EntitySnackBar*>(QStringLiteral("documentLinesSnack"));
        // The snack bar is made on the first short text and found again by its object name
        // afterwards, so that name must stay the same in both places.
        if (!snack) {
            snack = new EntitySnackBar(this);
            snack->setObjectName(QStringLiteral("documentLinesSnack"));
        }
        snack->showFloating(NorvaneErrorText::localize(QStringLiteral("Digite pelo menos 3 caracteres."),
                                                       QStringLiteral("INVALID_REQUEST")));
        co_return;
    }
    QPointer<DocumentMainTab> self(this);
    m_pickingProduct = true;
    DocumentSearchSettings settings = DocumentSearchPresets::documentLineArticle();
    settings.title = QStringLiteral("Pesquisar produto/serviço");
    settings.hint = QStringLiteral("Referência ou descrição");
    settings.initialText = text;
    settings.minimumCharacters = 3;
    settings.search = DocumentSession::articleSearch(m_lookup);
    std::optional<Row> picked;
    QString failure;
    try {
        QCoro::Task<std::optional<Row>> choosing = showDocumentSearchDialog(this, std::move(settings));
        picked = co_await choosing;
    } catch (...) {
        // The exception is kept as text instead of leaving the coroutine, so that the picking flag
        // below is cleared after a failure too; otherwise no further search could start.
        failure = NorvaneErrorText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    m_pickingProduct = false;
    if (!failure.isEmpty())
        emit failed(failure);
    if (picked) {
        for (const Row::Field& field : DocumentLineRules::pickedInputs(*picked, m_lists.vatRates))
            m_record.setText(field.first, field.second);
    }
    // Sent after a cancelled or failed search as well, when the record has not been changed here.
    emit inputsPicked();
}

// Reads the line's article to learn whether it counts as stock, then opens the dialog with that
// answer. A row outside the lines, or a form that is busy, ends it without any signal.
QCoro::Task<void> DocumentMainTab::openLine(int row) {
    if (row < 0 || row >= m_record.lines().size() || m_busy)
        co_return;
    QPointer<DocumentMainTab> self(this);
    // The line is copied, because the record's lines may change while the article is read or the
    // dialog is open.
    const Row line = m_record.lines().at(row);
    bool stock = false;
    try {
        QCoro::Task<QList<Row>> reading = DocumentSession::article(m_lookup, DocumentLines::reference(line));
        const QList<Row> article = co_await reading;
        stock = DocumentLineRules::stockArticle(line, article);
    } catch (...) {
        // After a failed read the dialog does not open, so the end of the edit is signalled here,
        // just as when the dialog closes without an answer.
        if (self) {
            emit failed(NorvaneErrorText::forDisplay(std::current_exception()));
            emit lineEditEnded();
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
    if (answer)
        emit lineEdited(*answer);
    else
        emit lineEditEnded();
}
