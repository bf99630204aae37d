#include <QCoro/QCoroTask>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <memory>
#include <QTest>

#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/texts/pos_text.h"
#include "services/base/norvane_config.h"
#include "services/clock.h"
#include "services/norvane_error_text.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

// Returns the same time at each call and does not advance by itself, which makes the time part of
// a ComId predictable. Two requests then differ only in their counter.
class FixedClock final : public Clock {
public:
    qint64 now = 1700000000123456;

protected:
    qint64 microsecondsSinceEpoch() const override { return now; }
};

// The parts of a NorvaneException, copied out so that a test can compare them after the catch
// block. When the task succeeds, thrown stays false and the rest stays empty.
struct Failure {
    bool thrown = false;
    QString code;
    QString rawMessage;
    bool fromServer = false;
};

// Runs the task to its end and drops its result, so it also serves tests that do not care whether
// a call fails. Only NorvaneException is turned into a Failure; any other exception passes on to
// the caller.
template <typename T>
Failure failureOf(QCoro::Task<T>&& task) {
    Failure failure;
    try {
        TestSupport::waitFor(std::move(task));
    } catch (const NorvaneException& e) {
        failure = {true, e.code(), e.rawMessage(), e.fromServer()};
    }
    return failure;
}

// What became of a task that nobody waits for in a nested event loop.
struct Outcome {
    // Becomes true after success and after a NorvaneException alike, so an empty code together
    // with done means that the task succeeded.
    bool done = false;
    QString code;
};

// Task and outcome are taken by value and so live in the coroutine's own frame. The shared pointer
// keeps the outcome valid even if the test function returns before the task ends.
template <typename T>
QCoro::Task<void> watch(QCoro::Task<T> task, std::shared_ptr<Outcome> outcome) {
    try {
        co_await task;
    } catch (const NorvaneException& e) {
        outcome->code = e.code();
    }
    // Set last, so whoever sees done can already read the code.
    outcome->done = true;
}

// Builds a session without a login, with the company serving as its description too. This allows
// companies that loginSessions would drop, such as one of blanks only.
NorvaneSession sessionOf(const QString& id, const QString& company) {
    return NorvaneSession(id, company, company, QStringLiteral("demo"), QStringLiteral("PT"), {});
}

// These sentences are compared letter for letter with rawMessage(), so a change of wording in the
// service has to be made here as well.
const QString kInvalid = QStringLiteral("Pedido Norvane inválido.");
const QString kConnection =
    QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet.");
const QString kGenericFault = QStringLiteral("O servidor não aceitou o pedido. Verifique o acesso.");

}  // namespace

// Both types appear as QTest data columns, which store their values through Qt's meta-type system.
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(Row)

class TestNorvaneService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // QTest calls init before and cleanup after each data row, not just once per test function, so
    // a row cannot rely on anything an earlier row sent or scripted.
    void init();
    void cleanup();

    void executeSendsOneLineEnvelope();
    void executeFields_data();
    void executeFields();
    void refusedBeforeSending_data();
    void refusedBeforeSending();
    void acceptedAtTheLimits_data();
    void acceptedAtTheLimits();
    void replyFailures_data();
    void replyFailures();
    void errorWithoutTextShowsASentence_data();
    void errorWithoutTextShowsASentence();
    void rowFlags_data();
    void rowFlags();
    void catalogReadAppendsSecondRows_data();
    void catalogReadAppendsSecondRows();
    void rowsReader_data();
    void rowsReader();
    void loginSessions_data();
    void loginSessions();
    void loginSendsAccessContent();
    void loginFailures_data();
    void loginFailures();
    void demoLogin_data();
    void demoLogin();
    void saveEntity_data();
    void saveEntity();
    void untrustedCertificateSendsNothing();
    void sendsOnlyTheNamedHeaders_data();
    void sendsOnlyTheNamedHeaders();
    void readsUtf8WhateverTheDeclaration();
    void concurrentRequestsHaveDistinctComIds();
    void slowReplyTimesOut();
    void xmlTextEscapesInOrder();
    void closeEndsTheClient();
    void destroyedWhileWaiting_data();
    void destroyedWhileWaiting();

private:
    NorvaneSession loginAs(const QString& user, const QString& company);

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    // Installed by address through Clock::setInstance, so it has to live as long as it may be in
    // use. As a member it outlasts each test, and cleanup takes it out again.
    FixedClock m_clock;
};

void TestNorvaneService::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestNorvaneService::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    m_backOffice->setPassword(QStringLiteral("demo"), QStringLiteral("segredo-de-teste"));
    // Accounts with different passwords. The tests here log in as demo, which reaches companies x
    // and y.
    m_backOffice->setPassword(QStringLiteral("solo"), QStringLiteral("outro-segredo"));
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    // A null instance brings back the ordinary clock. This is done here and in cleanup, not at the
    // end of each test, because a failed QCOMPARE returns at once and would skip it.
    Clock::setInstance(nullptr);
}

void TestNorvaneService::cleanup() {
    Clock::setInstance(nullptr);
    m_service.reset();
    m_backOffice.reset();
}

NorvaneSession TestNorvaneService::loginAs(const QString& user, const QString& company) {
    const QString password =
        user == u"demo" ? QStringLiteral("segredo-de-teste") : QStringLiteral("outro-segredo");
    const QList<NorvaneSession> sessions = TestSupport::waitFor(m_service->loginSessions(user, password));
    for (const NorvaneSession& s : sessions) {
        if (s.company() == company) {
            return s;
        }
    }
    // Without a session for that company the caller gets a default one. Nothing fails here; the
    // problem shows up in the checks that follow.
    return {};
}

void TestNorvaneService::executeSendsOneLineEnvelope() {
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    // Stops early if the login gave no session, since an empty id would also be written into the
    // expected envelope below.
    QVERIFY(!session.sessionId().isEmpty());
    m_backOffice->clearRequests();
    // Installed after the login and before execute, because the ComId is built from the clock when
    // the request is made.
    Clock::setInstance(&m_clock);

    NorvaneService::ExecuteOptions options;
    options.page = 2;
    // Blanks around the query, the field value and the action show that each is trimmed. The query
    // is trimmed and escaped, so this one travels as a&amp;b.
    options.query = QStringLiteral("  a&b  ");
    options.fields.insert(QStringLiteral("Tipo"), QStringLiteral(" FT "));
    TestSupport::waitFor(m_service->execute(session, QStringLiteral("  Home.Read "), options));

    QCOMPARE(m_backOffice->requests().size(), 1);
    const ReceivedRequest request = m_backOffice->requests().first();
    QCOMPARE(request.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    // The header is the namespace directly followed by the operation name, without the quotes that
    // many SOAP clients put around it.
    QCOMPARE(request.header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + QStringLiteral("NV")).toUtf8());
    // Compared as one string, so element order, spacing and line breaks all count. The empty xmlns
    // takes the inner elements out of the service's namespace, and extra fields follow after Page.
    const QString expected =
        QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            "<NV xmlns=\"%1\"><Session>%2</Session><job>"
            "<xml xmlns=\"\" ComId=\"1700000000123456-1\"><Action>Home.Read</Action>"
            "<Version>1.0</Version><Query>a&amp;b</Query><Page>2</Page><Tipo>FT</Tipo>"
            "</xml></job></NV></soap:Body></soap:Envelope>")
            .arg(NorvaneConfig::serviceNamespace(), session.sessionId());
    QCOMPARE(QString::fromUtf8(request.body), expected);
    // Clock value, dash, counter. The counter is 1 although a login came before, because logins do
    // not advance it.
    QCOMPARE(request.comId, QStringLiteral("1700000000123456-1"));
    QCOMPARE(m_service->requestCounter, quint64(1));
}

