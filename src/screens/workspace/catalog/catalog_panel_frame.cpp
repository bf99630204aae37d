/*
 * Shows an article's lines in a searched, paged table and runs their loading, editing and
 * deletion, leaving texts, requests and checks to the rules object. Each write or deletion is
 * followed by a reload, and the rules then compare the new rows with what was sent. The requests
 * are coroutines that can outlive the panel, so they hold a QPointer to it and test it after
 * waiting. State changes end in refresh(), which redraws everything from the rows, search, page,
 * error and busy count.
 */
#include "screens/workspace/catalog/catalog_panel_frame.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "screens/workspace/catalog/catalog_form_footer.h"
#include "screens/workspace/catalog/catalog_panel_table_model.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "services/write_outcome.h"
#include "widgets/norvane_theme.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_icons.h"

// Only builds the widgets. A derived constructor has to call start() afterwards, because virtual
// calls made from here would not reach its overrides.
CatalogPanelFrame::CatalogPanelFrame(std::unique_ptr<CatalogPanelRules> rules, QString reference,
                                     CatalogExecute execute, QWidget* parent)
    : QWidget(parent), m_execute(std::move(execute)), m_rules(std::move(rules)), m_reference(std::move(reference)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    m_blank = new QLabel(m_stack);
    m_blank->setObjectName(QStringLiteral("panelBlank"));
    m_blank->setTextFormat(Qt::PlainText);
    m_blank->setAlignment(Qt::AlignCenter);
    m_blank->setWordWrap(true);
    m_blank->setMinimumHeight(120);
    m_stack->addWidget(m_blank);

    auto* content = new QWidget(m_stack);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* searchLabel = new QLabel(QStringLiteral("Pesquisar"), content);
    layout->addWidget(searchLabel);
    m_searchEdit = new QLineEdit(content);
    m_searchEdit->setObjectName(QStringLiteral("panelSearch"));
    m_searchEdit->setPlaceholderText(QStringLiteral("Digite o texto a pesquisar"));
    m_searchEdit->setAccessibleName(QStringLiteral("Pesquisar"));
    m_searchEdit->addAction(WorkspaceIcons::icon(WorkspaceIcon::Search, NorvaneTheme::outline()),
                            QLineEdit::LeadingPosition);
    searchLabel->setBuddy(m_searchEdit);
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_search = text;
        // A new search starts at the first page, since the old page number belonged to another set
        // of matches.
        m_page = 0;
        refresh();
    });
    layout->addWidget(m_searchEdit);

    m_errorLabel = CatalogFormFooter::errorLine(QStringLiteral("panelError"), content);
    layout->addWidget(m_errorLabel);
    m_progress = NorvaneTheme::thinProgressBar(4, NorvaneTheme::primaryContainer(), content);
    m_progress->setObjectName(QStringLiteral("panelProgress"));
    layout->addWidget(m_progress);

    m_model = new CatalogPanelTableModel(this);
    m_table = new QTableView(content);
    m_table->setObjectName(QStringLiteral("panelTable"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #e8eef7; font-weight: bold; padding: 4px; }"));
    m_table->setMinimumHeight(280);
    layout->addWidget(m_table, 1);

    m_empty = new QLabel(content);
    m_empty->setObjectName(QStringLiteral("panelEmpty"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_empty);

    auto* paging = new QHBoxLayout;
    paging->setSpacing(8);
    paging->addWidget(new QLabel(QStringLiteral("Regs/pág.:"), content));
    m_pageSizeBox = new QComboBox(content);
    m_pageSizeBox->setObjectName(QStringLiteral("panelPageSize"));
    for (int size : {10, 25, 50})
        m_pageSizeBox->addItem(QString::number(size), size);
    // The item data, not the label, carries the size; -1 stands for all rows and is passed on as
    // the page size.
    m_pageSizeBox->addItem(QStringLiteral("Todos"), -1);
    // activated fires for the user's choices only, not when the index is set from code.
    connect(m_pageSizeBox, &QComboBox::activated, this, [this](int index) {
        const QVariant size = m_pageSizeBox->itemData(index);
        m_pageSize = size.isValid() ? size.toInt() : 10;
        m_page = 0;
        refresh();
    });
    paging->addWidget(m_pageSizeBox);
    m_previous = new QPushButton(QStringLiteral("Anterior"), content);
    m_previous->setObjectName(QStringLiteral("panelPrevious"));
    m_previous->setProperty("variant", QStringLiteral("text"));
    paging->addWidget(m_previous);
    m_pageText = new QLabel(content);
    m_pageText->setObjectName(QStringLiteral("panelPageText"));
    paging->addWidget(m_pageText);
    m_next = new QPushButton(QStringLiteral("Próximo"), content);
    m_next->setObjectName(QStringLiteral("panelNext"));
    m_next->setProperty("variant", QStringLiteral("text"));
    paging->addWidget(m_next);
    paging->addStretch(1);
    m_newButton = new QPushButton(QStringLiteral("NOVO"), content);
    m_newButton->setObjectName(QStringLiteral("panelNew"));
    paging->addWidget(m_newButton);
    layout->addLayout(paging);
    m_stack->addWidget(content);

    connect(m_previous, &QPushButton::clicked, this, [this] {
        // The step starts from the page on show, which need not be the one m_page asks for. Pages
        // count from 0: with "3" on show shownPage is 2, so this asks for page 1, shown as "2".
        m_page = CatalogPanelPage::of(m_rules->passing(m_rows, m_search), m_page, m_pageSize).shownPage - 1;
        refresh();
    });
    connect(m_next, &QPushButton::clicked, this, [this] {
        m_page = CatalogPanelPage::of(m_rules->passing(m_rows, m_search), m_page, m_pageSize).shownPage + 1;
        refresh();
    });
    connect(m_newButton, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
}

CatalogPanelFrame::~CatalogPanelFrame() = default;

void CatalogPanelFrame::start() {
    refresh();
    // The task is not awaited: the load carries on after this returns and reports its outcome
    // through refresh(). A blank reference sends no request.
    if (!m_reference.trimmed().isEmpty())
        load(true);
}

void CatalogPanelFrame::reset() {
    // The old rows go at once, so lines of the former reference or kind are not on show while the
    // new ones load.
    m_rows.clear();
    m_page = 0;
    refresh();
    if (!m_reference.trimmed().isEmpty())
        load(true);
}

void CatalogPanelFrame::setReference(const QString& reference) {
    // The comparison is exact, so a reference that differs only in outer spaces still resets the
    // panel.
    if (reference == m_reference)
        return;
    m_reference = reference;
    reset();
}

void CatalogPanelFrame::replaceRules(std::unique_ptr<CatalogPanelRules> rules) {
    m_rules = std::move(rules);
    reset();
}

// The default ignores the flag for a full load. An override may read more when it is set, and
// should keep the extra data aside until accepted().
QCoro::Task<QList<Row>> CatalogPanelFrame::fetch(QString reference, bool) {
    return m_rules->load(m_execute, reference);
}

QString CatalogPanelFrame::failureText(std::exception_ptr error, const QString& fallback) const {
    // Rethrowing is how a stored exception gets back its type. A NorvaneException is turned into
    // its own localized text, while any other std::exception gives the caller's fallback.
    try {
        std::rethrow_exception(error);
    } catch (const NorvaneException& failure) {
        return NorvaneErrorText::localize(failure.rawMessage(), failure.code(), failure.fromServer());
    } catch (const std::exception&) {
        return fallback;
    }
}

// Explains a failed write. When it is unknown whether the write took effect, the list is read
// again first, and the advice added to the text depends on whether that reading succeeded.
QCoro::Task<QString> CatalogPanelFrame::writeFailureText(std::exception_ptr error, QString fallback) {
    const QString text = failureText(error, fallback);
    if (!WriteOutcome::unknown(error))
        co_return text;
    // load() clears m_error, so the text is returned for the caller to set afterwards.
    QCoro::Task<bool> reloading = load(false);
    const bool reloaded = co_await reloading;  // a panel gone meanwhile: the caller drops the text
    co_return text + WriteOutcome::warning(reloaded ? WriteOutcome::readBackAdvice() : WriteOutcome::checkListAdvice());
}

// Returns true only when the rows were replaced; a blank reference, a failure, an outdated answer
// or a vanished panel gives false. `full` is passed to fetch() and is true for the first load and
// after a reset, false after a write.
QCoro::Task<bool> CatalogPanelFrame::load(bool full) {
    if (m_reference.trimmed().isEmpty())
        co_return false;
    QPointer<CatalogPanelFrame> self(this);
    const QString reference = m_reference;
    // Taken before the wait and compared after it, to tell whether the panel still shows what was
    // asked for.
    const QString sent = context();
    // Read now because the rules may be replaced while the request runs.
    const QString loadError = m_rules->loadErrorText();
    // A count and not a flag, because loads overlap and nest: a write raises it to 1, its reload
    // to 2 and back to 1, and the panel stays busy until the write itself ends.
    ++m_busy;
    m_error.clear();
    refresh();

    bool replaced = false;
    std::exception_ptr failure;
    try {
        QCoro::Task<QList<Row>> fetching = fetch(reference, full);
        const QList<Row> rows = co_await fetching;
        if (self && context() == sent) {
            m_rows = rows;
            m_page = 0;
            // Runs only for an answer that is kept, after the rows are in place, so an override
            // can adopt what its fetch() set aside.
            accepted();
            replaced = true;
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    // Past this point members are used, so a destroyed panel has to leave here.
    if (!self)
        co_return false;
    // An answer for another reference or kind is dropped, its failure too.
    if (failure && context() == sent) {
        m_error = failureText(failure, loadError);
        // The rules decide whether a failed load leaves the earlier rows on show or empties the
        // list.
        if (m_rules->emptiesRowsOnLoadError())
            m_rows.clear();
    }
    // An outdated answer gets here too, since its load raised the count as well.
    --m_busy;
    refresh();
    co_return replaced;
}

// Takes a new line (no row) or a change from the editor to the confirmed list. The row comes by
// value because the button that started this, and its captured copy, may be gone after a refresh.
QCoro::Task<void> CatalogPanelFrame::edit(std::optional<Row> row) {
    if (isBusy())
        co_return;
    QPointer<CatalogPanelFrame> self(this);
    QCoro::Task<std::optional<Row>> editing = openEditor(row);
    const std::optional<Row> result = co_await editing;
    if (!self)
        co_return;
    // The panel was idle when the editor opened, but a load may have begun since; the result is
    // then dropped just as when the editor was cancelled. writeFinished is emitted either way.
    if (!result || isBusy()) {
        emit writeFinished();
        co_return;
    }
    const bool isNew = !row.has_value();
    // The check uses the rows currently held, before anything is sent. A refusal leaves the busy
    // count untouched, as it has not been raised yet.
    if (isNew) {
        const QString refused = m_rules->refuseCreate(m_rows, *result, m_reference);
        if (!refused.isEmpty()) {
            m_error = refused;
            refresh();
            emit writeFinished();
            co_return;
        }
    }
    // Raised before the request so that the row buttons and NOVO are disabled until the reload is
    // over.
    ++m_busy;
    m_error.clear();
    refresh();
    const QString writeError = m_rules->writeErrorText();
    std::exception_ptr failure;
    QString message;
    try {
        QCoro::Task<void> writing = m_rules->write(m_execute, m_reference, *result, isNew);
        co_await writing;
        if (self) {
            QCoro::Task<bool> reloading = load(false);
            const bool reloaded = co_await reloading;
            // The written line can be confirmed only against fresh rows, so a reload that failed
            // or was dropped skips this check.
            if (self && reloaded)
                message = m_rules->confirmWrite(m_rows, *result, isNew);
        }
    } catch (const std::exception&) {
        // Kept for later because C++ does not allow co_await inside a catch block, and explaining
        // the failure may need another load.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The error is set after the last reload, which would have cleared it. With neither a failure
    // nor a message, m_error keeps what the reload left, such as its own load error.
    if (failure) {
        QCoro::Task<QString> explaining = writeFailureText(failure, writeError);
        const QString text = co_await explaining;
        if (!self)
            co_return;
        m_error = text;
    } else if (!message.isEmpty()) {
        m_error = message;
    }
    --m_busy;
    refresh();
    emit writeFinished();
}

QCoro::Task<bool> CatalogPanelFrame::askDelete(const Row& row) {
    // The box is a child of the panel and goes with it, so the pointer is tested again after the
    // wait.
    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setObjectName(QStringLiteral("panelDeleteDialog"));
    box->setWindowTitle(m_rules->deleteTitle());
    box->setText(m_rules->deleteQuestion(row));
    box->setTextFormat(Qt::PlainText);
    box->addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    QPushButton* remove = box->addButton(QStringLiteral("Eliminar"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("confirmDelete"));
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(box);
    const std::optional<int> answer = co_await finished;
    if (!box)
        co_return false;
    // Only the Eliminar button confirms; Cancelar or closing the box counts as no.
    const bool confirmed = answer && box->clickedButton() == remove;
    box->deleteLater();
    co_return confirmed;
}

// Deletes a row after a question, along the same path as edit(): ask, raise the busy count, send,
// reload, then let the rules look at the new rows.
QCoro::Task<void> CatalogPanelFrame::remove(Row row) {
    if (isBusy())
        co_return;
    QPointer<CatalogPanelFrame> self(this);
    QCoro::Task<bool> asking = askDelete(row);
    const bool confirmed = co_await asking;
    if (!self)
        co_return;
    // The answer may come after a load has started, and a confirmed deletion is then dropped
    // without a request.
    if (!confirmed || isBusy()) {
        emit writeFinished();
        co_return;
    }
    ++m_busy;
    m_error.clear();
    refresh();
    const QString deleteError = m_rules->deleteErrorText();
    std::exception_ptr failure;
    QString message;
    try {
        QCoro::Task<void> deleting = m_rules->remove(m_execute, m_reference, row);
        co_await deleting;
        if (self) {
            QCoro::Task<bool> reloading = load(false);
            const bool reloaded = co_await reloading;
            // Needs the reloaded rows, because the rules check the deletion against them.
            if (self && reloaded)
                message = m_rules->confirmDelete(m_rows, row);
        }
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // As in edit(), explaining may reload the list, so the text is put in m_error only afterwards.
    if (failure) {
        QCoro::Task<QString> explaining = writeFailureText(failure, deleteError);
        const QString text = co_await explaining;
        if (!self)
            co_return;
        m_error = text;
    } else if (!message.isEmpty()) {
        m_error = message;
    }
    --m_busy;
    refresh();
    emit writeFinished();
}

// Redraws the whole panel from its state and is the one place that does so. The row buttons are
// rebuilt every time, which is how they follow the busy count.
void CatalogPanelFrame::refresh() {
    const bool blank = m_reference.trimmed().isEmpty();
    // The indexes follow the order in which the constructor filled the stack: 0 is the blank text,
    // 1 the content.
    m_stack->setCurrentIndex(blank ? 0 : 1);
    m_blank->setText(m_rules->blankReferenceText());
    if (blank) {
        emit changed();
        return;
    }
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_progress->setVisible(isBusy());

    const QList<Row> passing = m_rules->passing(m_rows, m_search);
    // The search is applied first and the page cut from what passes, so the page numbers count
    // matches and not all rows.
    const CatalogPanelPage shown = CatalogPanelPage::of(passing, m_page, m_pageSize);
    const QList<CatalogPanelColumn> columns = m_rules->columns();
    const QList<CatalogPanelRules::RowButton> buttons = m_rules->rowButtons();
    m_model->setContents(columns, shown.rows);
    for (int r = 0; r < shown.rows.size(); ++r) {
        const Row& row = shown.rows.at(r);
        auto* cell = new QWidget;
        auto* line = new QHBoxLayout(cell);
        line->setContentsMargins(2, 0, 2, 0);
        line->setSpacing(2);
        for (CatalogPanelRules::RowButton kind : buttons) {
            const bool change = kind == CatalogPanelRules::RowButton::Change;
            auto* button = new QToolButton(cell);
            button->setObjectName(change ? QStringLiteral("changeRow") : QStringLiteral("deleteRow"));
            button->setAutoRaise(true);
            button->setText(change ? QStringLiteral("Alterar") : QStringLiteral("Eliminar"));
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
            button->setAccessibleName(button->text());
            button->setEnabled(!isBusy());
            // The handler keeps its own copy of the row, so it does not depend on m_rows, which a
            // load can replace.
            connect(button, &QToolButton::clicked, this, [this, row, change] {
                if (change)
                    edit(row);
                else
                    remove(row);
            });
            line->addWidget(button);
        }
        // The view takes ownership of the cell. This has to follow setContents(), since the index
        // must belong to the rows now in the model.
        m_table->setIndexWidget(m_model->index(r, m_model->buttonColumn()), cell);
    }
    m_table->resizeColumnsToContents();
    m_empty->setText(m_rules->emptyListText());
    // Also shown when rows exist but none matches the search; it stays hidden during a load, when
    // an empty list does not yet mean there is nothing.
    m_empty->setVisible(!isBusy() && passing.isEmpty());
    // Disabling the buttons at both ends keeps a click from asking for a page before 0 or after
    // the last.
    m_previous->setEnabled(shown.shownPage >= 1);
    m_next->setEnabled(shown.shownPage < shown.lastPage);
    m_pageText->setText(QString::number(shown.shownPage + 1));
    m_newButton->setEnabled(!isBusy() && canCreate());
    // Emitted on the blank path above as well, so listeners hear of every redraw.
    emit changed();
}
