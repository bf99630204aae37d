/*
 * Shows the boards of one template as columns and turns clicks, drops and timer ticks into
 * requests to one KanbanService. prepare() reads the lookups, picks the first template and hands
 * over to load(), which fills m_boards; a successful move and a closed card dialog lead to load()
 * again. State lives in the members, and refresh() pushes it to the widgets and ends in
 * rebuildBoards(), which builds the columns anew. After a wait, a coroutine checks that the page
 * still exists before it touches a member. m_generation lets only the newest load() deliver, and
 * m_busy keeps move() and create() from overlapping.
 */
#include "screens/workspace/kanban/kanban_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <chrono>
#include <cmath>

#include "screens/workspace/kanban/kanban_board_column.h"
#include "screens/workspace/kanban/kanban_card_dialog.h"
#include "screens/workspace/kanban/kanban_card_tile.h"
#include "screens/workspace/kanban/kanban_date_picker.h"
#include "services/clock.h"
#include "services/clock_timer.h"
#include "services/kanban/kanban_card_rows.h"
#include "services/kanban/kanban_color.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "services/write_outcome.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"

namespace {

// Pairs of the code kept in m_priority and the label shown for it. The empty code of the first
// entry is also what m_priority starts with and what resetFilters() puts back.
const QList<std::pair<QString, QString>> kPriorities = {
    {QString(), QStringLiteral("Todos")},
    {QStringLiteral("High"), QStringLiteral("Alta")},
    {QStringLiteral("Medium"), QStringLiteral("Média")},
    {QStringLiteral("Low"), QStringLiteral("Baixa")},
};

// Gives the ISO form, such as 2024-03-31, which pickDate() parses back out of the field.
QString dayText(const QDateTime& time) { return time.date().toString(Qt::ISODate); }

QToolButton* smallButton(const QString& text, const QString& tip, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

// m_service is declared before m_session, so the service is built from the session before the
// session is moved from. The widgets must all exist before refresh() runs at the end, since it
// writes to them without null checks.
KanbanScreen::KanbanScreen(NorvaneService* client, NorvaneSession session, QWidget* parent)
    : QWidget(parent), m_service(std::make_shared<KanbanService>(client, session)), m_session(std::move(session)) {
    setObjectName(QStringLiteral("kanbanScreen"));
    // The page lies over the workspace, and a child widget paints no background of its own unless
    // told to.
    setAutoFillBackground(true);
    m_refreshTimer = new ClockTimer(this);
    connect(m_refreshTimer, &ClockTimer::timeout, this, &KanbanScreen::tick);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QToolButton* back = nullptr;
    QWidget* bar = PageTopBar::build(QStringLiteral("Voltar"),
                                     QStringLiteral("Kanban · ") + m_session.companyDescription(), &back, this);
    bar->setObjectName(QStringLiteral("kanbanTitleBar"));
    back->setObjectName(QStringLiteral("pageBack"));
    connect(back, &QToolButton::clicked, this, [this] { PageStack::closePage(this); });
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("kanbanScroll"));
    // The content follows the width of the viewport, so the flow layouts inside wrap their items
    // instead of growing sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->setSpacing(10);
    buildToolbar(layout);

    m_progressBar = NorvaneTheme::thinProgressBar(4, NorvaneTheme::surfaceVariant(), content);
    m_progressBar->setObjectName(QStringLiteral("kanbanProgress"));
    layout->addWidget(m_progressBar);

    m_errorBanner = new QFrame(content);
    m_errorBanner->setObjectName(QStringLiteral("kanbanErrorBanner"));
    m_errorBanner->setStyleSheet(QStringLiteral("#kanbanErrorBanner{background:#FDECEA;border-radius:6px;}"));
    auto* bannerLayout = new QHBoxLayout(m_errorBanner);
    m_errorText = new QLabel(m_errorBanner);
    m_errorText->setObjectName(QStringLiteral("kanbanError"));
    // Error text is shown literally: anything in it that looks like HTML is not rendered.
    m_errorText->setTextFormat(Qt::PlainText);
    m_errorText->setWordWrap(true);
    bannerLayout->addWidget(m_errorText, 1);
    auto* retry = new QPushButton(QStringLiteral("Tentar novamente"), m_errorBanner);
    retry->setObjectName(QStringLiteral("kanbanRetry"));
    // Without lookups there is no template to load boards for, so the retry starts over with
    // prepare(). Once the lookups are in, only the boards are read again and the chosen template
    // stays.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_lookups.isEmpty())
            prepare();
        else
            load();
    });
    bannerLayout->addWidget(retry);
    layout->addWidget(m_errorBanner);

    m_emptyText = new QLabel(QStringLiteral("Não há quadros Kanban ativos nesta empresa."), content);
    m_emptyText->setObjectName(QStringLiteral("kanbanEmpty"));
    m_emptyText->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_emptyText);

    m_boardArea = new QWidget(content);
    m_boardArea->setObjectName(QStringLiteral("kanbanBoards"));
    // The layout installs itself on m_boardArea. rebuildBoards() casts the area's layout back to
    // this type, so another layout class here would break that cast.
    new WorkspaceFlowLayout(m_boardArea, 12);
    layout->addWidget(m_boardArea);
    layout->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    refresh();
    // The returned Task is dropped on purpose of running in the background: QCoro starts the
    // coroutine at once, and it carries on from the event loop after its first wait.
    prepare();
}