void TestNorvaneService::executeFields_data() {
    QTest::addColumn<Row>("fields");
    QTest::addColumn<bool>("includeEmpty");
    QTest::addColumn<QString>("expected");

    // Deliberately not in alphabetical order: the expected strings keep B before C, so Row has to
    // preserve the order of insertion.
    const Row fields{{QStringLiteral("B"), QStringLiteral("  <2>  ")},
                     {QStringLiteral("A"), QStringLiteral("   ")},
                     {QStringLiteral("C"), QStringLiteral("\"c'")}};
    // "  <2>  " is trimmed to <2> and then escaped. A holds only blanks, so it is empty after
    // trimming and its element is left out.
    QTest::newRow("blank values left out, values trimmed and escaped, map order kept")
        << fields << false << QStringLiteral("<B>&lt;2&gt;</B><C>&quot;c&apos;</C>");
    // A keeps its place between B and C and is written as a start and an end tag, not in the short
    // form <A/>. Its blanks are still trimmed away.
    QTest::newRow("blank values sent as empty elements when asked")
        << fields << true << QStringLiteral("<B>&lt;2&gt;</B><A></A><C>&quot;c&apos;</C>");
    QTest::newRow("no fields") << Row() << true << QString();
    // A value pasted from another program can carry characters that XML 1.0 cannot carry in
    // any form: they are dropped, so the request stays well-formed and the back office
    // takes it.
    QTest::newRow("control characters, non-characters and a lone surrogate dropped")
        << Row{{QStringLiteral("Nome"), QStringLiteral("Ana\u0001\u0008\u000B\u000C\u001F\tLopes") + QChar(0xFFFE) +
                                            QChar(0xFFFF) + QChar(0xD800) + QStringLiteral("\r\nLda")}}
        << false << QStringLiteral("<Nome>Ana\tLopes\r\nLda</Nome>");
}

void TestNorvaneService::executeFields() {
    QFETCH(Row, fields);
    QFETCH(bool, includeEmpty);
    QFETCH(QString, expected);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    m_backOffice->clearRequests();
    NorvaneService::ExecuteOptions options;
    options.fields = fields;
    options.includeEmptyFields = includeEmpty;
    // The stand-in reads every request as XML 1.0 and answers one it cannot read with a fault.
    TestSupport::waitFor(m_service->execute(session, QStringLiteral("Home.Read"), options));
    const QString body = QString::fromUtf8(m_backOffice->requests().last().body);
    const QString page = QStringLiteral("<Page>0</Page>");
    // The fields stand between the Page element and the closing xml tag, so this cuts out just
    // that part. It relies on the default page being 0.
    const qsizetype from = body.indexOf(page) + page.size();
    QCOMPARE(body.mid(from, body.indexOf(QStringLiteral("</xml>")) - from), expected);
}

// Each row spoils one argument and keeps the others valid, so the refusal can only come from that
// argument.
void TestNorvaneService::refusedBeforeSending_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("fieldKey");

    const QString ok = QStringLiteral("Home.Read");
    const QString x = QStringLiteral("x");
    const QString key = QStringLiteral("Tipo");
    QTest::newRow("two dots in a row") << QStringLiteral("Home..Read") << 0 << QString() << x << key;
    QTest::newRow("leading dot") << QStringLiteral(".Home") << 0 << QString() << x << key;
    QTest::newRow("trailing dot") << QStringLiteral("Home.") << 0 << QString() << x << key;
    QTest::newRow("part begins with a digit") << QStringLiteral("Home.1Read") << 0 << QString() << x << key;
    QTest::newRow("blank inside") << QStringLiteral("Home Read") << 0 << QString() << x << key;
    QTest::newRow("markup in the action") << QStringLiteral("Home<x/>") << 0 << QString() << x << key;
    // The action is trimmed before it is checked, so three blanks count as no action at all.
    QTest::newRow("empty action") << QStringLiteral("   ") << 0 << QString() << x << key;
    QTest::newRow("negative page") << ok << -1 << QString() << x << key;
    // The length is measured before trimming: 149 letters and 2 blanks make 151, which is over the
    // limit although the trimmed query would fit.
    QTest::newRow("query of 151 characters, blanks included")
        << ok << 0 << (QString(149, u'a') + QStringLiteral("  ")) << x << key;
    QTest::newRow("blank company") << ok << 0 << QString() << QStringLiteral("  ") << key;
    // Values can be escaped but element names cannot, so a key that is no plain name has to be
    // refused. The rows after this one try markup, a leading digit and a colon.
    QTest::newRow("field key with a blank") << ok << 0 << QString() << x << QStringLiteral("Ti po");
    QTest::newRow("field key that is markup") << ok << 0 << QString() << x << QStringLiteral("a><b");
    QTest::newRow("field key beginning with a digit") << ok << 0 << QString() << x << QStringLiteral("1Tipo");
    // XML reads the part before a colon as a namespace prefix. The envelope declares none called
    // x, so the request would not be well-formed for a namespace-aware reader.
    QTest::newRow("field key with a prefix") << ok << 0 << QString() << x << QStringLiteral("x:Tipo");
}

void TestNorvaneService::refusedBeforeSending() {
    QFETCH(QString, action);
    QFETCH(int, page);
    QFETCH(QString, query);
    QFETCH(QString, company);
    QFETCH(QString, fieldKey);

    NorvaneService::ExecuteOptions options;
    options.page = page;
    options.query = query;
    options.fields.insert(fieldKey, QStringLiteral("FT"));
    // Read beforehand to show that a refused request does not use up a number.
    const quint64 counter = m_service->requestCounter;
    const Failure failure = failureOf(m_service->execute(
        sessionOf(QStringLiteral("00000000-0000-0000-0000-000000000000"), company), action, options));
    QVERIFY(failure.thrown);
    QCOMPARE(failure.code, QStringLiteral("INVALID_REQUEST"));
    QCOMPARE(failure.rawMessage, kInvalid);
    // The service itself wrote this message, so it must not be marked as coming from the server.
    QCOMPARE(failure.fromServer, false);
    QCOMPARE(m_service->requestCounter, counter);
    QVERIFY(m_backOffice->requests().isEmpty());
}

void TestNorvaneService::acceptedAtTheLimits_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("sentAction");

    // The longest query allowed. Together with the refused query of 151 characters it fixes the
    // limit from both sides.
    QTest::newRow("query of exactly 150 characters")
        << QStringLiteral("Home.Read") << QString(150, u'q') << QStringLiteral("Home.Read");
    QTest::newRow("action with blanks around it is sent trimmed")
        << QStringLiteral("  Home.Read\t") << QString() << QStringLiteral("Home.Read");
    // Dots are optional and digits are allowed after the first character, in contrast to the
    // refused Home.1Read.
    QTest::newRow("one-part action with digits")
        << QStringLiteral("Home2") << QString() << QStringLiteral("Home2");
}

