/*
 * Shows a number field with a keypad beside a grid of table buttons and hands back the one table
 * picked, or none. A load marks the page busy, awaits the reader, stores what it brought and
 * rebuilds the grid; while m_busy is set, key presses, choices and further reloads are ignored.
 * Typed numbers and table buttons both go through select(), which checks them against the loaded
 * tables, and then through finish(), which stores the result before announcing it. choose() wraps
 * this in a coroutine that picks the result up from that announcement.
 */
#include "pos/screen/classic/classic_terminal_selector_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <memory>

#include "pos/models/pos_money.h"
#include "pos/services/till/classic_failure_text.h"
#include "pos/services/till/classic_terminal_rules.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"

namespace {

const QString kBackspace = QStringLiteral("⌫");
const QString kNotOffered = QStringLiteral("Selecione uma mesa cadastrada.");
// The column and button sizes also enter the column count in showTables(), so the layout and that
// sum change together.
constexpr int kColumnWidth = 280;
constexpr int kTableButtonWidth = 110;
constexpr int kTableButtonHeight = 72;

QString gradient(const char* top, const char* bottom) {
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(QString::fromLatin1(top), QString::fromLatin1(bottom));
}

// A rounded control on a top-to-bottom gradient; the label greys while disabled.
QString gradientStyle(const QString& ground, const char* label) {
    return QStringLiteral(
               "QPushButton { background: %1; border: 1px solid #8f93a3; border-radius: 10px; color: #2b2e3a; %2 }"
               "QPushButton:disabled { color: #8f93a3; }")
        .arg(ground, QString::fromLatin1(label));
}

QString controlStyle(bool confirming) {
    return gradientStyle(confirming ? gradient("#E1F0CE", "#AAC38F") : gradient("#C9CBD6", "#AEB2C3"),
                         "font-weight: bold; font-size: 18px;");
}

QString tableStyle(bool open) {
    return gradientStyle(open ? gradient("#FFE2B8", "#D79A52") : gradient("#C9CBD6", "#AEB2C3"),
                         "font-size: 13px; padding: 4px;");
}

// A table whose state is unknown: neither the free nor the open colours.
QString unknownTableStyle() {
    return QStringLiteral(
        "QPushButton { background: #ECEDF2; border: 2px dashed #8f93a3; border-radius: 10px; color: #2b2e3a;"
        " font-size: 13px; padding: 4px; }"
        "QPushButton:disabled { color: #8f93a3; }");
}

const QString kUnknown = QStringLiteral("?");

// For display only: "5" becomes "05", while "12" and "123" stay as they are. The button map and
// select() work with the unpadded table.
QString padded(const QString& table) { return table.size() < 2 ? table.rightJustified(2, u'0') : table; }

}  // namespace