KanbanScreen::~KanbanScreen() {
    // A load still under way is dropped when it answers.
    ++m_generation;
    m_refreshTimer->stop();
}

// Builds the row of query choices (template, open-only, period), whose changes go to load(), and
// the row of card filters, whose changes only redraw what m_boards already holds. The change
// callbacks of the two value lists are not set here but in refresh(), which removes them while
// work is under way.
void KanbanScreen::buildToolbar(QVBoxLayout* layout) {
    QWidget* parent = layout->parentWidget();
    auto* toolbar = new QWidget(parent);
    toolbar->setObjectName(QStringLiteral("kanbanToolbar"));
    auto* row = new WorkspaceFlowLayout(toolbar, 10);

    m_templateList = new NvValueList(toolbar);
    m_templateList->setObjectName(QStringLiteral("kanbanTemplate"));
    m_templateList->setLabel(QStringLiteral("Selecione uma opção"));
    m_templateList->setMinimumWidth(240);
    row->addWidget(m_templateList);

    auto* openBox = new QWidget(toolbar);
    auto* openLayout = new QHBoxLayout(openBox);
    openLayout->setContentsMargins(0, 0, 0, 0);
    openLayout->addWidget(new QLabel(QStringLiteral("Abertos?"), openBox));
    m_openOnly = new QCheckBox(openBox);
    m_openOnly->setObjectName(QStringLiteral("kanbanOpenOnly"));
    connect(m_openOnly, &QCheckBox::toggled, this, [this] { load(); });
    openLayout->addWidget(m_openOnly);
    row->addWidget(openBox);

    const QDateTime now = Clock::currentDateTime();
    // The lambda captures the locals by reference because it runs only inside this method. The
    // slots within it take the field by value, since they fire long after those locals are gone.
    // Typing alone sends nothing: the boards are read again on Enter or after a date is picked.
    const auto dateField = [&](const QString& caption, const QString& name, const QString& text) {
        auto* box = new QWidget(toolbar);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->addWidget(new QLabel(caption, box));
        auto* field = new QLineEdit(text, box);
        field->setObjectName(name);
        field->setFixedWidth(120);
        connect(field, &QLineEdit::returnPressed, this, [this] { load(); });
        boxLayout->addWidget(field);
        auto* calendar = smallButton(QString(), QStringLiteral("Escolher data"), name + QStringLiteral("Pick"), box);
        calendar->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Calendar));
        connect(calendar, &QToolButton::clicked, this, [this, field] { pickDate(field); });
        boxLayout->addWidget(calendar);
        row->addWidget(box);
        return field;
    };
    // The period starts as the last 30 days: on 2024-03-31 the fields read 2024-03-01 and
    // 2024-03-31.
    m_begin = dateField(QStringLiteral("De"), QStringLiteral("kanbanBegin"),
                        dayText(now.addSecs(-30LL * 24 * 3600)));
    m_end = dateField(QStringLiteral("Até"), QStringLiteral("kanbanEnd"), dayText(now));
    layout->addWidget(toolbar);

    auto* filters = new QWidget(parent);
    filters->setObjectName(QStringLiteral("kanbanFilters"));
    auto* filterRow = new WorkspaceFlowLayout(filters, 10);
    m_hide = new QCheckBox(filters);
    m_hide->setObjectName(QStringLiteral("kanbanHideNonMatching"));
    m_hide->setToolTip(QStringLiteral("Esconder itens que não cumprem o filtro"));
    // Set before the connect below: the toggled signal would otherwise run rebuildBoards() while
    // m_boardArea is still null.
    m_hide->setChecked(true);
    connect(m_hide, &QCheckBox::toggled, this, [this](bool on) {
        m_hideNonMatching = on;
        rebuildBoards();
    });
    filterRow->addWidget(m_hide);

    QList<NvValueEntry> priorities;
    for (const auto& [code, label] : kPriorities)
        priorities.append({code, label});
    m_priorityList = new NvValueList(decoration(QStringLiteral("Prioridade")), QString(), priorities, {}, filters);
    m_priorityList->setObjectName(QStringLiteral("kanbanPriority"));
    m_priorityList->setMinimumWidth(160);
    filterRow->addWidget(m_priorityList);

    auto* progressBox = new QWidget(filters);
    auto* progressLayout = new QHBoxLayout(progressBox);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_progressSlider = new QSlider(Qt::Horizontal, progressBox);
    m_progressSlider->setObjectName(QStringLiteral("kanbanMinimumProgress"));
    m_progressSlider->setRange(0, 100);
    m_progressSlider->setFixedWidth(140);
    m_progressText = new QLabel(QStringLiteral("0%"), progressBox);
    m_progressText->setObjectName(QStringLiteral("kanbanMinimumProgressText"));
    m_progressText->setMinimumWidth(40);
    // The handler keeps three things in step: the member that filter() reads, the label and the
    // tooltip. Code that blocks this signal, as resetFilters() does, has to update the member and
    // the label itself.
    connect(m_progressSlider, &QSlider::valueChanged, this, [this](int value) {
        m_minimumProgress = value;
        m_progressText->setText(QStringLiteral("%1%").arg(value));
        m_progressSlider->setToolTip(m_progressText->text());
        rebuildBoards();
    });
    progressLayout->addWidget(m_progressSlider);
    progressLayout->addWidget(m_progressText);
    filterRow->addWidget(progressBox);

    m_filterText = new QLineEdit(filters);
    m_filterText->setObjectName(QStringLiteral("kanbanFilterText"));
    m_filterText->setPlaceholderText(QStringLiteral("Filtro"));
    m_filterText->addAction(NorvaneIcons::search(), QLineEdit::LeadingPosition);
    m_filterText->setFixedWidth(200);
    connect(m_filterText, &QLineEdit::textChanged, this, [this] { rebuildBoards(); });
    filterRow->addWidget(m_filterText);

    auto* refreshBox = new QWidget(filters);
    auto* refreshLayout = new QHBoxLayout(refreshBox);
    refreshLayout->setContentsMargins(0, 0, 0, 0);
    refreshLayout->addWidget(new QLabel(QStringLiteral("Refresh"), refreshBox));
    m_refreshSlider = new QSlider(Qt::Horizontal, refreshBox);
    m_refreshSlider->setObjectName(QStringLiteral("kanbanRefresh"));
    // In minutes; 0 leaves the automatic reload off.
    m_refreshSlider->setRange(0, 20);
    m_refreshSlider->setFixedWidth(120);
    m_refreshText = new QLabel(QStringLiteral("0 min"), refreshBox);
    m_refreshText->setObjectName(QStringLiteral("kanbanRefreshText"));
    m_refreshText->setMinimumWidth(46);
    connect(m_refreshSlider, &QSlider::valueChanged, this, [this](int value) { setRefreshMinutes(value); });
    refreshLayout->addWidget(m_refreshSlider);
    refreshLayout->addWidget(m_refreshText);
    filterRow->addWidget(refreshBox);

    m_createButton = new QPushButton(QStringLiteral("CRIAR"), filters);
    m_createButton->setObjectName(QStringLiteral("kanbanCreate"));
    connect(m_createButton, &QPushButton::clicked, this, [this] { create(); });
    filterRow->addWidget(m_createButton);
    m_resetButton = new QPushButton(QStringLiteral("RESET FILTROS"), filters);
    m_resetButton->setObjectName(QStringLiteral("kanbanResetFilters"));
    connect(m_resetButton, &QPushButton::clicked, this, &KanbanScreen::resetFilters);
    filterRow->addWidget(m_resetButton);
    m_reloadButton = new QToolButton(filters);
    m_reloadButton->setObjectName(QStringLiteral("kanbanReload"));
    m_reloadButton->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Refresh));
    m_reloadButton->setToolTip(QStringLiteral("Atualizar"));
    connect(m_reloadButton, &QToolButton::clicked, this, [this] { load(); });
    filterRow->addWidget(m_reloadButton);
    layout->addWidget(filters);
}

