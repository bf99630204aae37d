/*
 * Finds a customer for the till and hands the chosen one to whoever awaits choose(). Typing
 * restarts a debounce timer that leads to load(), while Enter and the search button go there at
 * once; load() fills m_rows and refresh() redraws the widgets from the state fields. A row then
 * either ends the page through use() and finish(), or goes through edit() to a form in the same
 * stack, whose save comes back to save() and repeats the search. m_searchGeneration guards the
 * waits of load(): an answer to an outdated search is ignored.
 */
#include "pos/screen/customers/pos_entity_search_screen.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>
#include <utility>

#include "pos/screen/customers/pos_entity_form.h"
#include "pos/services/entities/pos_entity_gateway.h"
#include "pos/services/entities/pos_entity_rows.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/texts/pos_text.h"
#include "services/clock_timer.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/workspace_icons.h"

namespace {

QString ui(const char* key) { return PosText::of().ui(QString::fromLatin1(key)); }

// The edit button's text; the tables of some languages do not have it yet.
QString editText() {
    const QString text = ui("edit");
    return text == u"edit" ? QStringLiteral("Editar") : text;
}

// Customer names go in as plain text; with Qt's default format a name holding angle brackets could
// be rendered as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace

PosEntitySearchScreen::PosEntitySearchScreen(GlobalData data, QWidget* parent)
    : QWidget(parent), m_data(std::move(data)) {
    setObjectName(QStringLiteral("posEntitySearch"));
    setAutoFillBackground(true);
    m_debounce = new ClockTimer(this);
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(std::chrono::milliseconds(debounceMs));
    // Each keystroke restarts the timer, so three letters typed 100 ms apart give one load(), 400
    // ms after the third. The returned task may be dropped: a QCoro task runs from the call on,
    // awaited or not.
    connect(m_debounce, &ClockTimer::timeout, this, [this] { load(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* back = nullptr;
    layout->addWidget(PageTopBar::build(ui("back"), ui("entity"), &back, this));
    back->setObjectName(QStringLiteral("searchBack"));
    connect(back, &QToolButton::clicked, this, [this] { finish(); });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("searchProgress"));
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    layout->addWidget(m_progress);
    m_errorLabel = plainLabel(QString(), this);
    m_errorLabel->setObjectName(QStringLiteral("searchError"));
    m_errorLabel->setStyleSheet(QStringLiteral("color: #B3261E; font-weight: bold; padding: 6px 16px;"));
    layout->addWidget(m_errorLabel);

    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);
    buildList();
    refresh();
}

PosEntitySearchScreen::~PosEntitySearchScreen() = default;

PosEntityForm* PosEntitySearchScreen::form() const { return m_form; }

QCoro::Task<std::optional<PosEntitySearchResult>> PosEntitySearchScreen::choose(QPointer<QWidget> owner,
                                                                                GlobalData data) {
    auto* page = new PosEntitySearchScreen(std::move(data));
    // The answer is copied into shared storage when finished() fires, because the page may already
    // be destroyed when the wait below ends. Left by the back button, the optional stays empty.
    auto chosen = std::make_shared<std::optional<PosEntitySearchResult>>();
    connect(page, &PosEntitySearchScreen::finished, page, [page, chosen] { *chosen = page->result(); });
    QCoro::Task<void> shown = PageStack::show(std::move(owner), page);
    co_await shown;
    co_return *chosen;
}

void PosEntitySearchScreen::buildList() {
    m_listView = new QWidget(m_body);
    auto* layout = new QVBoxLayout(m_listView);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(10);

    auto* heading = new QHBoxLayout;
    auto* title = plainLabel(ui("search"), m_listView);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    heading->addWidget(title);
    heading->addStretch(1);
    m_newButton = new QPushButton(QStringLiteral("+ ") + ui("new").toUpper(), m_listView);
    m_newButton->setObjectName(QStringLiteral("newEntity"));
    connect(m_newButton, &QPushButton::clicked, this, [this] { startNew(); });
    heading->addWidget(m_newButton);
    layout->addLayout(heading);

    auto* searchRow = new QHBoxLayout;
    auto* searchBox = new QWidget(m_listView);
    auto* searchLayout = new QVBoxLayout(searchBox);
    searchLayout->setContentsMargins(0, 0, 0, 0);
    searchLayout->setSpacing(2);
    searchLayout->addWidget(plainLabel(ui("searchEntity"), searchBox));
    auto* fieldLine = new QHBoxLayout;
    m_search = new QLineEdit(searchBox);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setPlaceholderText(ui("entitySearchHint"));
    m_search->addAction(WorkspaceIcons::icon(WorkspaceIcon::Search, NorvaneTheme::onSurface()),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this] { textEdited(); });
    connect(m_search, &QLineEdit::returnPressed, this, [this] { runSearchNow(); });
    m_clear = new QToolButton(searchBox);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setText(QStringLiteral("✕"));
    m_clear->setToolTip(ui("clear"));
    connect(m_clear, &QToolButton::clicked, this, [this] { clearSearch(); });
    fieldLine->addWidget(m_search, 1);
    fieldLine->addWidget(m_clear);
    searchLayout->addLayout(fieldLine);
    searchRow->addWidget(searchBox, 1);
    m_searchButton = new QPushButton(WorkspaceIcons::icon(WorkspaceIcon::Search, NorvaneTheme::onSurface()),
                                     ui("search"), m_listView);
    m_searchButton->setObjectName(QStringLiteral("searchButton"));
    connect(m_searchButton, &QPushButton::clicked, this, [this] { runSearchNow(); });
    searchRow->addWidget(m_searchButton, 0, Qt::AlignBottom);
    layout->addLayout(searchRow);

    m_noResults = plainLabel(ui("noResults"), m_listView);
    m_noResults->setObjectName(QStringLiteral("noResults"));
    layout->addWidget(m_noResults);

    auto* scroll = new QScrollArea(m_listView);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_results = new QWidget(scroll);
    m_results->setObjectName(QStringLiteral("searchResults"));
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(0, 0, 0, 0);
    m_resultsLayout->setSpacing(6);
    // This stretch stays the last item of the layout: it pushes the rows to the top, and refresh()
    // counts on it when it removes all items but one.
    m_resultsLayout->addStretch(1);
    scroll->setWidget(m_results);
    layout->addWidget(scroll, 1);
    m_body->addWidget(m_listView);
}

void PosEntitySearchScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_firstShown)
        return;
    m_firstShown = true;
    // After the first frame: a text already long enough is searched at once.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && m_search->text().trimmed().size() >= 2)
            runSearchNow();
    });
}

