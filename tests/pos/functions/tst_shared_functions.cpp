#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>

#include "pos/functions/shared_functions.h"
#include "pos/models/app_config.h"
#include "pos/models/global_data.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "pos/services/session/pos_error.h"
#include "pos/services/session/pos_session_navigation.h"
#include "pos/services/transport/pos_com_id.h"
#include "pos/services/transport/pos_envelope.h"
#include "services/base/norvane_config.h"
#include "services/clock.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

Q_DECLARE_METATYPE(ScriptedReply)

namespace {

class FixedClock final : public Clock {
public:
    qint64 now = 0;

protected:
    qint64 microsecondsSinceEpoch() const override { return now; }
};

// What one soapPost ended with.
struct Outcome {
    bool expired = false;
    QString expiredMessage;
    std::optional<PosReply> reply;
};

QCoro::Task<Outcome> outcomeOf(QCoro::Task<std::optional<PosReply>> task) {
    Outcome outcome;
    try {
        outcome.reply = co_await task;
    } catch (const PosSessionExpiredException& e) {
        outcome.expired = true;
        outcome.expiredMessage = e.message();
    }
    co_return outcome;
}

QCoro::Task<std::pair<Outcome, Outcome>> bothOf(QCoro::Task<Outcome> first, QCoro::Task<Outcome> second) {
    const Outcome a = co_await first;
    const Outcome b = co_await second;
    co_return std::pair<Outcome, Outcome>{a, b};
}

// A POS page's handler: counts its runs and takes `ms` to close the page.
QCoro::Task<void> closePage(int* runs, int ms) {
    ++*runs;
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(ms);
    co_await timer;
}

QCoro::Task<void> failToClosePage(int* runs) {
    ++*runs;
    throw std::runtime_error("the page is gone");
    co_return;
}

const QString kSession = QStringLiteral("6f1c2b9e-0a4d-4c1e-9a7b-3d2e1f0a9b8c");

}  // namespace

class TestSharedFunctions : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void comIdParts_data();
    void comIdParts();
    void comIdCounterWrapsAfter999();
    void comIdsOfOneMicrosecondDiffer();

    void normalizeApiUri_data();
    void normalizeApiUri();
    void compactXml_data();
    void compactXml();
    void normalize_data();
    void normalize();
    void expiryWords_data();
    void expiryWords();

    void postsCompactedEnvelopeWithThreeHeaders();
    void replies_data();
    void replies();
    void replyTextIsUtf8WhateverTheDeclaration();
    void timeOutGivesNothing();
    void addressChoice_data();
    void addressChoice();
    void storeFailureGivesNothing();
    void untrustedCertificateSendsNothing();

    void expiredReplyClosesThePage_data();
    void expiredReplyClosesThePage();
    void twoExpiriesCloseThePageOnce();
    void expiryWithoutPageOnlyRaises();
    void failingHandlerStillRaises();
    void handlerSlotKeepsTheNewerPage();

private:
    std::optional<PosReply> post(const QString& envelope, std::optional<QUrl> address,
                                 std::chrono::milliseconds timeout = SharedFunctions::defaultTimeout);
    QString mobEnvelope(const QString& action = QStringLiteral("POS.Get")) const;

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    QString m_session;
    FixedClock m_clock;
    int m_storeNumber = 0;
};

void TestSharedFunctions::initTestCase() {
    // Local time of the request ids: Western European, an hour ahead of UTC in summer.
    qputenv("TZ", "WET0WEST,M3.5.0/1,M10.5.0");
    tzset();
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

void TestSharedFunctions::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    QVERIFY(m_backOffice->listen(m_certificate));
    m_session = m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x"));
    // A store of this test alone, without a configuration.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store-%1.ini").arg(++m_storeNumber)));
    PosSessionNavigation::clearExpiredHandler(PosSessionNavigation::setExpiredHandler({}));
}

void TestSharedFunctions::cleanup() {
    Clock::setInstance(nullptr);
    PosSessionNavigation::setExpiredHandler({});
    PreferencesStore::setFilePath({});
    m_backOffice.reset();
}

std::optional<PosReply> TestSharedFunctions::post(const QString& envelope, std::optional<QUrl> address,
                                                  std::chrono::milliseconds timeout) {
    return TestSupport::waitFor(SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), envelope,
                                                          std::move(address), timeout));
}