// Serves both the slider and direct callers. From the slider the value already matches, so the
// block that moves it is skipped; from elsewhere the slider is moved with its signals blocked, or
// it would call back into this method. The timer is stopped first, so a change from 10 to 5 starts
// a new wait of 5 minutes and a change to 0 leaves it stopped.
void KanbanScreen::setRefreshMinutes(int minutes) {
    m_refreshMinutes = minutes;
    m_refreshText->setText(QStringLiteral("%1 min").arg(minutes));
    m_refreshSlider->setToolTip(m_refreshText->text());
    if (m_refreshSlider->value() != minutes) {
        const QSignalBlocker blocker(m_refreshSlider);
        m_refreshSlider->setValue(minutes);
    }
    m_refreshTimer->stop();
    if (minutes > 0)
        m_refreshTimer->start(std::chrono::minutes(minutes));
}

void KanbanScreen::tick() {
    // A tick while anything runs is skipped, not delayed.
    if (m_dialogOpen || m_loading || m_preparing || m_busy)
        return;
    load();
}

// column() and shownCards() both take their filter from here, so the cards drawn and the ids
// reported follow the same criteria.
KanbanBoardView::Filter KanbanScreen::filter() const {
    return {m_priority, double(m_minimumProgress), m_filterText->text()};
}

