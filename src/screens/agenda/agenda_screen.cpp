/*
 * Shows the appointments of a period as a month, a week, a day by hours or a list, and opens the
 * editor for new and existing ones. The view and the focus day give a date range, which shift
 * writes into the two date fields; load reads those fields back, so a range typed by hand takes
 * the same path. The constructor calls prepare, which fetches the lookups, fills the filters and
 * then starts the first load. State changes reach the screen through refresh, which shows either
 * the spinner or a newly built calendar. Each load takes a number from m_requests, and a reply
 * with an outdated number is dropped.
 */
#include "screens/agenda/agenda_screen.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <utility>

#include "models/plain_tool_tip.h"
#include "screens/agenda/agenda_editor.h"
#include "services/agenda/agenda_lookups.h"
#include "services/agenda/agenda_service.h"
#include "services/clock.h"
#include "services/norvane_error_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"

namespace {

constexpr int filterWidth = 180;
constexpr int dateWidth = 155;
constexpr int searchWidth = 190;
// The cell heights are minimums: the month and week grids let a cell grow when its event boxes
// need more room.
constexpr int monthCellHeight = 95;
constexpr int weekCellHeight = 180;
constexpr int hourRowHeight = 48;
constexpr int hourLabelWidth = 66;

const QColor teal(0x08, 0x75, 0x8A);

// A frame that runs a step when it is tapped. A tap on a tappable child runs only the
// child's step.
class TapFrame : public QFrame {
public:
    explicit TapFrame(std::function<void()> onTap, QWidget* parent = nullptr)
        : QFrame(parent), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Accepting the press makes this frame the one that receives the release, and keeps a tappable
    // parent from seeing the press at all.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // A press that is dragged off the frame before the button is released does nothing, as
        // with a normal button.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Names and server messages are shown literally, so that text resembling HTML is not rendered as
// markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A small caption above a filter field.
QWidget* captioned(const QString& caption, QWidget* field) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* label = new QLabel(caption, box);
    label->setTextFormat(Qt::PlainText);
    QFont small = label->font();
    // Relative to the widget's own font: 10 pt becomes 8.5 pt.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    label->setFont(small);
    layout->addWidget(label);
    layout->addWidget(field);
    return box;
}

// Builds a style sheet colour whose alpha runs from 0 to 255: an opacity of 0.15 gives int(38.25),
// so 38. The colour's own alpha is ignored.
QString tinted(const QColor& colour, qreal opacity) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(int(opacity * 255));
}

}  // namespace