void PosEntitySearchScreen::textEdited() {
    m_clear->setVisible(!m_search->text().trimmed().isEmpty());
    m_debounce->start();
}

void PosEntitySearchScreen::runSearchNow() {
    m_debounce->stop();
    load();
}

void PosEntitySearchScreen::clearSearch() {
    // Clearing the field emits textChanged, which starts the debounce through textEdited(), so the
    // timer is stopped after this line and not before.
    m_search->clear();
    m_debounce->stop();
    ++m_searchGeneration;  // a search under way is dropped
    // The dropped search returns before it resets m_busy, so that happens here, or the progress
    // bar would stay.
    m_busy = false;
    m_rows.clear();
    m_searched = false;
    m_error.reset();
    refresh();
}

QCoro::Task<void> PosEntitySearchScreen::load() {
    // The page can be destroyed while the search waits; this pointer is then null and no member is
    // touched afterwards.
    QPointer<PosEntitySearchScreen> self(this);
    const QString text = m_search->text().trimmed();
    // The number is taken before the length check, so that shortening the text also drops a
    // running search: with "an" under way as 5, deleting a letter makes the count 6 and the answer
    // to 5 is ignored.
    const quint64 generation = ++m_searchGeneration;
    // One letter or none empties the list without asking the back office; m_searched goes false so
    // that the "no results" text stays hidden.
    if (text.size() < 2) {
        m_rows.clear();
        m_searched = false;
        m_error.reset();
        m_busy = false;
        refresh();
        co_return;
    }
    m_busy = true;
    m_searched = true;
    m_error.reset();
    refresh();
    std::optional<QString> error;
    QList<Row> rows;
    try {
        QCoro::Task<QList<Row>> searching = PosEntityGateway::search(m_data, text);
        rows = co_await searching;
    } catch (const std::exception&) {
        // Every failure reads the same: the back office gave no usable answer.
        error = ui("soapNvNoResponse");
    }
    // Searches are numbered: only the latest may change the list and its busy state.
    if (!self || generation != m_searchGeneration)
        co_return;
    // On failure m_rows keeps the earlier list, which stays on show below the error.
    if (error)
        m_error = error;
    else
        m_rows = rows;
    m_busy = false;
    refresh();
    emit settled();
}

