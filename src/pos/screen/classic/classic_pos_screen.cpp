/*
 * Draws a till's ordering screen on a scaled canvas and turns taps and typing into signals for the
 * till to act on. The widgets are laid out once, in canvas units; after that each change of state,
 * field, page or typed number ends in one full redraw, which brings them into line with the last
 * state received. Category buttons are reused from draw to draw, while article buttons are
 * replaced when the identity string of their slot changes. A one-second timer refreshes just the
 * time texts, and a one-shot timer clears the short field message. Layout has to be finished
 * before the first redraw or keypad change, because both use the widgets without a null check.
 */
#include "pos/screen/classic/classic_pos_screen.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <array>

#include "pos/screen/classic/cached_article_image.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/screen/classic/classic_brand_header.h"
#include "pos/screen/classic/classic_canvas_label.h"
#include "pos/screen/classic/classic_keypad_keys.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_ticket_panel_view.h"
#include "pos/services/till/classic_keypad.h"
#include "pos/services/till/classic_pagination.h"
#include "pos/widgets/classic_canvas.h"
#include "services/clock.h"
#include "services/clock_timer.h"

namespace {

constexpr int kCategorySlots = 10;
// Five columns by five rows, as the placing in drawArticles() and the row letters assume; the ten
// category slots are likewise two columns by five rows. A change here needs the layout arithmetic
// changed with it.
constexpr int kArticleSlots = 25;
const QString kGrey = QStringLiteral("pos_botoes_cinza_peq.png");
// Compared with the state's positionLabel to tell card entry from table entry, so it has to match
// the till's text exactly. It is not the caption shown, which comes from m_text.
const QString kCommand = QStringLiteral("Comanda");
const QColor kRuleColour(0xa9, 0xab, 0xb2);

// The action is sent out unchanged by actionRequested and is read as UTF-8 because of its accents.
// The captionKey is merely looked up for the visible text, so translating a caption leaves the
// action alone.
struct FunctionButton {
    const char* action;
    const char* captionKey;
    bool hiddenOnEntryOnly;
};

// The order counts: entry i becomes m_functions[i], and i also fixes the place in the two rows of
// five. Moving an entry moves its button.
constexpr std::array<FunctionButton, 10> kFunctions{{
    {"Inserir", "insert", false},
    {"Eliminar", "delete", false},
    {"Elim. tudo", "deleteAllShort", false},
    {"Entidades", "entities", true},
    {"Artigos", "products", false},
    {"KeyPad", "keypad", false},
    {"Copiar", "copy", true},
    {"Relatórios", "reports", true},
    {"Histórico", "history", true},
    {"Outros", "others", false},
}};

// The shortKey gives the caption of the narrow label button, the longKey the fuller name spoken by
// accessibility tools. The left and top values are canvas units for the label; the value box is
// placed relative to them.
struct FieldPlace {
    ClassicField field;
    const char* name;
    const char* shortKey;
    const char* longKey;
    double left;
    double top;
};

// The index is shared with m_fieldLabels and m_fieldValues, which build() fills in this same order
// and refreshKeypad() and setText() read by position.
constexpr std::array<FieldPlace, 4> kFields{{
    {ClassicField::quantity, "quantity", "quantityShort", "quantity", 285, 14},
    {ClassicField::value, "value", "valueShort", "price", 375, 14},
    {ClassicField::discount, "discount", "discountShort", "discountPercent", 285, 44},
    {ClassicField::reference, "reference", "referenceShort", "reference", 375, 44},
}};

// Entries whose description is empty or one of these two placeholders are drawn as blank, disabled
// slots instead of buttons. The comparison is exact, so "n/a" would count as usable.
bool usableDescription(const QString& description) {
    return !description.isEmpty() && description != u"?" && description != u"N/a";
}

// Picks the letter in the sprite file name, one per grid row. The row is clamped, so a row of 7
// gives "e" and can't read past the array.
const char* rowLetter(int row) {
    static const char* letters[] = {"a", "b", "c", "d", "e"};
    return letters[qBound(0, row, 4)];
}

// The value box of a keypad field: the field's text on white, a faint border while the
// field is selected; a tap chooses the field.
class FieldBox : public ClassicCanvasLabel {
public:
    FieldBox(std::function<void()> onTap, QWidget* parent)
        : ClassicCanvasLabel({}, 13, false, Qt::AlignRight | Qt::AlignVCenter, parent), m_onTap(std::move(onTap)) {
        setBox(Qt::white);
    }
    void setMarked(bool marked) {
        m_marked = marked;
        update();
    }

protected:
    // The base handler is not called and the event stays accepted, so the press ends here and does
    // not travel on to the parent widget.
    void mousePressEvent(QMouseEvent*) override { m_onTap(); }
    void paintEvent(QPaintEvent* event) override {
        // The base paints the box and text first; the border has to come after it or the white
        // fill would cover it.
        ClassicCanvasLabel::paintEvent(event);
        if (!m_marked)
            return;
        QPainter painter(this);
        painter.setPen(QPen(QColor(0x4f, 0x8d, 0xb5, 160), 1.5));
        // Drawn one pixel inside the edge so that the 1.5 pixel pen, which reaches 0.75 to each
        // side of the line, is not clipped by the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
    }

private:
    std::function<void()> m_onTap;
    bool m_marked = false;
};

// A filled strip used as a separator; its thickness is simply the height it is placed with.
class Rule : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kRuleColour); }
};

}  // namespace