// Puts the card filters and the view settings of the boards back to their defaults. The template,
// the period and the open-only choice stay, so no request is sent. Each widget is changed with its
// signals blocked, and the single refresh() at the end redraws once instead of once per widget.
void KanbanScreen::resetFilters() {
    m_priority.clear();
    {
        const QSignalBlocker blockSlider(m_progressSlider);
        m_progressSlider->setValue(0);
    }
    m_minimumProgress = 0;
    // Set by hand because the slider handler that writes this label was blocked above.
    m_progressText->setText(QStringLiteral("0%"));
    {
        const QSignalBlocker blockText(m_filterText);
        m_filterText->clear();
    }
    m_hideNonMatching = true;
    {
        const QSignalBlocker blockHide(m_hide);
        m_hide->setChecked(true);
    }
    m_collapsed.clear();
    m_reversed.clear();
    m_wide.clear();
    m_hidden.clear();
    m_rotation.clear();
    refresh();
}

// Flips membership: remove() returns true when the id was in the set, and then nothing is
// inserted. The sets are keyed by board id and load() leaves them alone, so a view setting
// outlives a reload.
void KanbanScreen::toggle(QSet<QString>& set, const QString& id) {
    if (!set.remove(id))
        set.insert(id);
    rebuildBoards();
}

// Brings the widgets in line with the members. Code that changes m_loading, m_busy, m_error,
// m_template or m_pendingCreateId calls this afterwards, as nothing else carries those values to
// the page.
void KanbanScreen::refresh() {
    const bool working = m_loading || m_busy;
    m_progressBar->setVisible(working);
    m_errorBanner->setVisible(m_error.has_value());
    if (m_error)
        m_errorText->setText(NorvaneErrorText::localize(*m_error));
    // During loading the text stays hidden, because m_template is still empty until prepare() has
    // chosen one.
    m_emptyText->setVisible(!m_loading && m_template.isEmpty());

    QList<NvValueEntry> templates;
    for (const Row& row : KanbanBoardView::templates(m_lookups))
        templates.append({KanbanCardRows::optionCode(row), KanbanCardRows::optionLabel(row)});
    m_templateList->setEntries(templates);
    m_templateList->setValue(m_template);
    // While a request or a write runs, picking another template or priority has no effect here:
    // the callbacks are removed, and the setValue() calls on the next refresh put the lists back
    // to the members.
    if (working) {
        m_templateList->setChangeCallback({});
        m_priorityList->setChangeCallback({});
    } else {
        m_templateList->setChangeCallback([this](const QVariant& value) {
            m_template = value.toString();
            load();
        });
        m_priorityList->setChangeCallback([this](const QVariant& value) {
            m_priority = value.toString();
            rebuildBoards();
        });
    }
    m_priorityList->setValue(m_priority);
    m_openOnly->setEnabled(!m_loading);
    // A pending id means that a creation has been started and not confirmed, so the next click
    // repeats it with that id instead of starting a new card.
    m_createButton->setText(m_pendingCreateId ? QStringLiteral("CONFIRMAR CRIAÇÃO") : QStringLiteral("CRIAR"));
    m_createButton->setEnabled(!m_busy && !m_loading);
    m_reloadButton->setEnabled(!m_loading);
    rebuildBoards();
}

