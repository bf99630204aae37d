// A back office that misbehaves: huge, slow, malicious or broken replies, a certificate
// for another host, a server that never answers. Each case goes through both transports
// (the ERP client's "NV" and the point of sale's "Mob"); each must end in the error the
// user is shown for it, within its time limit, and the client must work normally at once
// afterwards.

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "pos/functions/shared_functions.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/parsers/pos_iva_parser.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "pos/services/parsers/pos_xml_tree.h"
#include "services/base/norvane_config.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "wait_for.h"

namespace {

using namespace std::chrono_literals;

// Passed to both transports as their time limit. The elapsed checks in the tests allow 15 seconds,
// so a slow machine has room while a client that ignores the limit still fails.
constexpr auto kShortTimeout = 2s;

// The inner text is inserted verbatim, so it must already be markup. That also lets invalidUtf8
// put raw bytes under a declaration that promises utf-8.
QByteArray soapBody(const QByteArray& inner) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
           inner + "</soap:Body></soap:Envelope>";
}

QByteArray hugeBody() {
    // 50 * 1024 * 1024 is 52,428,800 bytes of plain text in a well-formed envelope, so size is the
    // only thing wrong with this reply.
    QByteArray filler(50 * 1024 * 1024, 'x');
    return soapBody("<NVResponse><NVResult><Empresa><Nome>" + filler +
                    "</Nome></Empresa></NVResult></NVResponse>");
}

// Each level holds ten references to the one below: lol1 is 10 copies of "lol", lol2 is 100, and
// lol9 is 1,000,000,000, or 3,000,000,000 characters from a document of a few hundred bytes.
QByteArray billionLaughs() {
    QByteArray doctype = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    doctype += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    // Level 1 is written out above because it refers to "lol", which has no digit. From 2 on, each
    // entity can name its predecessor by i - 1.
    for (int i = 2; i <= 9; ++i) {
        QByteArray entity = "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j) {
            entity += "&lol" + QByteArray::number(i - 1) + ";";
        }
        doctype += entity + "\">";
    }
    doctype += "]>";
    // soapBody cannot be used here: a DOCTYPE has to stand between the XML declaration and the
    // root element, and soapBody writes those two together.
    return doctype +
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
           "<NVResponse><NVResult><Empresa><Nome>&lol9;</Nome><Total>1</Total></Empresa></NVResult>"
           "</NVResponse></soap:Body></soap:Envelope>";
}

// Well-formed markup whose only oddity is depth, which strains a reader that recurses once per
// element. The real content is the single "x" in the middle.
QByteArray deepNesting() {
    QByteArray open;
    QByteArray close;
    for (int i = 0; i < 10000; ++i) {
        open += "<a>";
        close += "</a>";
    }
    return soapBody("<NVResponse><NVResult><Empresa><Nome>" + open + "x" + close +
                    "</Nome></Empresa></NVResult></NVResponse>");
}

QByteArray invalidUtf8() {
    // 0xC3 opens a two-byte sequence, but 0x28 is "(" and no continuation byte; 0xFF and 0xFE
    // never occur in UTF-8. A hex escape swallows every hex digit after it, so the space after
    // \x28 and the "<" after \xfe are what end those escapes.
    return soapBody(
        "<NVResponse><NVResult><Empresa><Nome>Caf\xc3\x28 \xff\xfe</Nome><Total>1</Total>"
        "</Empresa></NVResult></NVResponse>");
}

// What one hostile case is.
enum class Hostility {
    huge,
    drip,
    billionLaughs,
    deepNesting,
    invalidUtf8,
    cutBody,
    otherHost,
    silentHttp,
    silentTcp
};

}  // namespace

// Lets the enum travel as a test data column. The macro specialises a Qt template, so it has to
// stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Hostility)

class TestHostileBackOffice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void erpClientReportsAndRecovers_data();
    void erpClientReportsAndRecovers();
    void posTransportReportsAndRecovers_data();
    void posTransportReportsAndRecovers();
    void posReadersSurviveHostileMarkup_data();
    void posReadersSurviveHostileMarkup();

private:
    void addRows();
    // Arranges the case; gives the address the client must be pointed at.
    QUrl arrange(Hostility hostility);
    NorvaneSession login();

    // Holds the certificate files. It is declared first and so destroyed last, after the servers
    // that use them.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    TestCertificate m_otherHost;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<StandInBackOffice> m_wrongHost;
    std::unique_ptr<QTcpServer> m_silent;
    // Sockets accepted by m_silent, kept open so that the client sees a silent peer and not a
    // closed connection.
    QList<QTcpSocket*> m_held;
};

void TestHostileBackOffice::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    // Trusted, but made out to another host: the name check alone must refuse it.
    m_otherHost = TestCertificate::create(m_dir.path(), QStringLiteral("other.example"),
                                          {QStringLiteral("DNS:other.example")});
    QVERIFY(m_otherHost.isValid());
    // Both certificates are installed as authorities. If the second were not, the wrong-host case
    // would fail for an unknown issuer and would no longer test the name.
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
    QCOMPARE(NorvaneConfig::installCaCertificates(m_otherHost.certificatePath), 1);
}