// The row comes by value: refresh() discards the row button whose handler holds the original, and
// this coroutine still needs it after the wait.
QCoro::Task<void> PosEntitySearchScreen::edit(Row row) {
    QPointer<PosEntitySearchScreen> self(this);
    const QString code = PosEntityRows::codeOf(row);
    m_detailBusy = true;
    refresh();
    // Empty means that the read failed; an empty list inside it still counts as an answer and
    // opens the form.
    std::optional<QList<Row>> detail;
    try {
        QCoro::Task<QList<Row>> reading = PosEntityGateway::readDetail(m_data, code);
        detail = co_await reading;
    } catch (const std::exception&) {
        detail.reset();
    }
    if (!self)
        co_return;
    m_detailBusy = false;
    if (!detail) {
        // An answer that cannot be read: the list stays, and says so.
        m_error = ui("soapNvNoResponse");
        refresh();
        emit settled();
        co_return;
    }
    openForm(PosEntityRows::withDetail(row, *detail), false);
    emit settled();
}

void PosEntitySearchScreen::startNew() { openForm(PosEntityRows::newEntityRow(m_data), true); }

void PosEntitySearchScreen::openForm(const Row& row, bool isNew) {
    // The stack holds one form at most, so one still open is taken out first. deleteLater() lets a
    // handler of the old form that is still running finish.
    if (m_form) {
        m_body->removeWidget(m_form);
        m_form->deleteLater();
    }
    // save() passes this on to the gateway later, so it has to match the form on show.
    m_isNew = isNew;
    const GlobalData data = m_data;
    QPointer<PosEntitySearchScreen> self(this);
    PosEntityFormCallbacks callbacks;
    callbacks.onBack = [self] {
        if (self)
            self->showList();
    };
    // Not a coroutine itself: it hands on the task of save(), so its capture is read before it
    // returns and the wait does not depend on this lambda, which the form owns.
    callbacks.onSave = [self](Row values) -> QCoro::Task<void> {
        if (!self)
            throw PosStateError(PosText::of().ui(QStringLiteral("entitySaveFailed")));
        return self->save(std::move(values));
    };
    m_form = new PosEntityForm(row, isNew, data, std::move(callbacks), m_body);
    m_form->setObjectName(QStringLiteral("entity-form-") +
                          (isNew ? QStringLiteral("new") : PosEntityRows::ownCode(row)));
    m_body->addWidget(m_form);
    m_body->setCurrentWidget(m_form);
    refresh();
}

void PosEntitySearchScreen::showList() {
    if (m_form) {
        m_body->removeWidget(m_form);
        m_form->hide();
        // This can run on behalf of the form, from its back action or its save, so the form must
        // not be deleted on the spot; hide() takes it off the screen until the event loop deletes
        // it.
        m_form->deleteLater();
        m_form = nullptr;
    }
    m_body->setCurrentWidget(m_listView);
    refresh();
}

QCoro::Task<void> PosEntitySearchScreen::save(Row values) {
    QPointer<PosEntitySearchScreen> self(this);
    QCoro::Task<void> saving = PosEntityGateway::save(m_isNew, m_data, std::move(values));
    co_await saving;  // a failure goes to the form, which shows it
    if (!self)
        co_return;
    // Only a successful save gets here; a failed one leaves the form open. The search then runs
    // again with the text still in the field, so the list is read afresh, or emptied when that
    // text has fewer than two letters.
    showList();
    QCoro::Task<void> searching = load();
    co_await searching;
}

