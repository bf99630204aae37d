/*
 * Runs the assistant's chat page: a question goes from the input field to the service, and its
 * answer comes back as a card that can be copied, rated or saved. The list of entries and the
 * layout of cards run in parallel, index for index, so a change to one has to be made to the
 * other. A busy flag lets just one send or clear run at a time, and refreshControls turns that
 * flag and the other state into what the widgets show. The coroutines hold a QPointer to the page
 * and check it after each wait before they touch a member.
 */
#include "screens/ai/ai_screen.h"

#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <optional>
#include <utility>

#include "models/plain_tool_tip.h"
#include "screens/ai/ai_icons.h"
#include "screens/ai/ai_save_file_dialog.h"
#include "services/assistant/nv_ai_answer_parts.h"
#include "services/assistant/nv_ai_exception.h"
#include "services/assistant/nv_ai_file_name.h"
#include "services/assistant/nv_ai_modules.h"
#include "services/assistant/nv_ai_service.h"
#include "services/base/format_exception.h"
#include "widgets/busy_indicator.h"
#include "widgets/entity_snack_bar.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_ai_chart.h"
#include "widgets/page_stack.h"
#include "widgets/page_top_bar.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"
#include "widgets/workspace_icons.h"

namespace {

const QString persona = QStringLiteral("Veyra");
const QString welcomeText = QStringLiteral("Olá, seja bem-vindo! Como posso ajudar você?");
const QString earlierCaption = QStringLiteral("Perguntas anteriores");
const QString answeringText = QStringLiteral("Veyra está a responder...");

// The question field: Enter sends, Shift+Enter starts a new line; it grows from one to
// four lines with its text.
class QuestionInput : public QPlainTextEdit {
public:
    // The callback runs from inside the key event, so it must be set; the first fitLines call
    // gives the empty field its one-line height before any text arrives.
    explicit QuestionInput(std::function<void()> onSubmit, QWidget* parent = nullptr)
        : QPlainTextEdit(parent), m_onSubmit(std::move(onSubmit)) {
        // Tab moves on to the next control instead of putting a tab character into the question.
        setTabChangesFocus(true);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(document(), &QTextDocument::contentsChanged, this, [this] { fitLines(); });
        fitLines();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Key_Return is the main key and Key_Enter the one on the number pad. Returning before the
        // base class sees the event keeps the line break out of the text. Only Shift is tested, so
        // Ctrl+Enter sends too.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            !(event->modifiers() & Qt::ShiftModifier)) {
            event->accept();
            m_onSubmit();
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    void fitLines() {
        // An empty document still counts one line. With seven lines the height stops at four and
        // the scroll bar takes over.
        const int lines = qBound(1, document()->lineCount(), 4);
        // The height has to include frame, document margin and contents margins on both sides, or
        // the last line would be cut. With a line spacing of 16, a frame of 1, a margin of 4 and
        // no contents margins, two lines give 32 + 2 + 8 = 42.
        const int frame = 2 * frameWidth() + int(2 * document()->documentMargin()) + contentsMargins().top() +
                          contentsMargins().bottom();
        setFixedHeight(lines * fontMetrics().lineSpacing() + frame);
    }

    std::function<void()> m_onSubmit;
};

// QLabel guesses by default whether its text is rich text. Fixing the format to plain shows a
// question or answer that contains tags literally.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Stacks a small caption (85 % of its font size) over a field. Adding both to the layout makes the
// new box their parent, whatever parent they were created with.
QWidget* captioned(QLabel* caption, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption->setFont(small);
    layout->addWidget(caption);
    layout->addWidget(field);
    return box;
}

// Each choice is a pair of the value kept as item data and the label shown. If `current` is not
// among the values, findData gives -1 and the box starts with nothing selected.
QComboBox* choiceBox(const QString& objectName, const QList<std::pair<QString, QString>>& choices,
                     const QString& current, int width, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->setFixedWidth(width);
    for (const auto& [value, label] : choices)
        box->addItem(label, value);
    box->setCurrentIndex(box->findData(current));
    return box;
}

QToolButton* iconButton(const QString& objectName, const QIcon& icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(icon);
    button->setIconSize(QSize(20, 20));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    // The button has no text, so the tip is also the name a screen reader announces.
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

// The access level comes first because it decides the starting module and what filterBar offers.
// The bars and the chat are built next, and only then are the cards drawn and the controls
// refreshed. `service` may be null, in which case service() makes one.
AiScreen::AiScreen(NorvaneSession session, std::unique_ptr<NvAiService> service, QWidget* parent)
    : QWidget(parent), m_session(std::move(session)), m_ai(std::move(service)) {
    setObjectName(QStringLiteral("aiScreen"));
    m_level = NvAiService::accessLevel(m_session);
    m_administrator = NvAiModule::isAdministrator(m_level);
    m_module = NvAiModule::startCode(m_level);
    m_entries.append(welcome());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(titleBar());

    auto* content = new QWidget(this);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(16, 10, 16, 12);
    contentLayout->setSpacing(10);
    contentLayout->addWidget(filterBar());

    m_chat = new QScrollArea(content);
    m_chat->setObjectName(QStringLiteral("aiChat"));
    m_chat->setWidgetResizable(true);
    m_chat->setFrameShape(QFrame::NoFrame);
    m_chat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chatContent = new QWidget(m_chat);
    auto* chatLayout = new QVBoxLayout(chatContent);
    chatLayout->setContentsMargins(0, 0, 8, 0);
    chatLayout->setSpacing(10);
    // The cards have a layout to themselves, so index i in it is entry i of the chat. The progress
    // row and the stretch sit outside it and never shift that numbering.
    m_cards = new QVBoxLayout;
    m_cards->setSpacing(10);
    chatLayout->addLayout(m_cards);
    m_progress = new QWidget(chatContent);
    m_progress->setObjectName(QStringLiteral("aiProgress"));
    auto* progressLayout = new QHBoxLayout(m_progress);
    progressLayout->setContentsMargins(4, 0, 0, 0);
    progressLayout->addWidget(new BusyIndicator(m_progress, 16));
    m_progressText = plainLabel(answeringText, m_progress);
    m_progressText->setObjectName(QStringLiteral("aiStatus"));
    progressLayout->addWidget(m_progressText, 1);
    m_progress->hide();
    chatLayout->addWidget(m_progress);
    chatLayout->addStretch(1);
    m_chat->setWidget(chatContent);
    contentLayout->addWidget(m_chat, 1);

    m_snack = new EntitySnackBar(content);
    m_snack->setObjectName(QStringLiteral("aiSnack"));
    contentLayout->addWidget(m_snack);
    contentLayout->addWidget(inputRow());
    layout->addWidget(content, 1);

    // Animates the scroll bar's own `value` property; start and end are set anew for each run in
    // toBottom.
    m_scroll = new QPropertyAnimation(m_chat->verticalScrollBar(), "value", this);
    m_scroll->setDuration(scrollMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    // The chat may still grow while it scrolls (a card being laid out): follow its end.
    connect(m_chat->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (m_scroll->state() == QAbstractAnimation::Running)
            m_scroll->setEndValue(maximum);
    });

    // These two need the widgets made above: rebuildChat fills the card layout, and
    // refreshControls reaches into the title bar, the filter bar and the input row without null
    // checks.
    rebuildChat();
    refreshControls();
    // The returned task is not kept. The coroutine starts at once and carries on by itself, so the
    // page appears without waiting for the list.
    loadEarlierQuestions();
}

AiScreen::~AiScreen() = default;

QString AiScreen::snackText() const { return m_snack->shownText(); }

// Creates the service on first use if the constructor was given none, and keeps it for later
// calls. The reference is valid as long as the page holds that service.
NvAiService& AiScreen::service() {
    if (!m_ai)
        m_ai = std::make_unique<NvAiService>();
    return *m_ai;
}

// Each call takes a fresh id, so the welcome shown after a clear is never mistaken for an earlier
// entry. It has no response, which is why its card gets no action row and rate and saveFile turn
// it away.
AiMessage AiScreen::welcome() {
    AiMessage entry;
    entry.id = m_nextId++;
    entry.text = welcomeText;
    return entry;
}

QWidget* AiScreen::titleBar() {
    QToolButton* back = nullptr;
    QWidget* bar = PageTopBar::build(QStringLiteral("Voltar"), QStringLiteral("IA"), &back, this);
    back->setObjectName(QStringLiteral("pageBack"));
    connect(back, &QToolButton::clicked, this, [this] { PageStack::closePage(this); });
    // The page's own buttons are appended to the ready-made bar, which relies on that bar having a
    // QHBoxLayout.
    auto* barLayout = qobject_cast<QHBoxLayout*>(bar->layout());
    const QColor colour = NorvaneTheme::onSurface();
    m_lastQuestionButton = iconButton(QStringLiteral("aiLastQuestion"), AiIcons::icon(AiIcon::LastQuestion, colour),
                                      QStringLiteral("Colocar a última pergunta no campo"), bar);
    // The question is read when the button is clicked, not when it is built, and replaces whatever
    // the field holds.
    connect(m_lastQuestionButton, &QToolButton::clicked, this, [this] { m_input->setPlainText(m_lastQuestion); });
    auto* toEnd = iconButton(QStringLiteral("aiToBottom"), AiIcons::icon(AiIcon::ToBottom, colour),
                             QStringLiteral("Ir para o fim da conversa"), bar);
    connect(toEnd, &QToolButton::clicked, this, [this] { toBottom(); });
    m_clearButton = iconButton(QStringLiteral("aiClear"), AiIcons::icon(AiIcon::Clear, colour),
                               QStringLiteral("Limpar conversa"), bar);
    const QPointer<AiScreen> self(this);
    // The click starts a coroutine and drops its task; clear itself ignores the call while another
    // request is running.
    connect(m_clearButton, &QToolButton::clicked, this, [self] {
        if (self)
            self->clear();
    });
    barLayout->addWidget(m_lastQuestionButton);
    barLayout->addWidget(toEnd);
    barLayout->addWidget(m_clearButton);
    return bar;
}

// Lays the persona and the choices out in a flow layout. Each box writes its item data straight
// into the matching member, and send and clear read those members when they start, so a change
// takes effect with the next request.
QWidget* AiScreen::filterBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("aiFilterBar"));
    auto* flow = new WorkspaceFlowLayout(bar, 12);
    flow->setContentsMargins(0, 0, 0, 0);