// The initialisers run in the order the members are declared in the class, so m_text already holds
// the moved text when the panel view is built from it.
ClassicPosScreen::ClassicPosScreen(ClassicTicketPanel* ticketPanel, PosText text, QWidget* parent)
    : QWidget(parent),
      m_text(std::move(text)),
      m_keypad(new ClassicKeypad(this)),
      m_canvas(new ClassicCanvas(QString::fromLatin1(ClassicCanvas::defaultBase), this)),
      m_panel(new ClassicTicketPanelView(ticketPanel, m_text)),
      m_now(Clock::currentDateTime()),
      m_clockTimer(new ClockTimer(this)),
      m_messageTimer(new ClockTimer(this)) {
    setObjectName(QStringLiteral("classicPosScreen"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_canvas);
    // Must come before the connections and the first redraw(), since refreshKeypad() and redraw()
    // use the widgets made here.
    build();

    connect(m_keypad, &ClassicKeypad::changed, this, &ClassicPosScreen::refreshKeypad);
    m_clockTimer->setInterval(std::chrono::seconds(1));
    connect(m_clockTimer, &ClockTimer::timeout, this, &ClassicPosScreen::tick);
    m_clockTimer->start();
    // One-shot, so a message disappears once, kFieldMessageTime (1400 ms) after the last
    // selectField(), which restarts the timer.
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(kFieldMessageTime);
    connect(m_messageTimer, &ClockTimer::timeout, this, [this] {
        m_fieldMessage.reset();
        redraw();
    });
    // Draws the default state, so the screen is complete before the till has sent anything.
    // m_started stays false, which lets the first setState() adopt its position even when it
    // equals the default "00".
    redraw();
}

// The timers are child objects and outlive this class's own members during destruction; stopping
// them first means neither is still running while those members go.
ClassicPosScreen::~ClassicPosScreen() {
    m_clockTimer->stop();
    m_messageTimer->stop();
}

// Captions set once in build() have to be rewritten here by hand. The position label and the
// waiting text are looked up again on each draw, so the closing redraw() takes care of them.
void ClassicPosScreen::setText(PosText text) {
    m_text = std::move(text);
    for (int i = 0; i < int(kFields.size()) && i < int(m_fieldLabels.size()); ++i) {
        const FieldPlace& place = kFields[size_t(i)];
        m_fieldLabels[i]->setText(m_text.ui(QString::fromLatin1(place.shortKey)));
        m_fieldLabels[i]->setAccessibleName(m_text.ui(QStringLiteral("select")) + u' ' +
                                            m_text.ui(QString::fromLatin1(place.longKey)));
    }
    for (int i = 0; i < int(kFunctions.size()) && i < int(m_functions.size()); ++i)
        m_functions[i]->setText(m_text.ui(QString::fromLatin1(kFunctions[size_t(i)].captionKey)));
    m_panel->setText(m_text);
    m_keys->setText(m_text);
    redraw();
}

// Runs once, from the constructor. Content that depends on the state is left empty here and filled
// in by redraw().
void ClassicPosScreen::build() {
    m_user = new ClassicCanvasLabel({}, 12, false);
    m_canvas->place(m_user, {14, 62, 250, 15});

    for (const FieldPlace& place : kFields) {
        const ClassicField field = place.field;
        auto* label = new ClassicButton(m_text.ui(QString::fromLatin1(place.shortKey)), kGrey);
        label->setObjectName(QStringLiteral("field-label-") + QString::fromLatin1(place.name));
        label->setFontSize(10);
        label->setAccessibleName(m_text.ui(QStringLiteral("select")) + u' ' +
                                 m_text.ui(QString::fromLatin1(place.longKey)));
        // The reference label starts an action instead of selecting its field, so it goes through
        // action() and is ignored while busy. The other three labels select their field at any
        // time.
        if (field == ClassicField::reference)
            label->setOnTap([this] { action(QStringLiteral("Ler código de barras")); });
        else
            label->setOnTap([this, field] { selectField(field); });
        m_canvas->place(label, {place.left, place.top, 35, 25});
        m_fieldLabels.append(label);
        if (field == ClassicField::reference) {
            m_reference = new QLineEdit;
            m_reference->setObjectName(QStringLiteral("reference-input"));
            m_reference->setFrame(false);
            // textEdited fires for the user's typing and not for setText(), so the write-back in
            // refreshKeypad() can't loop round to the keypad again.
            connect(m_reference, &QLineEdit::textEdited, this, [this](const QString& text) { m_keypad->setReference(text); });
            connect(m_reference, &QLineEdit::returnPressed, this, [this] { action(QStringLiteral("Inserir referência")); });
            m_canvas->place(m_reference, {place.left + 37, place.top, 48, 25});
            m_fieldValues.append(m_reference);
        } else {
            auto* box = new FieldBox([this, field] { selectField(field); }, nullptr);
            box->setObjectName(QStringLiteral("field-") + QString::fromLatin1(place.name));
            // The label is 35 units wide, so an offset of 37 leaves a gap of 2. For quantity the
            // label starts at 285 and the box covers 322 to 370, clear of the next label at 375.
            m_canvas->place(box, {place.left + 37, place.top, 48, 25});
            m_fieldValues.append(box);
        }
    }

    m_message = new ClassicCanvasLabel({}, 12, true, Qt::AlignCenter);
    m_message->setObjectName(QStringLiteral("fieldMessage"));
    m_message->setColour(Qt::white);
    m_message->setBox(QColor(0x33, 0x35, 0x40, 230));
    m_canvas->place(m_message, {300, 74, 160, 20});

    for (int i = 0; i < int(kFunctions.size()); ++i) {
        const FunctionButton& function = kFunctions[size_t(i)];
        const QString name = QString::fromUtf8(function.action);
        auto* button = new ClassicButton(m_text.ui(QString::fromLatin1(function.captionKey)), kGrey);
        button->setObjectName(QStringLiteral("function-") + name);
        button->setFontSize(11);
        // Handled on the screen itself and never sent as an action, which is why it needs its own
        // busy test. The keypad moves on to its next field and returns it, and selectField() then
        // announces it.
        if (name == u"KeyPad") {
            button->setOnTap([this] {
                if (!m_state.busy)
                    selectField(m_keypad->selectNextForMesaZero());
            });
        } else {
            button->setOnTap([this, name] { action(name); });
        }
        // Five to a row: button 7 is in column 2 of row 1, so it lands at 640, 44.
        m_canvas->place(button, {480.0 + 80.0 * (i % 5), 14.0 + 30.0 * (i / 5), 75, 25});
        m_functions.append(button);
    }

    m_clock = new ClassicCanvasLabel({}, 13, true, Qt::AlignCenter);
    m_clock->setObjectName(QStringLiteral("clock"));
    m_canvas->place(m_clock, {885, 19, 76, 18});
    m_date = new ClassicCanvasLabel({}, 11, false, Qt::AlignCenter);
    m_canvas->place(m_date, {885, 46, 76, 30});

    m_positionLabel = new ClassicCanvasLabel({}, 13, true);
    m_positionLabel->setShrinkToFit(true);
    m_canvas->place(m_positionLabel, {14, 91, 65, 25});
    m_choosePosition = new ClassicButton(QString(), kGrey, [this] {
        if (!m_state.busy)
            emit choosePositionRequested();
    });
    m_choosePosition->setObjectName(QStringLiteral("choose-position"));
    m_choosePosition->setFontSize(18);
    // Shares its top left corner with the card input placed below. drawPosition() shows at most
    // one of the two.
    m_canvas->place(m_choosePosition, {81, 90, 52, 25});
    m_commandInput = new QLineEdit;
    m_commandInput->setObjectName(QStringLiteral("command-position-input"));
    m_commandInput->setAlignment(Qt::AlignCenter);
    m_commandInput->setMaxLength(6);
    m_commandInput->setInputMethodHints(Qt::ImhDigitsOnly);
    // An empty text is valid too, so Return is still reported for an empty field;
    // setPositionText() then sends nothing.
    m_commandInput->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_commandInput));
    // Typing in the field also has to reach the number keys' own copy of the card number, or the
    // next key tapped there would continue from an older text.
    connect(m_commandInput, &QLineEdit::textEdited, this, [this](const QString& text) {
        setPositionText(text);
        m_keys->setCommandText(m_position);
    });
    // Return is the one path that passes notify, so typing digits stores the number and confirming
    // it sends it.
    connect(m_commandInput, &QLineEdit::returnPressed, this,
            [this] { setPositionText(m_commandInput->text(), true); });
    m_canvas->place(m_commandInput, {81, 90, 80, 25});

    // Depends on editsVat alone; busy does not block this tap.
    m_customer = new ClassicButton(QString(), kGrey, [this] {
        if (m_state.editsVat)
            emit editVatRequested();
    });
    m_customer->setObjectName(QStringLiteral("customer-box"));
    m_canvas->place(m_customer, {14, 124, 176, 25});
    m_customerName = new ClassicCanvasLabel({}, 12, false, Qt::AlignCenter);
    m_canvas->place(m_customerName, {14, 151, 250, 14});
    m_waiting = new ClassicCanvasLabel({}, 13);
    m_waiting->setObjectName(QStringLiteral("waitingTime"));
    m_canvas->place(m_waiting, {14, 166, 250, 18});
    m_canvas->place(new Rule, {14, 194, 250, 1});

    m_canvas->place(m_panel, {0, ClassicTicketPanelView::kTop, 280, 400});

    m_keys = new ClassicKeypadKeys(m_keypad, m_text);
    connect(m_keys, &ClassicKeypadKeys::actionRequested, this, &ClassicPosScreen::action);
    // The reverse direction of the card input: digits from the number keys are stored and shown in
    // the field, without notifying the till.
    connect(m_keys, &ClassicKeypadKeys::commandTyped, this, [this](const QString& number) { setPositionText(number); });
    // Passing false leaves the keypad's selection as it is and just shows the message for that
    // field.
    connect(m_keys, &ClassicKeypadKeys::multiplied, this, [this](ClassicField field) { selectField(field, false); });
    m_canvas->place(m_keys, {284, 90, 175, 245});

    for (int slot = 0; slot < kCategorySlots; ++slot) {
        auto* button = new ClassicButton(QString(), QString());
        button->setObjectName(QStringLiteral("category-%1").arg(slot));
        button->setFontSize(12);
        // Two to a row: slot 7 is in column 1 of row 3, so it lands at 374, 490.
        m_canvas->place(button, {284.0 + 90.0 * (slot % 2), 340.0 + 50.0 * (slot / 2), 85, 45});
        m_categorySlots.append(button);
    }
    // Fills both lists to full length so that drawArticles() can index them. An empty id matches
    // none of the ids built there, so the first draw creates each button.
    for (int slot = 0; slot < kArticleSlots; ++slot) {
        m_articleSlots.append(nullptr);
        m_articleIds.append(QString());
    }

    m_error = new ClassicCanvasLabel({}, 10, false);
    m_error->setObjectName(QStringLiteral("errorLine"));
    m_error->setColour(QColor(0xb0, 0x1c, 0x1c));
    m_canvas->place(m_error, {480, 586, 475, 12});

    // The text fields take their type size from the canvas too.
    auto scaleFields = [this](double scale) {
        m_reference->setFont(ClassicCanvas::font(12, scale));
        m_commandInput->setFont(ClassicCanvas::font(16, scale, QFont::Bold));
    };
    connect(m_canvas, &ClassicCanvas::scaleChanged, this, scaleFields);
    // Applies the current scale at once; the connection above covers later changes.
    scaleFields(m_canvas->scale());
}

void ClassicPosScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The screen takes the focus; only its two text fields take typed input.
    setFocus();
}

void ClassicPosScreen::setState(const ClassicPosScreenState& state) {
    // Has to be worked out before m_state is overwritten. When the position is unchanged, a number
    // being typed survives: with "00" sent twice and "123" typed in between, m_position remains
    // "123".
    const bool newPosition = !m_started || state.position != m_state.position;
    m_state = state;
    if (newPosition) {
        m_position = state.position;
        m_commandInput->setText(m_position);
        m_panel->setSelectedReference(std::nullopt);
        // Skipped for the first state, so whatever the keypad already holds at that moment is
        // kept.
        if (m_started)
            m_keypad->clear();
    }
    m_started = true;
    redraw();
}

QString ClassicPosScreen::clockText() const { return m_now.toString(QStringLiteral("HH:mm:ss")); }

QString ClassicPosScreen::waitingText() const {
    const QString waiting = formatWaitTime(m_state.ticketOpenedAt, m_now);
    const QString label = m_text.ui(QStringLiteral("waitingTime"));
    return waiting.isEmpty() ? label + QStringLiteral(" :") : label + QStringLiteral(" : ") + waiting;
}

QString ClassicPosScreen::formatWaitTime(const std::optional<QDateTime>& openedAt, const QDateTime& now) {
    if (!openedAt)
        return {};
    // A start later than now, as after a clock correction, counts as zero instead of giving
    // negative parts. 3725 seconds split into 1, 2 and 5 and give "01:02:05"; 65 seconds give
    // "01:05".
    const qint64 elapsed = qMax<qint64>(0, openedAt->secsTo(now));
    const qint64 hours = elapsed / 3600;
    const qint64 minutes = (elapsed / 60) % 60;
    const qint64 seconds = elapsed % 60;
    // Two is the minimum width, so 100 hours or more are written in full.
    auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    if (hours == 0)
        return two(minutes) + u':' + two(seconds);
    return two(hours) + u':' + two(minutes) + u':' + two(seconds);
}

