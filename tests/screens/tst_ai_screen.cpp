/*
 * Drives an AiScreen through its real widgets and checks three things: what the page shows, what
 * it holds in its own state, and what JSON or rating body a local test server received. A test
 * calls open(), which builds the service and page and waits for the earlier questions; ask() then
 * types a question and waits for its end. Cards are addressed by position: 0 is the greeting, 1
 * the first question, 2 its answer. The server and the save script are renewed for each data row,
 * while certificate trust and the scripted file chooser are set once per run.
 */
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <optional>

#include "assistant_stand_in.h"
#include "screen_test_support.h"
#include "screens/ai/ai_save_file_dialog.h"
#include "screens/ai/ai_screen.h"
#include "services/assistant/nv_ai_service.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/nv_ai_chart.h"

// Lets the table of failed questions store whole scripted replies as column values, which Qt Test
// keeps in a QVariant.
Q_DECLARE_METATYPE(AssistantStandIn::Reply)

namespace {

// The fourth value, "solo", is what a question's card later shows as its header.
NorvaneSession sessionAt(const QString& level) {
    Row access;
    // Tests for null, not for empty: only a null level leaves the access row without the "Nivel"
    // column. The table in levels_data() passes QString() for that case.
    if (!level.isNull())
        access = Row{{QStringLiteral("Nivel"), level}};
    return NorvaneSession(QStringLiteral("S-1"), QStringLiteral("x"), QStringLiteral("Demo"), QStringLiteral("solo"),
                          QStringLiteral("PT"), access);
}

// Compact JSON has no line breaks, so one object plus '\n' makes exactly one line of a streamed
// reply.
QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// What the save dialog was asked and what it answered, for the chooser the tests put in
// its place.
struct SaveDialogScript {
    // The chooser writes the title, the name and the count; the test writes only the answer,
    // before it clicks the save button.
    QString title;
    QString suggested;
    // Tells a dialog that was never opened (0) from one opened once, as saveFile() checks for bad
    // Base64 and for good data.
    int shown = 0;
    // No value stands for a cancelled dialog.
    std::optional<QString> answer;
};

// The chooser is a plain function with no state of its own, so it reaches the running test's
// script through this pointer. It must be set before a page asks for a file name.
SaveDialogScript* saveScript = nullptr;

// Contains no co_await, so no window opens and nobody is waited for: it notes the request and
// returns the scripted answer.
QCoro::Task<std::optional<QString>> scriptedChooser(QWidget*, QString title, QString name) {
    saveScript->title = title;
    saveScript->suggested = name;
    ++saveScript->shown;
    co_return saveScript->answer;
}

}  // namespace

// The assistant's page driven as a user meets it, against the assistant stand-in over TLS:
// levels, questions with their statuses and charts, the SQL and sources, files, ratings,
// clearing, and the failures that put the question back.
class TestAiScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around each data row, not just around each test function,
    // so one row's questions and ratings never count in the next.
    void init();
    void cleanup();

    // Qt Test pairs the slots by name: levels_data() fills the table and levels() runs once per
    // row. Renaming one without the other breaks the pair.
    void levels_data();
    void levels();
    void askShowsStatusChartAndDetails();
    void blankAndBusySendNothing();
    void emptyAnswerAndNoExtras();
    void failedQuestionReturnsToTheInput_data();
    void failedQuestionReturnsToTheInput();
    void unreachableAssistant();
    void closingMidQuestionDropsTheAnswer();
    void saveFile_data();
    void saveFile();
    void rating_data();
    void rating();
    void clearing();

private:
    // Without an endpoint the page talks to the server made in init(). The returned pointer is not
    // owned by the caller; m_screen keeps the page.
    AiScreen* open(const QString& level = QStringLiteral("1"), std::optional<QUrl> endpoint = std::nullopt);
    // Types the question and presses Enter; waits until the answer or failure has come.
    bool ask(const QString& question);
    // Searches the page anew at each call, so a list kept from before a question or a clearing no
    // longer matches the chat.
    QList<QFrame*> cards() const;
    // Gives null when the card has no child of both that type and that name; tests use this to
    // prove that a button or label is absent. The index must exist, so check the number of cards
    // first.
    template <typename T>
    T* inCard(qsizetype index, const char* name) const {
        return cards().at(index)->findChild<T*>(QString::fromLatin1(name));
    }
    // Needs an opened page. It also finds the page's dialogs, since they are its children in the
    // object tree.
    template <typename T>
    T* find(const char* name) const {
        return m_screen->findChild<T*>(QString::fromLatin1(name));
    }

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // Declared before m_screen, so that even without cleanup() the page would be destroyed before
    // the server it talks to.
    std::unique_ptr<AssistantStandIn> m_server;
    std::unique_ptr<AiScreen> m_screen;
    // saveScript holds this member's address, so it is reset by assignment and never moved.
    SaveDialogScript m_save;
};

// Runs once, before the first page opens: the trust must be in place before any TLS connection to
// the server, and the chooser before any file is saved.
void TestAiScreen::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    saveScript = &m_save;
    AiSaveFileDialog::setChooser(scriptedChooser);
}