// The order matters: filterLine and navigationLine create the fields, buttons and chips that
// refresh uses, and the date fields must hold a range before refresh asks for the title.
AgendaScreen::AgendaScreen(QPointer<NorvaneService> service, NorvaneSession session, QWidget* parent)
    : QWidget(parent), m_service(std::move(service)), m_session(std::move(session)) {
    setObjectName(QStringLiteral("agendaScreen"));
    m_focus = Clock::currentDateTime().date();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QToolButton* back = nullptr;
    layout->addWidget(PageTopBar::build(QStringLiteral("Voltar"),
                                        QStringLiteral("Agenda · ") + m_session.companyDescription(), &back, this));
    back->setObjectName(QStringLiteral("pageBack"));
    connect(back, &QToolButton::clicked, this, [this] { PageStack::closePage(this); });

    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 12, 16, 12);
    contentLayout->setSpacing(10);
    contentLayout->addWidget(filterLine());
    contentLayout->addWidget(navigationLine());
    m_error = plainLabel(QString(), content);
    m_error->setObjectName(QStringLiteral("agendaError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    m_error->hide();
    contentLayout->addWidget(m_error);

    m_body = new QStackedWidget(content);
    // The spinner must be added first and the calendar second, because refresh selects them by
    // index 0 and 1.
    auto* spinnerPage = new QWidget(m_body);
    auto* spinnerLayout = new QVBoxLayout(spinnerPage);
    auto* spinner = new BusyIndicator(spinnerPage, 32);
    spinner->setObjectName(QStringLiteral("agendaSpinner"));
    spinnerLayout->addStretch(1);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    spinnerLayout->addStretch(2);
    m_body->addWidget(spinnerPage);
    m_calendarScroll = new QScrollArea(m_body);
    m_calendarScroll->setObjectName(QStringLiteral("agendaCalendar"));
    m_calendarScroll->setWidgetResizable(true);
    m_calendarScroll->setFrameShape(QFrame::NoFrame);
    m_calendarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->addWidget(m_calendarScroll);
    contentLayout->addWidget(m_body, 1);
    layout->addWidget(content, 1);

    const AgendaRange today = AgendaCalendar::rangeFor(m_view, m_focus);
    m_start->setText(AgendaCalendar::dateText(today.start));
    m_end->setText(AgendaCalendar::dateText(today.end));
    // The lookups have not arrived yet. prepare fills the filters again once they have.
    fillFilters();
    refresh();
    // Runs up to its first wait and then returns here; the rest follows from the event loop.
    prepare();
}

AgendaScreen::~AgendaScreen() {
    // A reply still on its way finds a newer request and is dropped.
    ++m_requests;
}

QString AgendaScreen::rangeStart() const { return m_start->text(); }
QString AgendaScreen::rangeEnd() const { return m_end->text(); }

// Built from the text in the date fields as well as the view and the focus day, so a typed date
// shows in the title at the next refresh and not while typing.
QString AgendaScreen::periodTitle() const {
    return AgendaCalendar::periodTitle(m_view, m_focus, m_start->text(), m_end->text());
}

QWidget* AgendaScreen::filterLine() {
    auto* line = new QWidget(this);
    auto* flow = new WorkspaceFlowLayout(line, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    m_stateFilter = filter(QStringLiteral("agendaStateFilter"), QStringLiteral("Estado"));
    m_positionFilter = filter(QStringLiteral("agendaPositionFilter"), QStringLiteral("Posicao"));
    m_attendantFilter = filter(QStringLiteral("agendaAttendantFilter"), QStringLiteral("Atendente"));
    flow->addWidget(captioned(QStringLiteral("Estado"), m_stateFilter));
    flow->addWidget(captioned(QStringLiteral("Posição"), m_positionFilter));
    flow->addWidget(captioned(QStringLiteral("Atendente"), m_attendantFilter));
    // dateField also sets m_start, and the next call m_end. Nothing may read the range before this
    // line has been built.
    flow->addWidget(captioned(QStringLiteral("De"), dateField(QStringLiteral("De"), &m_start)));
    flow->addWidget(captioned(QStringLiteral("A"), dateField(QStringLiteral("A"), &m_end)));
    m_search = new QLineEdit(line);
    m_search->setObjectName(QStringLiteral("agendaSearch"));
    m_search->setPlaceholderText(QStringLiteral("Pesquisa"));
    m_search->setFixedWidth(searchWidth);
    flow->addWidget(captioned(QStringLiteral("Pesquisa"), m_search));
    m_searchButton = new QPushButton(QStringLiteral("Pesquisar"), line);
    m_searchButton->setObjectName(QStringLiteral("agendaSearchButton"));
    const QPointer<AgendaScreen> self(this);
    connect(m_searchButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->load();
    });
    // Goes through the button because click does nothing on a disabled one, so Enter cannot start
    // a search while another is loading.
    connect(m_search, &QLineEdit::returnPressed, m_searchButton, &QPushButton::click);
    flow->addWidget(m_searchButton);
    return line;
}

// The kind is kept as a property of the box so that fillFilters can find the options and the
// stored value that belong to it.
QComboBox* AgendaScreen::filter(const QString& objectName, const QString& kind) {
    auto* box = new QComboBox(this);
    box->setObjectName(objectName);
    box->setFixedWidth(filterWidth);
    box->setProperty("lookupKind", kind);
    // The lookup kind is spelled without accents; the user sees the accented word.
    box->setToolTip(kind == u"Posicao" ? QStringLiteral("Posição") : kind);
    connect(box, &QComboBox::activated, this, [this, box, kind](int index) {
        // An option without a code is stored as "%", so the query never gets an empty value from
        // these boxes.
        QString value = index >= 0 ? box->itemData(index).toString() : QString();
        if (value.isEmpty())
            value = QStringLiteral("%");
        // A choice narrows the next search; it does not search by itself.
        if (kind == u"Estado")
            m_state = value;
        else if (kind == u"Posicao")
            m_position = value;
        else
            m_attendant = value;
    });
    return box;
}

// Runs once before the lookups arrive and again after, so each box is emptied first. The stored
// filter values are read and not changed.
void AgendaScreen::fillFilters() {
    for (QComboBox* box : {m_stateFilter, m_positionFilter, m_attendantFilter}) {
        const QString kind = box->property("lookupKind").toString();
        const QString value = kind == u"Estado" ? m_state : kind == u"Posicao" ? m_position : m_attendant;
        // Keeps clearing and refilling the box from sending change signals. It lasts until the end
        // of this pass of the loop.
        const QSignalBlocker blocker(box);
        box->clear();
        const QFontMetrics metrics(box->font());
        for (const LookupValue& option : AgendaLookups::filterOptions(m_lookups, kind)) {
            // Leaves 180 - 40 = 140 pixels for the text. Longer descriptions end in an ellipsis,
            // and the tool tip holds the full one.
            box->addItem(metrics.elidedText(option.description, Qt::ElideRight, filterWidth - 40), option.code);
            box->setItemData(box->count() - 1, plainToolTip(option.description), Qt::ToolTipRole);
        }
        // findData gives -1 for a value that is not offered; the first option is shown then.
        box->setCurrentIndex(std::max(0, box->findData(AgendaLookups::shownFilter(m_lookups, kind, value))));
    }
}

// Returns the box with the field and its calendar button, and hands the field itself back through
// the second parameter. Unlike the date in the editor, this field can be typed into, so load has
// to check what it holds.
QWidget* AgendaScreen::dateField(const QString& label, QLineEdit** field) {
    auto* box = new QWidget(this);
    box->setFixedWidth(dateWidth);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* edit = new QLineEdit(box);
    edit->setObjectName(label == u"De" ? QStringLiteral("agendaStart") : QStringLiteral("agendaEnd"));
    edit->setPlaceholderText(label);
    edit->setToolTip(label);
    auto* button = new QToolButton(box);
    button->setObjectName(edit->objectName() + QStringLiteral("Button"));
    button->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Calendar));
    button->setToolTip(QStringLiteral("Escolher ") + label);
    const QPointer<AgendaScreen> self(this);
    connect(button, &QToolButton::clicked, this, [self, edit] {
        if (self)
            self->pickDate(edit);
    });
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    *field = edit;
    return box;
}