// The common gate for named actions: nothing is sent while busy. The keypad goes out as a pointer
// to the live object, not as a snapshot of its values.
void ClassicPosScreen::action(const QString& name) {
    if (m_state.busy)
        return;
    emit actionRequested(name, m_keypad, m_position);
}

void ClassicPosScreen::selectField(ClassicField field, bool select) {
    if (select)
        m_keypad->select(field);
    // Stopped and started again so that a second selection gets the full display time instead of
    // what was left of the first.
    m_messageTimer->stop();
    const char* key = field == ClassicField::quantity ? "quantity"
                      : field == ClassicField::value  ? "price"
                      : field == ClassicField::discount ? "discountPercent"
                                                        : "reference";
    m_fieldMessage = m_text.labelled(m_text.ui(QStringLiteral("keypad")), m_text.ui(QString::fromLatin1(key)));
    m_messageTimer->start();
    redraw();
}

// True while a card number is expected and none is active yet; an activeMesa made up of spaces
// counts as none. It switches the number keys to entering the card number.
bool ClassicPosScreen::typingCommand() const {
    return m_state.positionLabel == kCommand && m_state.activeMesa.trimmed().isEmpty();
}

// Filters for itself because text also arrives from the number keys, which bypass the input's
// validator. Only the digits 0 to 9 pass and the first six are kept: "12a3456789" becomes
// "123456".
void ClassicPosScreen::setPositionText(const QString& text, bool notify) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9' && digits.size() < 6)
            digits.append(c);
    }
    m_position = digits;
    // Rewritten only when different, since setText() would move the cursor to the end while the
    // user edits in the middle.
    if (m_commandInput->text() != digits) {
        m_commandInput->setText(digits);
        m_commandInput->setCursorPosition(int(digits.size()));
    }
    redraw();
    // Sent last, after the screen is up to date, and from the local copy, so a handler that calls
    // setState() at once does not change the number being delivered.
    if (notify && !digits.isEmpty() && m_state.takesPosition)
        emit positionRequested(digits);
}