void TestAiScreen::init() {
    m_server = std::make_unique<AssistantStandIn>();
    // When a check fails in init(), Qt Test skips the test function, so no test runs without a
    // listening server.
    QVERIFY(m_server->listen(m_certificate));
    // Assigning a fresh value clears the count and the answer, while the pointer in saveScript
    // stays valid.
    m_save = SaveDialogScript{};
}

void TestAiScreen::cleanup() {
    // The page goes first, because its service may still have an exchange open with the server.
    // Resetting again is harmless for tests that have already dropped one or both.
    m_screen.reset();
    m_server.reset();
}

// Returns null if the window is not exposed or the earlier questions do not finish loading within
// five seconds, so each caller wraps it in QVERIFY.
AiScreen* TestAiScreen::open(const QString& level, std::optional<QUrl> endpoint) {
    // value_or() evaluates its argument even when an endpoint is given, so m_server must exist in
    // both cases.
    const QUrl url = endpoint.value_or(m_server->endpoint());
    // A given endpoint serves for questions and ratings alike; the test server has a separate
    // address for ratings.
    auto service = std::make_unique<NvAiService>(url, endpoint ? url : m_server->feedbackEndpoint());
    m_screen = std::make_unique<AiScreen>(sessionAt(level), std::move(service));
    // The signal must come after a failed load too, since unreachableAssistant() opens a page
    // whose load cannot succeed.
    QSignalSpy loaded(m_screen.get(), &AiScreen::earlierQuestionsLoaded);
    // The height matters to askShowsStatusChartAndDetails(): in a much taller window the whole
    // chat could fit, leaving nothing to scroll.
    m_screen->resize(1100, 900);
    m_screen->show();
    if (!QTest::qWaitForWindowExposed(m_screen.get()) || !loaded.wait(5000))
        return nullptr;
    return m_screen.get();
}

// Typing adds to what the field already holds, so a caller clears a filled field first. False
// means that no end came within five seconds.
bool TestAiScreen::ask(const QString& question) {
    auto* input = find<QPlainTextEdit>("aiInput");
    input->setFocus();
    TestSupport::typeText(input, question);
    QSignalSpy finished(m_screen.get(), &AiScreen::sendFinished);
    QTest::keyClick(input, Qt::Key_Return);
    return finished.wait(5000);
}

QList<QFrame*> TestAiScreen::cards() const { return m_screen->findChildren<QFrame*>(QStringLiteral("aiCard")); }

// "start" is the module's code as module() returns it, "startLabel" the text in the box. They
// differ only for the administrator: "O" against "de Ocorrências".
void TestAiScreen::levels_data() {
    QTest::addColumn<QString>("level");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("startLabel");
    QTest::addColumn<int>("choices");
    QTest::addColumn<bool>("administrator");

    QTest::newRow("administrator: any of 21, starts on occurrences") << "0" << "O" << "de Ocorrências" << 21 << true;
    QTest::newRow("level 1: four, starts on Administrador") << "1" << "Administrador" << "Administrador" << 4 << false;
    QTest::newRow("level 2: three, starts on Administrativo") << "2" << "Administrativo" << "Administrativo" << 3 << false;
    QTest::newRow("no level: Geral only") << QString() << "Geral" << "Geral" << 1 << false;
    // "00" equals 0 as a number but must not open the administrator's choices, so a level has to
    // be matched as text.
    QTest::newRow("unknown level: Geral only") << "00" << "Geral" << "Geral" << 1 << false;
}

void TestAiScreen::levels() {
    QFETCH(QString, level);
    QFETCH(QString, start);
    QFETCH(QString, startLabel);
    QFETCH(int, choices);
    QFETCH(bool, administrator);

    QVERIFY(open(level));
    auto* module = find<QComboBox>("aiModule");
    auto* program = find<QComboBox>("aiProgram");
    QCOMPARE(m_screen->module(), start);
    QCOMPARE(module->currentText(), startLabel);
    QCOMPARE(module->count(), choices);
    // The number of choices and the enabled state are separate rules: level 1 lists four modules
    // in a box that stays disabled.
    QCOMPARE(module->isEnabled(), administrator);
    QCOMPARE(program->isEnabled(), administrator);
    QCOMPARE(program->currentText(), QStringLiteral("Dalvix"));
    QCOMPARE(find<QComboBox>("aiModel")->currentText(), QStringLiteral("Médio"));
    QVERIFY(find<QComboBox>("aiModel")->isEnabled());

    // The earlier questions came with the model "medio" and without duplicates.
    QCOMPARE(m_screen->earlierQuestions(),
             QStringList({"Vendas do mês", "Clientes & fornecedores", "Stock parado"}));
    const QJsonObject top = m_server->questions().constFirst().json();
    QCOMPARE(top.value("prompt").toString(), QStringLiteral("command select_top_perguntas"));
    QCOMPARE(top.value("modelo").toString(), QStringLiteral("medio"));
    // A session without a level passes with an empty "nivel" or with none, as toString() gives an
    // empty string for both.
    QCOMPARE(top.value("nivel").toString(), level.isNull() ? QString("") : level);
    auto* earlier = find<QComboBox>("aiEarlier");
    QVERIFY(earlier->isEnabled());
    QCOMPARE(find<QLabel>("aiEarlierLabel")->text(), QStringLiteral("Perguntas anteriores"));
    earlier->showPopup();
    QAbstractItemView* list = earlier->view();
    QTRY_VERIFY(list->isVisible());
    // Clicks the second row, "Clientes & fornecedores", as a user would. The popup must be visible
    // first, or visualRect() may not yet give the row's real place.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QCOMPARE(find<QPlainTextEdit>("aiInput")->toPlainText(), QStringLiteral("Clientes & fornecedores"));
    // After a pick the box holds no selection; the chosen question lives on only in the input
    // field.
    QCOMPARE(earlier->currentIndex(), -1);

    if (!administrator)
        return;
    // An administrator's choices go with the question.
    module->setCurrentIndex(module->findData("CRM"));
    // setCurrentIndex() does not emit activated(), which Qt keeps for a user's own choice, so the
    // test emits it.
    emit module->activated(module->currentIndex());
    program->setCurrentIndex(program->findData("Geral"));
    emit program->activated(program->currentIndex());
    // The field still holds the question picked from the earlier ones, and ask() would type after
    // it.
    find<QPlainTextEdit>("aiInput")->clear();
    QVERIFY(ask("Quantos clientes novos?"));
    const QJsonObject sent = m_server->questions().constLast().json();
    QCOMPARE(sent.value("modulo").toString(), QStringLiteral("CRM"));
    QCOMPARE(sent.value("programa").toString(), QStringLiteral("Geral"));
}