    auto* personaBox = new QWidget(bar);
    auto* personaLayout = new QHBoxLayout(personaBox);
    personaLayout->setContentsMargins(0, 8, 4, 0);
    personaLayout->setSpacing(6);
    auto* icon = new QLabel(personaBox);
    icon->setPixmap(WorkspaceIcons::icon(WorkspaceIcon::Assistant, NorvaneTheme::primary()).pixmap(24, 24));
    personaLayout->addWidget(icon);
    auto* name = NorvaneTheme::heading(persona, 1.1, personaBox);
    name->setObjectName(QStringLiteral("aiPersona"));
    personaLayout->addWidget(name);
    flow->addWidget(personaBox);

    m_modelBox = choiceBox(QStringLiteral("aiModel"),
                           {{QStringLiteral("rapido"), QStringLiteral("Rápido")},
                            {QStringLiteral("medio"), QStringLiteral("Médio")},
                            {QStringLiteral("lento"), QStringLiteral("Lento")}},
                           m_model, 130, bar);
    // `activated` fires only when the user picks an item, so setting an index from code does not
    // come back through these handlers.
    connect(m_modelBox, &QComboBox::activated, this,
            [this](int index) { m_model = m_modelBox->itemData(index).toString(); });
    flow->addWidget(captioned(plainLabel(QStringLiteral("Modelo"), bar), m_modelBox, bar));

