/*
 * Drives NvAiService end to end: a test scripts a reply on a local TLS server, asks through the
 * client, then compares the outcome and the request that the server recorded. The server and the
 * client are built anew for each test row, while the certificate is set up once. Most tests wait
 * on the real event loop; the trickled answers run on a manual clock, so that limits of minutes
 * pass at once. There a coroutine writes into a shared record while the test moves the clock.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "assistant_stand_in.h"
#include "manual_clock.h"
#include "services/assistant/nv_ai_exception.h"
#include "services/assistant/nv_ai_service.h"
#include "services/base/format_exception.h"
#include "services/norvane_session.h"
#include "services/transport/transport_failure.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

// The values return in the assertions on what was sent: S-1 as sessao, x as empresa and solo as
// user.
NorvaneSession session(const QString& language = QStringLiteral("PT"), const Row& access = {}) {
    return NorvaneSession(QStringLiteral("S-1"), QStringLiteral("x"), QStringLiteral("Demo"), QStringLiteral("solo"),
                          language, access);
}

// How an answer ended: its text, the failure's message, or "timed out"; the statuses
// shown on the way.
struct Asked {
    // Set last, so once it is true the outcome and the statuses are final.
    bool done = false;
    QString outcome;
    QStringList statuses;
};

// Runs one question and turns its ending into text, so that the test can poll while it moves the
// clock. The record is shared by value: the coroutine and its status callback keep it alive even
// if the test returns early on a failed check. The service is a plain pointer and has to outlive
// the question.
QCoro::Task<void> askInto(NvAiService* service, std::shared_ptr<Asked> into) {
    try {
        QCoro::Task<NvAiResponse> asking =
            service->ask(session(), QStringLiteral("q"), QStringLiteral("medio"), QStringLiteral("Geral"),
                         [into](const QString& status) { into->statuses.append(status); }, QStringLiteral("Dalvix"));
        into->outcome = (co_await asking).text;
    } catch (const TransportFailure& failure) {
        // A timeout is reported under a fixed text, which the table of trickled answers expects.
        into->outcome = failure.timedOut() ? QStringLiteral("timed out") : failure.detail();
    } catch (const NvAiException& error) {
        into->outcome = error.message();
    }
    into->done = true;
}

// A part of a trickled answer: its delay after the one before, in seconds of the clock.
struct Trickle {
    // Counted from the part before and not from the start: 0, 150, 150 puts the last part at 300
    // s.
    int afterSeconds = 0;
    QByteArray bytes;
};

}  // namespace

// Qt Test stores table columns as QVariant, so these types must be declared to the meta-object
// system, and that has to happen outside any namespace.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Trickle>)

// The assistant's client against the assistant stand-in over TLS: what a request carries,
// answers whole and streamed, refusals, stalls, and the ratings.
class TestNvAiService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestRecord_data();
    void requestRecord();
    void incompleteSessionSendsNothing();
    void streamedAnswerWithStatuses();
    void replies_data();
    void replies();
    void stallPastTheIdleLimit();
    void trickledAnswers_data();
    void trickledAnswers();
    void commands();
    void ratings_data();
    void ratings();
    void onlyHttps();

private:
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // The server is declared before the client, so members are destroyed client first, the same
    // order that cleanup() keeps.
    std::unique_ptr<AssistantStandIn> m_server;
    std::unique_ptr<NvAiService> m_service;
};

// Qt Test calls this once before the first init(), so the certificate is in place when the server
// starts to listen.
void TestNvAiService::initTestCase() { TestSupport::trustTestCertificate(m_dir, m_certificate); }

// Runs before each row of a table as well as before each plain test, so scripted replies,
// refusals, changed limits and recorded requests do not leak from one row to the next. The server
// listens before its addresses are handed to the client.
void TestNvAiService::init() {
    m_server = std::make_unique<AssistantStandIn>();
    QVERIFY(m_server->listen(m_certificate));
    m_service = std::make_unique<NvAiService>(m_server->endpoint(), m_server->feedbackEndpoint());
}

// The client goes first, while the server it may still be connected to exists.
void TestNvAiService::cleanup() {
    m_service.reset();
    m_server.reset();
}

void TestNvAiService::requestRecord_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<Row>("access");
    QTest::addColumn<QString>("lingua");
    QTest::addColumn<QString>("nivel");

    QTest::newRow("PT in Brazil") << "PT" << Row{{"Pais", "BR"}} << "pt-br" << "";
    // The country is not trimmed, so " BR" leaves Portuguese at pt-pt. The language code is
    // treated differently: "FR " below still gives fr.
    QTest::newRow("PT with a blank before BR") << "PT" << Row{{"PAIS", " BR"}} << "pt-pt" << "";
    QTest::newRow("BR") << "br" << Row{} << "pt-br" << "";
    QTest::newRow("ES") << "ES" << Row{} << "es-es" << "";
    QTest::newRow("FR with a blank") << "FR " << Row{} << "fr" << "";
    QTest::newRow("no code") << "" << Row{} << "pt-pt" << "";
    // Both spellings of the key match, and the first in the row supplies the level. Its blanks are
    // cut: " 1 " is sent as "1".
    QTest::newRow("first level key wins") << "PT" << Row{{"Nivel", " 1 "}, {"NIVEL", "0"}} << "pt-pt" << "1";
}

void TestNvAiService::requestRecord() {
    QFETCH(QString, language);
    QFETCH(Row, access);
    QFETCH(QString, lingua);
    QFETCH(QString, nivel);

    // payload() is called directly, so this test sends nothing to the server.
    const QByteArray json = NvAiService::payload(session(language, access), QStringLiteral("Vendas \"hoje\""),
                                                 QStringLiteral("rapido"), false, QStringLiteral("ERP"));
    // Ten texts, in the order the server reads them.
    QVERIFY(json.startsWith("{\"prompt\":\"Vendas \\\"hoje\\\"\",\"empresa\":\"x\",\"sessao\":\"S-1\",\"user\":\"solo\""));
    // The order was checked on the raw bytes above, because QJsonObject sorts its keys and loses
    // it. From here on values are looked up by name.
    const QJsonObject record = QJsonDocument::fromJson(json).object();
    QCOMPARE(record.size(), 10);
    QCOMPARE(record.value(QStringLiteral("lingua")).toString(), lingua);
    QCOMPARE(record.value(QStringLiteral("nivel")).toString(), nivel);
    QCOMPARE(record.value(QStringLiteral("programa")).toString(), QStringLiteral("Dalvix"));
    QCOMPARE(record.value(QStringLiteral("modulo")).toString(), QStringLiteral("ERP"));
    QCOMPARE(record.value(QStringLiteral("quem")).toString(), QStringLiteral("Veyra"));
    // With the command flag set, programa becomes "Command" and the last argument, "Geral", goes
    // out as modulo in place of "ERP".
    const QJsonObject command =
        QJsonDocument::fromJson(NvAiService::payload(session(), QStringLiteral("c"), QStringLiteral("medio"), true,
                                                     QStringLiteral("ERP"), QStringLiteral("Geral")))
            .object();
    QCOMPARE(command.value(QStringLiteral("programa")).toString(), QStringLiteral("Command"));
    QCOMPARE(command.value(QStringLiteral("modulo")).toString(), QStringLiteral("Geral"));
}

void TestNvAiService::incompleteSessionSendsNothing() {
    // The user is a single blank, which must count as missing just as an empty text would.
    const NorvaneSession blankUser(QStringLiteral("S-1"), QStringLiteral("x"), QStringLiteral("Demo"), QStringLiteral(" "),
                                   QStringLiteral("PT"), {});
    try {
        TestSupport::waitFor(m_service->ask(blankUser, QStringLiteral("q"), QStringLiteral("medio"), QStringLiteral("Geral"),
                                            {}, QStringLiteral("Dalvix")));
        QFAIL("asked without a user");
    } catch (const FormatException& error) {
        QCOMPARE(error.message(), QStringLiteral("Sessão IA incompleta. Volte a iniciar sessão."));
    }
    // The exception alone does not prove that the request was held back, so the server's record is
    // checked too.
    QCOMPARE(m_server->questions().size(), 0);
}

void TestNvAiService::streamedAnswerWithStatuses() {
    // No reply is scripted, so the server gives its own streamed answer, with a delay between its
    // parts.
    m_server->setStreamDelay(20);
    QStringList statuses;
    const NvAiResponse answer = TestSupport::waitFor(
        m_service->ask(session(), QStringLiteral("Vendas em gráfico de barras"), QStringLiteral("medio"),
                       QStringLiteral("Geral"), [&statuses](const QString& status) { statuses.append(status); },
                       QStringLiteral("Dalvix")));
    QCOMPARE(statuses, (QStringList{"A analisar a pergunta...", "A consultar os dados..."}));
    QVERIFY(answer.text.contains(QStringLiteral("abril")));
    QCOMPARE(answer.tookMs, std::optional<qint64>(350));
    QVERIFY(answer.chartSpec);
    QCOMPARE(answer.chartSpec->value(QStringLiteral("type")).toString(), QStringLiteral("bar"));
    const AssistantStandIn::Received sent = m_server->questions().last();
    QCOMPARE(sent.header("x-ai-stream"), QByteArray("1"));
    QCOMPARE(sent.header("content-type"), QByteArray("application/json; charset=utf-8"));
    bool digits = false;
    // toLongLong() sets the flag to false for an empty text too, so this also proves that the
    // header was sent.
    sent.header("x-request-id").toLongLong(&digits);
    QVERIFY(digits);
}

void TestNvAiService::replies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QList<QByteArray>>("parts");
    QTest::addColumn<QString>("outcome");  // the answer's text or the failure's

    QTest::newRow("one JSON body") << 200 << QByteArray("application/json") << QList<QByteArray>{"{\"resposta\":\"um\"}"}
                                   << "um";
    QTest::newRow("event stream") << 200 << QByteArray("text/event-stream")
                                  << QList<QByteArray>{"data: {\"fim\":0,\"resposta\":\"s\"}\n\n", "data: {\"resposta\":\"e\"}\n\n",
                                                       "data: [DONE]\n\n"}
                                  << "e";
    QTest::newRow("JSON text sequence") << 200 << QByteArray("application/json-seq")
                                        << QList<QByteArray>{"\x1e{\"resposta\":\"seq\"}\n"} << "seq";
    // The object spans several lines and two parts under a plain text type, so it has to be read
    // as one body.
    QTest::newRow("pretty JSON as plain text") << 200 << QByteArray("text/plain")
                                               << QList<QByteArray>{"{\n\"resposta\":", "\"p\"\n}\n"} << "p";
    // The status decides: the message names the code, and nothing of the HTML body is shown.
    QTest::newRow("HTTP 503") << 503 << QByteArray("text/html") << QList<QByteArray>{"<h1>down</h1>"}
                              << "O serviço IA respondeu com HTTP 503.";
    QTest::newRow("empty stream") << 200 << QByteArray("application/x-ndjson") << QList<QByteArray>{}
                                  << "O serviço IA devolveu uma resposta vazia.";
    // Lines did arrive but none could be read, which is reported as invalid; the empty stream
    // above is reported as empty.
    QTest::newRow("malformed lines only") << 200 << QByteArray("application/x-ndjson")
                                          << QList<QByteArray>{"{\"resp\n", "nope\n"}
                                          << "O serviço IA devolveu uma resposta inválida.";
    // C3 opens a two-byte letter, but 28 cannot continue it. This ends the question with a failure
    // and is not skipped the way a line of bad JSON is.
    QTest::newRow("malformed UTF-8 ends the reading") << 200 << QByteArray("application/x-ndjson")
                                                      << QList<QByteArray>{"{\"resposta\":\"\xc3\x28\"}\n"}
                                                      << "A resposta do serviço IA não está em UTF-8 válido.";
    QTest::newRow("an error answer") << 200 << QByteArray("application/json")
                                     << QList<QByteArray>{"{\"erro\":\"1\",\"erro_texto\":\"Modelo indisponível\"}"}
                                     << "Modelo indisponível";
}

void TestNvAiService::replies() {
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QList<QByteArray>, parts);
    QFETCH(QString, outcome);

    AssistantStandIn::Reply reply = AssistantStandIn::Reply::lines(parts, contentType);
    reply.status = status;
    // The reply has to be in place before the question is asked.
    m_server->script(reply);
    QString shown;
    try {
        // An empty status callback is passed. The event stream row sends a status all the same, so
        // the client has to cope without one.
        shown = TestSupport::waitFor(m_service->ask(session(), QStringLiteral("q"), QStringLiteral("medio"),
                                                    QStringLiteral("Geral"), {}, QStringLiteral("Dalvix")))
                    .text;
    } catch (const NvAiException& error) {
        shown = error.message();
    } catch (const FormatException& error) {
        shown = error.message();
    }
    QCOMPARE(shown, outcome);
}

void TestNvAiService::stallPastTheIdleLimit() {
    // This test waits in real time, so the limits are cut to keep the stall short.
    m_service->setLimits(std::chrono::seconds(10), std::chrono::milliseconds(300));
    AssistantStandIn::Reply reply = AssistantStandIn::Reply::lines({"{\"fim\":0,\"resposta\":\"a pensar\"}\n"},
                                                                   "application/x-ndjson");
    reply.stallAtEnd = true;  // and never a word more
    m_server->script(reply);
    QStringList statuses;
    try {
        TestSupport::waitFor(m_service->ask(session(), QStringLiteral("q"), QStringLiteral("medio"), QStringLiteral("Geral"),
                                            [&statuses](const QString& s) { statuses.append(s); }, QStringLiteral("Dalvix")));
        QFAIL("a stalled answer was taken");
    } catch (const TransportFailure& failure) {
        QVERIFY(failure.timedOut());
    }
    // The status sent before the stall was delivered, though the question itself failed.
    QCOMPARE(statuses, QStringList{"a pensar"});
}

void TestNvAiService::trickledAnswers_data() {
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QList<Trickle>>("parts");  // the first goes with the head
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<int>("statuses");

    // The content type decides how time is counted: a stream gets a new limit with each finished
    // line, a whole body has one limit for all of it.
    const QByteArray lines = "application/x-ndjson";
    const QByteArray whole = "application/json";
    // The gaps are 150 s and 150 s. Each finished line restarts the 180 s, so 30 s are left both
    // times.
    QTest::newRow("lines, each within 180 s of the one before: answered, though the whole took 300 s")
        << lines
        << QList<Trickle>{{0, "{\"fim\":0,\"resposta\":\"a\"}\n"},
                          {150, "{\"fim\":0,\"resposta\":\"b\"}\n"},
                          {150, "{\"resposta\":\"fim\"}\n"}}
        << "fim" << 2;
    // The line end would come at 100 + 100 = 200 s. Bytes without a line end do not restart the
    // limit, so it runs out at 180 s.
    QTest::newRow("a line trickled in bytes: timed out 180 s after the line before")
        << lines << QList<Trickle>{{0, "{\"fim\":0,"}, {100, "\"resposta\""}, {100, ":\"a\"}\n"}} << "timed out"
        << 0;
    // The limit at 180 s and the part at 181 s fall in the same step of the clock, so the result
    // rests on the earlier timer firing first.
    QTest::newRow("no line for 181 s after the one before: timed out")
        << lines
        << QList<Trickle>{{0, "{\"fim\":0,\"resposta\":\"a\"}\n"},
                          {150, "{\"fim\":0,\"resposta\":\"b\"}\n"},
                          {181, "{\"resposta\":\"fim\"}\n"}}
        << "timed out" << 2;
    // The parts add up to 90 + 80 = 170 s, 10 s under the limit. In the next row they add up to
    // 200 s.
    QTest::newRow("a body read whole, complete 170 s after the head: answered")
        << whole << QList<Trickle>{{0, "{\"resposta\":"}, {90, "\"inteira\""}, {80, "}"}} << "inteira" << 0;
    QTest::newRow("a body read whole, trickled past 180 s: timed out")
        << whole << QList<Trickle>{{0, "{\"resposta\":"}, {100, "\"inteira\""}, {100, "}"}} << "timed out" << 0;
}

void TestNvAiService::trickledAnswers() {
    QFETCH(QByteArray, contentType);
    QFETCH(QList<Trickle>, parts);
    QFETCH(QString, outcome);
    QFETCH(int, statuses);

    // The stand-in trickles its parts and the client keeps its limits on this clock.
    ManualClock clock;
    AssistantStandIn::Reply reply;
    reply.contentType = contentType;
    // The server counts its delays in milliseconds: 150 s becomes 150000.
    for (const Trickle& part : parts)
        reply.parts.append({part.afterSeconds * 1000, part.bytes});
    m_server->script(reply);
    const auto asked = std::make_shared<Asked>();
    QCoro::Task<void> asking = askInto(m_service.get(), asked);
    // Starts at 1 because part 0 goes out with the head and needs no step of the clock. It stops
    // early once the question has ended, as there would be no client limit left to wait for.
    for (qsizetype i = 1; i < parts.size() && !asked->done; ++i) {
        // Once the client has read what came so far: the stand-in's next part and the
        // client's limit run on the clock.
        QTRY_COMPARE(clock.runningTimers(), 2);
        // Two running timers do not prove that the client has read the latest line, and moving the
        // clock too early would measure the limit from the line before. So the line ends sent so
        // far are counted and as many statuses awaited: with i = 2 in the first row, two lines and
        // two statuses. A whole body shows no statuses, so this step is left out.
        if (contentType == "application/x-ndjson") {
            qsizetype ended = 0;
            for (qsizetype j = 0; j < i; ++j)
                ended += parts[j].bytes.count('\n');
            QTRY_COMPARE(asked->statuses.size(), std::min<qsizetype>(ended, statuses));
        }
        clock.advance(std::chrono::seconds(parts[i].afterSeconds));
    }
    // The clock stands still now, but the last bytes still travel over a real socket, so the end
    // is polled for.
    QTRY_VERIFY(asked->done);
    QCOMPARE(asked->outcome, outcome);
    QCOMPARE(asked->statuses.size(), statuses);
}

void TestNvAiService::commands() {
    QStringList questions;
    try {
        questions = TestSupport::waitFor(m_service->topQuestions(session(), QStringLiteral("medio")));
    } catch (const std::exception& error) {
        // Reports the message of the exception, which would otherwise be lost in a general
        // failure.
        QFAIL(error.what());
    }
    // The list arrives as HTML options, and the ampersand is already decoded here.
    QCOMPARE(questions, (QStringList{"Vendas do mês", "Clientes & fornecedores", "Stock parado"}));
    // Read before clearHistory() is called, since last() would then give the newer request.
    const QJsonObject top = m_server->questions().last().json();
    QCOMPARE(top.value(QStringLiteral("programa")).toString(), QStringLiteral("Command"));
    // Commands do not ask for a stream, unlike ask(), which sends this header as 1.
    QVERIFY(m_server->questions().last().header("x-ai-stream").isEmpty());

    TestSupport::waitFor(m_service->clearHistory(session(), QStringLiteral("lento"), QStringLiteral("ERP"), QStringLiteral("Geral")));
    const QJsonObject clear = m_server->questions().last().json();
    QCOMPARE(clear.value(QStringLiteral("prompt")).toString(), QStringLiteral("command clear history"));
    // The arguments "ERP" and "Geral" go out as modulo and programa, so here the last one is the
    // programme, while a payload built with the command flag sends it as the module.
    QCOMPARE(clear.value(QStringLiteral("programa")).toString(), QStringLiteral("Geral"));
    QCOMPARE(clear.value(QStringLiteral("modulo")).toString(), QStringLiteral("ERP"));
}

void TestNvAiService::ratings_data() {
    QTest::addColumn<QString>("ideal");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("sentIdeal");

    QTest::newRow("stored, with a correction") << "O total é 10 €" << false << "O total é 10 €";
    // A correction made of blanks counts as none, and the answer itself is sent as the ideal one.
    QTest::newRow("blank correction sends the answer") << "   " << false << "SELECT 1 <x>";
    QTest::newRow("refused with a fault") << "" << true << "SELECT 1 <x>";
}

void TestNvAiService::ratings() {
    QFETCH(QString, ideal);
    QFETCH(bool, refused);
    QFETCH(QString, sentIdeal);

    // The refusal has to be set before the rating is sent, as it applies to the next one received.
    if (refused)
        m_server->refuseNextRating();
    QString failure;
    try {
        TestSupport::waitFor(m_service->feedback(session(QStringLiteral("PT"), Row{{"Nivel", "2"}}), QStringLiteral("SELECT 1 <x>"),
                                                 ideal, false, QStringLiteral("ERP"), QStringLiteral("Dalvix"),
                                                 QStringLiteral("Quanto vendi?")));
    } catch (const NvAiException& error) {
        failure = error.message();
    }
    // The text stays empty when nothing was thrown, so one comparison covers stored and refused
    // ratings.
    QCOMPARE(failure, refused ? QStringLiteral("Não foi possível guardar a avaliação da resposta.") : QString());
    // A refused rating is recorded by the server too, so the content is checked in all rows.
    const AssistantStandIn::Received sent = m_server->ratings().last();
    QVERIFY(sent.header("soapaction").endsWith("Mob"));
    const QString body = QString::fromUtf8(sent.body);
    // The match stops at the opening quote, which leaves the value of ComId open.
    QVERIFY(body.contains(QStringLiteral("<Session>S-1</Session><job><xml ComId=\"")));
    QVERIFY(body.contains(QStringLiteral("<Action>IA.PUT_QUESTION</Action><Empresa>x</Empresa><Pergunta>Quanto vendi?</Pergunta>"
                                         "<Resposta>SELECT 1 &lt;x&gt;</Resposta>")));
    // The expected text is escaped as the client does it: SELECT 1 <x> becomes SELECT 1 &lt;x&gt;.
    // Just the angle brackets are replaced here, so a row with an ampersand would need one more
    // step. The copy is needed because replace() changes the string in place.
    QVERIFY(body.contains(QStringLiteral("<Ideal>") + QString(sentIdeal).replace(QStringLiteral("<"), QStringLiteral("&lt;")).replace(QStringLiteral(">"), QStringLiteral("&gt;"))
                          + QStringLiteral("</Ideal>")));
    // The level comes from the session's access row, and the false passed to feedback() becomes a
    // Like of 0.
    QVERIFY(body.contains(QStringLiteral("<Nivel>2</Nivel><Like>0</Like><Utilizador>solo</Utilizador></xml></job>")));
}

void TestNvAiService::onlyHttps() {
    // A client of its own with plain addresses takes the place of the one built in init(). Just an
    // NvAiException with this message passes, so a connection that merely failed would not satisfy
    // the test.
    NvAiService plain(QUrl(QStringLiteral("http://127.0.0.1:9000/")), QUrl(QStringLiteral("http://127.0.0.1/service.asmx")));
    try {
        TestSupport::waitFor(plain.ask(session(), QStringLiteral("q"), QStringLiteral("medio"), QStringLiteral("Geral"), {},
                                       QStringLiteral("Dalvix")));
        QFAIL("asked over plain HTTP");
    } catch (const NvAiException& error) {
        QCOMPARE(error.message(), QStringLiteral("O endereço do serviço IA tem de ser https."));
    }
}

// Runs without a display, yet with the event loop that the sockets, timers and coroutines need.
QTEST_GUILESS_MAIN(TestNvAiService)
#include "tst_nv_ai_service.moc"