void TestAiScreen::askShowsStatusChartAndDetails() {
    QVERIFY(open("1"));
    // The greeting counts as a card, so the first question becomes card 1.
    QCOMPARE(cards().size(), 1);
    QCOMPARE(inCard<QLabel>(0, "aiCardBody")->text(), QStringLiteral("Olá, seja bem-vindo! Como posso ajudar você?"));
    QVERIFY(!inCard<QToolButton>(0, "aiCopy"));
    QVERIFY(!find<QToolButton>("aiLastQuestion")->isEnabled());

    // The statuses show in the progress row while the question runs.
    QStringList shownStatuses;
    // The checks run inside the signal, while each status is still on show. A QVERIFY that fails
    // here leaves only the lambda, but still marks the test as failed.
    connect(m_screen.get(), &AiScreen::statusChanged, this, [this, &shownStatuses] {
        shownStatuses.append(find<QLabel>("aiStatus")->text());
        QVERIFY(find<QWidget>("aiProgress")->isVisible());
        QVERIFY(!find<QPushButton>("aiSend")->isEnabled());
        QVERIFY(!find<QToolButton>("aiClear")->isEnabled());
    });
    auto* input = find<QPlainTextEdit>("aiInput");
    input->setFocus();
    // The spaces on both sides must be gone from the card, from the sent prompt and from the
    // stored question.
    TestSupport::typeText(input, "  Vendas por mês em barras  ");
    QSignalSpy finished(m_screen.get(), &AiScreen::sendFinished);
    // Clicks the button instead of calling ask(), which would return only after the answer and
    // miss the busy state checked next.
    QTest::mouseClick(find<QPushButton>("aiSend"), Qt::LeftButton);
    // At once: the question in the chat, the field empty, the page busy.
    QCOMPARE(cards().size(), 2);
    QCOMPARE(inCard<QLabel>(1, "aiCardHeader")->text(), QStringLiteral("solo"));
    QCOMPARE(inCard<QLabel>(1, "aiCardBody")->text(), QStringLiteral("Vendas por mês em barras"));
    QVERIFY(input->toPlainText().isEmpty());
    QVERIFY(m_screen->isBusy());
    QCOMPARE(find<QLabel>("aiStatus")->text(), QStringLiteral("Veyra está a responder..."));
    QVERIFY(finished.wait(5000));
    // The list must match in number and order. The page's own first text, "Veyra está a
    // responder...", is not in it, so statusChanged is kept for statuses that come from the
    // server.
    QCOMPARE(shownStatuses, QStringList({"A analisar a pergunta...", "A consultar os dados..."}));
    QVERIFY(!find<QWidget>("aiProgress")->isVisible());
    QVERIFY(find<QPushButton>("aiSend")->isEnabled());

    // The last request is this question; the first was the command that loads the earlier
    // questions.
    const QJsonObject sent = m_server->questions().constLast().json();
    QCOMPARE(sent.value("prompt").toString(), QStringLiteral("Vendas por mês em barras"));
    QCOMPARE(sent.value("modulo").toString(), QStringLiteral("Administrador"));
    QCOMPARE(sent.value("programa").toString(), QStringLiteral("Dalvix"));
    QCOMPARE(sent.value("modelo").toString(), QStringLiteral("medio"));
    QCOMPARE(m_server->questions().constLast().header("x-ai-stream"), QByteArray("1"));

    // The answer: its body without the sources, the chart, its time and id.
    QCOMPARE(cards().size(), 3);
    QCOMPARE(inCard<QLabel>(2, "aiCardHeader")->text(), QStringLiteral("Veyra"));
    QCOMPARE(inCard<QLabel>(2, "aiCardBody")->text(), QStringLiteral("As vendas de abril foram de 2.640,00 €."));
    auto* chart = cards().at(2)->findChild<NvAiChart*>();
    QVERIFY(chart);
    QCOMPARE(chart->data().kind, QStringLiteral("bar"));
    QCOMPARE(chart->data().seriesNames, QStringList({"Vendas", "Compras"}));
    // The time behind a drawn stopwatch: no glyph that a font may lack.
    QVERIFY(inCard<QLabel>(2, "aiCardTime")->text().startsWith(QStringLiteral("350 ms • id r-")));
    QVERIFY(!inCard<QLabel>(2, "aiCardTimeIcon")->pixmap().isNull());
    QCOMPARE(m_screen->entries().constLast().question, QStringLiteral("Vendas por mês em barras"));
    TestSupport::settleEvents();
    QVERIFY(TestSupport::saveScreenshot(m_screen.get(), "ai_chat_bar_chart.png"));

    // The SQL, shown as text in its own dialog.
    QTest::mouseClick(inCard<QToolButton>(2, "aiSql"), Qt::LeftButton);
    auto* sqlDialog = find<QDialog>("aiSqlDialog");
    QVERIFY(sqlDialog && sqlDialog->isVisible());
    QCOMPARE(sqlDialog->windowTitle(), QStringLiteral("SQL usado"));
    // The query contains > and <>, which would be lost or altered if the dialog treated it as
    // markup.
    QCOMPARE(sqlDialog->findChild<QPlainTextEdit*>("aiDetailsText")->toPlainText(),
             QStringLiteral("SELECT mes, SUM(total) FROM vendas WHERE total > 0 AND mes <> '' GROUP BY mes"));
    QVERIFY(sqlDialog->findChild<QPlainTextEdit*>("aiDetailsText")->isReadOnly());
    QTest::mouseClick(sqlDialog->findChild<QPushButton*>("aiDetailsClose"), Qt::LeftButton);
    // The closed dialog must leave the object tree, not just hide. Its removal may need the event
    // loop, hence the repeated check.
    QTRY_VERIFY(!find<QDialog>("aiSqlDialog"));

    // The sources, and the whole answer copied.
    QTest::mouseClick(inCard<QToolButton>(2, "aiSources"), Qt::LeftButton);
    auto* sources = find<QDialog>("aiSourcesDialog");
    QVERIFY(sources);
    QCOMPARE(sources->windowTitle(), QStringLiteral("Fontes e relevância"));
    QCOMPARE(sources->findChild<QPlainTextEdit*>("aiDetailsText")->toPlainText(),
             QStringLiteral("Fontes: documentos de venda de 2024."));
    QTest::mouseClick(sources->findChild<QPushButton*>("aiDetailsClose"), Qt::LeftButton);
    QTest::mouseClick(inCard<QToolButton>(2, "aiCopy"), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("As vendas de abril foram de 2.640,00 €.\nFontes: documentos de venda de 2024."));

    // The question again, from the title bar and from its card.
    QVERIFY(find<QToolButton>("aiLastQuestion")->isEnabled());
    QTest::mouseClick(find<QToolButton>("aiLastQuestion"), Qt::LeftButton);
    QCOMPARE(input->toPlainText(), QStringLiteral("Vendas por mês em barras"));
    // Emptied between the two clicks, so that the second check proves the card's button and not
    // the one before.
    input->clear();
    QTest::mouseClick(inCard<QToolButton>(1, "aiPutQuestion"), Qt::LeftButton);
    QCOMPARE(input->toPlainText(), QStringLiteral("Vendas por mês em barras"));

    // A second question with a round chart, for the picture of the chat.
    input->clear();
    QVERIFY(ask("E em anel?"));
    // Greeting 0, question 1, answer 2, question 3, so the second answer is card 4.
    QCOMPARE(cards().at(4)->findChild<NvAiChart*>()->data().kind, QStringLiteral("doughnut"));
    TestSupport::settleEvents();
    // The chat, now longer than the page, scrolls to its end.
    QPropertyAnimation* scroll = m_screen->scrollAnimation();
    // The scroll may start on a later turn of the event loop or be over already; both are
    // accepted.
    QTRY_VERIFY(scroll->state() == QAbstractAnimation::Running || scroll->currentTime() == scroll->duration());
    // Jumps to the end of the animation, so the test need not wait for it in real time.
    scroll->setCurrentTime(scroll->duration());
    QScrollBar* bar = find<QScrollArea>("aiChat")->verticalScrollBar();
    // Without this check a chat that fits the page would pass the next line with 0 equal to 0.
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());

    QVERIFY(TestSupport::saveScreenshot(m_screen.get(), "ai_chat_doughnut.png"));
}