QString TestSharedFunctions::mobEnvelope(const QString& action) const {
    return PosEnvelope::full(m_session, PosComId::make(m_session), action, QStringLiteral("1.0"),
                             QStringLiteral("%"));
}

// ---------------------------------------------------------------------------------------
// Request ids

void TestSharedFunctions::comIdParts_data() {
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<qint64>("micros");
    QTest::addColumn<QString>("expectedWithoutCounter");

    const qint64 summerNoon = Q_INT64_C(1719835200) * 1000000;  // 2024-07-01 12:00:00 UTC
    QTest::newRow("GUID: its last group; local summer time; microseconds")
        << kSession << summerNoon + 7
        << QStringLiteral("3d2e1f0a9b8c") + QStringLiteral("20240701130000000007");
    QTest::newRow("milliseconds and microseconds of one reading")
        << kSession << summerNoon + 123456
        << QStringLiteral("3d2e1f0a9b8c") + QStringLiteral("20240701130000123456");
    QTest::newRow("last microsecond of a winter year")
        << QStringLiteral("ab") << Q_INT64_C(1704067199999999) << QStringLiteral("ab20231231235959999999");
    QTest::newRow("fewer than 12 letters and digits: all of them")
        << QStringLiteral(" a-b_c.1 ") << summerNoon << QStringLiteral("abc120240701130000000000");
    QTest::newRow("exactly 12 kept") << QStringLiteral("ABCDEF-123456") << summerNoon
                                     << QStringLiteral("ABCDEF12345620240701130000000000");
    QTest::newRow("more than 12: the last 12") << QStringLiteral("xyzABCDEFGHIJKL") << summerNoon
                                               << QStringLiteral("ABCDEFGHIJKL20240701130000000000");
    QTest::newRow("accented letters are not kept")
        << QStringLiteral("sessão") << summerNoon << QStringLiteral("sesso20240701130000000000");
    QTest::newRow("no letters or digits: 0")
        << QStringLiteral("{-}") << summerNoon << QStringLiteral("020240701130000000000");
    QTest::newRow("empty session: 0") << QString() << summerNoon << QStringLiteral("020240701130000000000");
}

void TestSharedFunctions::comIdParts() {
    QFETCH(QString, sessionId);
    QFETCH(qint64, micros);
    QFETCH(QString, expectedWithoutCounter);

    m_clock.now = micros;
    Clock::setInstance(&m_clock);
    const QString before = PosComId::make(sessionId);
    GlobalData data;
    data.sessionId = sessionId;
    const QString id = PosComId::make(data);

    QCOMPARE(id.left(id.size() - 3), expectedWithoutCounter);
    const int counter = id.right(3).toInt();
    QCOMPARE(counter, (before.right(3).toInt() + 1) % 1000);
    QCOMPARE(id.right(3), QStringLiteral("%1").arg(counter, 3, 10, QLatin1Char('0')));
    QCOMPARE(PosComId::sessionPart(sessionId) +
                 expectedWithoutCounter.mid(PosComId::sessionPart(sessionId).size()),
             expectedWithoutCounter);
}

void TestSharedFunctions::comIdCounterWrapsAfter999() {
    QString id = PosComId::make(kSession);
    QCOMPARE(id.size(), 35);
    for (int i = 0; i < 1000 && !id.endsWith(u"999"); ++i) {
        id = PosComId::make(kSession);
    }
    QVERIFY(id.endsWith(u"999"));
    QVERIFY(PosComId::make(kSession).endsWith(u"000"));
    const QString next = PosComId::make(kSession);
    QVERIFY2(next.endsWith(u"001"), qPrintable(next));
    QCOMPARE(next.size(), 35);
}

void TestSharedFunctions::comIdsOfOneMicrosecondDiffer() {
    m_clock.now = Q_INT64_C(1719835200000000);
    Clock::setInstance(&m_clock);
    const QString a = PosComId::make(kSession);
    const QString b = PosComId::make(kSession);
    QVERIFY(a != b);
    QCOMPARE(a.left(32), b.left(32));
}

// ---------------------------------------------------------------------------------------
// Addresses, compaction, expiry words