// Asks columnCards() with the same arguments as column(), so the order matches the page, including
// reversal and rotation. Hidden, collapsed and unknown boards give an empty list.
QStringList KanbanScreen::shownCards(const QString& boardId) const {
    QStringList ids;
    if (m_hidden.contains(boardId) || m_collapsed.contains(boardId))
        return ids;
    for (const KanbanBoard& board : m_boards) {
        if (board.id() != boardId)
            continue;
        for (const KanbanCard& card : KanbanBoardView::columnCards(board, filter(), m_hideNonMatching,
                                                                   m_reversed.contains(boardId),
                                                                   m_rotation.value(boardId)))
            ids.append(card.id());
        break;
    }
    return ids;
}

// Discards the old columns and builds new ones from m_boards and the view settings. Pointers to a
// column or a card tile must not be kept across a call.
void KanbanScreen::rebuildBoards() {
    auto* flow = static_cast<WorkspaceFlowLayout*>(m_boardArea->layout());
    while (QLayoutItem* item = flow->takeAt(0)) {
        // The column may be handling the click or the drop that led here: it leaves the
        // page at once and goes on a later turn of the event loop.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller. Deleting the item does not delete its
        // widget, which is dealt with separately above.
        delete item;
    }
    QList<QWidget*> columns;
    for (const KanbanBoard& board : m_boards) {
        if (!m_hidden.contains(board.id()))
            columns.append(column(board));
    }
    // The flow centres the items of a line: columns of one height keep their tops level.
    int height = 0;
    for (QWidget* c : columns)
        height = std::max(height, c->sizeHint().height());
    for (QWidget* c : columns) {
        c->setMinimumHeight(height);
        flow->addWidget(c);
    }
    // The test is on m_boards, not on the columns drawn, so the area stays visible even when each
    // board has been hidden.
    m_boardArea->setVisible(!m_boards.isEmpty());
    emit changed();
}

// A drag carries only ids, so the card is looked up in the boards held now. If a reload has
// removed it from that board meanwhile, the result is empty and the drop does nothing. The card is
// returned as a copy, independent of m_boards.
std::optional<KanbanCard> KanbanScreen::findCard(const QString& cardId, const QString& boardId) const {
    for (const KanbanBoard& board : m_boards) {
        if (board.id() != boardId)
            continue;
        for (const KanbanCard& card : board.cards()) {
            if (card.id() == cardId)
                return card;
        }
    }
    return std::nullopt;
}