// Touches three labels and nothing else, which keeps the work done each second small. m_now is
// read once, so clock, date and waiting time agree.
void ClassicPosScreen::tick() {
    m_now = Clock::currentDateTime();
    m_clock->setText(clockText());
    m_date->setText(m_now.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("\n00:00:00"));
    m_waiting->setText(waitingText());
}

void ClassicPosScreen::refreshKeypad() {
    const QString reference = m_keypad->value(ClassicField::reference);
    // Without this test each keystroke would come back through the keypad's changed signal and
    // throw the cursor to the end of the field.
    if (m_reference->text() != reference)
        m_reference->setText(reference);
    for (int i = 0; i < int(kFields.size()); ++i) {
        const ClassicField field = kFields[size_t(i)].field;
        m_fieldLabels[i]->setSelected(m_keypad->selected() == field);
        // The cast fails for the reference entry, which is a QLineEdit already handled above and
        // carries no border mark.
        if (auto* box = dynamic_cast<FieldBox*>(m_fieldValues[i])) {
            box->setText(m_keypad->value(field));
            box->setMarked(m_keypad->selected() == field);
        }
    }
}

void ClassicPosScreen::redraw() {
    // The header is rebuilt just for the first draw or a change of brand; on the first draw the
    // pointer is null and the delete does nothing.
    if (!m_shownBrand || *m_shownBrand != m_state.brand) {
        delete m_brandHeader;
        auto* header = new ClassicBrandHeader(m_state.brand);
        m_canvas->place(header, {10, 4, 255, 70});
        // A new widget is stacked on top, and the header's area (down to 74) overlaps the user
        // name placed at 62 to 77, so it is sent to the back.
        header->lower();
        m_brandHeader = header;
        m_shownBrand = m_state.brand;
    }
    const QString user = m_state.user.trimmed();
    m_user->setText(user.isEmpty() ? QStringLiteral("POS") : user);
    m_message->setVisible(m_fieldMessage.has_value());
    m_message->setText(m_fieldMessage.value_or(QString()));
    drawFunctionButtons();
    m_keys->setBusy(m_state.busy);
    m_keys->setEntryOnly(m_state.entryOnly);
    m_keys->setCommandTyping(typingCommand());
    drawPosition();
    m_customer->setVisible(!m_state.entryOnly);
    m_customer->setLabel(m_state.entityLabel);
    const QString name = m_state.entityNameLabel.trimmed();
    m_customerName->setVisible(!m_state.entryOnly && !name.isEmpty());
    m_customerName->setText(name);
    m_error->setVisible(m_state.errorText.has_value());
    m_error->setText(m_state.errorText.value_or(QString()));
    drawCategories();
    drawArticles();
    refreshKeypad();
    // Also brings the waiting time into line with a new ticketOpenedAt right away instead of at
    // the next second.
    tick();
}