void TestAiScreen::blankAndBusySendNothing() {
    QVERIFY(open("1"));
    // Opening the page has already sent a request, so the test compares with this count and not
    // with zero.
    const qsizetype before = m_server->questions().size();
    auto* input = find<QPlainTextEdit>("aiInput");
    input->setFocus();
    TestSupport::typeText(input, "   ");
    QTest::mouseClick(find<QPushButton>("aiSend"), Qt::LeftButton);
    // Gives a wrongly sent question the chance to go out before the requests are counted.
    TestSupport::settleEvents();
    QCOMPARE(m_server->questions().size(), before);
    QCOMPARE(cards().size(), 1);

    // Shift+Enter starts a new line and sends nothing.
    input->clear();
    TestSupport::typeText(input, "linha um");
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    TestSupport::typeText(input, "dois");
    QCOMPARE(input->toPlainText(), QStringLiteral("linha um\ndois"));
    QCOMPARE(cards().size(), 1);

    // While a question runs, another one and clearing are blocked.
    QSignalSpy finished(m_screen.get(), &AiScreen::sendFinished);
    QTest::keyClick(input, Qt::Key_Return);
    QVERIFY(m_screen->isBusy());
    // The field stays usable while the page is busy; only sending is held back.
    TestSupport::typeText(input, "outra");
    QTest::keyClick(input, Qt::Key_Return);
    // Called directly because the button is disabled while a question runs: the method has to
    // refuse by itself.
    m_screen->clear();
    QVERIFY(finished.wait(5000));
    TestSupport::settleEvents();
    QCOMPARE(finished.size(), 1);
    // Of two Enter presses and one clearing, exactly one request may reach the server.
    QCOMPARE(m_server->questions().size(), before + 1);
    // Sending empties the field once, at the start. The arriving answer must not wipe what was
    // typed meanwhile.
    QCOMPARE(input->toPlainText(), QStringLiteral("outra"));
    QCOMPARE(cards().size(), 3);
}