    m_programBox = choiceBox(QStringLiteral("aiProgram"),
                             {{QStringLiteral("Geral"), QStringLiteral("Geral")},
                              {QStringLiteral("Dalvix"), QStringLiteral("Dalvix")}},
                             m_program, 130, bar);
    // Other users see the program but cannot change it; the preset value is still sent with their
    // questions. The module box below follows the same rule.
    m_programBox->setEnabled(m_administrator);
    connect(m_programBox, &QComboBox::activated, this,
            [this](int index) { m_program = m_programBox->itemData(index).toString(); });
    flow->addWidget(captioned(plainLabel(QStringLiteral("Programa"), bar), m_programBox, bar));

    // Only the modules allowed for this access level are listed, with the code as value and the
    // label as text.
    QList<std::pair<QString, QString>> modules;
    for (const NvAiModule& module : NvAiModule::allowed(m_level))
        modules.append({module.code, module.label});
    m_moduleBox = choiceBox(QStringLiteral("aiModule"), modules, m_module, 190, bar);
    m_moduleBox->setEnabled(m_administrator);
    connect(m_moduleBox, &QComboBox::activated, this,
            [this](int index) { m_module = m_moduleBox->itemData(index).toString(); });
    flow->addWidget(captioned(plainLabel(QStringLiteral("Tema"), bar), m_moduleBox, bar));

    m_earlierBox = new QComboBox(bar);
    m_earlierBox->setObjectName(QStringLiteral("aiEarlier"));
    m_earlierBox->setFixedWidth(320);
    m_earlierBox->setPlaceholderText(earlierCaption);
    m_earlierBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_earlierBox->setMinimumContentsLength(20);
    // The index refers to m_earlier, so the items must be in the same order as that list;
    // loadEarlierQuestions fills both together. The range check covers an index that no longer
    // fits.
    connect(m_earlierBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_earlier.size())
            m_input->setPlainText(m_earlier.at(index));
        // A choice of this field has no lasting value: it only fills the question.
        m_earlierBox->setCurrentIndex(-1);
    });
    m_earlierLabel = plainLabel(earlierCaption, bar);
    m_earlierLabel->setObjectName(QStringLiteral("aiEarlierLabel"));
    flow->addWidget(captioned(m_earlierLabel, m_earlierBox, bar));
    return bar;
}