void TestSharedFunctions::normalizeApiUri_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");  // "<none>": nothing

    const QString none = QStringLiteral("<none>");
    QTest::newRow("http without a path: https and /service.asmx")
        << QStringLiteral("http://bo.example") << QStringLiteral("https://bo.example/service.asmx");
    QTest::newRow("path with a trailing slash")
        << QStringLiteral("https://bo.example/api/") << QStringLiteral("https://bo.example/api/service.asmx");
    QTest::newRow("path without a trailing slash")
        << QStringLiteral("https://bo.example/api") << QStringLiteral("https://bo.example/api/service.asmx");
    QTest::newRow("service path in another case stays")
        << QStringLiteral("HTTP://bo.example/x/Service.ASMX")
        << QStringLiteral("https://bo.example/x/Service.ASMX");
    QTest::newRow("service path with a trailing slash is not doubled")
        << QStringLiteral("https://bo.example/service.asmx/")
        << QStringLiteral("https://bo.example/service.asmx");
    QTest::newRow("blanks, port, query and fragment kept")
        << QStringLiteral("  http://bo.example:8080/api/?a=1#f \n")
        << QStringLiteral("https://bo.example:8080/api/service.asmx?a=1#f");
    QTest::newRow("IPv6 host") << QStringLiteral("http://[::1]:8443")
                               << QStringLiteral("https://[::1]:8443/service.asmx");
    QTest::newRow("user information") << QStringLiteral("https://ana:segredo@bo.example") << none;
    QTest::newRow("user name alone") << QStringLiteral("https://ana@bo.example/service.asmx") << none;
    QTest::newRow("other scheme") << QStringLiteral("ftp://bo.example") << none;
    QTest::newRow("no scheme") << QStringLiteral("bo.example/service.asmx") << none;
    QTest::newRow("no host") << QStringLiteral("https:///service.asmx") << none;
    QTest::newRow("host with a blank") << QStringLiteral("https://bo example") << none;
    QTest::newRow("blank") << QStringLiteral("   ") << none;
}

void TestSharedFunctions::normalizeApiUri() {
    QFETCH(QString, text);
    QFETCH(QString, expected);

    const std::optional<QUrl> url = SharedFunctions::normalizeApiUri(text);
    QCOMPARE(url ? url->toString() : QStringLiteral("<none>"), expected);
    if (url) {
        // Normalising again changes nothing.
        QCOMPARE(SharedFunctions::normalizeApiUri(url->toString()), url);
    }
}

void TestSharedFunctions::compactXml_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("white space between tags")
        << QStringLiteral("  <a>\n\t <b>x</b>\r\n</a>  ") << QStringLiteral("<a><b>x</b></a>");
    QTest::newRow("a value of blanks only becomes empty")
        << QStringLiteral("<Query>   </Query>") << QStringLiteral("<Query></Query>");
    QTest::newRow("blanks around a value stay")
        << QStringLiteral("<a> x y </a>") << QStringLiteral("<a> x y </a>");
    QTest::newRow("blanks inside a start tag stay") << QStringLiteral("<xml  ComId=\"1\"   a='2' >\n</xml>")
                                                    << QStringLiteral("<xml  ComId=\"1\"   a='2' ></xml>");
    QTest::newRow("declaration followed by a line break")
        << QStringLiteral("<?xml version=\"1.0\"?>\n<a/>") << QStringLiteral("<?xml version=\"1.0\"?><a/>");
    QTest::newRow("trailing blanks after the last tag")
        << QStringLiteral("<a/> \n ") << QStringLiteral("<a/>");
    QTest::newRow("empty") << QString() << QString();
}

void TestSharedFunctions::compactXml() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(SharedFunctions::compactXml(text), expected);
}

void TestSharedFunctions::normalize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("a") << QStringLiteral("ãáàâä ÃÁÀÂÄ") << QStringLiteral("aaaaa aaaaa");
    QTest::newRow("e, i") << QStringLiteral("éèêë ÉÈÊË íìîï ÍÌÎÏ") << QStringLiteral("eeee eeee iiii iiii");
    QTest::newRow("o, u") << QStringLiteral("óòôõö ÓÒÔÕÖ úùûü ÚÙÛÜ")
                          << QStringLiteral("ooooo ooooo uuuu uuuu");
    QTest::newRow("ç and other letters stay, lower-cased")
        << QStringLiteral("Çç Ñ å SESSÃO_X") << QStringLiteral("çç ñ å sessao_x");
}

void TestSharedFunctions::normalize() {
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(PosError::normalize(text), expected);
}