void ClassicPosScreen::drawFunctionButtons() {
    for (int i = 0; i < int(kFunctions.size()); ++i) {
        ClassicButton* button = m_functions[i];
        const QString name = QString::fromUtf8(kFunctions[size_t(i)].action);
        // A hidden button leaves its place empty; the others do not move up.
        button->setVisible(!(m_state.entryOnly && kFunctions[size_t(i)].hiddenOnEntryOnly));
        button->setEnabled(!m_state.busy);
        // Marks the operation in force, "I" for insert or "E" for delete. The delete-all button is
        // never marked.
        button->setSelected((name == u"Inserir" && m_state.operation == u"I") ||
                            (name == u"Eliminar" && m_state.operation == u"E"));
    }
}

// With mesaZero the label and both controls disappear. Otherwise choosesPosition shows the
// selector button, and the typed input appears only for a card position without a selector; a
// table position without one has just its label.
void ClassicPosScreen::drawPosition() {
    const bool shown = !m_state.mesaZero;
    m_positionLabel->setVisible(shown);
    m_positionLabel->setText(m_text.ui(m_state.positionLabel == kCommand ? QStringLiteral("command")
                                                                         : QStringLiteral("position")));
    m_choosePosition->setVisible(shown && m_state.choosesPosition);
    m_choosePosition->setLabel(m_position);
    m_choosePosition->setEnabled(!m_state.busy);
    const bool card = shown && !m_state.choosesPosition && m_state.positionLabel == kCommand;
    m_commandInput->setVisible(card);
    m_commandInput->setEnabled(!m_state.busy);
}