void TestNorvaneService::acceptedAtTheLimits() {
    QFETCH(QString, action);
    QFETCH(QString, query);
    QFETCH(QString, sentAction);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    m_backOffice->clearRequests();
    failureOf(m_service->query(session, action, query));  // an unknown action may answer an error row
    // The count shows that the request did leave the client. Whether the action then succeeds does
    // not matter here.
    QCOMPARE(m_backOffice->requests().size(), 1);
    QCOMPARE(m_backOffice->requests().first().action, sentAction);
    QCOMPARE(m_backOffice->requests().first().content.value(u"Query"), query.trimmed());
}

// The table covers faults, plain HTTP statuses, broken bodies and flagged rows. In each row
// fromServer is true exactly when the message is text written by the back office and not a code or
// a fixed sentence.
void TestNorvaneService::replyFailures_data() {
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("rawMessage");
    QTest::addColumn<bool>("fromServer");

    const QString serviceError = QStringLiteral("SERVICE_ERROR");
    const QString noAnswer = QStringLiteral("O serviço não respondeu ao pedido. Tente novamente.");

    // The word ends at the colon, so the rest of the fault is dropped. The code is also used as
    // the raw message, here and in the other rows that find a code word in a fault.
    QTest::newRow("fault beginning with an Erro_ word gives that word")
        << ScriptedReply::fault(QStringLiteral("Erro_Sessao_42: a sessão expirou"))
        << QStringLiteral("Erro_Sessao_42") << QStringLiteral("Erro_Sessao_42") << false;
    QTest::newRow("fault that is one upper-case word gives that code")
        << ScriptedReply::fault(QStringLiteral("SESSION_INVALID")) << QStringLiteral("SESSION_INVALID")
        << QStringLiteral("SESSION_INVALID") << false;
    // The line is cut at the carriage return, so the stack trace below it neither spoils the match
    // nor reaches the user.
    QTest::newRow("only the first line of a fault counts")
        << ScriptedReply::fault(QStringLiteral("ACTION_UNKNOWN\r\n   at Service.NV()"))
        << QStringLiteral("ACTION_UNKNOWN") << QStringLiteral("ACTION_UNKNOWN") << false;
    QTest::newRow("fault with status 200 is still a fault")
        << ScriptedReply::fault(QStringLiteral("SESSION_INVALID"), 200) << QStringLiteral("SESSION_INVALID")
        << QStringLiteral("SESSION_INVALID") << false;
    // Messages about SQL syntax or deadlocks are technical and are replaced by the generic
    // sentence. The wanted text follows the last exception name, after the names that wrap it.
    QTest::newRow("database message about syntax gives the generic text")
        << ScriptedReply::fault(QStringLiteral(
               "System.Web.Services.Protocols.SoapException: falhou ---> System.Data.SqlClient.SqlException: "
               "Incorrect syntax near 'x'.\n   at X"))
        << serviceError << kGenericFault << false;
    // The word is in capitals here, so the search for it must not depend on lower case.
    QTest::newRow("database deadlock gives the generic text")
        << ScriptedReply::fault(QStringLiteral("SqlException: Transaction was DEADLOCKED on lock resources"))
        << serviceError << kGenericFault << false;
    // The part after "SqlException:" up to the line break is taken and trimmed. It is the back
    // office's own text, hence fromServer is true.
    QTest::newRow("other database message is shown as written")
        << ScriptedReply::fault(
               QStringLiteral("SqlException:   O cliente 12 não tem crédito disponível.  \nstack"))
        << serviceError << QStringLiteral("O cliente 12 não tem crédito disponível.") << true;
    // The code is looked for first: Erro_Stock is taken and "insuficiente" is lost, although
    // without a code word the sentence would have been shown as in the row before.
    QTest::newRow("database code word wins over the detail")
        << ScriptedReply::fault(QStringLiteral("SqlException: Erro_Stock insuficiente"))
        << QStringLiteral("Erro_Stock") << QStringLiteral("Erro_Stock") << false;
    QTest::newRow("fault without code or detail gives the generic text")
        << ScriptedReply::fault(QStringLiteral("Server was unable to process request.")) << serviceError
        << kGenericFault << false;
    QTest::newRow("empty fault gives the generic text")
        << ScriptedReply::fault(QString()) << serviceError << kGenericFault << false;
    // An error status without a readable fault means that the service gave no usable answer. The
    // same unreadable body under status 200 counts as a connection failure instead, as the rows
    // further down show.
    QTest::newRow("status 500 without a body")
        << ScriptedReply::httpStatus(500) << serviceError << noAnswer << false;
    QTest::newRow("status 503 with a page that is not XML")
        << ScriptedReply::httpStatus(503, "<html><body>down") << serviceError << noAnswer << false;
    QTest::newRow("status 404 with well-formed XML that has no fault")
        << ScriptedReply::httpStatus(404, "<error>no</error>") << serviceError << noAnswer << false;
    QTest::newRow("status 200 with a body that is not XML")
        << ScriptedReply::raw("Service Unavailable") << QStringLiteral("CONNECTION") << kConnection << false;
    QTest::newRow("status 200 with an empty body")
        << ScriptedReply::raw(QByteArray()) << QStringLiteral("CONNECTION") << kConnection << false;
    // The byte C3 announces a two-byte character, but 28 cannot be its second byte. The reply is
    // refused as a whole and not repaired with replacement characters.
    QTest::newRow("status 200 with invalid UTF-8")
        << ScriptedReply::raw("<a><Empresa><Nome>\xC3\x28</Nome></Empresa></a>")
        << QStringLiteral("CONNECTION") << kConnection << false;
    QTest::newRow("connection dropped without an answer")
        << ScriptedReply::drop() << QStringLiteral("CONNECTION") << kConnection << false;
    // The long name gives the body enough length for the cut to fall inside the content.
    ScriptedReply cut = ScriptedReply::withRows({Row{{QStringLiteral("Nome"), QString(400, u'n')}}});
    cut.cutBody = true;
    QTest::newRow("body cut in the middle") << cut << QStringLiteral("CONNECTION") << kConnection << false;
    // A row without a code of its own gets SERVICE_ERROR, and its sentence is trimmed before use.
    QTest::newRow("error row with a sentence and no code")
        << ScriptedReply::errorRow(
               {{QStringLiteral("Erro"), QStringLiteral("1")},
                {QStringLiteral("Erro_Texto"), QStringLiteral("  Documento já fechado.  ")}})
        << serviceError << QStringLiteral("Documento já fechado.") << true;
    QTest::newRow("error row with its own code")
        << ScriptedReply::errorRow({{QStringLiteral("Erro"), QStringLiteral("1")},
                                    {QStringLiteral("Erro_Texto"), QStringLiteral("Ação desconhecida.")},
                                    {QStringLiteral("Codigo_Erro"), QStringLiteral("ACTION_UNKNOWN")}})
        << QStringLiteral("ACTION_UNKNOWN") << QStringLiteral("Ação desconhecida.") << true;
    const QString noText = QStringLiteral("O servidor devolveu um erro sem descrição.");
    QTest::newRow("error row without any text says so, never the flag")
        << ScriptedReply::errorRow({{QStringLiteral("Erro"), QStringLiteral("1")}}) << serviceError << noText
        << false;
    // A flag does not have to be a number: "sim" counts as set once the blanks are gone. Mensagem
    // supplies the text because the row has no Erro_Texto.
    QTest::newRow("error row with Mensagem and a word flag")
        << ScriptedReply::errorRow({{QStringLiteral("Erro"), QStringLiteral(" sim ")},
                                    {QStringLiteral("Mensagem"), QStringLiteral("Sem permissão.")}})
        << serviceError << QStringLiteral("Sem permissão.") << true;
    // What counts is whether Erro_Texto is present, not whether it holds anything. Present but
    // empty, it hides Mensagem and the row is treated as having no text.
    QTest::newRow("empty Erro_Texto does not fall back to Mensagem")
        << ScriptedReply::errorRow({{QStringLiteral("Erro"), QStringLiteral("1")},
                                    {QStringLiteral("Erro_Texto"), QString()},
                                    {QStringLiteral("Mensagem"), QStringLiteral("ignorada")}})
        << serviceError << noText << false;
    QTest::newRow("only Error set") << ScriptedReply::errorRow(
                                           {{QStringLiteral("Error"), QStringLiteral("true")}})
                                    << serviceError << noText << false;
    QTest::newRow("a flag without text keeps the row's code")
        << ScriptedReply::errorRow({{QStringLiteral("Erro"), QStringLiteral("1")},
                                    {QStringLiteral("Codigo_Erro"), QStringLiteral("Erro_Bloqueado")}})
        << QStringLiteral("Erro_Bloqueado") << noText << false;
}