// Serves both date fields. The screen and the field are checked after the wait, since either may
// be destroyed while the calendar is open. Text that is not a date opens it on today.
QCoro::Task<void> AgendaScreen::pickDate(QLineEdit* field) {
    const QPointer<AgendaScreen> self(this);
    const QPointer<QLineEdit> target(field);
    const QDate initial = AgendaCalendar::readDate(field->text()).value_or(Clock::currentDateTime().date());
    const std::optional<QDate> picked =
        co_await DatePickerDialog::pick(this, initial, QDate(1900, 1, 1), QDate(2100, 1, 1));
    // Picking a day fills the field; the next search takes it.
    if (self && target && picked)
        target->setText(AgendaCalendar::dateText(*picked));
}

QWidget* AgendaScreen::navigationLine() {
    auto* line = new QWidget(this);
    // The chip of the view on screen is filled.
    line->setStyleSheet(QStringLiteral("QPushButton:checked { background: %1; }")
                            .arg(NorvaneTheme::primaryContainer().name()));
    auto* flow = new WorkspaceFlowLayout(line, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    // Makes the three stepping buttons alike. The lambda is used within this function only; what
    // outlives it is the step, which is moved into the connection and ends with the screen.
    const auto button = [this, line, flow](const QString& objectName, const QString& text, std::function<void()> step) {
        auto* pushButton = new QPushButton(text, line);
        pushButton->setObjectName(objectName);
        pushButton->setProperty("variant", QStringLiteral("outlined"));
        connect(pushButton, &QPushButton::clicked, this, std::move(step));
        flow->addWidget(pushButton);
        return pushButton;
    };
    button(QStringLiteral("agendaPrevious"), QStringLiteral("Anterior"), [this] { shift(-1); });
    button(QStringLiteral("agendaNext"), QStringLiteral("Seguinte"), [this] { shift(1); });
    button(QStringLiteral("agendaToday"), QStringLiteral("Hoje"), [this] { goToToday(); });
    m_title = plainLabel(QString(), line);
    m_title->setObjectName(QStringLiteral("agendaTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    m_title->setMinimumWidth(200);
    flow->addWidget(m_title);
    // The id of each chip is the number of its view. refresh uses it to find the chip to check,
    // and the click handler turns it back into the view.
    m_chips = new QButtonGroup(line);
    m_chips->setExclusive(true);
    const std::pair<AgendaView, QString> chips[] = {{AgendaView::Month, QStringLiteral("Mês")},
                                                    {AgendaView::Week, QStringLiteral("Semana")},
                                                    {AgendaView::Day, QStringLiteral("Dia")},
                                                    {AgendaView::Agenda, QStringLiteral("Agenda")}};
    for (const auto& [view, text] : chips) {
        auto* chip = new QPushButton(text, line);
        chip->setObjectName(QStringLiteral("agendaView") + QString::number(int(view)));
        chip->setCheckable(true);
        chip->setProperty("variant", QStringLiteral("outlined"));
        m_chips->addButton(chip, int(view));
        flow->addWidget(chip);
    }
    // idClicked comes from a click by the user. The setChecked in refresh does not emit it, so
    // redrawing does not start another load.
    connect(m_chips, &QButtonGroup::idClicked, this, [this](int id) { changeView(AgendaView(id)); });
    m_newButton = new QPushButton(QStringLiteral("+ Nova marcação"), line);
    m_newButton->setObjectName(QStringLiteral("agendaNew"));
    const QPointer<AgendaScreen> self(this);
    // Neither an event nor a slot is given, so openEditor starts a blank appointment on the focus
    // day at 00:00.
    connect(m_newButton, &QPushButton::clicked, this, [self] {
        if (self)
            self->openEditor(std::nullopt, std::nullopt);
    });
    flow->addWidget(m_newButton);
    return line;
}

// Without the lookups no appointments are fetched: the error is shown above an empty calendar, and
// loadFinished is still emitted.
QCoro::Task<void> AgendaScreen::prepare() {
    const QPointer<AgendaScreen> self(this);
    QList<Row> lookups;
    try {
        QCoro::Task<QList<Row>> request = AgendaService::lookups(m_service, m_session);
        lookups = co_await request;
    } catch (const std::exception& error) {
        if (!self)
            co_return;
        self->m_loading = false;
        self->setError(NorvaneErrorText::forDisplay(error));
        self->refresh();
        emit self->loadFinished();
        co_return;
    }
    // After a wait the members are reached through self, because the screen may have been closed
    // in the meantime.
    if (!self)
        co_return;
    self->m_lookups = lookups;
    // Comes before the load because that disables the filters and shows the spinner; the boxes
    // then already hold their options.
    self->fillFilters();
    co_await self->load();
}

// An unreadable range sends no query and leaves the appointments already held as they are.
// Otherwise they are cleared first, so a failed load ends with an empty calendar and the error.
QCoro::Task<void> AgendaScreen::load() {
    const std::optional<AgendaRange> range = AgendaCalendar::readRange(m_start->text(), m_end->text());
    if (!range) {
        setError(QStringLiteral("Indique um intervalo de datas válido."));
        refresh();
        emit loadFinished();
        co_return;
    }
    // If a load with number 5 is waiting and the user steps on, the next one gets 6. When the
    // reply to 5 arrives, 5 no longer equals m_requests, and it is dropped without touching the
    // screen or emitting loadFinished.
    const quint64 request = ++m_requests;
    m_loading = true;
    setError(QString());
    m_events.clear();
    refresh();
    AgendaQuery query;
    // Everything the query needs is copied before the wait, so edits to the fields meanwhile
    // affect the next search and not this one.
    query.start = m_start->text();
    query.end = m_end->text();
    query.state = m_state;
    query.position = m_position;
    query.attendant = m_attendant;
    query.search = m_search->text();
    const QPointer<AgendaScreen> self(this);
    QList<Row> rows;
    // The error is only noted in the catch block, so that the check below drops an outdated
    // failure just like an outdated list.
    QString failure;
    try {
        QCoro::Task<QList<Row>> events = AgendaService::events(m_service, m_session, query);
        rows = co_await events;
    } catch (const std::exception& error) {
        failure = NorvaneErrorText::forDisplay(error);
    }
    // Only the latest request of a page still shown is used.
    if (!self || self->m_requests != request)
        co_return;
    // Reached by the latest request alone; an older reply must not hide the spinner of a newer
    // one.
    self->m_loading = false;
    if (!failure.isEmpty()) {
        self->setError(failure);
    } else {
        self->m_events = AgendaEvents::fromRows(rows);
        // The range is kept so that dayCell can tell days that were asked for from days that
        // merely fill the grid.
        self->m_loadedRange = range;
        // Makes the calendar follow a range typed by hand: in the day view, a range from the 3rd
        // to the 5th shows the 3rd. The next step forward or back also starts from there.
        self->m_focus = range->start;
    }
    self->refresh();
    emit self->loadFinished();
}

// Moves the focus day by n periods of the current view, then overwrites both date fields with the
// matching range, including one typed by hand. changeView and goToToday pass 0 to fit the range to
// a new view or day and load it.
void AgendaScreen::shift(int n) {
    m_focus = AgendaCalendar::shifted(m_view, m_focus, n);
    const AgendaRange range = AgendaCalendar::rangeFor(m_view, m_focus);
    m_start->setText(AgendaCalendar::dateText(range.start));
    m_end->setText(AgendaCalendar::dateText(range.end));
    load();
}

void AgendaScreen::changeView(AgendaView view) {
    m_view = view;
    shift(0);
}

void AgendaScreen::goToToday() {
    m_focus = Clock::currentDateTime().date();
    shift(0);
}

// The event and the slot are taken by value, because the coroutine outlives the tap that started
// it and a reload may replace the list of events meanwhile.
QCoro::Task<void> AgendaScreen::openEditor(std::optional<AgendaEvent> event, std::optional<QDateTime> slot) {
    const QPointer<AgendaScreen> self(this);
    std::optional<Row> record;
    if (event) {
        try {
            // An existing appointment is read again by its number, so the editor works on the full
            // current record and not on the entry in the calendar.
            QCoro::Task<Row> read = AgendaService::read(m_service, m_session, event->number);
            record = co_await read;
        } catch (const std::exception& error) {
            if (self) {
                // No dialog opens in this case, and neither editorShown nor editorFinished is
                // emitted.
                self->setError(NorvaneErrorText::forDisplay(error));
                self->refresh();
            }
            co_return;
        }
        if (!self)
            co_return;
    }
    // A tap on an hour brings its own slot. Otherwise the focus day at midnight is passed.
    const QDateTime at = slot.value_or(QDateTime(self->m_focus, QTime(0, 0)));
    // The screen is the parent, so closing it destroys the dialog too. The QPointer then turns
    // null, and the deleteLater below is skipped.
    QPointer<AgendaEditor> editor =
        new AgendaEditor(self->m_service, self->m_session, self->m_lookups, record, at, self.data());
    // Sent before the wait, so that a listener can get hold of the dialog while it is still in
    // use.
    emit self->editorShown(editor.data());
    const std::optional<int> result = co_await WidgetAwait::finished(editor.data());
    if (editor)
        editor->deleteLater();
    if (!self)
        co_return;
    // The editor accepts only after a confirmed write, so a cancelled dialog causes no reload. An
    // empty result is not equal to Accepted either. The load is started but not awaited, so
    // editorFinished does not wait for its reply.
    if (result == QDialog::Accepted)
        self->load();
    emit self->editorFinished();
}

// Both ends belong to the range. Before the first successful load there is no range, and no day
// counts as loaded.
bool AgendaScreen::inLoadedRange(const QDate& date) const {
    return m_loadedRange && date >= m_loadedRange->start && date <= m_loadedRange->end;
}

// An empty text clears the error and hides its label. m_errorText keeps the same text as the
// label.
void AgendaScreen::setError(const QString& text) {
    m_errorText = text;
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

// Needs calling after each change to the loading state, the view, the focus day or the events. The
// stepping buttons and the view chips stay enabled during a load, since a newer request simply
// replaces the older one.
void AgendaScreen::refresh() {
    m_searchButton->setEnabled(!m_loading);
    m_newButton->setEnabled(!m_loading);
    for (QComboBox* box : {m_stateFilter, m_positionFilter, m_attendantFilter})
        box->setEnabled(!m_loading);
    m_title->setText(periodTitle());
    if (QAbstractButton* chip = m_chips->button(int(m_view)))
        chip->setChecked(true);
    // The old calendar is left in place behind the spinner. Its scroll bar keeps the position that
    // rebuildCalendar reads when the reply is in.
    if (m_loading) {
        m_body->setCurrentIndex(0);
        return;
    }
    rebuildCalendar();
    m_body->setCurrentIndex(1);
    // Comes last, when the new calendar is in place and its page is the current one, because a
    // scroll bar limits a value to the range it has at that moment.
    restoreScroll();
}

void AgendaScreen::rebuildCalendar() {
    QWidget* calendar = nullptr;
    switch (m_view) {
    case AgendaView::Month:
        calendar = monthCalendar();
        break;
    case AgendaView::Week:
        calendar = weekCalendar();
        break;
    case AgendaView::Day:
        calendar = dayCalendar();
        break;
    case AgendaView::Agenda:
        calendar = agendaList();
        break;
    }
    // The same view of the same period opens where the user left it (a reload after a save
    // or a search); another period starts at its top.
    const bool samePeriod = m_shownView == m_view && m_shownFocus == m_focus;
    // Has to be read before the old calendar is taken out. Scrolled to 300 in the day view, a save
    // that reloads the same day returns to 300, while stepping to the next day gives 0.
    const int keptScroll = samePeriod ? m_calendarScroll->verticalScrollBar()->value() : 0;
    m_shownView = m_view;
    m_shownFocus = m_focus;
    // setWidget would delete the old calendar at once. Taking it out and deleting it later lets a
    // tap handler of one of its frames return first.
    if (QWidget* old = m_calendarScroll->takeWidget())
        old->deleteLater();
    m_calendarScroll->setWidget(calendar);
    m_keptScroll = keptScroll;
}

// The position is used once and then reset, so a later refresh cannot apply it again by mistake.
void AgendaScreen::restoreScroll() {
    if (m_keptScroll > 0)
        m_calendarScroll->verticalScrollBar()->setValue(m_keptScroll);
    m_keptScroll = 0;
}

// Row 0 holds the day names and the days follow from row 1, seven to a row.
QWidget* AgendaScreen::monthCalendar() {
    auto* grid = new QWidget;
    grid->setObjectName(QStringLiteral("agendaMonth"));
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(0);
    const QList<QDate> days = AgendaCalendar::monthGrid(m_focus);
    for (int column = 0; column < 7; ++column) {
        // Qt numbers the days from 1 for Monday, so the columns run from Monday to Sunday and the
        // list of days has to start on a Monday to match.
        auto* name = plainLabel(QLocale().dayName(column + 1, QLocale::ShortFormat), grid);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name, 0, column);
    }
    // The day with index 9 lands in row 1 + 9 / 7 = 2 and column 9 % 7 = 2, under Wednesday. Each
    // cell shows up to two events.
    for (int i = 0; i < days.size(); ++i)
        layout->addWidget(dayCell(days[i], 2, monthCellHeight), 1 + i / 7, i % 7);
    for (int column = 0; column < 7; ++column)
        layout->setColumnStretch(column, 1);
    // Six weeks end in row 6. The empty row 7 takes the spare height, so the cells are not
    // stretched to fill a tall window.
    layout->setRowStretch(7, 1);
    return grid;
}

// One row of taller cells, each with room for up to five events. The names again assume that the
// first day is a Monday.
QWidget* AgendaScreen::weekCalendar() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("agendaWeek"));
    auto* layout = new QGridLayout(row);
    layout->setSpacing(0);
    const QList<QDate> days = AgendaCalendar::weekDays(m_focus);
    for (int i = 0; i < days.size(); ++i) {
        auto* name = plainLabel(QLocale().dayName(i + 1, QLocale::ShortFormat), row);
        name->setAlignment(Qt::AlignCenter);
        layout->addWidget(name, 0, i);
        layout->addWidget(dayCell(days[i], 5, weekCellHeight), 1, i);
        layout->setColumnStretch(i, 1);
    }
    // Row 2 is empty and takes up the spare height below the cells.
    layout->setRowStretch(2, 1);
    return row;
}

// One day of the month or week grid. Tapping it moves the focus to that day and switches to the
// day view, which also loads that day; a tap on an event inside opens the event instead.
QWidget* AgendaScreen::dayCell(const QDate& date, int shownEvents, int minimumHeight) {
    const QPointer<AgendaScreen> self(this);
    auto* cell = new TapFrame([self, date] {
        if (!self)
            return;
        self->m_focus = date;
        self->changeView(AgendaView::Day);
    });
    cell->setObjectName(QStringLiteral("agendaDay-") + AgendaCalendar::dateText(date));
    cell->setMinimumHeight(minimumHeight);
    cell->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid #D0D7DA; background: white; }")
                            .arg(cell->objectName()));
    auto* layout = new QVBoxLayout(cell);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    auto* dateLabel = plainLabel(QLocale().toString(date, QLocale::ShortFormat), cell);
    QFont bold = dateLabel->font();
    bold.setBold(true);
    dateLabel->setFont(bold);
    if (date == Clock::currentDateTime().date())
        dateLabel->setStyleSheet(QStringLiteral("color: %1;").arg(teal.name()));
    layout->addWidget(dateLabel);
    // A month grid can hold days outside the loaded range. They keep their date but show no
    // events, as their events may not have been fetched.
    if (inLoadedRange(date)) {
        const QList<AgendaEvent> events = AgendaEvents::onDay(m_events, date);
        for (int i = 0; i < events.size() && i < shownEvents; ++i)
            layout->addWidget(eventBox(events[i]));
        // With six events and room for two, the first two are shown and then "+4".
        if (events.size() > shownEvents) {
            auto* more = plainLabel(QStringLiteral("+%1").arg(events.size() - shownEvents), cell);
            more->setObjectName(QStringLiteral("agendaMore"));
            layout->addWidget(more);
        }
    }
    layout->addStretch(1);
    return cell;
}