void PosEntitySearchScreen::use(const Row& row) {
    // Set before finish(), since choose() copies the result at the moment finished() is emitted.
    m_result = PosEntityRows::resultOf(row, m_data);
    finish();
}

void PosEntitySearchScreen::finish() {
    // A second choice, or the back button after one, must not emit finished() or close the page
    // again.
    if (m_finished)
        return;
    m_finished = true;
    m_debounce->stop();
    ++m_searchGeneration;
    emit finished();
    PageStack::closePage(this);
}

// Draws the page from the state fields, so callers change the fields first and call this
// afterwards.
void PosEntitySearchScreen::refresh() {
    const bool busy = isBusy();
    m_progress->setVisible(busy);
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_searchButton->setEnabled(!busy);
    m_clear->setVisible(!m_search->text().trimmed().isEmpty());
    // Needs a completed search: "zz" without a match shows the text, while "z", a running search
    // or an error does not.
    m_noResults->setVisible(!busy && !m_error && m_searched && m_rows.isEmpty());

    // Removes everything but the trailing stretch. The widgets go by deleteLater() because this
    // can run inside the click of a button in one of these rows, as when edit() calls refresh().
    while (m_resultsLayout->count() > 1) {
        QLayoutItem* item = m_resultsLayout->takeAt(0);
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row row = m_rows.at(i);
        auto* entry = new QPushButton(m_results);
        // The style sheet below selects by this name, result0 for the first row, so its button
        // rules do not reach the edit and select buttons inside the row.
        entry->setObjectName(QStringLiteral("result%1").arg(i));
        entry->setFlat(true);
        entry->setMinimumHeight(52);
        // A light ground of its own: the theme's buttons are dark teal, too dark for the
        // row's dark text.
        entry->setStyleSheet(QStringLiteral(
                                 "QPushButton#%1 { text-align: left; background: white; color: #1C1B1F; border: none;"
                                 " border-bottom: 1px solid #ddd; border-radius: 0; padding: 0; min-height: 52px; }"
                                 "QPushButton#%1:hover { background: #E0F2F1; }"
                                 "QPushButton#%1:pressed { background: #B2DFDB; }"
                                 "QPushButton#%1:focus { background: #E0F2F1; border-bottom: 2px solid #00796B; }"
                                 "QLabel { color: #1C1B1F; background: transparent; }")
                                 .arg(entry->objectName()));
        // A press on the row itself chooses it, as the select button does; the inner buttons take
        // their own clicks, so edit does not also choose. The handler keeps a copy of the row
        // because m_rows can be replaced meanwhile.
        connect(entry, &QPushButton::clicked, this, [this, row] { use(row); });
        auto* line = new QHBoxLayout(entry);
        line->setContentsMargins(12, 4, 12, 4);
        auto* texts = new QVBoxLayout;
        auto* name = plainLabel(PosEntityRows::listName(row), entry);
        name->setObjectName(QStringLiteral("resultName"));
        name->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto* taxId = plainLabel(PosEntityRows::listTaxId(row), entry);
        taxId->setObjectName(QStringLiteral("resultTaxId"));
        texts->addWidget(name);
        texts->addWidget(taxId);
        line->addLayout(texts, 1);
        auto* editButton = new QPushButton(QStringLiteral("✎ ") + editText(), entry);
        editButton->setObjectName(QStringLiteral("resultEdit"));
        connect(editButton, &QPushButton::clicked, this, [this, row] { edit(row); });
        auto* select = new QPushButton(ui("select"), entry);
        select->setObjectName(QStringLiteral("resultSelect"));
        select->setStyleSheet(QStringLiteral("QPushButton { background: #00796B; color: white; padding: 4px 12px; }"));
        connect(select, &QPushButton::clicked, this, [this, row] { use(row); });
        line->addWidget(editButton);
        line->addWidget(select);
        m_resultsLayout->insertWidget(int(i), entry);
        entry->show();
    }
}