// Runs before every data row, so scripts and sessions from one case cannot reach the next.
void TestHostileBackOffice::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    m_backOffice->setPassword(QStringLiteral("demo"), QStringLiteral("segredo-de-teste"));
    QVERIFY(m_backOffice->listen(m_certificate));
}

void TestHostileBackOffice::cleanup() {
    // The sockets are children of m_silent, which deletes them with itself. Resetting the server
    // first would leave dangling pointers in m_held and delete them twice.
    qDeleteAll(m_held);
    m_held.clear();
    m_silent.reset();
    m_wrongHost.reset();
    m_backOffice.reset();
}

void TestHostileBackOffice::addRows() {
    QTest::addColumn<Hostility>("hostility");
    // The code the ERP client's exception must carry; an empty string means the query must return
    // without one. The point of sale test uses it only to choose which rows get the check on the
    // reply.
    QTest::addColumn<QString>("erpCode");

    QTest::newRow("a reply of 50 MB is cut off") << Hostility::huge << QStringLiteral("CONNECTION");
    QTest::newRow("a reply dripping one byte a second") << Hostility::drip << QStringLiteral("TIMEOUT");
    QTest::newRow("a DOCTYPE with entity expansion")
        << Hostility::billionLaughs << QStringLiteral("CONNECTION");
    QTest::newRow("10,000 elements deep") << Hostility::deepNesting << QString();
    QTest::newRow("invalid UTF-8") << Hostility::invalidUtf8 << QStringLiteral("CONNECTION");
    QTest::newRow("a body cut in the middle") << Hostility::cutBody << QStringLiteral("CONNECTION");
    QTest::newRow("a certificate for another host") << Hostility::otherHost << QStringLiteral("CONNECTION");
    QTest::newRow("accepts the request, never answers") << Hostility::silentHttp << QStringLiteral("TIMEOUT");
    QTest::newRow("accepts the connection, never speaks")
        << Hostility::silentTcp << QStringLiteral("TIMEOUT");
}

QUrl TestHostileBackOffice::arrange(Hostility hostility) {
    // Scripts the reply under both names, so one arrangement serves the ERP test and the point of
    // sale test alike.
    auto always = [this](const ScriptedReply& reply) {
        m_backOffice->script(QStringLiteral("NV"), reply, -1);
        m_backOffice->script(QStringLiteral("POS.Get"), reply, -1);
    };
    switch (hostility) {
        case Hostility::huge:
            always(ScriptedReply::raw(hugeBody()));
            break;
        case Hostility::drip:
            // The envelope is about 180 bytes, so at one byte a second it would take some three
            // minutes. Bytes keep arriving within the 2 second limit, so a timer that restarts on
            // each byte would never fire; the limit has to cover the whole exchange.
            always(ScriptedReply::drip(soapBody("<NVResponse><NVResult/></NVResponse>"), 1000));
            break;
        case Hostility::billionLaughs:
            always(ScriptedReply::raw(billionLaughs()));
            break;
        case Hostility::deepNesting:
            always(ScriptedReply::raw(deepNesting()));
            break;
        case Hostility::invalidUtf8:
            always(ScriptedReply::raw(invalidUtf8()));
            break;
        case Hostility::cutBody: {
            ScriptedReply cut;
            cut.cutBody = true;
            always(cut);
            break;
        }
        case Hostility::otherHost:
            m_wrongHost = std::make_unique<StandInBackOffice>();
            // QVERIFY cannot be used in a function that returns a value. The empty QUrl is
            // invalid, and both callers check for that.
            if (!m_wrongHost->listen(m_otherHost))
                return {};
            return m_wrongHost->endpoint();
        case Hostility::silentHttp:
            always(ScriptedReply::silence());
            break;
        // A plain TCP server behind an https address: the client's TLS handshake gets no answer,
        // so it stalls earlier than in silentHttp, where the request is accepted.
        case Hostility::silentTcp: {
            m_silent = std::make_unique<QTcpServer>();
            if (!m_silent->listen(QHostAddress::LocalHost))
                return {};
            connect(m_silent.get(), &QTcpServer::newConnection, this, [this] {
                // One signal may stand for several waiting connections, so the loop takes them
                // until nextPendingConnection returns null.
                while (QTcpSocket* socket = m_silent->nextPendingConnection())
                    m_held.append(socket);
            });
            return QUrl(QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(m_silent->serverPort()));
        }
    }
    return m_backOffice->endpoint();
}

NorvaneSession TestHostileBackOffice::login() {
    NorvaneService service;
    service.endpoint = m_backOffice->endpoint();
    const QList<NorvaneSession> sessions = TestSupport::waitFor(
        service.loginSessions(QStringLiteral("demo"), QStringLiteral("segredo-de-teste")));
    // value(0) gives a default session when the list is empty instead of asserting; the caller
    // notices by the empty session id.
    return sessions.value(0);
}

void TestHostileBackOffice::erpClientReportsAndRecovers_data() { addRows(); }