// Builds one column from the board and the settings stored under its id. The frame gets two
// callbacks, one that decides whether a dragged card may land and one that carries out the drop;
// both go through a QPointer, so they do nothing once the page is gone.
QWidget* KanbanScreen::column(const KanbanBoard& board) {
    const QString id = board.id();
    QPointer<KanbanScreen> self(this);
    auto* frame = new KanbanBoardColumn(
        id,
        [self, id](const QString& cardId, const QString& fromBoard) {
            // Drops are refused for the whole of a move or creation, as move() would ignore them
            // anyway.
            if (!self || self->m_busy)
                return false;
            const std::optional<KanbanCard> card = self->findCard(cardId, fromBoard);
            return card && KanbanBoardView::accepts(self->m_boards, *card, id);
        },
        [self, id](const QString& cardId, const QString& fromBoard) {
            if (!self)
                return;
            const std::optional<KanbanCard> card = self->findCard(cardId, fromBoard);
            for (const KanbanBoard& target : self->m_boards) {
                if (card && target.id() == id) {
                    // move() takes the card and the board by value, so both survive the reload
                    // that replaces m_boards while the move is still running.
                    self->move(*card, target);
                    return;
                }
            }
        },
        m_boardArea);
    // A column is 320 wide, or 420 when widened, but no more than the page less 40 and never under
    // 200. On a page of 1000 that gives 320 or 420, on one of 390 it gives 320 or 350, and on one
    // of 220 it gives 200. The width is taken when the column is built, so a resized page applies
    // it at the next rebuild.
    const int width = std::min(m_wide.contains(id) ? 420 : 320, std::max(200, this->width() - 40));
    frame->setFixedWidth(width);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(6);
    auto* colourBar = new QFrame(frame);
    colourBar->setFixedHeight(4);
    colourBar->setStyleSheet(QStringLiteral("background:%1;").arg(kanbanColor(board.color()).name()));
    layout->addWidget(colourBar);

    const QList<KanbanCard> cards = KanbanBoardView::columnCards(board, filter(), m_hideNonMatching,
                                                                 m_reversed.contains(id), m_rotation.value(id));
    auto* header = new QHBoxLayout;
    // One arg() call with three values fills the places in a single pass, so a title that itself
    // contains %2 is left as it is. The first number counts the cards that columnCards() returned,
    // so it can differ from the board's total, and it stays visible on a collapsed column.
    auto* title = new QLabel(QStringLiteral("%1 (%2 / %3)").arg(board.title(), QString::number(cards.size()), board.capacity()),
                             frame);
    title->setObjectName(QStringLiteral("boardTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    // Each handler ends in rebuildBoards(), which removes the very button that was clicked; this
    // works because the old column is deleted later, not at once. The page is the connection's
    // context, so its destruction cuts the link.
    const auto add = [&](const QString& text, const QString& tip, const QString& name, auto action) {
        QToolButton* button = smallButton(text, tip, name, frame);
        connect(button, &QToolButton::clicked, this, action);
        header->addWidget(button);
        return button;
    };
    add(QStringLiteral("⇅"), QStringLiteral("Inverter ordem dos cartões"), QStringLiteral("boardReverse"),
        [this, id] { toggle(m_reversed, id); });
    add(QStringLiteral("↔"), QStringLiteral("Ajustar largura"), QStringLiteral("boardWide"),
        [this, id] { toggle(m_wide, id); });
    add(QStringLiteral("✕"), QStringLiteral("Esconder coluna"), QStringLiteral("boardHide"), [this, id] {
        // Only resetFilters() empties m_hidden, so a hidden column does not come back with a
        // reload.
        m_hidden.insert(id);
        rebuildBoards();
    });
    const bool empty = cards.isEmpty();
    add(QStringLiteral("⤓"), QStringLiteral("Primeiro para último"), QStringLiteral("boardFirstToLast"),
        [this, id, empty] {
            if (empty)
                return;
            // The subscript creates a missing entry as 0. The two rotation buttons share this
            // counter: two clicks here and one on the opposite button leave 1. It is kept
            // unbounded and passed to columnCards() as it stands.
            m_rotation[id] += 1;
            rebuildBoards();
        });
    add(QStringLiteral("⤒"), QStringLiteral("Último para primeiro"), QStringLiteral("boardLastToFirst"),
        [this, id, empty] {
            if (empty)
                return;
            m_rotation[id] -= 1;
            rebuildBoards();
        });
    const bool collapsed = m_collapsed.contains(id);
    add(collapsed ? QStringLiteral("▸") : QStringLiteral("▾"),
        collapsed ? QStringLiteral("Expandir coluna") : QStringLiteral("Recolher coluna"), QStringLiteral("boardCollapse"),
        [this, id] { toggle(m_collapsed, id); });
    layout->addLayout(header);

    if (!collapsed) {
        frame->setMinimumHeight(296);
        if (cards.isEmpty()) {
            auto* none = new QLabel(QStringLiteral("Sem cartões"), frame);
            none->setObjectName(QStringLiteral("boardNoCards"));
            none->setAlignment(Qt::AlignCenter);
            layout->addWidget(none);
        }
        const KanbanBoardView::Filter current = filter();
        for (const KanbanCard& card : cards) {
            // The actions hold a QPointer because a tile can outlive its place on the page until
            // the event loop deletes it. open() and move() copy the card they are given, so they
            // do not depend on the tile either.
            KanbanCardTile::Actions actions;
            actions.open = [self](const KanbanCard& c) {
                if (self)
                    self->open(c);
            };
            actions.move = [self](const KanbanCard& c, const KanbanBoard& target) {
                if (self)
                    self->move(c, target);
            };
            // With hiding switched off, cards that miss the filter can be in the list too, so the
            // tile is told whether its card matches. m_busy is fixed at construction; the tiles
            // follow it because refresh() rebuilds them whenever it changes.
            layout->addWidget(new KanbanCardTile(card, KanbanBoardView::matches(card, current), m_busy,
                                                 KanbanBoardView::moveTargets(m_boards, card), actions, frame));
        }
    }
    layout->addStretch(1);
    return frame;
}

// Text that is not an ISO date parses to an invalid QDate, and that is what the picker starts
// with. A cancelled picker leaves the field and the boards untouched.
QCoro::Task<void> KanbanScreen::pickDate(QLineEdit* field) {
    QPointer<KanbanScreen> self(this);
    QPointer<QLineEdit> target(field);
    QCoro::Task<std::optional<QDate>> picking = pickKanbanDate(this, QDate::fromString(field->text(), Qt::ISODate));
    const std::optional<QDate> date = co_await picking;
    if (!self || !target || !date)
        co_return;
    target->setText(date->toString(Qt::ISODate));
    // Called explicitly because setText() does not emit returnPressed, the signal that reloads
    // after typing.
    load();
}

// First step of the page, and also the retry when no lookups have arrived. m_loading is set here
// and stays set across the hand-over to load(), so the progress bar does not flicker between the
// two requests.
QCoro::Task<void> KanbanScreen::prepare() {
    QPointer<KanbanScreen> self(this);
    m_loading = true;
    m_preparing = true;
    m_error.reset();
    refresh();
    try {
        // The local pointer keeps the service alive until the reply is in, even if the page and
        // its own pointer are destroyed during the wait.
        const std::shared_ptr<KanbanService> service = m_service;
        QCoro::Task<QList<Row>> pending = service->lookups();
        const QList<Row> rows = co_await pending;
        if (!self)
            co_return;
        m_lookups = rows;
        const QList<Row> templates = KanbanBoardView::templates(rows);
        m_template = templates.isEmpty() ? QString() : KanbanCardRows::optionCode(templates.first());
        m_preparing = false;
        // load() returns at once for an empty template and would leave m_loading set, so that case
        // is finished here.
        if (m_template.isEmpty()) {
            m_loading = false;
            refresh();
            co_return;
        }
        QCoro::Task<void> loading = load();
        co_await loading;
    } catch (...) {
        if (!self)
            co_return;
        m_preparing = false;
        m_loading = false;
        m_error = NorvaneErrorText::forDisplay(std::current_exception());
        refresh();
    }
}

// Reads the boards with the template, period and open-only choice as they stand at the call.
// Overlapping calls are allowed and the last one started wins. On failure m_boards is not touched,
// so the previous boards remain under the error banner.
QCoro::Task<void> KanbanScreen::load() {
    if (m_template.isEmpty())
        co_return;
    QPointer<KanbanScreen> self(this);
    // If one load holds 5 and a second starts with 6, the reply to the first finds 6 and returns
    // without changing anything. m_loading then stays set until the second one answers.
    const quint64 generation = ++m_generation;
    m_loading = true;
    m_error.reset();
    refresh();
    try {
        const Row fields = KanbanBoardView::queryFields(m_template, m_session.user(), m_begin->text(), m_end->text(),
                                                        m_openOnly->isChecked());
        const std::shared_ptr<KanbanService> service = m_service;
        QCoro::Task<QList<KanbanBoard>> pending = service->boards(fields);
        QList<KanbanBoard> boards = co_await pending;
        if (!self || m_generation != generation)
            co_return;
        m_boards = std::move(boards);
        m_loading = false;
        refresh();
    } catch (...) {
        if (!self || m_generation != generation)
            co_return;
        m_loading = false;
        m_error = NorvaneErrorText::forDisplay(std::current_exception());
        refresh();
    }
}

// The card is not shifted locally: it appears in its new column only after the service has
// accepted the move and load() has read the boards. A drop on the card's own board sends nothing.
// m_busy is held until that reload is over, so no second move starts from outdated boards.
QCoro::Task<void> KanbanScreen::move(KanbanCard card, KanbanBoard board) {
    if (m_busy || card.boardId() == board.id())
        co_return;
    QPointer<KanbanScreen> self(this);
    m_busy = true;
    m_error.reset();
    refresh();
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and dealt
    // with after the block.
    std::exception_ptr failure;
    try {
        const std::shared_ptr<KanbanService> service = m_service;
        QCoro::Task<void> writing = service->moveCard(card.id(), board.id());
        co_await writing;
        if (self) {
            QCoro::Task<void> loading = load();
            co_await loading;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure && WriteOutcome::unknown(failure)) {
        // No reply: the card may have moved. The boards are read again to show where it is.
        QCoro::Task<void> loading = load();
        co_await loading;
        if (!self)
            co_return;
        // Set after the reload because load() clears m_error when it starts.
        m_error = WriteOutcome::failureText(failure, WriteOutcome::readBackAdvice());
    } else if (failure) {
        // The boards are not read again here: m_boards was never changed, so the card is still
        // shown where it was.
        m_error = NorvaneErrorText::forDisplay(failure);
    }
    m_busy = false;
    refresh();
}

// The id is made here and not by the service, and it stays in m_pendingCreateId until a creation
// succeeds. If the first attempt fails with id X, the next click sends X again.
QCoro::Task<void> KanbanScreen::create() {
    if (m_busy || m_template.isEmpty())
        co_return;
    QPointer<KanbanScreen> self(this);
    m_busy = true;
    m_error.reset();
    if (!m_pendingCreateId)
        m_pendingCreateId = KanbanService::newId();
    // A copy, because the member is reset below before the id goes into the card for the dialog.
    const QString id = *m_pendingCreateId;
    refresh();
    try {
        const std::shared_ptr<KanbanService> service = m_service;
        QCoro::Task<void> writing = service->createCard(id, m_template);
        co_await writing;
        if (!self)
            co_return;
        m_pendingCreateId.reset();
        // Must come before open(), which returns at once while m_busy is set.
        m_busy = false;
        refresh();
        // The dialog gets a card made of just the new id and a default label; the boards have not
        // been read again yet. That happens when open() ends.
        KanbanObject values;
        values.insert(QStringLiteral("id"), JsonTextValue::string(id));
        values.insert(QStringLiteral("label"), JsonTextValue::string(QStringLiteral("Novo cartão")));
        QCoro::Task<void> opening = open(KanbanCard(values, QString()));
        co_await opening;
        co_return;
    } catch (...) {
        if (self) {
            const std::exception_ptr error = std::current_exception();
            QString text;
            try {
                // Rethrown to tell the types apart: a NorvaneException supplies its own message,
                // anything else goes through forDisplay().
                std::rethrow_exception(error);
            } catch (const NorvaneException& e) {
                text = e.message();
            } catch (...) {
                text = NorvaneErrorText::forDisplay(std::current_exception());
            }
            m_error = text + QStringLiteral("\nA próxima tentativa usa o mesmo identificador para não duplicar o cartão.");
        }
    }
    if (!self)
        co_return;
    m_busy = false;
    // The id is still pending here, so this also changes the button to ask for a confirmation.
    refresh();
}

// Allows one dialog at a time and none during a write. While m_dialogOpen is set, tick() skips its
// reloads.
QCoro::Task<void> KanbanScreen::open(KanbanCard card) {
    if (m_busy || m_dialogOpen)
        co_return;
    QPointer<KanbanScreen> self(this);
    m_dialogOpen = true;
    auto* dialog = new KanbanCardDialog(m_service, card, m_lookups, this);
    // The dialog deletes itself on closing, so the pointer must not be used after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    co_await finished;
    if (!self)
        co_return;
    m_dialogOpen = false;
    // The dialog's result is not looked at: the boards are read again even if it was cancelled.
    QCoro::Task<void> loading = load();
    co_await loading;
}