ClassicTerminalSelectorScreen::ClassicTerminalSelectorScreen(GlobalData data, PosTerminal terminal,
                                                             QString initialNumber, QString documentType,
                                                             int tableCount, QWidget* parent)
    : QWidget(parent),
      m_data(std::move(data)),
      m_terminal(terminal),
      m_documentType(std::move(documentType)),
      m_tableCount(tableCount),
      m_text(PosText::of()) {
    setObjectName(QStringLiteral("classicTableSelector"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // build() fills in m_back, so it has to run before the button is named and connected. title()
    // already needs m_terminal and m_text, which the initialiser list has set.
    QWidget* bar = PageTopBar::build(m_text.ui(QStringLiteral("back")), title(), &m_back, this);
    m_back->setObjectName(QStringLiteral("tableSelectorBack"));
    connect(m_back, &QToolButton::clicked, this, [this] { finish(std::nullopt); });
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refreshTables"));
    m_refresh->setText(QStringLiteral("⟳"));
    m_refresh->setToolTip(m_text.ui(QStringLiteral("refreshTables")));
    m_refresh->setAccessibleName(m_refresh->toolTip());
    connect(m_refresh, &QToolButton::clicked, this, &ClassicTerminalSelectorScreen::reload);
    if (auto* barLayout = qobject_cast<QBoxLayout*>(bar->layout()))
        barLayout->addWidget(m_refresh);
    layout->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    // Lets the page follow the width of the scroll area, instead of keeping its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll, 1);
    auto* page = new QWidget;
    scroll->setWidget(page);
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(20, 20, 20, 20);
    auto* content = new QWidget(page);
    // showTables() counts its columns from the same 980 and from the margins of 20 on each side.
    content->setMaximumWidth(980);
    centre->addWidget(content);
    // A plain QBoxLayout, because resizeEvent() turns its direction on a narrow page.
    auto* columns = new QBoxLayout(QBoxLayout::LeftToRight, content);
    m_columns = columns;
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(26);

    auto* left = new QWidget(content);
    left->setFixedWidth(kColumnWidth);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(12);
    auto* numberLabel = new QLabel(m_text.ui(QStringLiteral("table")), left);
    numberLabel->setTextFormat(Qt::PlainText);
    leftLayout->addWidget(numberLabel);
    m_number = new QLineEdit(left);
    m_number->setObjectName(QStringLiteral("tableNumber"));
    m_number->setAlignment(Qt::AlignCenter);
    m_number->setMaxLength(kMaxDigits);
    m_number->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), m_number));
    m_number->setReadOnly(true);  // a cursor, no typing: the keypad types
    m_number->setInputMethodHints(Qt::ImhDigitsOnly);
    QFont numberFont = m_number->font();
    numberFont.setPixelSize(32);
    m_number->setFont(numberFont);
    // Keeps only the digits of the number handed in, up to the field's length: " T-05 " gives
    // "05".
    QString initial;
    for (const QChar c : initialNumber.trimmed()) {
        if (c.isDigit() && initial.size() < kMaxDigits)
            initial.append(c);
    }
    m_number->setText(initial);
    // Remembered before the connection below, so that only a later, real change of the number
    // clears the error.
    m_lastNumber = m_number->text();
    connect(m_number, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text != m_lastNumber) {
            m_lastNumber = text;
            setError(std::nullopt);
        }
    });
    connect(m_number, &QLineEdit::returnPressed, this, [this] { select(); });
    numberLabel->setBuddy(m_number);
    leftLayout->addWidget(m_number);

    auto* keys = new QGridLayout;
    keys->setSpacing(5);
    const QStringList names{"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", kBackspace};
    // Three keys to a row: the backspace, at index 11, lands in row 3, column 2.
    for (qsizetype i = 0; i < names.size(); ++i) {
        auto* key = new QPushButton(names[i], left);
        key->setObjectName(QStringLiteral("tableKey-") + names[i]);
        // A tap on a key must not take the keyboard focus from the number field.
        key->setFocusPolicy(Qt::NoFocus);
        // Three keys and two gaps of 5 fill the column: (280 - 10) / 3 is 90 wide, and 90 / 1.35
        // is cut to 66 high.
        key->setFixedSize((kColumnWidth - 10) / 3, int((kColumnWidth - 10) / 3 / 1.35));
        key->setStyleSheet(controlStyle(false));
        connect(key, &QPushButton::clicked, this, [this, name = names[i]] { press(name); });
        keys->addWidget(key, int(i / 3), int(i % 3));
        m_keys.append(key);
    }
    leftLayout->addLayout(keys);
    m_open = new QPushButton(m_text.ui(QStringLiteral("open")), left);
    m_open->setObjectName(QStringLiteral("tableOpen"));
    m_open->setFixedHeight(52);
    m_open->setStyleSheet(controlStyle(true));
    // The lambda drops the signal's checked flag, so select() gets no argument and takes the typed
    // number.
    connect(m_open, &QPushButton::clicked, this, [this] { select(); });
    leftLayout->addWidget(m_open);
    m_errorLabel = new QLabel(left);
    m_errorLabel->setObjectName(QStringLiteral("tableSelectorError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setAlignment(Qt::AlignCenter);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_errorLabel->hide();
    leftLayout->addWidget(m_errorLabel);
    leftLayout->addStretch();
    columns->addWidget(left, 0, Qt::AlignTop);

    auto* right = new QWidget(content);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    m_progress = new QLabel(QStringLiteral("…"), right);
    m_progress->setObjectName(QStringLiteral("tablesLoading"));
    m_progress->setAlignment(Qt::AlignCenter);
    rightLayout->addWidget(m_progress);
    // The notice of an incomplete read, with its retry button. It is separate from m_errorLabel,
    // which a key press clears; this one stays until the next load starts.
    m_readFailed = new QWidget(right);
    m_readFailed->setObjectName(QStringLiteral("tablesReadFailed"));
    auto* failedLayout = new QHBoxLayout(m_readFailed);
    failedLayout->setContentsMargins(0, 0, 0, 8);
    m_readFailedText = new QLabel(m_text.ui(QStringLiteral("loadTablesRetry")), m_readFailed);
    m_readFailedText->setObjectName(QStringLiteral("tablesReadFailedText"));
    m_readFailedText->setTextFormat(Qt::PlainText);
    m_readFailedText->setWordWrap(true);
    m_readFailedText->setStyleSheet(QStringLiteral("color: #c62828; font-weight: bold;"));
    failedLayout->addWidget(m_readFailedText, 1);
    m_retry = new QPushButton(m_text.ui(QStringLiteral("retry")), m_readFailed);
    m_retry->setObjectName(QStringLiteral("tablesRetry"));
    m_retry->setMinimumHeight(40);
    m_retry->setStyleSheet(controlStyle(false));
    connect(m_retry, &QPushButton::clicked, this, &ClassicTerminalSelectorScreen::reload);
    failedLayout->addWidget(m_retry);
    m_readFailed->hide();
    rightLayout->addWidget(m_readFailed);
    m_noTables = new QLabel(m_text.ui(QStringLiteral("noTablesAvailable")), right);
    m_noTables->setTextFormat(Qt::PlainText);
    m_noTables->hide();
    rightLayout->addWidget(m_noTables);
    m_tablesArea = new QWidget(right);
    m_tablesArea->setObjectName(QStringLiteral("tablesGrid"));
    m_tablesGrid = new QGridLayout(m_tablesArea);
    m_tablesGrid->setContentsMargins(0, 0, 0, 0);
    m_tablesGrid->setSpacing(6);
    rightLayout->addWidget(m_tablesArea);
    rightLayout->addStretch();
    columns->addWidget(right, 1);

    // Has to come last: the load starts within this call and at once uses the labels, buttons and
    // field created above.
    reload();
}

// The arguments are taken by value because the coroutine goes on after the caller's own variables
// may be gone.
QCoro::Task<std::optional<QString>> ClassicTerminalSelectorScreen::choose(QPointer<QWidget> owner, GlobalData data,
                                                                         PosTerminal terminal, QString initialNumber,
                                                                         QString documentType, int tableCount) {
    auto* page = new ClassicTerminalSelectorScreen(std::move(data), terminal, std::move(initialNumber),
                                                   std::move(documentType), tableCount);
    // The choice is copied out when the page announces it, so nothing has to be read from the page
    // after it has closed. It stays empty if the page goes without that signal.
    const auto result = std::make_shared<std::optional<QString>>();
    connect(page, &ClassicTerminalSelectorScreen::finished, page, [page, result] { *result = page->result(); });
    QCoro::Task<void> shown = PageStack::show(owner, page);
    co_await shown;
    co_return *result;
}

QString ClassicTerminalSelectorScreen::title() const {
    return ClassicTerminalRules::selectorLabel(m_terminal) + QStringLiteral(" · ") + m_text.ui(QStringLiteral("table"));
}

QString ClassicTerminalSelectorScreen::number() const { return m_number->text(); }

QPushButton* ClassicTerminalSelectorScreen::tableButton(const QString& table) const {
    // Takes the unpadded table and gives null for one without a button. The pointer holds only
    // until showTables() next rebuilds the grid.
    return m_tableButtons.value(table);
}

bool ClassicTerminalSelectorScreen::isKnownFree(const QString& table) const {
    // A missing status means "free" only if the statuses were really read; after a failed read it
    // means nothing.
    return m_selection.statusesRead && !m_statuses.contains(table);
}

QString ClassicTerminalSelectorScreen::tableCaption(const QString& table) const {
    const auto status = m_statuses.constFind(table);
    // The order of the cases matters: a known positive total is shown even if the read as a whole
    // was incomplete, and the question mark needs both a missing status and unread statuses.
    if (status != m_statuses.cend() && status->total.isPositive())
        return PosMoney::formatMoney(status->total) + QStringLiteral(" €");
    if (status == m_statuses.cend() && !m_selection.statusesRead)
        return kUnknown;
    return m_text.ui(QStringLiteral("free"));
}

QString ClassicTerminalSelectorScreen::readFailureText() const {
    // isVisibleTo() asks about the notice relative to this page, so the answer is right even
    // before the page itself is on screen. During a load the notice is hidden and the text is
    // empty.
    return m_readFailed->isVisibleTo(this) ? m_readFailedText->text() : QString();
}

void ClassicTerminalSelectorScreen::reload() {
    if (m_busy)
        return;
    // The returned task is dropped on purpose of being awaited by nobody; the coroutine carries on
    // by itself and reports its end through loaded().
    loadTables();
}

QCoro::Task<void> ClassicTerminalSelectorScreen::loadTables() {
    // The page can be destroyed while the read is awaited; after that only this guarded pointer
    // may be looked at.
    QPointer<ClassicTerminalSelectorScreen> self(this);
    // Each load takes its own number, and a load that is no longer the newest must not write its
    // result.
    const quint64 generation = ++m_generation;
    setBusy(true);
    setError(std::nullopt);
    ClassicTableSelection selection;
    // Both start as unread, so a read that throws leaves the selection marked that way.
    selection.tablesRead = selection.statusesRead = false;
    try {
        QCoro::Task<ClassicTableSelection> loading =
            ClassicTableSelectionReader::load(m_data, m_documentType, m_tableCount);
        selection = co_await loading;
    } catch (const std::exception& error) {
        // An expired session closes the page by itself; anything else is shown.
        if (!self)
            co_return;
        // After a failure the default tables are still offered, so a table can be chosen without
        // the read.
        selection.tables = classicDefaultTables(m_tableCount);
        setError(classicFailureText(error));
    }
    // The back arrow stays enabled during a load, so the page may be finished, or gone, by now. In
    // that case nothing is rebuilt and loaded() is not sent.
    if (!self || generation != m_generation || m_finished)
        co_return;
    m_tables = selection.tables;
    m_statuses = selection.statuses;
    m_selection = selection;
    // setBusy(true) hid this notice and setBusy(false) leaves it alone, so its state is decided
    // here.
    m_readFailed->setVisible(!selection.complete());
    // The grid is rebuilt while its area is still hidden, and loaded() comes last, when the page
    // already accepts input again.
    showTables();
    setBusy(false);
    emit loaded();
}

void ClassicTerminalSelectorScreen::showTables() {
    // The buttons are deleted at once, which also takes them out of the grid. This method must
    // therefore not run from the click of a table button.
    qDeleteAll(m_tableButtons);
    m_tableButtons.clear();
    // As many columns as the room right of the keypad column takes (the page is at most
    // 980 wide, inside margins of 20).
    const int page = qMin(width() - 40, 980);
    const int room = page <= 600 ? page : page - kColumnWidth - 26;
    // The last column needs no gap, hence the added 6. A page 1024 wide gives 980, less 280 and 26
    // leaves 674, and 680 / 116 makes 5 columns; at 600 wide it is 566 / 116, so 4. At least one
    // column always remains, which also keeps the divisions below valid.
    const int columns = qMax(1, (room + 6) / (kTableButtonWidth + 6));
    int index = 0;
    for (const QString& table : std::as_const(m_tables)) {
        const bool open = m_statuses.contains(table);
        const QString caption = tableCaption(table);
        auto* button = new QPushButton(padded(table) + u'\n' + caption, m_tablesArea);
        button->setObjectName(QStringLiteral("table-") + table);
        button->setFixedSize(kTableButtonWidth, kTableButtonHeight);
        // Three looks: open, known to be free, and the dashed one for a table about which nothing
        // was read.
        button->setStyleSheet(open || isKnownFree(table) ? tableStyle(open) : unknownTableStyle());
        QFont font = button->font();
        font.setBold(true);
        button->setFont(font);
        button->setAccessibleName(m_text.ui(QStringLiteral("table")) + u' ' + padded(table) + QStringLiteral(", ") +
                                  caption);
        // The table is captured by value, since a later load replaces m_tables.
        connect(button, &QPushButton::clicked, this, [this, table] { select(table); });
        m_tablesGrid->addWidget(button, index / columns, index % columns);
        m_tableButtons.insert(table, button);
        ++index;
    }
    // Rounds up: 23 tables in 5 columns give 27 / 5, so 5 rows, and no tables give 0 rows.
    const int rows = (index + columns - 1) / columns;
    m_tablesArea->setMinimumSize(qMin(index, columns) * (kTableButtonWidth + 6), rows * (kTableButtonHeight + 6));
    m_noTables->setVisible(m_tables.isEmpty());
}

void ClassicTerminalSelectorScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The tables go below the keypad column on a narrow page; the grid follows the width.
    const bool narrow = event->size().width() - 40 <= 600;
    // The limit must match the one in showTables(): 640 wide leaves 600 and stacks the parts, 641
    // puts them side by side.
    m_columns->setDirection(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_columns->setSpacing(narrow ? 24 : 26);
    // A running load builds the grid itself when it ends, with the width of that moment. A change
    // of height alone does not affect the columns.
    if (!m_busy && event->oldSize().width() != event->size().width())
        showTables();
}

void ClassicTerminalSelectorScreen::setBusy(bool busy) {
    m_busy = busy;
    m_progress->setVisible(busy);
    // Only the start of a load hides the notice; at its end loadTables() has already set it.
    if (busy)
        m_readFailed->hide();
    m_tablesArea->setVisible(!busy);
    m_refresh->setEnabled(!busy);
    m_number->setEnabled(!busy);
    m_open->setEnabled(!busy);
    m_retry->setEnabled(!busy);
    // The back arrow is left enabled so that the user can leave during a load. The keypad keys are
    // not disabled either; press() ignores them while busy.
    for (QPushButton* button : std::as_const(m_tableButtons))
        button->setEnabled(!busy);
}

void ClassicTerminalSelectorScreen::setError(std::optional<QString> error) {
    m_error = std::move(error);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
}

void ClassicTerminalSelectorScreen::press(const QString& key) {
    if (m_busy)
        return;
    QString text = m_number->text();
    // "C" empties the field, the backspace does nothing on an empty one, and a digit beyond the
    // tenth or an unknown key leaves the text as it was.
    if (key == u"C")
        text.clear();
    else if (key == kBackspace)
        text.chop(1);
    else if (key.size() == 1 && key[0].isDigit() && text.size() < kMaxDigits)
        text += key;
    m_number->setText(text);
    m_number->setCursorPosition(int(text.size()));
    // Needed besides the textChanged handler, which stays silent when the text is the same, as
    // after a backspace in an empty field.
    setError(std::nullopt);
}

void ClassicTerminalSelectorScreen::select(std::optional<QString> number) {
    if (m_busy)
        return;
    // A button's table takes the same check as a typed number. Without a match the page stays open
    // and shows the error.
    const std::optional<QString> table = classicOfferedTable(number.value_or(m_number->text()), m_tables);
    if (!table) {
        setError(kNotOffered);
        return;
    }
    finish(table);
}

void ClassicTerminalSelectorScreen::finish(std::optional<QString> result) {
    // The first result counts: a second tap while the page is closing changes nothing and sends no
    // second signal.
    if (m_finished)
        return;
    m_finished = true;
    // Stored before the signal, because choose() copies result() while finished() is being
    // delivered. Closing the page comes after both.
    m_result = std::move(result);
    emit finished();
    PageStack::closePage(this);
}