// Takes the category by value: redraw() gives the tapped button a new handler, which can destroy
// the closure that held the category before its code is sent.
void ClassicPosScreen::chooseCategory(ClassicCategory category) {
    m_categoryCode = category.code;
    // The old page number means nothing in another category. Until the till sends new articles,
    // the grid shows the first page of those it has.
    m_articlePage = 0;
    redraw();
    emit categoryRequested(category.code);
}

// The ten buttons stay and each draw sets their sprite, label, handler and enabled state afresh,
// so nothing is left over from what a slot showed before.
void ClassicPosScreen::drawCategories() {
    const ClassicPagination pages(int(m_state.categories.size()), kCategorySlots, m_categoryPage);
    for (int slot = 0; slot < kCategorySlots; ++slot) {
        ClassicButton* button = m_categorySlots[slot];
        const QString sprite = QStringLiteral("pos_botoes_linha_") + QString::fromLatin1(rowLetter(slot / 2)) +
                               QStringLiteral("_peq.png");
        button->setSelected(false);
        // When the categories don't fit on one page, the first two slots become the previous and
        // next buttons and the categories use the rest.
        if (pages.isPaged() && slot < 2) {
            button->setSprite(QStringLiteral("pos_botoes_linha_e_peq.png"));
            button->setLabel(pages.label(slot));
            button->setEnabled(!m_state.busy);
            const int page = slot == 0 ? pages.previous() : pages.next();
            button->setOnTap([this, page, capacity = pages.capacity()] {
                // Turning the page also chooses the first category on it. With a capacity of 8,
                // for instance, page 2 starts at index 16; if the list has no such entry, the tap
                // does nothing.
                const qsizetype first = qsizetype(page) * capacity;
                if (first >= m_state.categories.size())
                    return;
                m_categoryPage = page;
                chooseCategory(m_state.categories.at(first));
            });
            continue;
        }
        button->setSprite(sprite);
        const std::optional<int> index = pages.item(slot);
        if (!index || *index >= m_state.categories.size() ||
            !usableDescription(m_state.categories.at(*index).description)) {
            button->setLabel(QString());
            // Clears the handler a category or page button may have left on this slot.
            button->setOnTap({});
            button->setEnabled(false);
            continue;
        }
        const ClassicCategory category = m_state.categories.at(*index);
        button->setLabel(category.description);
        button->setSelected(category.code == m_categoryCode);
        button->setEnabled(!m_state.busy);
        button->setOnTap([this, category] { chooseCategory(category); });
    }
}