// An answer with empty text still gets a card, with a fallback sentence and a copy button. An
// empty "file_bytes" counts as no file, and parts that the reply lacks leave no button, time or
// chart.
void TestAiScreen::emptyAnswerAndNoExtras() {
    QVERIFY(open("1"));
    m_server->script(AssistantStandIn::Reply::json(compact({{"resposta", ""}, {"file_bytes", ""}})));
    QVERIFY(ask("Nada?"));
    QCOMPARE(inCard<QLabel>(2, "aiCardBody")->text(), QStringLiteral("Resposta não disponível"));
    QVERIFY(inCard<QToolButton>(2, "aiCopy"));
    QVERIFY(!inCard<QToolButton>(2, "aiSql"));
    QVERIFY(!inCard<QToolButton>(2, "aiSources"));
    QVERIFY(!inCard<QToolButton>(2, "aiSaveFile"));
    QVERIFY(!inCard<QLabel>(2, "aiCardTime"));
    QVERIFY(!cards().at(2)->findChild<NvAiChart*>());
}

// An empty message means that the text is not fixed, only that some error must show.
void TestAiScreen::failedQuestionReturnsToTheInput_data() {
    QTest::addColumn<AssistantStandIn::Reply>("reply");
    QTest::addColumn<QString>("message");

    QTest::newRow("HTTP 500") << AssistantStandIn::Reply::json("{}", 500)
                              << "O serviço IA respondeu com HTTP 500.";
    // The failure is told by the body's "erro" field, and the server's own text is shown
    // unchanged.
    QTest::newRow("an error in the answer")
        << AssistantStandIn::Reply::json(compact({{"erro", "1"}, {"erro_texto", "Sem acesso ao módulo."}}))
        << "Sem acesso ao módulo.";
    // "fim" comes once as the string "0" and once as the number 0; both mark a status, not the
    // answer. The stream then ends without a final line, which counts as an invalid answer.
    QTest::newRow("statuses and no answer")
        << AssistantStandIn::Reply::lines({compact({{"fim", "0"}, {"resposta", "A pensar..."}}) + '\n',
                                           compact({{"fim", 0}, {"resposta", "Quase..."}}) + '\n'},
                                          "application/x-ndjson")
        << "O serviço IA devolveu uma resposta inválida.";
    // The bytes FF and FE cannot occur in UTF-8, so the line must be rejected and not shown with
    // replacement characters.
    QTest::newRow("malformed UTF-8 in the stream")
        << AssistantStandIn::Reply::lines({compact({{"fim", "0"}, {"resposta", "A pensar..."}}) + '\n',
                                           QByteArray("{\"resposta\":\"\xff\xfe\"}\n")},
                                          "application/x-ndjson")
        << "";
}

void TestAiScreen::failedQuestionReturnsToTheInput() {
    QFETCH(AssistantStandIn::Reply, reply);
    QFETCH(QString, message);

    QVERIFY(open("1"));
    m_server->script(reply);
    QVERIFY(ask("Vendas de hoje"));
    // The question's card is taken out again, leaving the greeting.
    QCOMPARE(cards().size(), 1);
    QCOMPARE(m_screen->entries().size(), 1);
    QCOMPARE(find<QPlainTextEdit>("aiInput")->toPlainText(), QStringLiteral("Vendas de hoje"));
    QVERIFY(!m_screen->isBusy());
    QVERIFY(!find<QWidget>("aiProgress")->isVisible());
    QVERIFY(!m_screen->snackText().isEmpty());
    if (!message.isEmpty())
        QCOMPARE(m_screen->snackText(), message);
    // The question stays available as the last one even though its card is gone.
    QCOMPARE(m_screen->lastQuestion(), QStringLiteral("Vendas de hoje"));
}