QWidget* AiScreen::inputRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    const QPointer<AiScreen> self(this);
    // Enter in the field and the button share this one function, so both pass the same checks in
    // send.
    const auto sendNow = [self] {
        if (self)
            self->send();
    };
    m_input = new QuestionInput(sendNow, row);
    m_input->setObjectName(QStringLiteral("aiInput"));
    m_input->setPlaceholderText(QStringLiteral("Digite uma questão para a IA..."));
    layout->addWidget(m_input, 1);
    m_sendButton = new QPushButton(QStringLiteral("Enviar"), row);
    m_sendButton->setObjectName(QStringLiteral("aiSend"));
    m_sendButton->setDefault(true);
    connect(m_sendButton, &QPushButton::clicked, this, sendNow);
    // The field grows up to four lines; aligning to the bottom keeps the button level with its
    // last line.
    layout->addWidget(m_sendButton, 0, Qt::AlignBottom);
    return row;
}

// Fetches the questions for the drop-down and fills it. Success and failure meet again after the
// try block, so the box is rebuilt and the signal sent in both cases, unless the page has gone in
// the meantime.
QCoro::Task<void> AiScreen::loadEarlierQuestions() {
    QPointer<AiScreen> self(this);
    try {
        // The list is requested with this fixed value, whatever the model box says.
        QCoro::Task<QStringList> loading = service().topQuestions(m_session, QStringLiteral("medio"));
        QStringList questions = co_await loading;
        // If the page was destroyed during the wait, `this` is no longer valid, so the coroutine
        // ends without touching a member or emitting.
        if (!self)
            co_return;
        m_earlier = std::move(questions);
        m_earlierError.clear();
    } catch (...) {
        // Not a message of its own: the field says it in place of its caption.
        if (!self)
            co_return;
        m_earlierError = QStringLiteral("Não foi possível carregar as perguntas anteriores.");
    }
    m_earlierBox->clear();
    for (const QString& question : std::as_const(m_earlier)) {
        m_earlierBox->addItem(question);
        // The box has a fixed width, so a long question can be cut off there; the tip carries its
        // text.
        m_earlierBox->setItemData(m_earlierBox->count() - 1, plainToolTip(question), Qt::ToolTipRole);
    }
    // Filling must not leave a question selected: with index -1 the placeholder is shown.
    m_earlierBox->setCurrentIndex(-1);
    refreshControls();
    emit earlierQuestionsLoaded();
}

// Shows the question at once, waits for the answer and appends it as a second entry. A blank
// question or a running request ends the call before anything changes, and then sendFinished is
// not emitted either.
QCoro::Task<void> AiScreen::send() {
    const QString question = m_input->toPlainText().trimmed();
    if (m_busy || question.isEmpty())
        co_return;
    // Set before the first wait, so a second Enter while the answer is pending finds the flag and
    // does nothing.
    m_busy = true;
    m_status.clear();
    m_lastQuestion = question;
    m_input->clear();
    AiMessage asked;
    asked.id = m_nextId++;
    asked.isUser = true;
    asked.text = question;
    // The question's card is added before the request, so the user sees it while waiting; the
    // catch block below takes it back if the request fails.
    appendEntry(asked);
    refreshControls();
    toBottom();

    QPointer<AiScreen> self(this);
    try {
        QCoro::Task<NvAiResponse> asking = service().ask(
            m_session, question, m_model, m_module,
            [self](const QString& status) {
                if (self)
                    self->setStatus(status);
            },
            m_program);
        NvAiResponse answer = co_await asking;
        if (!self)
            co_return;
        AiMessage entry;
        entry.id = m_nextId++;
        entry.text = answer.text.isEmpty() ? QStringLiteral("Resposta não disponível") : answer.text;
        entry.question = question;
        entry.response = std::move(answer);
        appendEntry(std::move(entry));
        toBottom();
    } catch (...) {
        if (!self)
            co_return;
        // Undoes the optimistic card: the question leaves the chat and returns to the field, ready
        // to be sent again. The check makes sure that the last entry really is this question; if
        // an answer had already been appended, nothing would be removed.
        if (!m_entries.isEmpty() && m_entries.constLast().isUser && m_entries.constLast().text == question)
            removeEntry(m_entries.size() - 1);
        m_input->setPlainText(question);
        showError(std::current_exception());
    }
    // The flag must drop before refreshControls, which reads it to enable the buttons and hide the
    // progress row.
    m_busy = false;
    m_status.clear();
    refreshControls();
    emit sendFinished();
}