void TestNorvaneService::replyFailures() {
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, code);
    QFETCH(QString, rawMessage);
    QFETCH(bool, fromServer);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    // Scripted after loginAs so that the login gets its normal answer. The script serves one
    // request, which is why the second execute at the end succeeds.
    m_backOffice->script(QStringLiteral("Home.Read"), reply);
    m_backOffice->clearRequests();
    const Failure failure = failureOf(m_service->execute(session, QStringLiteral("Home.Read")));
    QVERIFY(failure.thrown);
    // A repeated request could carry out a write twice, so even a dropped connection must not lead
    // to a second attempt.
    QCOMPARE(m_backOffice->requests().size(), 1);  // never sent twice
    QCOMPARE(failure.code, code);
    QCOMPARE(failure.rawMessage, rawMessage);
    QCOMPARE(failure.fromServer, fromServer);

    // The client stays usable after any failure.
    const QList<Row> rows = TestSupport::waitFor(m_service->execute(session, QStringLiteral("Home.Read")));
    QVERIFY(!rows.isEmpty());
}

void TestNorvaneService::errorWithoutTextShowsASentence_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("shown");  // empty: the language's generic server error

    const QString sentence = QStringLiteral("O servidor devolveu um erro sem descrição.");
    QTest::newRow("Portuguese: the flag 1") << QStringLiteral("pt-PT") << Row{{"Erro", "1"}} << sentence;
    QTest::newRow("Portuguese: the flag true in Error") << QStringLiteral("pt-PT") << Row{{"Error", "true"}}
                                                        << sentence;
    QTest::newRow("Portuguese: an empty Erro_Texto") << QStringLiteral("pt-PT")
                                                     << Row{{"Erro", "-1"}, {"Erro_Texto", "  "}} << sentence;
    // The fixed Portuguese sentence is not used in English. The empty column tells the test to
    // look up the language's own text.
    QTest::newRow("English: the generic text") << QStringLiteral("en-GB") << Row{{"Erro", "1"}} << QString();
}

// A row whose error flag is set but that carries no text shows a sentence, never the bare
// value of the flag.
void TestNorvaneService::errorWithoutTextShowsASentence() {
    QFETCH(QString, language);
    QFETCH(Row, row);
    QFETCH(QString, shown);
    // The language applies to the whole process, so it must be set before the call fails and put
    // back whatever the outcome.
    PosLocaleController::useConfiguredCode(language);
    // A guard and not a last line, because QFAIL and QCOMPARE return from the middle of the
    // function and later tests would inherit the language.
    const auto restore = qScopeGuard([] { PosLocaleController::followDevice(); });
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    m_backOffice->script(QStringLiteral("Home.Read"), ScriptedReply::errorRow(row));
    const QString expected = shown.isEmpty() ? PosText::fromCode(language).serverError() : shown;
    try {
        TestSupport::waitFor(m_service->execute(session, QStringLiteral("Home.Read")));
        // Reached only if execute returns normally. QFAIL records the failure and returns, so the
        // handler below does not see it.
        QFAIL("the error row was taken as an answer");
    } catch (const NorvaneException& e) {
        // Compares message(), the text meant for the user, and not rawMessage() as replyFailures
        // does. Display through NorvaneErrorText has to give the same sentence.
        QCOMPARE(e.message(), expected);
        QCOMPARE(NorvaneErrorText::forDisplay(e), expected);
    }
}

void TestNorvaneService::rowFlags_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("fails");

    const QString erro = QStringLiteral("Erro");
    const QString error = QStringLiteral("Error");
    QTest::newRow("Erro False") << Row{{erro, QStringLiteral("False")},
                                       {QStringLiteral("Nome"), QStringLiteral("a")}}
                                << false;
    // The flag is trimmed before it is compared, so " 0 " means no error just as "0" does.
    QTest::newRow("Erro 0 with blanks") << Row{{erro, QStringLiteral(" 0 ")}} << false;
    QTest::newRow("Erro FALSE") << Row{{erro, QStringLiteral("FALSE")}} << false;
    // Error is consulted only when Erro is missing. Here Erro is present and empty, so the 1 in
    // Error has no effect.
    QTest::newRow("empty Erro hides a set Error")
        << Row{{erro, QString()}, {error, QStringLiteral("1")}} << false;
    QTest::newRow("Error set without Erro") << Row{{error, QStringLiteral("1")}} << true;
    QTest::newRow("Erro 1") << Row{{erro, QStringLiteral("1")}} << true;
    // The flag is compared as text and not as a number: "00" is neither "0" nor "false", so it
    // counts as set.
    QTest::newRow("Erro 00 is not 0") << Row{{erro, QStringLiteral("00")}} << true;
    QTest::newRow("no flag at all") << Row{{QStringLiteral("Nome"), QStringLiteral("a")}} << false;
}

void TestNorvaneService::rowFlags() {
    QFETCH(Row, row);
    QFETCH(bool, fails);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    const Row ok{{QStringLiteral("Nome"), QStringLiteral("primeira")}};
    // The good row comes first, so a reader that looked only at the first row for a flag would
    // miss the error in the second.
    m_backOffice->script(QStringLiteral("Home.Read"), ScriptedReply::withRows({ok, row}));
    const Failure failure = failureOf(m_service->execute(session, QStringLiteral("Home.Read")));
    QCOMPARE(failure.thrown, fails);
    if (!fails) {
        // The first call used up the scripted reply, so it is set again before the rows themselves
        // are read.
        m_backOffice->script(QStringLiteral("Home.Read"), ScriptedReply::withRows({ok, row}));
        const QList<Row> rows =
            TestSupport::waitFor(m_service->execute(session, QStringLiteral("Home.Read")));
        QCOMPARE(rows.size(), 2);
        // An unset flag is not removed or tidied: a row with " 0 " comes back with its Erro field
        // and its blanks.
        QCOMPARE(rows.at(1), row);
    }
}