void TestAiScreen::unreachableAssistant() {
    // A port nobody listens on: the earlier questions say so, and a question comes back.
    QVERIFY(open("2", QUrl("https://127.0.0.1:1/")));
    QCOMPARE(find<QLabel>("aiEarlierLabel")->text(), QStringLiteral("Não foi possível carregar as perguntas anteriores."));
    QVERIFY(!find<QComboBox>("aiEarlier")->isEnabled());
    // A failed load of the earlier questions shows in the label alone; the snack bar is for
    // actions the user started.
    QVERIFY(m_screen->snackText().isEmpty());
    QVERIFY(ask("Olá"));
    QCOMPARE(m_screen->snackText(), QStringLiteral("O serviço IA não respondeu. Tente novamente."));
    QCOMPARE(find<QPlainTextEdit>("aiInput")->toPlainText(), QStringLiteral("Olá"));
    QCOMPARE(cards().size(), 1);
}

void TestAiScreen::closingMidQuestionDropsTheAnswer() {
    QVERIFY(open("1"));
    AssistantStandIn::Reply stalled = AssistantStandIn::Reply::lines(
        {compact({{"fim", "0"}, {"resposta", "A pensar..."}}) + '\n'}, "application/x-ndjson");
    // Holds the exchange open after its one status line, so the page can be closed while the
    // answer is still due.
    stalled.stallAtEnd = true;
    m_server->script(stalled);
    QSignalSpy status(m_screen.get(), &AiScreen::statusChanged);
    QSignalSpy finished(m_screen.get(), &AiScreen::sendFinished);
    auto* input = find<QPlainTextEdit>("aiInput");
    input->setFocus();
    TestSupport::typeText(input, "Demora?");
    QTest::keyClick(input, Qt::Key_Return);
    // Waiting for the status proves that the reply is being read when the page is destroyed.
    QVERIFY(status.wait(5000));
    QCOMPARE(find<QLabel>("aiStatus")->text(), QStringLiteral("A pensar..."));
    // The page goes while the answer is on its way; the end of the exchange finds it gone.
    m_screen.reset();
    m_server.reset();
    // Several rounds let late events of the broken exchange run, so code that still used the
    // destroyed page would do so here.
    for (int i = 0; i < 5; ++i)
        TestSupport::settleEvents();
    QCOMPARE(finished.size(), 0);
}

// "buttonText" is the name just as the server sent it, "suggested" the cleaned name given to the
// dialog. Only the latter may steer where a file lands.
void TestAiScreen::saveFile_data() {
    QTest::addColumn<QJsonValue>("fileName");
    QTest::addColumn<QString>("fileBytes");
    QTest::addColumn<bool>("choose");
    QTest::addColumn<QString>("buttonText");
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("message");

    const QString csv = QString::fromLatin1(QByteArray("mes;vendas\nJan;1234.50\n").toBase64());
    QTest::newRow("a plain name") << QJsonValue("vendas.csv") << csv << true << "vendas.csv" << "vendas.csv" << "";
    QTest::newRow("no name") << QJsonValue() << csv << true << "Guardar ficheiro" << "resposta" << "";
    QTest::newRow("a path up the tree") << QJsonValue("../../.config/autostart/x.desktop") << csv << true
                                        << "../../.config/autostart/x.desktop" << "x.desktop" << "";
    // Backslashes split a path on every platform, so "C:\Users\Public\run.bat" leaves "run.bat".
    QTest::newRow("a Windows path with a drive") << QJsonValue("C:\\Users\\Public\\run.bat") << csv << true
                                                 << "C:\\Users\\Public\\run.bat" << "run.bat" << "";
    // The leading dots, the colon, the control character and the line break are dropped and the
    // double dot becomes one, which gives "relatório.csv".
    QTest::newRow("colons, dots and control characters")
        << QJsonValue(QString::fromUtf8("..re:la\x01t\xc3\xb3rio..csv\n")) << csv << true
        << QString::fromUtf8("..re:la\x01t\xc3\xb3rio..csv\n") << QString::fromUtf8("relatório.csv") << "";
    // Nothing is left of ".." after cleaning, so the name falls back to "resposta", as it does
    // with no name at all.
    QTest::newRow("only a parent folder") << QJsonValue("..") << csv << true << ".." << "resposta" << "";
    QTest::newRow("cancelled") << QJsonValue("vendas.csv") << csv << false << "vendas.csv" << "vendas.csv" << "";
    // The suggested name is not compared in this row, since the dialog must never open.
    QTest::newRow("not Base64") << QJsonValue("vendas.csv") << "não*base64" << true << "vendas.csv" << ""
                                << "O ficheiro da resposta não é Base64 válido.";
}