// Clears the history at the service first and the page only afterwards, so a failure leaves the
// chat on screen as it was. It shares the busy flag with send, so no answer can arrive in the
// middle of it.
QCoro::Task<void> AiScreen::clear() {
    if (m_busy)
        co_return;
    m_busy = true;
    m_status.clear();
    refreshControls();
    QPointer<AiScreen> self(this);
    try {
        QCoro::Task<void> clearing = service().clearHistory(m_session, m_model, m_module, m_program);
        co_await clearing;
        if (!self)
            co_return;
        // The list is replaced as a whole, and rebuildChat below must follow, or the old cards
        // would stand beside a list that has only the welcome.
        m_entries = {welcome()};
        m_lastQuestion.clear();
        m_input->clear();
        rebuildChat();
    } catch (...) {
        if (!self)
            co_return;
        showError(std::current_exception());
    }
    m_busy = false;
    refreshControls();
    emit clearFinished();
}

// Sends a rating for one answer, after asking for a comment when it is negative, then marks the
// card. It does not set the busy flag, so the chat can change during its waits. That is why it
// works with the entry's id and looks the index up again at the end.
QCoro::Task<void> AiScreen::rate(quint64 entryId, bool like) {
    qsizetype index = indexOf(entryId);
    // Questions and the welcome have no response and cannot be rated; the call ends without a
    // signal.
    if (index < 0 || !m_entries.at(index).response)
        co_return;
    // What is rated is the answer as it stands now, also if the chat changes meanwhile.
    const AiMessage entry = m_entries.at(index);
    QPointer<AiScreen> self(this);
    QString ideal;
    if (!like) {
        // The dialog is a child of the page, so it is destroyed along with it if the page closes
        // while it is open.
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("aiDislikeDialog"));
        dialog->setWindowTitle(QStringLiteral("O que está errado na resposta?"));
        auto* layout = new QVBoxLayout(dialog);
        auto* heading = NorvaneTheme::heading(QStringLiteral("O que está errado na resposta?"), 1.1, dialog);
        layout->addWidget(heading);
        auto* field = new QPlainTextEdit(dialog);
        field->setObjectName(QStringLiteral("aiDislikeText"));
        field->setFixedHeight(3 * field->fontMetrics().lineSpacing() + 2 * field->frameWidth() +
                              int(2 * field->document()->documentMargin()));
        field->setMinimumWidth(380);
        layout->addWidget(field);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancelar"), dialog);
        cancel->setObjectName(QStringLiteral("aiDislikeCancel"));
        auto* confirm = new QPushButton(QStringLiteral("Enviar"), dialog);
        confirm->setObjectName(QStringLiteral("aiDislikeSend"));
        connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
        connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
        buttons->addWidget(cancel);
        buttons->addWidget(confirm);
        layout->addLayout(buttons);
        QPointer<QDialog> shown(dialog);
        QCoro::Task<std::optional<int>> answered = WidgetAwait::finished(dialog);
        const std::optional<int> result = co_await answered;
        // The page is checked first: if it has gone, the dialog and its field went with it.
        if (!self)
            co_return;
        const bool accepted = shown && result == QDialog::Accepted;
        // `field` belongs to the dialog and may be read only while `shown` is set, which
        // `accepted` includes. An empty comment is accepted and sent as an empty string.
        if (accepted)
            ideal = field->toPlainText().trimmed();
        if (shown)
            shown->deleteLater();
        if (!accepted) {
            // Cancelling sends nothing and leaves the card unmarked, but anyone waiting for the
            // signal still gets it.
            emit ratingFinished();
            co_return;
        }
    }
    // When the answer came with SQL, the rating refers to that SQL; otherwise it refers to the
    // answer's text.
    const QString answer = entry.response->sql.isEmpty() ? entry.text : entry.response->sql;
    try {
        QCoro::Task<void> sending =
            service().feedback(m_session, answer, ideal, like, m_module, m_program, entry.question);
        co_await sending;
    } catch (...) {
        if (!self)
            co_return;
        showError(std::current_exception());
        emit ratingFinished();
        co_return;
    }
    if (!self)
        co_return;
    // The position may have moved since the start. If the chat was cleared during the wait,
    // indexOf gives -1: the rating has been sent, but there is no card left to mark.
    index = indexOf(entryId);
    if (index >= 0) {
        m_entries[index].liked = like;
        m_entries[index].note = like ? QStringLiteral("Obrigado pela sua avaliação.")
                                     : QStringLiteral("Obrigado pelo seu comentário. O feedback foi registado.");
        // A card is not updated in place. It is built again from the changed entry, which gives it
        // the solid thumb and the note.
        replaceCard(index);
    }
    emit ratingFinished();
}