// Prices travel in a second row element, Empresa1, and only this one action reads it. Each row
// here gets the same reply, so the action's name alone makes the difference.
void TestNorvaneService::catalogReadAppendsSecondRows_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("Catalog.Read: Empresa rows, then Empresa1 rows")
        << QStringLiteral("Catalog.Read")
        << QStringList{QStringLiteral("artigo"), QStringLiteral("preco 1"), QStringLiteral("preco 2")};
    QTest::newRow("other actions ignore Empresa1")
        << QStringLiteral("Catalog.Query") << QStringList{QStringLiteral("artigo")};
    // Action names are matched with upper and lower case, so "catalog.read" is an ordinary action
    // to the client and loses the Empresa1 rows.
    QTest::newRow("the comparison is exact")
        << QStringLiteral("catalog.read") << QStringList{QStringLiteral("artigo")};
}

void TestNorvaneService::catalogReadAppendsSecondRows() {
    QFETCH(QString, action);
    QFETCH(QStringList, names);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    ScriptedReply reply;
    // Empresa1 rows come first in the reply: the order of the result is by name, not by position.
    reply.rows = {Row{{QStringLiteral("Nome"), QStringLiteral("preco 1")}},
                  Row{{QStringLiteral("Nome"), QStringLiteral("preco 2")}}};
    // The names are swapped against the usual order: the main rows are sent as Empresa1 and the
    // extra ones, which follow them, as Empresa.
    reply.rowElement = QStringLiteral("Empresa1");
    reply.extraRows = {Row{{QStringLiteral("Nome"), QStringLiteral("artigo")}}};
    reply.extraRowElement = QStringLiteral("Empresa");
    m_backOffice->script(action, reply);
    QStringList got;
    for (const Row& row : TestSupport::waitFor(m_service->execute(session, action))) {
        got.append(row.value(u"Nome"));
    }
    QCOMPARE(got, names);
}

void TestNorvaneService::rowsReader_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("rows");

    // Prefixed and plain names are mixed on purpose: d:Nome becomes the key Nome, and Cod without
    // a prefix lands in the same row.
    QTest::newRow("prefixed names are read by local name")
        << QByteArray(
               "<s:E xmlns:s='urn:s' "
               "xmlns:d='urn:d'><d:Empresa><d:Nome>A</d:Nome><Cod>1</Cod></d:Empresa></s:E>")
        << QStringLiteral("Nome=A;Cod=1");
    // A row needs child elements. In a login reply Empresa is merely a field of Session and holds
    // the company, so it must not be taken for a row.
    QTest::newRow("an element holding only text is no row")
        << QByteArray("<r><Empresa>x</Empresa><Session><Empresa>x</Empresa><Sessao>s</Sessao></Session></r>")
        << QString();
    // The second A overwrites 1 with 3 but does not move to the end, so the result is A=3;B=2 and
    // not B=2;A=3.
    QTest::newRow("a repeated name keeps its first position and the later value")
        << QByteArray("<r><Empresa><A>1</A><B>2</B><A>3</A></Empresa></r>") << QStringLiteral("A=3;B=2");
    // The text of A is put together from x, the y inside i, z and the literal <w> of the CDATA
    // section. The empty B still counts as a field with an empty value.
    QTest::newRow("deeper elements count through their text, mixed content in order")
        << QByteArray("<r><Empresa><A>x<i>y</i>z<![CDATA[<w>]]></A><B/></Empresa></r>")
        << QStringLiteral("A=xyz<w>;B=");
    // The inner row appears twice: as a field of its parent, holding its text c, and then as a row
    // of its own.
    QTest::newRow("nested rows: parent first, then child")
        << QByteArray("<r><Empresa><N>p</N><Empresa><N>c</N></Empresa></Empresa></r>")
        << QStringLiteral("N=p;Empresa=c|N=c");
    QTest::newRow("entities are decoded")
        << QByteArray("<r><Empresa><N>a&amp;b &#233;</N></Empresa></r>") << QStringLiteral("N=a&b é");
    // Line breaks and indentation between elements are skipped, but the blanks inside N are part
    // of the value. Trimming is left to the code that uses the row.
    QTest::newRow("whitespace between fields is no field")
        << QByteArray("<r>\n <Empresa>\n  <N> a </N>\n </Empresa>\n</r>") << QStringLiteral("N= a ");
}

void TestNorvaneService::rowsReader() {
    QFETCH(QByteArray, xml);
    QFETCH(QString, rows);
    // parse gives no document for unreadable XML. Each row here is well-formed, so an empty result
    // is a failure and must stop the test before it is dereferenced.
    const std::optional<ReplyDocument> document = ReplyDocument::parse(xml);
    QVERIFY(document);
    QStringList got;
    for (const Row& row : NorvaneService::rows(*document, u"Empresa")) {
        QStringList fields;
        for (const auto& [name, value] : row) {
            fields.append(name + u'=' + value);
        }
        got.append(fields.join(u';'));
    }
    // Rows are joined with | and their fields with ;, so order and count are checked in one
    // comparison. No rows at all give an empty string.
    QCOMPARE(got.join(u'|'), rows);
}

void TestNorvaneService::loginSessions_data() {
    QTest::addColumn<QList<Row>>("accessRows");
    QTest::addColumn<QStringList>("sessions");  // company|description|user|language

    // One id is in capitals and the other in small letters; both have to be accepted as a GUID.
    const QString guid = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const QString guid2 = QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964aa");
    // Codigo_Lingua wins over Lingua, hence EN and not ES. The company keeps its blanks, since it
    // is handed back as the server wrote it.
    QTest::newRow("every field present")
        << QList<Row>{Row{{QStringLiteral("Sessao"), guid},
                          {QStringLiteral("Empresa"), QStringLiteral(" x ")},
                          {QStringLiteral("Descricao"), QStringLiteral("Empresa X")},
                          {QStringLiteral("Utilizador"), QStringLiteral("Ana")},
                          {QStringLiteral("Codigo_Lingua"), QStringLiteral("EN")},
                          {QStringLiteral("Lingua"), QStringLiteral("ES")}}}
        << QStringList{QStringLiteral(" x |Empresa X|Ana|EN")};
    // The user is missing from the reply, so the name typed at login is used. The test types "
    // ana ", and the session must carry it trimmed.
    QTest::newRow("defaults: company as description, typed user trimmed, PT")
        << QList<Row>{Row{{QStringLiteral("Sessao"), guid}, {QStringLiteral("Empresa"), QStringLiteral("y")}}}
        << QStringList{QStringLiteral("y|y|ana|PT")};
    // An empty Descricao is still an answer, so the company does not take its place. Only a
    // missing one falls back.
    QTest::newRow("Lingua when there is no Codigo_Lingua; empty Descricao is present")
        << QList<Row>{Row{{QStringLiteral("Sessao"), guid},
                          {QStringLiteral("Empresa"), QStringLiteral("y")},
                          {QStringLiteral("Descricao"), QString()},
                          {QStringLiteral("Lingua"), QStringLiteral("FR")}}}
        << QStringList{QStringLiteral("y||ana|FR")};
    // Only b and e survive. The others fail through a session of 0, a blank company, an empty
    // session, and a GUID with one character too many.
    QTest::newRow("rows without a GUID session or a company are dropped, order kept")
        << QList<Row>{Row{{QStringLiteral("Sessao"), QStringLiteral("0")},
                          {QStringLiteral("Empresa"), QStringLiteral("a")}},
                      Row{{QStringLiteral("Sessao"), guid2},
                          {QStringLiteral("Empresa"), QStringLiteral("b")}},
                      Row{{QStringLiteral("Sessao"), guid},
                          {QStringLiteral("Empresa"), QStringLiteral("  ")}},
                      Row{{QStringLiteral("Sessao"), QString()},
                          {QStringLiteral("Empresa"), QStringLiteral("c")}},
                      Row{{QStringLiteral("Sessao"), guid + u'0'},
                          {QStringLiteral("Empresa"), QStringLiteral("d")}},
                      Row{{QStringLiteral("Sessao"), guid}, {QStringLiteral("Empresa"), QStringLiteral("e")}}}
        << QStringList{QStringLiteral("b|b|ana|PT"), QStringLiteral("e|e|ana|PT")};
}