// With its id cleared, no slot matches in drawArticles(), so each button is replaced and makes its
// picture object again.
void ClassicPosScreen::reloadArticleImages() {
    for (QString& id : m_articleIds)
        id.clear();
    drawArticles();
}

// Each slot gets an id describing its content, and the button is replaced only if that id changed.
// Frequent redraws, such as one per typed digit, therefore keep the buttons and their loaded
// pictures. Anything that must cause a rebuild has to be part of the id.
void ClassicPosScreen::drawArticles() {
    const ClassicPagination pages(int(m_state.articles.size()), kArticleSlots, m_articlePage);
    for (int slot = 0; slot < kArticleSlots; ++slot) {
        const QString sprite =
            QStringLiteral("pos_botoes_linha_") + QString::fromLatin1(rowLetter(slot / 5)) + QStringLiteral(".png");
        // Slot 7 is in column 2 of row 1, so it lands at 672, 190.
        const QRectF units(480.0 + 96.0 * (slot % 5), 90.0 + 100.0 * (slot / 5), 91, 95);
        QString id;
        std::optional<ClassicArticle> article;
        if (pages.isPaged() && slot < 2) {
            id = QStringLiteral("article-page-%1-%2").arg(slot).arg(pages.label(slot));
        } else if (const std::optional<int> index = pages.item(slot);
                   index && *index < m_state.articles.size() && m_state.articles.at(*index).code != u"0" &&
                   usableDescription(m_state.articles.at(*index).description)) {
            article = m_state.articles.at(*index);
            id = QStringLiteral("article-%1-%2-%3-%4")
                     .arg(m_categoryCode, QString::number(pages.page()), QString::number(slot), article->code);
            // A different picture address or image scope makes a new button even for the same
            // article. The first "|" marks where this part starts, and the object name is cut
            // there.
            if (article->imageUri)
                id += u'|' + m_state.imageScope + u'|' + article->imageUri->toString();
        } else {
            id = QStringLiteral("article-empty-%1").arg(slot);
        }
        // A guarded pointer, held by reference: it turns null if the button is destroyed
        // elsewhere, which leads to a rebuild, and assigning to it updates the list.
        QPointer<ClassicButton>& button = m_articleSlots[slot];
        if (!button || m_articleIds[slot] != id) {
            // The old button may be the one whose tap is being handled: it goes later.
            if (button) {
                // The name passes to the replacement, so a lookup by name must not find the old
                // button while it waits to be deleted.
                button->setObjectName(QString());
                button->hide();
                button->deleteLater();
            }
            if (pages.isPaged() && slot < 2) {
                // The target page is fixed when the button is made. Unlike the category pages,
                // turning an article page selects nothing and sends no signal.
                const int page = slot == 0 ? pages.previous() : pages.next();
                button = new ClassicButton(pages.label(slot), QStringLiteral("pos_botoes_linha_e.png"), [this, page] {
                    m_articlePage = page;
                    redraw();
                });
                button->setObjectName(QStringLiteral("article-page-%1").arg(slot));
            } else if (article) {
                CachedArticleImage* image =
                    article->imageUri ? new CachedArticleImage(m_state.imageScope, *article) : nullptr;
                // The handler keeps its own copy, so the tap sends the article as it was when the
                // button was made, whatever has since happened to the state's list.
                const ClassicArticle tapped = *article;
                button = new ClassicArticleButton(article->description, sprite, [this, tapped] {
                    emit insertRequested(tapped, m_keypad, m_position);
                }, image);
                // Drops the picture part: "article-3-0-7-120|scope|address" gives the name
                // "article-3-0-7-120".
                button->setObjectName(id.section(u'|', 0, 0));
            } else {
                button = new ClassicButton(QString(), sprite);
                button->setEnabled(false);
                button->setObjectName(id);
            }
            m_canvas->place(button, units);
            m_articleIds[slot] = id;
        }
        // Busy is not part of the id, so kept page buttons need it set on each draw. Empty slots
        // stay disabled from their creation.
        if (pages.isPaged() && slot < 2)
            button->setEnabled(!m_state.busy);
    }
}