QWidget* AgendaScreen::eventBox(const AgendaEvent& event) {
    const QPointer<AgendaScreen> self(this);
    // The event is copied into the handler, because load clears m_events while the old box still
    // exists.
    auto* box = new TapFrame([self, event] {
        if (self)
            self->openEditor(event, std::nullopt);
    });
    box->setObjectName(QStringLiteral("agendaEvent-") + event.number);
    box->setStyleSheet(QStringLiteral("QFrame { background: %1; border-radius: 4px; }").arg(tinted(event.color, 0.15)));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(4, 2, 4, 2);
    auto* name = plainLabel(QString(), box);
    name->setWordWrap(true);
    // At most two lines of the name.
    const QFontMetrics metrics(name->font());
    name->setMaximumHeight(metrics.lineSpacing() * 2 + 2);
    name->setText(event.name);
    // The height limit may cut off a long name; the tool tip still gives all of it.
    name->setToolTip(plainToolTip(event.name));
    layout->addWidget(name);
    return box;
}

// The wider form of an event, with name and time, used in the day view and in the list. Like
// eventBox, it keeps its own copy of the event and opens the editor when tapped.
QWidget* AgendaScreen::eventTile(const AgendaEvent& event) {
    const QPointer<AgendaScreen> self(this);
    auto* tile = new TapFrame([self, event] {
        if (self)
            self->openEditor(event, std::nullopt);
    });
    tile->setObjectName(QStringLiteral("agendaTile-") + event.number);
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid #E0E4E6; border-radius: 6px; }")
                            .arg(tile->objectName()));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(0, 0, 8, 0);
    // Without a vertical limit the bar runs the full height of the tile. It has the event's colour
    // at full strength, where eventBox uses a faint tint.
    auto* bar = new QFrame(tile);
    bar->setFixedWidth(5);
    bar->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(event.color.name()));
    layout->addWidget(bar);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(4, 6, 0, 6);
    // An event without a name would otherwise leave an empty title line.
    auto* title = plainLabel(event.name.isEmpty() ? QStringLiteral("Sem descrição") : event.name, tile);
    title->setObjectName(QStringLiteral("agendaTileTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* subtitle = plainLabel(event.timeText(), tile);
    subtitle->setObjectName(QStringLiteral("agendaTileTime"));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    return tile;
}

// Builds all 24 hours, with or without appointments, so that each can be tapped to start a new one
// at that hour. A tap on a tile opens that appointment instead.
QWidget* AgendaScreen::dayCalendar() {
    auto* day = new QWidget;
    day->setObjectName(QStringLiteral("agendaDayView"));
    auto* layout = new QVBoxLayout(day);
    layout->setSpacing(0);
    auto* header = plainLabel(QLocale().toString(m_focus, QLocale::ShortFormat), day);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);
    const QPointer<AgendaScreen> self(this);
    for (int hour = 0; hour < 24; ++hour) {
        // A copy, so that a tap books on the day this row was drawn for even if m_focus has
        // changed since.
        const QDate focus = m_focus;
        auto* row = new TapFrame([self, focus, hour] {
            if (self)
                self->openEditor(std::nullopt, QDateTime(focus, QTime(hour, 0)));
        });
        // Padded to two digits: hour 7 gives "agendaHour-07".
        row->setObjectName(QStringLiteral("agendaHour-%1").arg(hour, 2, 10, QLatin1Char('0')));
        // The selector names this row alone, so the line below it is not repeated on the tiles and
        // labels inside, which are frames too.
        row->setStyleSheet(QStringLiteral("QFrame#%1 { border-bottom: 1px solid #E0E4E6; }").arg(row->objectName()));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        // At least an hour's height, and taller when its tiles need it (a fixed minimum
        // would let the scroll area squeeze them into empty bars).
        rowLayout->addStrut(hourRowHeight);
        auto* label = plainLabel(QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0')), row);
        label->setFixedWidth(hourLabelWidth);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        rowLayout->addWidget(label);
        // Appointments that share an hour sit side by side, each as wide as the others.
        auto* tiles = new QHBoxLayout;
        tiles->setSpacing(4);
        // An appointment appears in the row of the hour that inHour assigns it to; the height of
        // its tile does not depend on how long it lasts.
        const QList<AgendaEvent> inHour = AgendaEvents::inHour(m_events, m_focus, hour);
        for (const AgendaEvent& event : inHour) {
            QWidget* tile = eventTile(event);
            // Ignoring the width a tile asks for lets the equal stretch decide alone, so a long
            // name cannot push its neighbours aside. Three tiles in 600 pixels get about (600 - 2
            // * 4) / 3 = 197 each.
            tile->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
            tiles->addWidget(tile, 1);
        }
        // Fills the row where there are no tiles, so that the hour label stays at the left.
        if (inHour.isEmpty())
            tiles->addStretch(1);
        rowLayout->addLayout(tiles, 1);
        layout->addWidget(row);
    }
    layout->addStretch(1);
    return day;
}

// Lists all loaded events in the order m_events holds them, without dividing them by day.
QWidget* AgendaScreen::agendaList() {
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("agendaList"));
    auto* layout = new QVBoxLayout(list);
    layout->setSpacing(6);
    // Also the case after a failed load, because load empties the list before it asks. The error
    // label above then gives the reason.
    if (m_events.isEmpty()) {
        auto* empty = plainLabel(QStringLiteral("Sem eventos neste período."), list);
        empty->setObjectName(QStringLiteral("agendaEmpty"));
        layout->addWidget(empty);
    }
    for (const AgendaEvent& event : m_events)
        layout->addWidget(eventTile(event));
    // Keeps a short list together at the top instead of spreading its tiles over the height.
    layout->addStretch(1);
    return list;
}