void TestNorvaneService::loginSessions() {
    QFETCH(QList<Row>, accessRows);
    QFETCH(QStringList, sessions);
    // Login rows are elements named Session, not Empresa, so the row element has to be given to
    // the script.
    m_backOffice->script(QStringLiteral("Access"),
                         ScriptedReply::withRows(accessRows, QStringLiteral("Session")));
    QStringList got;
    for (const NorvaneSession& s :
         TestSupport::waitFor(m_service->loginSessions(QStringLiteral("  ana "), QStringLiteral("p")))) {
        got.append(QStringList{s.company(), s.companyDescription(), s.user(), s.languageCode()}.join(u'|'));
    }
    QCOMPARE(got, sessions);
    // A login carries no ComId and leaves the counter alone, so the first action afterwards is
    // number 1.
    QCOMPARE(m_service->requestCounter, quint64(0));
}

void TestNorvaneService::loginSendsAccessContent() {
    const QList<NorvaneSession> sessions = TestSupport::waitFor(
        m_service->loginSessions(QStringLiteral(" demo "), QStringLiteral("segredo-de-teste")));
    QCOMPARE(sessions.size(), 2);
    QCOMPARE(sessions.at(0).company(), QStringLiteral("x"));
    // Fields that have no accessor of their own stay readable through values().
    QCOMPARE(sessions.at(0).values().value(u"Acesso_POS"), QStringLiteral("1"));
    QCOMPARE(sessions.at(1).company(), QStringLiteral("y"));

    const ReceivedRequest request = m_backOffice->requests().first();
    QCOMPARE(request.header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + QStringLiteral("Access")).toUtf8());
    // The user name arrives without its blanks. IP and Programa are fixed texts and do not depend
    // on the device.
    QCOMPARE(
        QString::fromUtf8(request.body),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                       "<Access xmlns=\"%1\"><Username>demo</Username><Password>segredo-de-teste</Password>"
                       "<IP>Mobile</IP><Programa>POS</Programa></Access></soap:Body></soap:Envelope>")
            .arg(NorvaneConfig::serviceNamespace()));

    // The password is escaped but not trimmed.
    failureOf(m_service->loginSessions(QStringLiteral("demo"), QStringLiteral(" <&> ")));
    // The password is wrong for this account, so the login fails and failureOf absorbs that. The
    // request was recorded all the same: first its decoded value is checked, then the escaped
    // bytes.
    QCOMPARE(m_backOffice->requests().last().content.value(u"Password"), QStringLiteral(" <&> "));
    QVERIFY(m_backOffice->requests().last().body.contains("<Password> &lt;&amp;&gt; </Password>"));
}

void TestNorvaneService::loginFailures_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("rawMessage");

    const QString invalid =
        QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe.");
    QTest::newRow("wrong password") << QStringLiteral("errada") << ScriptedReply()
                                    << QStringLiteral("LOGIN_INVALID") << invalid;
    QTest::newRow("status 500 without fault")
        << QStringLiteral("segredo-de-teste") << ScriptedReply::httpStatus(500)
        << QStringLiteral("SERVICE_ERROR")
        << QStringLiteral("Não foi possível entrar. Verifique os dados de acesso.");
    // A login does not look at Erro or show Erro_Texto. The row has no Sessao, so it yields no
    // session and ends as an ordinary invalid login.
    QTest::newRow("row errors are not read at login")
        << QStringLiteral("segredo-de-teste")
        << ScriptedReply::withRows({Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                        {QStringLiteral("Erro_Texto"), QStringLiteral("Bloqueado")}}},
                                   QStringLiteral("Session"))
        << QStringLiteral("LOGIN_INVALID") << invalid;
    QTest::newRow("back office down") << QStringLiteral("segredo-de-teste") << ScriptedReply::drop()
                                      << QStringLiteral("CONNECTION") << kConnection;
}

void TestNorvaneService::loginFailures() {
    QFETCH(QString, password);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, code);
    QFETCH(QString, rawMessage);
    // The row is recognised by its name, so renaming it means changing this text too. Otherwise
    // the empty filler reply would be scripted in place of the real password check.
    if (QTest::currentDataTag() != QByteArray("wrong password")) {
        m_backOffice->script(QStringLiteral("Access"), reply);
    }
    const Failure failure = failureOf(m_service->loginSessions(QStringLiteral("demo"), password));
    QVERIFY(failure.thrown);
    QCOMPARE(failure.code, code);
    QCOMPARE(failure.rawMessage, rawMessage);
    QCOMPARE(failure.fromServer, false);
}

void TestNorvaneService::demoLogin_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("rawMessage");

    QTest::newRow("demo account reaches company x")
        << QStringLiteral("demo") << QStringLiteral("segredo-de-teste") << QStringLiteral("x") << QString();
    QTest::newRow("no demo account set")
        << QString() << QString() << QString()
        << QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe.");
    // The account exists and its password is right, but company x is not among its sessions. The
    // code stays LOGIN_INVALID and only the sentence differs.
    QTest::newRow("demo account without company x")
        << QStringLiteral("ingles") << QStringLiteral("mais-um") << QString()
        << QStringLiteral("Sem sessão para a empresa de teste x.");
}