void TestAiScreen::saveFile() {
    QFETCH(QJsonValue, fileName);
    QFETCH(QString, fileBytes);
    QFETCH(bool, choose);
    QFETCH(QString, buttonText);
    QFETCH(QString, suggested);
    QFETCH(QString, message);

    QVERIFY(open("1"));
    QJsonObject answer{{"resposta", "O ficheiro pedido."}, {"file_bytes", fileBytes}};
    // The row without a name leaves the key out of the reply instead of sending a null.
    if (!fileName.isUndefined() && !fileName.isNull())
        answer.insert("file_name", fileName);
    m_server->script(AssistantStandIn::Reply::json(compact(answer)));
    QVERIFY(ask("O ficheiro das vendas"));
    auto* button = inCard<QToolButton>(2, "aiSaveFile");
    QVERIFY(button);
    QCOMPARE(button->text(), buttonText);

    QTemporaryDir target;
    // No row suggests this name, so finding the file proves that the chosen path was used and not
    // the suggestion.
    const QString path = QDir(target.path()).filePath("escolhido.csv");
    m_save.answer = choose ? std::optional<QString>(path) : std::nullopt;
    QSignalSpy saved(m_screen.get(), &AiScreen::fileSaveFinished);
    QTest::mouseClick(button, Qt::LeftButton);
    // The save may finish within the click itself, and wait() sees only later signals, so the spy
    // is checked first.
    QVERIFY(!saved.isEmpty() || saved.wait(5000));
    // The content is decoded before the dialog opens: bad Base64 ends with an error and no
    // question to the user.
    if (!message.isEmpty()) {
        QCOMPARE(m_save.shown, 0);
        QCOMPARE(m_screen->snackText(), message);
        return;
    }
    QCOMPARE(m_save.shown, 1);
    QCOMPARE(m_save.title, QStringLiteral("Guardar ficheiro da IA"));
    QCOMPARE(m_save.suggested, suggested);
    // Only the chosen file is written, with the decoded bytes.
    QCOMPARE(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), choose ? QStringList{"escolhido.csv"} : QStringList{});
    // Cancelling is not an error, so it shows no message.
    if (!choose) {
        QVERIFY(m_screen->snackText().isEmpty());
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("mes;vendas\nJan;1234.50\n"));
    QCOMPARE(m_screen->snackText(), QStringLiteral("Ficheiro guardado: ") + path);
}

// "ideal" and "answer" are the escaped texts expected in the request's Ideal and Resposta
// elements. A correction replaces only the ideal; otherwise both carry the SQL, or the answer's
// text when there is no SQL.
void TestAiScreen::rating_data() {
    QTest::addColumn<bool>("withSql");
    QTest::addColumn<bool>("like");
    QTest::addColumn<bool>("confirm");  // the dislike's dialog: Enviar, else Cancelar
    QTest::addColumn<QString>("correction");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("ideal");  // "" when nothing is sent
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("outcome");  // the note, or the snack bar's error

    // As the rating carries it: escaped in the job.
    const QString sql = "SELECT mes, SUM(total) FROM vendas WHERE total &gt; 0 AND mes &lt;&gt; &apos;&apos; GROUP BY mes";
    const QString text = "As vendas de &lt;b&gt;abril&lt;/b&gt;";
    QTest::newRow("like sends the SQL") << true << true << true << "" << false << sql << sql
                                        << "Obrigado pela sua avaliação.";
    QTest::newRow("dislike with a correction") << true << false << true << "Falta o IVA & portes" << false
                                               << "Falta o IVA &amp; portes" << sql
                                               << "Obrigado pelo seu comentário. O feedback foi registado.";
    QTest::newRow("dislike without a correction sends the answer") << true << false << true << "" << false << sql
                                                                   << sql
                                                                   << "Obrigado pelo seu comentário. O feedback foi registado.";
    QTest::newRow("an answer without SQL rates its text") << false << true << true << "" << false << text << text
                                                          << "Obrigado pela sua avaliação.";
    // The typed text "Falta" must be thrown away together with the dialog.
    QTest::newRow("cancelled dislike sends nothing") << true << false << false << "Falta" << false << "" << "" << "";
    QTest::newRow("refused rating") << true << true << true << "" << true << sql << sql
                                    << "Não foi possível guardar a avaliação da resposta.";
}