void TestSharedFunctions::expiryWords_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expired");

    QTest::newRow("Sessão Expirada in mixed case")
        << QStringLiteral("<r>Erro: a SeSSÃO ExpiRada.</r>") << true;
    QTest::newRow("without the accent") << QStringLiteral("sessao expirada") << true;
    QTest::newRow("session invalid inside a line description")
        << QStringLiteral("<Linha><Descricao>Menu session invalid demo</Descricao></Linha>") << true;
    QTest::newRow("POS_SESSION_EXPIRED") << QStringLiteral("<Codigo>POS_SESSION_EXPIRED</Codigo>") << true;
    QTest::newRow("Session expired") << QStringLiteral("Session expired") << true;
    QTest::newRow("Sessão terminada") << QStringLiteral("A Sessão terminada") << true;
    QTest::newRow("Sessão inválida") << QStringLiteral("Sessão inválida ou expirada.") << true;
    QTest::newRow("other words") << QStringLiteral("Sessão válida; a sessão expirou ontem") << false;
    QTest::newRow("two blanks between the words") << QStringLiteral("session  expired") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestSharedFunctions::expiryWords() {
    QFETCH(QString, text);
    QFETCH(bool, expired);
    QCOMPARE(PosError::responseHasExpiredSession(text), expired);
}

// ---------------------------------------------------------------------------------------
// Posting

void TestSharedFunctions::postsCompactedEnvelopeWithThreeHeaders() {
    // An envelope as a person would lay it out, with a value of blanks.
    const QString comId = PosComId::make(m_session);
    const QString envelope =
        QStringLiteral(
            "\n  <?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
            "  <soap:Body>\n    <Mob xmlns=\"%1\">\n      <Session>%2</Session>\n"
            "      <job>\n        <xml ComId=\"%3\">\n          <Action>POS.Get</Action>\n"
            "          <Version>0.1</Version>\n          <Query>   </Query>\n"
            "          <Nota>Caf\u00e9 &amp; p\u00e3o</Nota>\n        </xml>\n      </job>\n"
            "    </Mob>\n  </soap:Body>\n</soap:Envelope>\n")
            .arg(NorvaneConfig::serviceNamespace(), m_session, comId);
    m_backOffice->script(QStringLiteral("POS.Get"),
                         ScriptedReply::resultXml(QStringLiteral("<Mesas><Mesa>7</Mesa></Mesas>")));

    const std::optional<PosReply> reply = post(envelope, m_backOffice->endpoint());
    QVERIFY(reply);
    QCOMPARE(reply->status, 200);
    QVERIFY2(reply->body.contains(u"&lt;Mesas&gt;&lt;Mesa&gt;7"), qPrintable(reply->body));

    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    QCOMPARE(request.body, SharedFunctions::compactXml(envelope).toUtf8());
    QVERIFY(!request.body.contains('\n'));
    QCOMPARE(request.path, QByteArray("/service.asmx"));
    QCOMPARE(request.header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8());
    QCOMPARE(request.header("Content-Type"), QByteArray("text/xml; charset=utf-8"));
    QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));
    QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
    // Exactly those three, and what HTTP itself needs: no user agent, language or
    // compression offer.
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        names.append(name);
    }
    QCOMPARE(names, (QList<QByteArray>{"Host", "SOAPAction", "Content-Type", "Connection", "Content-Length"}));
    QCOMPARE(request.operation, QStringLiteral("Mob"));
    QCOMPARE(request.comId, comId);
    QCOMPARE(request.content.keys(),
             (QStringList{QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version"),
                          QStringLiteral("Query"), QStringLiteral("Nota")}));
    QCOMPARE(request.content.value(u"Query"), QString());
    QCOMPARE(request.content.value(u"Nota"), QStringLiteral("Caf\u00e9 & p\u00e3o"));
}