void TestNorvaneService::demoLogin() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, company);
    QFETCH(QString, rawMessage);
    // Only this test needs the account, so it is added here and not in init.
    m_backOffice->setPassword(QStringLiteral("ingles"), QStringLiteral("mais-um"));
    qputenv("NORVANE_DEMO_USER", user.toUtf8());
    qputenv("NORVANE_DEMO_PASSWORD", password.toUtf8());
    // The environment is read into NorvaneConfig by reload, so it has to be called after the
    // variables are set and before login() uses them.
    NorvaneConfig::reload();
    if (rawMessage.isEmpty()) {
        QCOMPARE(TestSupport::waitFor(m_service->login()).company(), company);
    } else {
        const Failure failure = failureOf(m_service->login());
        QCOMPARE(failure.code, QStringLiteral("LOGIN_INVALID"));
        QCOMPARE(failure.rawMessage, rawMessage);
    }
    qunsetenv("NORVANE_DEMO_USER");
    qunsetenv("NORVANE_DEMO_PASSWORD");
    // Read again after the variables are gone, so that the demo account does not remain in the
    // configuration for later tests.
    NorvaneConfig::reload();
}

void TestNorvaneService::saveEntity_data() {
    QTest::addColumn<Row>("record");
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("error");  // empty: saved
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("ficha");

    // A new entity has no code yet, so the query is 0. Email is blank and is left out, while Nome
    // is trimmed and its & escaped.
    QTest::newRow("create sends query 0 and the non-blank fields")
        << Row{{QStringLiteral("Nome"), QStringLiteral(" Café & Cia ")},
               {QStringLiteral("Email"), QStringLiteral(" ")},
               {QStringLiteral("NIF"), QStringLiteral("123")}}
        << true << QString() << QStringLiteral("Entity.Create") << QStringLiteral("0")
        << QStringLiteral("<EntidadeFicha><Nome>Café &amp; Cia</Nome><NIF>123</NIF></EntidadeFicha>");
    // There is no Nome in this record: Descricao is accepted as the name. The trimmed code goes
    // into both the query and the record.
    QTest::newRow("update by Entidade, trimmed")
        << Row{{QStringLiteral("Entidade"), QStringLiteral(" C1 ")},
               {QStringLiteral("Descricao"), QStringLiteral("Ana")}}
        << false << QString() << QStringLiteral("Entity.Update") << QStringLiteral("C1")
        << QStringLiteral("<EntidadeFicha><Entidade>C1</Entidade><Descricao>Ana</Descricao></EntidadeFicha>");
    QTest::newRow("update falls back to Codigo only when Entidade is missing")
        << Row{{QStringLiteral("Codigo"), QStringLiteral("C2")},
               {QStringLiteral("Nome"), QStringLiteral("Rui")}}
        << false << QString() << QStringLiteral("Entity.Update") << QStringLiteral("C2")
        << QStringLiteral("<EntidadeFicha><Codigo>C2</Codigo><Nome>Rui</Nome></EntidadeFicha>");
    // Entidade is present but blank, so Codigo is not tried and C3 goes unused. The user is asked
    // to choose an entity before anything is sent.
    QTest::newRow("update without code") << Row{{QStringLiteral("Entidade"), QStringLiteral(" ")},
                                                {QStringLiteral("Codigo"), QStringLiteral("C3")},
                                                {QStringLiteral("Nome"), QStringLiteral("Rui")}}
                                         << false << QStringLiteral("Escolha a entidade antes de alterar.")
                                         << QString() << QString() << QString();
    // The same rule applies to the name: a blank Nome blocks Descricao, although that holds a
    // value.
    QTest::newRow("without a name") << Row{{QStringLiteral("Nome"), QStringLiteral("  ")},
                                           {QStringLiteral("Descricao"), QStringLiteral("Rui")}}
                                    << true << QStringLiteral("Indique o nome da entidade.") << QString()
                                    << QString() << QString();
    // Record keys become element names just as the fields of execute do, and a bad one is refused
    // with the same message.
    QTest::newRow("a key that is no element name")
        << Row{{QStringLiteral("Nome"), QStringLiteral("Rui")}, {QStringLiteral("a b"), QStringLiteral("1")}}
        << true << kInvalid << QString() << QString() << QString();
}

void TestNorvaneService::saveEntity() {
    QFETCH(Row, record);
    QFETCH(bool, create);
    QFETCH(QString, error);
    QFETCH(QString, action);
    QFETCH(QString, query);
    QFETCH(QString, ficha);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    m_backOffice->clearRequests();
    const Failure failure = failureOf(m_service->saveEntity(session, record, create));
    // A refused record must leave no request behind. The test returns here because the checks
    // below need one to look at.
    if (!error.isEmpty()) {
        QCOMPARE(failure.code, QStringLiteral("INVALID_REQUEST"));
        QCOMPARE(failure.rawMessage, error);
        QVERIFY(m_backOffice->requests().isEmpty());
        return;
    }
    QVERIFY2(!failure.thrown, qPrintable(failure.rawMessage));
    const ReceivedRequest request = m_backOffice->requests().first();
    QCOMPARE(request.action, action);
    QCOMPARE(request.content.value(u"Query"), query);
    QCOMPARE(request.content.value(u"Page"), QStringLiteral("0"));
    // Including the closing tag proves that the record is the last element of the request. It is
    // nested as markup, not sent as escaped text.
    QVERIFY2(request.body.contains(ficha.toUtf8() + "</xml>"), request.body.constData());
}

void TestNorvaneService::sendsOnlyTheNamedHeaders_data() {
    QTest::addColumn<bool>("login");
    QTest::newRow("Access") << true;
    QTest::newRow("NV") << false;
}

void TestNorvaneService::sendsOnlyTheNamedHeaders() {
    QFETCH(bool, login);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    // For the Access row the login made by loginAs is itself the request under test, so the list
    // is cleared only when an action is to be examined.
    if (!login) {
        m_backOffice->clearRequests();
        TestSupport::waitFor(m_service->execute(session, QStringLiteral("Home.Read")));
    }
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    // No user agent, language, compression or keep-alive offer: the two headers of the
    // operation, and what HTTP itself needs.
    QList<QByteArray> names;
    for (const auto& [name, value] : requests.first().headers) {
        names.append(name);
    }
    // Compares the full list in order, so an added header fails the test as surely as a missing
    // one.
    QCOMPARE(names, (QList<QByteArray>{"Host", "Content-Type", "SOAPAction", "Content-Length"}));
    QCOMPARE(requests.first().header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + (login ? QStringLiteral("Access") : QStringLiteral("NV")))
                 .toUtf8());
}

void TestNorvaneService::readsUtf8WhateverTheDeclaration() {
    // In the reply below, the literal is split after \xa7 because a hex escape takes every hex
    // digit that follows, and the a of "alves" would be read as part of it.
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    // UTF-8 bytes under a declaration of another encoding.
    m_backOffice->script(
        QStringLiteral("Home.Read"),
        ScriptedReply::raw("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                           "<NVResponse><NVResult><Empresa><Nome>Jo\xc3\xa3o Gon\xc3\xa7" "alves</Nome></Empresa>"
                           "</NVResult></NVResponse></soap:Body></soap:Envelope>"));
    const QList<Row> rows = TestSupport::waitFor(m_service->execute(session, QStringLiteral("Home.Read")));
    QCOMPARE(rows.size(), 1);
    // The bytes C3 A3 have to become one ã. Had the reader followed the ISO-8859-1 declaration,
    // each byte would have become a character of its own.
    QCOMPARE(rows.first().value(u"Nome"), QStringLiteral("Jo\u00e3o Gon\u00e7alves"));
}