// Decodes the file that came with an answer, asks where to put it and writes it. Bad data, a
// failed write and a cancelled dialog all end in fileSaveFinished; only an unknown entry or one
// without a response returns silently.
QCoro::Task<void> AiScreen::saveFile(quint64 entryId) {
    const qsizetype index = indexOf(entryId);
    if (index < 0 || !m_entries.at(index).response)
        co_return;
    // A copy, because the entry can leave the chat while the save dialog is open.
    const NvAiResponse response = *m_entries.at(index).response;
    QPointer<AiScreen> self(this);
    try {
        // The strict option rejects a character outside Base64 instead of skipping it, so damaged
        // data ends in the error below and not in a corrupt file. Decoding comes before the
        // dialog, so the user is not asked for a place in vain.
        const auto decoded = QByteArray::fromBase64Encoding(response.fileBytes.value_or(QString()).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            throw FormatException(QStringLiteral("O ficheiro da resposta não é Base64 válido."));
        const QByteArray bytes = *decoded;
        // The name comes from the answer: only a bare name is offered, and the file goes
        // only where the user puts it.
        QCoro::Task<std::optional<QString>> choosing = AiSaveFileDialog::choose(
            this, QStringLiteral("Guardar ficheiro da IA"), NvAiFileName::safeBaseName(response.fileName.value_or(QString())));
        const std::optional<QString> path = co_await choosing;
        if (!self)
            co_return;
        // No path means that the user cancelled, which is no error and shows no message.
        if (path && !path->isEmpty()) {
            // QSaveFile writes to a temporary file, and only commit puts it in place of the
            // target. If opening, writing or committing fails, a file already at that path keeps
            // its old content. A short write counts as a failure too.
            QSaveFile file(*path);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                throw NvAiException(QStringLiteral("Não foi possível guardar o ficheiro em ") + *path + u'.');
            m_snack->showText(QStringLiteral("Ficheiro guardado: ") + *path);
        }
    } catch (...) {
        if (!self)
            co_return;
        showError(std::current_exception());
    }
    emit fileSaveFinished();
}

// Builds the whole card from the entry and keeps no link back to it, so a changed entry needs a
// new card. The returned row has no parent yet; the layout it is added to gives it one. From top
// to bottom it holds the header, the body, and then the chart, actions and note where there are
// any.
QWidget* AiScreen::card(const AiMessage& entry) {
    const NvAiAnswerParts parts = NvAiAnswerParts::fromText(entry.text);
    auto* row = new QWidget;
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(row);
    frame->setObjectName(QStringLiteral("aiCard"));
    frame->setProperty("entryId", entry.id);
    frame->setMaximumWidth(cardMaxWidth);
    // The selector names the frame, so the background and rounded corners do not spread to the
    // labels and buttons inside it.
    frame->setStyleSheet(QStringLiteral("QFrame#aiCard { background: %1; border-radius: 10px; }")
                             .arg(entry.isUser ? QStringLiteral("#dcefe9") : QStringLiteral("#f1f3f6")));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 8);
    layout->setSpacing(6);

    auto* header = plainLabel(entry.isUser ? m_session.user() : persona, frame);
    header->setObjectName(QStringLiteral("aiCardHeader"));
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);

    // Only the body part is shown here; the sources split off from the same text are reached
    // through their own button.
    auto* body = plainLabel(NvAiService::plainText(parts.body), frame);
    body->setObjectName(QStringLiteral("aiCardBody"));
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(body);

    if (entry.response && entry.response->chartSpec)
        layout->addWidget(new NvAiChart(*entry.response->chartSpec, frame));

    const QColor iconColour = NorvaneTheme::onSurface();
    // The welcome is neither a question nor has a response, so it gets no buttons.
    if (entry.isUser || entry.response) {
        auto* actions = new QWidget(frame);
        auto* actionLayout = new QHBoxLayout(actions);
        actionLayout->setContentsMargins(0, 0, 0, 0);
        actionLayout->setSpacing(2);
        // The handlers capture the id, not the index or the entry: indexes shift and the list may
        // move its items while the card is still on screen.
        const quint64 id = entry.id;
        const QPointer<AiScreen> self(this);
        if (entry.isUser) {
            auto* put = iconButton(QStringLiteral("aiPutQuestion"), AiIcons::icon(AiIcon::PutQuestion, iconColour),
                                   QStringLiteral("Colocar a pergunta no campo"), actions);
            const QString text = entry.text;
            connect(put, &QToolButton::clicked, this, [this, text] { m_input->setPlainText(text); });
            actionLayout->addWidget(put);
        } else {
            const NvAiResponse& response = *entry.response;
            auto* copy = iconButton(QStringLiteral("aiCopy"), AiIcons::icon(AiIcon::Copy, iconColour),
                                    QStringLiteral("Copiar resposta"), actions);
            // Copying takes the whole text of the entry, sources included, not just the body that
            // the card shows.
            const QString whole = entry.text;
            connect(copy, &QToolButton::clicked, this,
                    [whole] { QGuiApplication::clipboard()->setText(NvAiService::plainText(whole)); });
            actionLayout->addWidget(copy);
            if (!response.sql.isEmpty()) {
                auto* sql = iconButton(QStringLiteral("aiSql"), AiIcons::icon(AiIcon::Sql, iconColour),
                                       QStringLiteral("Ver SQL usado"), actions);
                const QString text = response.sql;
                connect(sql, &QToolButton::clicked, this,
                        // The SQL as the server used it: "a < 5 and b > 3" is no markup to strip.
                        [this, text] { showDetails(QStringLiteral("aiSqlDialog"), QStringLiteral("SQL usado"), text, false); });
                actionLayout->addWidget(sql);
            }
            if (!parts.sources.isEmpty()) {
                auto* sources = iconButton(QStringLiteral("aiSources"), AiIcons::icon(AiIcon::Sources, iconColour),
                                           QStringLiteral("Ver fontes e relevância"), actions);
                const QString text = parts.sources;
                connect(sources, &QToolButton::clicked, this, [this, text] {
                    showDetails(QStringLiteral("aiSourcesDialog"), QStringLiteral("Fontes e relevância"), text);
                });
                actionLayout->addWidget(sources);
            }
            // The button appears only when there is data to save. Its label is the file name from
            // the answer, or a general text if that is missing or empty; the name is reduced to a
            // bare one later, in saveFile.
            if (response.fileBytes && !response.fileBytes->isEmpty()) {
                auto* save = new QToolButton(actions);
                save->setObjectName(QStringLiteral("aiSaveFile"));
                save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                save->setAutoRaise(true);
                save->setIcon(AiIcons::icon(AiIcon::Download, iconColour));
                save->setText(response.fileName && !response.fileName->isEmpty() ? *response.fileName
                                                                                : QStringLiteral("Guardar ficheiro"));
                save->setCursor(Qt::PointingHandCursor);
                connect(save, &QToolButton::clicked, this, [self, id] {
                    if (self)
                        self->saveFile(id);
                });
                actionLayout->addWidget(save);
            }
            // `liked` has three states. Unset equals neither true nor false, so both thumbs are
            // outlined; true fills this one, and false fills the other.
            auto* like = iconButton(QStringLiteral("aiLike"),
                                    AiIcons::icon(AiIcon::ThumbUp, NorvaneTheme::primary(), entry.liked == true),
                                    QStringLiteral("Gostei"), actions);
            connect(like, &QToolButton::clicked, this, [self, id] {
                if (self)
                    self->rate(id, true);
            });
            actionLayout->addWidget(like);
            auto* dislike = iconButton(QStringLiteral("aiDislike"),
                                       AiIcons::icon(AiIcon::ThumbDown, NorvaneTheme::error(), entry.liked == false),
                                       QStringLiteral("Não gostei"), actions);
            connect(dislike, &QToolButton::clicked, this, [self, id] {
                if (self)
                    self->rate(id, false);
            });
            actionLayout->addWidget(dislike);
            // The stretch stands between the thumbs and the time, which pushes the time to the
            // right edge.
            actionLayout->addStretch(1);
            if (response.tookMs) {
                // The time it took, behind a drawn stopwatch (no font is sure to have one).
                QString took = QStringLiteral("%1 ms").arg(*response.tookMs);
                if (!response.requestId.isEmpty())
                    took += QStringLiteral(" • id ") + response.requestId;
                auto* time = plainLabel(took, actions);
                time->setObjectName(QStringLiteral("aiCardTime"));
                QFont small = time->font();
                small.setPointSizeF(small.pointSizeF() * 0.85);
                time->setFont(small);
                time->setStyleSheet(QStringLiteral("color: #6b7280;"));
                auto* watch = new QLabel(actions);
                watch->setObjectName(QStringLiteral("aiCardTimeIcon"));
                // The stopwatch is drawn as high as the small text beside it, so it follows the
                // font size.
                const int side = time->fontMetrics().height();
                watch->setPixmap(AiIcons::icon(AiIcon::Duration, QColor(0x6b, 0x72, 0x80)).pixmap(side, side));
                watch->setToolTip(QStringLiteral("Tempo de resposta"));
                actionLayout->addWidget(watch);
                actionLayout->addWidget(time);
            }
        }
        // An answer has already added its stretch before the time; a question needs one here to
        // keep its single button on the left.
        if (entry.isUser)
            actionLayout->addStretch(1);
        layout->addWidget(actions);
    }
    if (entry.note) {
        auto* note = plainLabel(*entry.note, frame);
        note->setObjectName(QStringLiteral("aiCardNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::primary().name()));
        layout->addWidget(note);
    }

    // The stretch of 1 against 100 gives the frame nearly all the width until it reaches its
    // maximum, and the spacer takes the rest. A question therefore sits on the right and an answer
    // on the left.
    if (entry.isUser) {
        rowLayout->addStretch(1);
        rowLayout->addWidget(frame, 100);
    } else {
        rowLayout->addWidget(frame, 100);
        rowLayout->addStretch(1);
    }
    return row;
}

// The card is built before the entry is moved into the list, since card still reads it. Both go to
// the end, which keeps the indexes equal.
void AiScreen::appendEntry(AiMessage entry) {
    m_cards->addWidget(card(entry));
    m_entries.append(std::move(entry));
}

// `index` must be valid for the list. takeAt hands over the layout item but does not delete its
// widget, so both are deleted here.
void AiScreen::removeEntry(qsizetype index) {
    m_entries.removeAt(index);
    if (QLayoutItem* item = m_cards->takeAt(int(index))) {
        delete item->widget();
        delete item;
    }
}

// Update the entry first, then call this: the new card is built from what the list holds now and
// goes back in at the same index.
void AiScreen::replaceCard(qsizetype index) {
    QLayoutItem* item = m_cards->takeAt(int(index));
    if (item) {
        delete item->widget();
        delete item;
    }
    m_cards->insertWidget(int(index), card(m_entries.at(index)));
}

// Empties the layout from the front until takeAt returns null, then adds one card per entry in
// list order. It is for changes to the whole list; single entries have the cheaper functions
// above.
void AiScreen::rebuildChat() {
    while (QLayoutItem* item = m_cards->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AiMessage& entry : std::as_const(m_entries))
        m_cards->addWidget(card(entry));
}

// Derives the state of the controls from the members, so it has to be called after a change to the
// busy flag, the status, the last question or the earlier questions. Calling it more often does no
// harm.
void AiScreen::refreshControls() {
    m_lastQuestionButton->setEnabled(!m_lastQuestion.isEmpty());
    m_clearButton->setEnabled(!m_busy);
    m_sendButton->setEnabled(!m_busy);
    m_earlierBox->setEnabled(!m_earlier.isEmpty());
    // A failed load is shown in place of the caption, and the general answering text fills in
    // below while no status has arrived.
    m_earlierLabel->setText(m_earlierError.isEmpty() ? earlierCaption : m_earlierError);
    m_progress->setVisible(m_busy);
    m_progressText->setText(m_status.isEmpty() ? answeringText : m_status);
}

void AiScreen::setStatus(const QString& status) {
    m_status = status;
    refreshControls();
    emit statusChanged(status);
}

// Opens a read-only window for longer text. With `asMarkup` the text goes through plainText first;
// without it every character is shown as it came.
void AiScreen::showDetails(const QString& objectName, const QString& title, const QString& text, bool asMarkup) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    // open returns at once and nobody holds the dialog afterwards, so it deletes itself when it is
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->resize(620, 420);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(NorvaneTheme::heading(title, 1.15, dialog));
    // Plain text, selectable and scrollable: the SQL is shown to be read, never run.
    auto* content = new QPlainTextEdit(asMarkup ? NvAiService::plainText(text) : text, dialog);
    content->setObjectName(QStringLiteral("aiDetailsText"));
    content->setReadOnly(true);
    content->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(content, 1);
    auto* close = new QPushButton(QStringLiteral("Fechar"), dialog);
    close->setObjectName(QStringLiteral("aiDetailsClose"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog->open();
}

// Throws the stored exception again to sort it by type. The pointer must not be null, so this is
// called with current_exception inside a catch block.
void AiScreen::showError(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const NvAiException& failure) {
        text = failure.message();
    } catch (const FormatException& failure) {
        text = failure.message();
    } catch (...) {
        // Time-outs and lost connections have no text of their own for the user.
        text = QStringLiteral("O serviço IA não respondeu. Tente novamente.");
    }
    m_snack->showText(text);
}

void AiScreen::toBottom() {
    const QPointer<AiScreen> self(this);
    // The timer of zero waits for the event loop, so a card added just before has a chance to be
    // laid out before the maximum is read. If the range still grows later, the handler set in the
    // constructor moves the end along.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_chat->widget())
            return;
        QScrollBar* bar = self->m_chat->verticalScrollBar();
        // A run still in progress is stopped first, and the new one starts from where the bar
        // stands. At 300 with a maximum of 900 it glides from 300 to 900 without a jump.
        self->m_scroll->stop();
        self->m_scroll->setStartValue(bar->value());
        self->m_scroll->setEndValue(bar->maximum());
        self->m_scroll->start();
    });
}

// Searches from the front and gives -1 for an id that is no longer in the chat. The result holds
// only until the list changes, so it has to be looked up again after a wait.
qsizetype AiScreen::indexOf(quint64 entryId) const {
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).id == entryId)
            return i;
    }
    return -1;
}