void TestSharedFunctions::replies_data() {
    QTest::addColumn<ScriptedReply>("script");
    QTest::addColumn<bool>("expectReply");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QString>("expectedBody");  // exact, when not "<any>"

    const QString any = QStringLiteral("<any>");
    QTest::newRow("status 200: its body")
        << ScriptedReply::raw("<r>ok \xc3\xa9</r>") << true << 200 << QStringLiteral("<r>ok \u00e9</r>");
    QTest::newRow("status 200 with an empty body: empty text, not nothing")
        << ScriptedReply::raw(QByteArray()) << true << 200 << QString();
    QTest::newRow("status 500 with a SOAP fault: the fault text")
        << ScriptedReply::fault(QStringLiteral("Erro_Talao_Fechado")) << true << 500 << any;
    QTest::newRow("status 404 with a text")
        << ScriptedReply::httpStatus(404, "Not here") << true << 404 << QStringLiteral("Not here");
    QTest::newRow("status 503 with a blank body: nothing")
        << ScriptedReply::httpStatus(503, " \r\n\t") << false << 0 << any;
    QTest::newRow("status 500 without a body: nothing")
        << ScriptedReply::httpStatus(500) << false << 0 << any;
    QTest::newRow("dropped connection: nothing") << ScriptedReply::drop() << false << 0 << any;
    ScriptedReply cut = ScriptedReply::resultXml(QString(600, u'x'));
    cut.cutBody = true;
    QTest::newRow("body cut short: nothing") << cut << false << 0 << any;
}

void TestSharedFunctions::replies() {
    QFETCH(ScriptedReply, script);
    QFETCH(bool, expectReply);
    QFETCH(int, expectedStatus);
    QFETCH(QString, expectedBody);

    m_backOffice->script(QStringLiteral("Mob"), script, -1);
    const std::optional<PosReply> reply = post(mobEnvelope(), m_backOffice->endpoint());
    QCOMPARE(bool(reply), expectReply);
    // Sent once: no retry behind the caller's back.
    QCOMPARE(m_backOffice->requests().size(), 1);
    if (!reply) {
        return;
    }
    QCOMPARE(reply->status, expectedStatus);
    QCOMPARE(reply->isOk(), expectedStatus == 200);
    if (expectedBody != u"<any>") {
        QCOMPARE(reply->body, expectedBody);
    } else {
        QVERIFY2(reply->body.contains(u"<faultstring>Erro_Talao_Fechado</faultstring>"),
                 qPrintable(reply->body));
    }
}

void TestSharedFunctions::replyTextIsUtf8WhateverTheDeclaration() {
    m_backOffice->script(QStringLiteral("Mob"),
                         ScriptedReply::raw("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><Table>"
                                            "<Referencia>C1</Referencia><Nome>Jo\xc3\xa3o Gon\xc3\xa7" "alves</Nome>"
                                            "</Table></r>"));
    const std::optional<PosReply> reply = post(mobEnvelope(), m_backOffice->endpoint());
    QVERIFY(reply);
    const QList<Row> rows = readPosSoapRows(reply->body);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(u"Nome"), QStringLiteral("Jo\u00e3o Gon\u00e7alves"));
}