void TestHostileBackOffice::erpClientReportsAndRecovers() {
    QFETCH(Hostility, hostility);
    QFETCH(QString, erpCode);

    // Logs in before arrange, while no hostile reply is scripted yet.
    const NorvaneSession session = login();
    QVERIFY(!session.sessionId().isEmpty());
    const QUrl address = arrange(hostility);
    QVERIFY(address.isValid());

    NorvaneService service;
    service.endpoint = address;
    service.setTimeout(kShortTimeout);
    QElapsedTimer clock;
    clock.start();
    // Stays empty when nothing is thrown, which is what the deep nesting row expects.
    QString code;
    try {
        TestSupport::waitFor(service.query(session, QStringLiteral("Home.Read"), QString()));
    } catch (const NorvaneException& e) {
        code = e.code();
        QVERIFY2(!e.message().isEmpty(), "the user is shown a text");
    }
    QCOMPARE(code, erpCode);
    QVERIFY2(clock.elapsed() < 15000, "the failure comes within the time limit");

    // The same client, pointed back at a sound server, works at once.
    m_backOffice->clearScripts();
    // The service object, its short timeout and the session are all kept, so this also shows that
    // the failure spoilt none of them.
    service.endpoint = m_backOffice->endpoint();
    const QList<Row> rows =
        TestSupport::waitFor(service.query(session, QStringLiteral("Home.Read"), QString()));
    QVERIFY(!rows.isEmpty());
}

void TestHostileBackOffice::posTransportReportsAndRecovers_data() { addRows(); }

void TestHostileBackOffice::posTransportReportsAndRecovers() {
    QFETCH(Hostility, hostility);
    QFETCH(QString, erpCode);

    const QUrl address = arrange(hostility);
    QVERIFY(address.isValid());
    // Namespace and session come from m_backOffice even when the address points elsewhere, so the
    // same envelope is valid for the second request below.
    const QString envelope =
        QStringLiteral(
            "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
            "<Mob xmlns=\"%1\"><Session>%2</Session><job><xml ComId=\"abc12345678901234567890123\">"
            "<Action>POS.Get</Action><Version>1.0</Version></xml></job></Mob></soap:Body></soap:Envelope>")
            .arg(m_backOffice->serviceNamespace(),
                 m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x")));
    QElapsedTimer clock;
    clock.start();
    const std::optional<PosReply> reply = TestSupport::waitFor(
        SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), envelope, address, kShortTimeout));
    QVERIFY2(clock.elapsed() < 15000, "the failure comes within the time limit");
    // The deep nesting row has no code and skips this check; it is held only to the time limit and
    // the recovery.
    if (erpCode == u"CONNECTION" || erpCode == u"TIMEOUT") {
        // Markup that arrives whole is handed on for the readers to judge; everything
        // else is no reply at all.
        const bool handedOn = hostility == Hostility::billionLaughs || hostility == Hostility::invalidUtf8;
        QCOMPARE(reply.has_value(), handedOn);
    }

    m_backOffice->clearScripts();
    const std::optional<PosReply> sound = TestSupport::waitFor(SharedFunctions::soapPost(
        SharedFunctions::soapActionOf(u"Mob"), envelope, m_backOffice->endpoint(), kShortTimeout));
    QVERIFY(sound.has_value());
    QCOMPARE(sound->status, 200);
}

void TestHostileBackOffice::posReadersSurviveHostileMarkup_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("entity expansion") << billionLaughs();
    QTest::newRow("10,000 elements deep") << deepNesting();
    QTest::newRow("invalid UTF-8") << invalidUtf8();
}

// Every POS reader either reads the markup or refuses it with its own error; none
// crashes, runs away with memory or time, or expands the entities.
void TestHostileBackOffice::posReadersSurviveHostileMarkup() {
    QFETCH(QByteArray, body);
    // fromUtf8 puts U+FFFD in place of invalid bytes, so the readers meet replacement characters
    // and not the raw bytes.
    const QString text = QString::fromUtf8(body);
    QElapsedTimer clock;
    clock.start();
    // A refusal by std::exception counts as a pass. If readPosSoapRows throws, rows stays empty
    // and the loop below has nothing to check.
    auto quietly = [](auto read) {
        try {
            read();
        } catch (const std::exception&) {
        }
    };
    QList<Row> rows;
    quietly([&] { rows = readPosSoapRows(text); });
    for (const Row& row : rows) {
        for (const auto& [name, value] : row) {
            Q_UNUSED(name);
            // The deep nesting markup is about 70,000 characters, so it would pass even if
            // returned as raw text, while lol5 alone would already give 300,000.
            QVERIFY2(value.size() < 100000, "no entity was expanded");
        }
    }
    quietly([&] { entitySearchRows(text); });
    quietly([&] { PosFiscalParser::parse(text); });
    quietly([&] { PosFiscalParser::parseFields(text); });
    quietly([&] { PosIvaParser::parse(text); });
    quietly([&] { PosXmlTree::parse(text); });
    // One clock covers all six reader calls together.
    QVERIFY2(clock.elapsed() < 10000, "the readers finish quickly");
}

// The guiless main supplies the event loop that the sockets and coroutines need, without requiring
// a display.
QTEST_GUILESS_MAIN(TestHostileBackOffice)
#include "tst_hostile_back_office.moc"