void TestAiScreen::rating() {
    QFETCH(bool, withSql);
    QFETCH(bool, like);
    QFETCH(bool, confirm);
    QFETCH(QString, correction);
    QFETCH(bool, refuse);
    QFETCH(QString, ideal);
    QFETCH(QString, answer);
    QFETCH(QString, outcome);

    QVERIFY(open("2"));
    // The server's default answer contains SQL, so only the rows without it need a scripted reply.
    if (!withSql)
        m_server->script(AssistantStandIn::Reply::json(compact({{"resposta", "As vendas de <b>abril</b>"}})));
    QVERIFY(ask("Vendas de abril"));
    // Set after the question has been answered, so the refusal meets the rating sent next.
    if (refuse)
        m_server->refuseNextRating();

    QSignalSpy rated(m_screen.get(), &AiScreen::ratingFinished);
    QTest::mouseClick(inCard<QToolButton>(2, like ? "aiLike" : "aiDislike"), Qt::LeftButton);
    if (!like) {
        QTRY_VERIFY(find<QDialog>("aiDislikeDialog") && find<QDialog>("aiDislikeDialog")->isVisible());
        auto* dialog = find<QDialog>("aiDislikeDialog");
        QCOMPARE(dialog->windowTitle(), QStringLiteral("O que está errado na resposta?"));
        auto* field = dialog->findChild<QPlainTextEdit*>("aiDislikeText");
        field->setFocus();
        // The added spaces must be trimmed. With an empty correction only spaces are typed, which
        // has to count as no correction.
        TestSupport::typeText(field, "  " + correction + "  ");
        QTest::mouseClick(dialog->findChild<QPushButton*>(confirm ? "aiDislikeSend" : "aiDislikeCancel"),
                          Qt::LeftButton);
    }
    // The signal comes for a cancelled dialog as well, which lets that row wait here too.
    QVERIFY(rated.wait(5000));
    TestSupport::settleEvents();

    if (ideal.isEmpty()) {
        QVERIFY(m_server->ratings().isEmpty());
        // "liked" is an optional, so this asks whether a rating exists. A stored dislike holds
        // false, yet would fail this check.
        QVERIFY(!m_screen->entries().constLast().liked);
        QVERIFY(!inCard<QLabel>(2, "aiCardNote"));
        return;
    }
    QCOMPARE(m_server->ratings().size(), 1);
    const QString body = QString::fromUtf8(m_server->ratings().constFirst().body);
    QVERIFY2(body.contains(QStringLiteral("<Ideal>") + ideal + QStringLiteral("</Ideal>")), qPrintable(body));
    QVERIFY2(body.contains(QStringLiteral("<Resposta>") + answer + QStringLiteral("</Resposta>")), qPrintable(body));
    QVERIFY(body.contains(like ? QStringLiteral("<Like>1</Like>") : QStringLiteral("<Like>0</Like>")));
    QVERIFY(body.contains(QStringLiteral("<Pergunta>Vendas de abril</Pergunta>")));
    // Follows from opening the page at level 2, which starts on this module.
    QVERIFY(body.contains(QStringLiteral("<Modulo>Administrativo</Modulo>")));
    QVERIFY(body.contains(QStringLiteral("<Programa>Dalvix</Programa>")));

    if (refuse) {
        QCOMPARE(m_screen->snackText(), outcome);
        // A refused rating must not be kept, or the card would show one that the server does not
        // have.
        QVERIFY(!m_screen->entries().constLast().liked);
        QVERIFY(!inCard<QLabel>(2, "aiCardNote"));
        return;
    }
    QCOMPARE(m_screen->entries().constLast().liked, std::optional<bool>(like));
    QCOMPARE(inCard<QLabel>(2, "aiCardNote")->text(), outcome);

    // Rating again sends again and replaces the rating.
    QTest::mouseClick(inCard<QToolButton>(2, "aiLike"), Qt::LeftButton);
    // Waits for a new signal; the first rating's does not count. In the dislike rows the stored
    // rating turns from false to true here.
    QVERIFY(rated.wait(5000));
    QCOMPARE(m_server->ratings().size(), 2);
    QCOMPARE(m_screen->entries().constLast().liked, std::optional<bool>(true));
    QCOMPARE(inCard<QLabel>(2, "aiCardNote")->text(), QStringLiteral("Obrigado pela sua avaliação."));
}

void TestAiScreen::clearing() {
    QVERIFY(open("0"));
    QVERIFY(ask("Vendas em linhas"));
    QCOMPARE(cards().size(), 3);
    // Half-written text is part of what a successful clearing removes.
    find<QPlainTextEdit>("aiInput")->setPlainText("meio escrito");

    QSignalSpy cleared(m_screen.get(), &AiScreen::clearFinished);
    QTest::mouseClick(find<QToolButton>("aiClear"), Qt::LeftButton);
    QVERIFY(m_screen->isBusy());
    QCOMPARE(find<QLabel>("aiStatus")->text(), QStringLiteral("Veyra está a responder..."));
    QVERIFY(cleared.wait(5000));
    const QJsonObject sent = m_server->questions().constLast().json();
    QCOMPARE(sent.value("prompt").toString(), QStringLiteral("command clear history"));
    // The command carries the chosen module and program like any question; "O" is where an
    // administrator starts.
    QCOMPARE(sent.value("modulo").toString(), QStringLiteral("O"));
    QCOMPARE(sent.value("programa").toString(), QStringLiteral("Dalvix"));
    QCOMPARE(cards().size(), 1);
    QCOMPARE(m_screen->entries().size(), 1);
    QCOMPARE(inCard<QLabel>(0, "aiCardBody")->text(), QStringLiteral("Olá, seja bem-vindo! Como posso ajudar você?"));
    QVERIFY(m_screen->lastQuestion().isEmpty());
    QVERIFY(!find<QToolButton>("aiLastQuestion")->isEnabled());
    QVERIFY(find<QPlainTextEdit>("aiInput")->toPlainText().isEmpty());
    // Clearing empties the chat but keeps the list of earlier questions and the chosen module.
    QCOMPARE(m_screen->earlierQuestions().size(), 3);
    QCOMPARE(m_screen->module(), QStringLiteral("O"));

    // A failed clearing leaves the chat as it was.
    QVERIFY(ask("Outra"));
    // With the server gone the command cannot be delivered. clearFinished must still come, or the
    // page would stay busy.
    m_server.reset();
    QTest::mouseClick(find<QToolButton>("aiClear"), Qt::LeftButton);
    QVERIFY(cleared.wait(5000));
    // The greeting, "Outra" and its answer are all still there.
    QCOMPARE(cards().size(), 3);
    QCOMPARE(m_screen->snackText(), QStringLiteral("O serviço IA não respondeu. Tente novamente."));
    QVERIFY(!m_screen->isBusy());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because a class with Q_OBJECT is declared in this .cpp and not in a header.
QTEST_MAIN(TestAiScreen)
#include "tst_ai_screen.moc"