void TestSharedFunctions::timeOutGivesNothing() {
    m_backOffice->script(QStringLiteral("Mob"), ScriptedReply::delayed(3000));
    QElapsedTimer elapsed;
    elapsed.start();
    const std::optional<PosReply> reply =
        post(mobEnvelope(), m_backOffice->endpoint(), std::chrono::milliseconds(300));
    QVERIFY(!reply);
    QVERIFY2(elapsed.elapsed() < 2500, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(m_backOffice->requests().size(), 1);

    // The same request with time enough.
    m_backOffice->script(QStringLiteral("Mob"), ScriptedReply::delayed(300));
    QVERIFY(post(mobEnvelope(), m_backOffice->endpoint(), std::chrono::milliseconds(5000)));
}

void TestSharedFunctions::addressChoice_data() {
    QTest::addColumn<QString>("dataAddress");       // GlobalData.apiUrl; %1: the stand-in's port
    QTest::addColumn<QString>("configuredServer");  // "<none>": no configuration stored
    QTest::addColumn<bool>("configuredHttps");
    QTest::addColumn<bool>("expectSent");

    const QString none = QStringLiteral("<none>");
    QTest::newRow("the record's address, http without a path")
        << QStringLiteral("http://127.0.0.1:%1") << none << true << true;
    QTest::newRow("the record's address wins over the configured one")
        << QStringLiteral(" https://127.0.0.1:%1/service.asmx ") << QStringLiteral("127.0.0.1:1") << true
        << true;
    QTest::newRow("blank record address: the configured one")
        << QStringLiteral("  ") << QStringLiteral("127.0.0.1:%1") << true << true;
    QTest::newRow("configured over http: called over https")
        << QString() << QStringLiteral("127.0.0.1:%1") << false << true;
    QTest::newRow("no address at all: nothing sent") << QString() << none << true << false;
    QTest::newRow("an unusable record address: the configured one")
        << QStringLiteral("ftp://127.0.0.1:1") << QStringLiteral("127.0.0.1:%1") << true << true;
    QTest::newRow("unusable record address, no configuration: nothing sent")
        << QStringLiteral("ftp://127.0.0.1:%1") << none << true << false;
    QTest::newRow("a record address with user information: nothing sent")
        << QStringLiteral("https://ana:x@127.0.0.1:%1") << none << true << false;
}

void TestSharedFunctions::addressChoice() {
    QFETCH(QString, dataAddress);
    QFETCH(QString, configuredServer);
    QFETCH(bool, configuredHttps);
    QFETCH(bool, expectSent);

    const QString port = QString::number(m_backOffice->port());
    if (configuredServer != u"<none>") {
        AppConfig config;
        config.server = configuredServer.contains(u"%1") ? configuredServer.arg(port) : configuredServer;
        config.useHttps = configuredHttps;
        TestSupport::waitFor(ConfigService::save(config));
    }
    GlobalData data;
    data.sessionId = m_session;
    setPosAddress(data, dataAddress.contains(u"%1") ? dataAddress.arg(port) : dataAddress);

    const std::optional<PosReply> reply = post(mobEnvelope(), SharedFunctions::apiOverride(data));
    QCOMPARE(bool(reply), expectSent);
    QCOMPARE(m_backOffice->requests().size(), expectSent ? 1 : 0);
    if (expectSent) {
        QCOMPARE(reply->status, 200);
        QCOMPARE(m_backOffice->requests().first().path, QByteArray("/service.asmx"));
    }
}

void TestSharedFunctions::storeFailureGivesNothing() {
    // A directory cannot be read as the store.
    PreferencesStore::setFilePath(m_dir.path());
    QCOMPARE(TestSupport::waitFor(SharedFunctions::configuredApiUri()), std::optional<QUrl>());
    QVERIFY(!post(mobEnvelope(), std::nullopt));
    QVERIFY(m_backOffice->requests().isEmpty());
}

void TestSharedFunctions::untrustedCertificateSendsNothing() {
    const TestCertificate other = TestCertificate::create(m_dir.path(), QStringLiteral("localhost"));
    QVERIFY(other.isValid());
    StandInBackOffice untrusted;
    QVERIFY(untrusted.listen(other));
    const QString session = untrusted.openSession(QStringLiteral("demo"), QStringLiteral("x"));
    const QString envelope = PosEnvelope::full(session, PosComId::make(session), QStringLiteral("POS.Get"),
                                               QStringLiteral("0.1"), QStringLiteral("%"));
    QVERIFY(!post(envelope, untrusted.endpoint()));
    QVERIFY(untrusted.requests().isEmpty());
}

// ---------------------------------------------------------------------------------------
// Session expiry

void TestSharedFunctions::expiredReplyClosesThePage_data() {
    QTest::addColumn<ScriptedReply>("script");  // no script: the stand-in's own answer
    QTest::addColumn<bool>("expireSessions");

    QTest::newRow("the back office forgot the session") << ScriptedReply{} << true;
    QTest::newRow("status 200 with the words inside a line")
        << ScriptedReply::resultXml(QStringLiteral("<Linha><Descricao>Session Invalid</Descricao></Linha>"))
        << false;
    QTest::newRow("status 500 fault") << ScriptedReply::fault(QStringLiteral("POS_SESSION_EXPIRED")) << false;
    QTest::newRow("status 401 text") << ScriptedReply::httpStatus(401, "Sess\xc3\xa3o Expirada") << false;
}

void TestSharedFunctions::expiredReplyClosesThePage() {
    QFETCH(ScriptedReply, script);
    QFETCH(bool, expireSessions);

    int runs = 0;
    PosSessionNavigation::setExpiredHandler([&runs] { return closePage(&runs, 10); });
    if (expireSessions) {
        m_backOffice->expireSessions();
    } else {
        m_backOffice->script(QStringLiteral("Mob"), script);
    }
    const Outcome outcome = TestSupport::waitFor(outcomeOf(SharedFunctions::soapPost(
        SharedFunctions::soapActionOf(u"Mob"), mobEnvelope(), m_backOffice->endpoint())));
    QVERIFY(outcome.expired);
    QVERIFY(!outcome.reply);
    QCOMPARE(outcome.expiredMessage, PosError::sessionMessage());
    QVERIFY(!outcome.expiredMessage.isEmpty());
    QCOMPARE(runs, 1);
    QVERIFY(!PosSessionNavigation::warningPending());
}

void TestSharedFunctions::twoExpiriesCloseThePageOnce() {
    int runs = 0;
    PosSessionNavigation::setExpiredHandler([&runs] { return closePage(&runs, 1500); });
    m_backOffice->expireSessions();
    // The second reply arrives while the page is still closing.
    ScriptedReply late;
    late.delayMs = 150;
    m_backOffice->script(QStringLiteral("POS.Lines"), late);

    const QString soapAction = SharedFunctions::soapActionOf(u"Mob");
    QCoro::Task<Outcome> first =
        outcomeOf(SharedFunctions::soapPost(soapAction, mobEnvelope(), m_backOffice->endpoint()));
    QCoro::Task<Outcome> second = outcomeOf(SharedFunctions::soapPost(
        soapAction, mobEnvelope(QStringLiteral("POS.Lines")), m_backOffice->endpoint()));
    const auto [a, b] = TestSupport::waitFor(bothOf(std::move(first), std::move(second)));
    QVERIFY(a.expired);
    QVERIFY(b.expired);
    QCOMPARE(runs, 1);
    QCOMPARE(m_backOffice->requests().size(), 2);
    QVERIFY(!PosSessionNavigation::warningPending());

    // A later expiry (a POS page opened again) closes the page again.
    const Outcome later = TestSupport::waitFor(
        outcomeOf(SharedFunctions::soapPost(soapAction, mobEnvelope(), m_backOffice->endpoint())));
    QVERIFY(later.expired);
    QCOMPARE(runs, 2);
}

void TestSharedFunctions::expiryWithoutPageOnlyRaises() {
    QVERIFY(!PosSessionNavigation::expiredHandler());
    m_backOffice->expireSessions();
    const Outcome outcome = TestSupport::waitFor(outcomeOf(SharedFunctions::soapPost(
        SharedFunctions::soapActionOf(u"Mob"), mobEnvelope(), m_backOffice->endpoint())));
    QVERIFY(outcome.expired);
    QVERIFY(!PosSessionNavigation::warningPending());
}

void TestSharedFunctions::failingHandlerStillRaises() {
    int runs = 0;
    PosSessionNavigation::setExpiredHandler([&runs] { return failToClosePage(&runs); });
    m_backOffice->expireSessions();
    const QString soapAction = SharedFunctions::soapActionOf(u"Mob");
    const Outcome outcome = TestSupport::waitFor(
        outcomeOf(SharedFunctions::soapPost(soapAction, mobEnvelope(), m_backOffice->endpoint())));
    QVERIFY(outcome.expired);
    QCOMPARE(runs, 1);
    QVERIFY(!PosSessionNavigation::warningPending());
    // The warning ended: the next expiry tries again.
    const Outcome again = TestSupport::waitFor(
        outcomeOf(SharedFunctions::soapPost(soapAction, mobEnvelope(), m_backOffice->endpoint())));
    QVERIFY(again.expired);
    QCOMPARE(runs, 2);
}

void TestSharedFunctions::handlerSlotKeepsTheNewerPage() {
    int firstRuns = 0;
    int secondRuns = 0;
    const quint64 first =
        PosSessionNavigation::setExpiredHandler([&firstRuns] { return closePage(&firstRuns, 0); });
    const quint64 second =
        PosSessionNavigation::setExpiredHandler([&secondRuns] { return closePage(&secondRuns, 0); });
    QVERIFY(first != second);
    // The first page ends after the second one took the slot.
    PosSessionNavigation::clearExpiredHandler(first);
    QVERIFY(PosSessionNavigation::expiredHandler());

    TestSupport::waitFor(PosSessionNavigation::warnAndReturnToLogin());
    QCOMPARE(firstRuns, 0);
    QCOMPARE(secondRuns, 1);

    PosSessionNavigation::clearExpiredHandler(second);
    QVERIFY(!PosSessionNavigation::expiredHandler());
    TestSupport::waitFor(PosSessionNavigation::warnAndReturnToLogin());
    QCOMPARE(secondRuns, 1);
}

QTEST_MAIN(TestSharedFunctions)
#include "tst_shared_functions.moc"