void TestNorvaneService::untrustedCertificateSendsNothing() {
    // A directory of its own keeps the second certificate apart from the one that initTestCase
    // made trusted.
    QTemporaryDir other;
    const TestCertificate untrusted = TestCertificate::create(other.path());
    QVERIFY(untrusted.isValid());
    StandInBackOffice stranger;
    stranger.setPassword(QStringLiteral("demo"), QStringLiteral("segredo-de-teste"));
    QVERIFY(stranger.listen(untrusted));
    // Only the certificate differs from a working login: the account and password are the same, so
    // the failure has to come from the connection.
    m_service->endpoint = stranger.endpoint();
    const Failure failure =
        failureOf(m_service->loginSessions(QStringLiteral("demo"), QStringLiteral("segredo-de-teste")));
    QCOMPARE(failure.code, QStringLiteral("CONNECTION"));
    QCOMPARE(failure.rawMessage, kConnection);
    // Checks the stranger, not m_backOffice. The connection must end during the TLS handshake,
    // before the user name and password are written to it.
    QVERIFY(stranger.requests().isEmpty());
}

void TestNorvaneService::concurrentRequestsHaveDistinctComIds() {
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    m_backOffice->clearRequests();
    Clock::setInstance(&m_clock);  // the same microsecond for both
    // Both calls are made before either is waited for, so they overlap and share the clock value.
    // Only the counter can then tell them apart.
    auto first = m_service->execute(session, QStringLiteral("Home.Read"));
    auto second = m_service->execute(session, QStringLiteral("Home.Read"));
    TestSupport::waitFor(std::move(first));
    TestSupport::waitFor(std::move(second));
    QCOMPARE(m_backOffice->requests().size(), 2);
    QSet<QString> ids;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        ids.insert(request.comId);
    }
    // Collected in a set because the two requests may arrive in either order. Equal ids would also
    // leave just one entry.
    QCOMPARE(ids,
             (QSet<QString>{QStringLiteral("1700000000123456-1"), QStringLiteral("1700000000123456-2")}));
}

void TestNorvaneService::slowReplyTimesOut() {
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    // Shortened only after the login, which keeps the normal limit. 400 ms lie far below the 3000
    // ms delay, so the time-out must come first.
    m_service->setTimeout(std::chrono::milliseconds(400));
    m_backOffice->script(QStringLiteral("Home.Read"), ScriptedReply::delayed(3000));
    const Failure failure = failureOf(m_service->execute(session, QStringLiteral("Home.Read")));
    QCOMPARE(failure.code, QStringLiteral("TIMEOUT"));
    QCOMPARE(failure.rawMessage,
             QStringLiteral("O servidor demorou a responder. Verifique a ligação e tente novamente."));
    // The counter stands at 1: the time-out did not start a second request, and the number it used
    // is not given back.
    QCOMPARE(m_service->requestCounter, quint64(1));
}

// The ampersand has to be replaced before the other characters. If < were replaced first, its &lt;
// would be escaped again to &amp;lt;, which is right only for the text that already held &lt; at
// the start.
void TestNorvaneService::xmlTextEscapesInOrder() {
    QCOMPARE(NorvaneService::xmlText(u"&lt; <a href=\"x\">'b'</a> &"),
             QStringLiteral("&amp;lt; &lt;a href=&quot;x&quot;&gt;&apos;b&apos;&lt;/a&gt; &amp;"));
}

void TestNorvaneService::closeEndsTheClient() {
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    m_backOffice->script(QStringLiteral("Home.Read"), ScriptedReply::delayed(3000));
    auto inFlight = m_service->execute(session, QStringLiteral("Home.Read"));
    QTRY_COMPARE(m_backOffice->requests().size(), 2);  // the login and the pending action
    m_service->close();
    QCOMPARE(failureOf(std::move(inFlight)).code, QStringLiteral("CONNECTION"));
    // A closed service stays closed: a new call fails with the same code, and the final count
    // shows that it sent nothing.
    QCOMPARE(failureOf(m_service->execute(session, QStringLiteral("Home.Read"))).code,
             QStringLiteral("CONNECTION"));
    QCOMPARE(m_backOffice->requests().size(), 2);
}

void TestNorvaneService::destroyedWhileWaiting_data() {
    QTest::addColumn<bool>("login");
    QTest::addColumn<bool>("withOwner");
    QTest::addColumn<bool>("deferredDeletesFirst");  // as QTest does after every test function

    // The rows differ in who destroys the service, which call is waiting, and when deferred
    // deletions run. In each case the caller must be released with CONNECTION.
    QTest::newRow("action under way, service deleted") << false << false << false;
    QTest::newRow("login under way, service deleted") << true << false << false;
    QTest::newRow("action under way, service deleted with its owner") << false << true << false;
    QTest::newRow("action under way, deferred deletions run before the event loop turns")
        << false << false << true;
}

void TestNorvaneService::destroyedWhileWaiting() {
    QFETCH(bool, login);
    QFETCH(bool, withOwner);
    QFETCH(bool, deferredDeletesFirst);
    const NorvaneSession session = loginAs(QStringLiteral("demo"), QStringLiteral("x"));
    // Scripted after loginAs, because the login row scripts Access and would otherwise delay the
    // login that supplies the session.
    m_backOffice->script(login ? QStringLiteral("Access") : QStringLiteral("Home.Read"),
                         ScriptedReply::delayed(3000));
    auto owner = std::make_unique<QObject>();
    auto* service = new NorvaneService(withOwner ? owner.get() : nullptr);
    // Exactly one of the two owners holds the service: with a parent this pointer stays null, so
    // the object is not deleted twice.
    std::unique_ptr<NorvaneService> owned(withOwner ? nullptr : service);
    service->endpoint = m_backOffice->endpoint();

    auto outcome = std::make_shared<Outcome>();
    if (login) {
        // watch is used because waiting with failureOf would not return in time to delete the
        // service while the call is pending.
        watch(service->loginSessions(QStringLiteral("demo"), QStringLiteral("segredo-de-teste")), outcome);
    } else {
        watch(service->execute(session, QStringLiteral("Home.Read")), outcome);
    }
    // Ensures that the request is on its way when the service goes. Deleting it earlier would test
    // a call that had not reached the server.
    QTRY_COMPARE(m_backOffice->requests().size(), 2);  // the first login and the pending request
    if (withOwner) {
        owner.reset();
    } else {
        owned.reset();
    }
    if (deferredDeletesFirst) {
        // Deletes at once the objects that were marked with deleteLater. If the waiting coroutine
        // depended on one of them to be resumed, it would be left hanging here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The waiting caller resumes on a later turn of the event loop, not inside the destructor,
    // and well before the late answer would have come.
    QVERIFY(!outcome->done);
    // The limit of 2000 ms is below the 3000 ms delay, so a caller released only by the late reply
    // would fail the test.
    QTRY_VERIFY_WITH_TIMEOUT(outcome->done, 2000);
    QCOMPARE(outcome->code, QStringLiteral("CONNECTION"));
}

// Provides the QCoreApplication whose event loop carries the network traffic and the coroutines.
// The moc output follows because the class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestNorvaneService)
#include "tst_norvane_service.moc"
