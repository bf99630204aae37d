#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_command_service.h"
#include "pos/services/tickets/pos_temporary_service.h"
#include "pos_test_support.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_entry_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

using Reply = PosTemporaryService::Reply;
using Fields = QList<std::pair<QString, QString>>;
using Request = std::function<QCoro::Task<PosCommandRegistration>(const GlobalData&)>;

// The request id that card() echoes and replyCheck() passes as the expected one, so an unchanged
// card matches.
const QString& kId = TestSupport::kPosComId;
const QString& kSoapNs = TestSupport::kSoapEnvelopeNs;

// Expected messages are spelled out in full and compared exactly, so a changed wording in the
// service fails these tests.
const QString kNoReply = QStringLiteral("Sem resposta ao registo da comanda.");
const QString kRefused = QStringLiteral("O servidor recusou o registo da comanda.");
const QString kInvalid = QStringLiteral("Resposta POS.Command inválida.");
const QString kNotOne = QStringLiteral("O servidor não suporta o registo da comanda.");
const QString kMismatch = QStringLiteral("A confirmação da comanda não corresponde ao pedido.");
const QString kNoTicket = QStringLiteral("O servidor não confirmou o talão da comanda.");
const QString& kTableError = TestSupport::kPosTableError;

using TestSupport::embeddedXml;
using TestSupport::escapedXml;
using TestSupport::posErrorOf;

// A card element echoing kId, "Register" and card 123 with a ticket, name and phone; a
// change sets a child's text, or leaves the child out when it is nothing.
QString card(const QList<std::pair<QString, std::optional<QString>>>& changes = {}) {
    // The values go into the XML unescaped, so a changed value must not hold markup characters
    // unless the row wants them. The blanks around the name are there to show that the parser
    // trims it.
    QList<std::pair<QString, std::optional<QString>>> children{
        {QStringLiteral("Command_Contract"), QStringLiteral("1")},
        {QStringLiteral("Status"), QStringLiteral("OK")},
        {QStringLiteral("ComId"), kId},
        {QStringLiteral("Operation"), QStringLiteral("Register")},
        {QStringLiteral("Table"), QStringLiteral("123")},
        {QStringLiteral("Talao"), QStringLiteral("3001")},
        {QStringLiteral("Name"), QStringLiteral(" Ana Silva ")},
        {QStringLiteral("Phone"), QStringLiteral("912345678")},
    };
    // A key that matches no child is ignored without an error. A misspelt name in a row would
    // therefore test the unchanged card.
    for (const auto& [key, value] : changes) {
        for (auto& child : children) {
            if (child.first == key)
                child.second = value;
        }
    }
    QString xml = QStringLiteral("<PosCommand>");
    for (const auto& [key, value] : children) {
        // Nothing leaves the element out, while an empty text still writes a start and an end tag.
        if (value)
            xml += QStringLiteral("<%1>%2</%1>").arg(key, *value);
    }
    return xml + QStringLiteral("</PosCommand>");
}

QString soap(const QString& result) {
    // The result is inserted as it stands: pass escapedXml() output for XML held as text, or plain
    // markup for nested elements. Both places are filled by one arg call, so a "%1" inside the
    // result would not be replaced.
    return QStringLiteral(
               "<soap:Envelope xmlns:soap=\"%1\"><soap:Body><MobResponse xmlns=\"urn:back-office\">"
               "<MobResult>%2</MobResult></MobResponse></soap:Body></soap:Envelope>")
        .arg(kSoapNs, result);
}

}  // namespace

// Lets these types be used as columns of the data tables. The macro specializes a Qt template and
// so must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(PosCommandRegistration)
Q_DECLARE_METATYPE(ScriptedReply)

class TestPosCommandService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendsTheRequestFields();
    void invalidRequestsSendNothing_data();
    void invalidRequestsSendNothing();
    void replyCheck_data();
    void replyCheck();
    void singleRetryAgainstTheStandIn_data();
    void singleRetryAgainstTheStandIn();

private:
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    GlobalData m_data;
};

void TestPosCommandService::initTestCase() {
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // Keeps the preferences in the temporary directory, which is deleted together with the test
    // object.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

void TestPosCommandService::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosEntryActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = TestSupport::demoPosData(*m_backOffice);
}

void TestPosCommandService::cleanup() { m_backOffice.reset(); }

void TestPosCommandService::sendsTheRequestFields() {
    // The card is asked as 000123, but the body and the fields below must carry 123: leading zeros
    // go before sending.
    const PosCommandRegistration registration =
        TestSupport::waitFor(PosCommandService::read(m_data, QStringLiteral("000123")));
    QCOMPARE(registration, PosCommandRegistration());  // a card nobody registered

    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    const QString body = QString::fromUtf8(request.body);
    // Comparing the start of the body fixes the order of the elements as well as their values. The
    // ComId is made inside read(), so it is taken from the received request.
    QVERIFY2(body.startsWith(
                 QStringLiteral("<soap:Envelope xmlns:soap=\"%1\"><soap:Body><Mob xmlns=\"%2\">"
                                "<Session>%3</Session><job><xml ComId=\"%4\"><Action>POS.Command"
                                "</Action><Version>1.0</Version><Query>Read</Query><Table>123"
                                "</Table>")
                     .arg(kSoapNs, NorvaneConfig::serviceNamespace(), m_data.sessionId, request.comId)),
             qPrintable(body));
    QCOMPARE(request.header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8());
    // The list also fixes the order. A read still sends Name and Phone, both empty, and RequestId
    // must repeat the ComId of the envelope.
    QCOMPARE(request.fields, (Fields{{QStringLiteral("Table"), QStringLiteral("123")},
                                     {QStringLiteral("Name"), QString()},
                                     {QStringLiteral("Phone"), QString()},
                                     {QStringLiteral("RequestId"), request.comId}}));
    // A registration's name and phone go trimmed and escaped.
    const QString registering = PosCommandService::buildEnvelope(
        m_data, QStringLiteral("X1"), QStringLiteral("Register"), QStringLiteral("123"), QStringLiteral(" Ana "),
        QStringLiteral(" 91 & <2> "));
    // Only & and < become entities in this text; the > after the 2 stays as it is.
    QVERIFY2(registering.contains(u"<Name>Ana</Name><Phone>91 &amp; &lt;2></Phone>"), qPrintable(registering));
}

void TestPosCommandService::invalidRequestsSendNothing_data() {
    // Each request takes the session data as a parameter, since the rows are built before init()
    // fills m_data for them.
    QTest::addColumn<Request>("request");
    QTest::addColumn<QString>("error");

    // The limit lies between six and seven digits: 000123 is accepted in the tests above and
    // below.
    QTest::newRow("a card number of seven digits")
        << Request([](const GlobalData& d) { return PosCommandService::read(d, QStringLiteral("1234567")); })
        << kTableError;
    QTest::newRow("a read of a card that is no number")
        << Request([](const GlobalData& d) { return PosCommandService::read(d, QStringLiteral("C1")); })
        << kTableError;
}

void TestPosCommandService::invalidRequestsSendNothing() {
    QFETCH(Request, request);
    QFETCH(QString, error);
    // The error must come before anything is posted, which the empty request list on the next line
    // confirms.
    QCOMPARE(posErrorOf([&] { TestSupport::waitFor(request(m_data)); }), error);
    QCOMPARE(m_backOffice->requests().size(), 0);
}

void TestPosCommandService::replyCheck_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("error");  // empty: accepted
    QTest::addColumn<PosCommandRegistration>("registration");

    const QString reg = QStringLiteral("Register");
    const QString read = QStringLiteral("Read");
    const QString number = QStringLiteral("123");
    const PosCommandRegistration ana{QStringLiteral("Ana Silva"), QStringLiteral("912345678")};
    const PosCommandRegistration none;
    // Gives the bare card with one child changed and no envelope around it, so these rows also
    // show that parseResponse accepts a card as the root element.
    const auto with = [](const char* child, const char* value) {
        return card({{QString::fromLatin1(child), QString::fromUtf8(value)}});
    };
    const auto without = [](const char* child) { return card({{QString::fromLatin1(child), std::nullopt}}); };
    // The answer to a read: the operation echoes Read and there is no ticket.
    const QString readCard =
        card({{QStringLiteral("Operation"), read}, {QStringLiteral("Talao"), std::nullopt}});

    QTest::newRow("a registration escaped in the result")
        << soap(escapedXml(card())) << reg << number << QString() << ana;
    QTest::newRow("a registration as markup") << soap(card()) << reg << number << QString() << ana;
    // Leading zeros are dropped from the number asked, but not from the number echoed. Asking
    // 000123 matches an echo of 123, while the next row's echo of 000123 is refused.
    QTest::newRow("card 000123 asked, 123 echoed")
        << card() << reg << QStringLiteral("000123") << QString() << ana;
    QTest::newRow("a card echoed as 000123 is refused")
        << with("Table", "000123") << reg << number << kMismatch << none;
    // A ticket is demanded for Register alone; the same card without one is refused in the next
    // row.
    QTest::newRow("a read without ticket")
        << soap(escapedXml(readCard)) << read << number << QString() << ana;
    QTest::newRow("a registration without ticket") << without("Talao") << reg << number << kNoTicket << none;
    QTest::newRow("a registration with a blank ticket")
        << with("Talao", "  ") << reg << number << kNoTicket << none;
    QTest::newRow("name and phone missing give empty texts")
        << card({{QStringLiteral("Name"), std::nullopt}, {QStringLiteral("Phone"), std::nullopt}}) << reg
        << number << QString() << none;

    QTest::newRow("blank reply") << QStringLiteral("  ") << reg << number << kNoReply << none;
    QTest::newRow("a fault") << soap(QStringLiteral("<soap:Fault xmlns:soap=\"%1\"/>").arg(kSoapNs)) << reg
                             << number << kRefused << none;
    // The card beside the fault is complete and would pass alone, so this shows that a fault wins
    // over it.
    QTest::newRow("a fault escaped beside the card")
        << soap(escapedXml(QStringLiteral("<r>") + card() + QStringLiteral("<Fault/></r>"))) << reg << number
        << kRefused << none;
    // Nested XML texts are followed down to six levels. The seventh gives an error of its own
    // instead of a further search.
    QTest::newRow("six levels down") << embeddedXml(card(), 6) << reg << number << QString() << ana;
    QTest::newRow("seven levels down") << embeddedXml(card(), 7) << reg << number << kInvalid << none;
    QTest::newRow("no card element") << soap(QStringLiteral("<Status>OK</Status>")) << reg << number
                                     << kNotOne << none;
    // Exactly one card element is accepted; with two, neither is picked.
    QTest::newRow("two card elements") << QStringLiteral("<r>") + card() + card() + QStringLiteral("</r>")
                                       << reg << number << kNotOne << none;
    QTest::newRow("an entry element is no card element")
        << QStringLiteral("<PosEntry><Status>OK</Status></PosEntry>") << reg << number << kNotOne << none;
    // The card after the DOCTYPE is well formed, yet the reply gives the same "xml" result as
    // malformed text.
    QTest::newRow("a DOCTYPE is refused")
        << QStringLiteral("<!DOCTYPE PosCommand [<!ENTITY n \"Ana\">]>") + card() << reg << number
        << QStringLiteral("xml") << none;
    QTest::newRow("malformed") << QStringLiteral("<PosCommand>") << reg << number << QStringLiteral("xml")
                               << none;

    // From here each row spoils one child of a good card, so each shows that this child alone is
    // enough for a refusal. The comparison is exact: "ok" is not "OK".
    QTest::newRow("contract 0") << with("Command_Contract", "0") << reg << number << kMismatch << none;
    QTest::newRow("no contract") << without("Command_Contract") << reg << number << kMismatch << none;
    QTest::newRow("status ok in lower case") << with("Status", "ok") << reg << number << kMismatch << none;
    QTest::newRow("ComId of another request") << with("ComId", "X") << reg << number << kMismatch << none;
    QTest::newRow("another operation") << with("Operation", "Read") << reg << number << kMismatch << none;
    QTest::newRow("no operation") << without("Operation") << reg << number << kMismatch << none;
    QTest::newRow("another card") << with("Table", "124") << reg << number << kMismatch << none;
    QTest::newRow("no card number") << without("Table") << reg << number << kMismatch << none;
}

void TestPosCommandService::replyCheck() {
    QFETCH(QString, reply);
    QFETCH(QString, operation);
    QFETCH(QString, number);
    QFETCH(QString, error);
    QFETCH(PosCommandRegistration, registration);

    // Stays empty when parseResponse throws, which is why the refused rows expect an empty
    // registration.
    PosCommandRegistration result;
    QCOMPARE(posErrorOf([&] { result = PosCommandService::parseResponse(reply, kId, number, operation); }),
             error);
    QCOMPARE(result, registration);
}

void TestPosCommandService::singleRetryAgainstTheStandIn_data() {
    QTest::addColumn<ScriptedReply>("script");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("error");

    QTest::newRow("a first answer past the time-out is posted once more")
        << ScriptedReply::delayed(1500) << 2 << QString();
    QTest::newRow("a fault is not repeated")
        << ScriptedReply::fault(QStringLiteral("Comanda ocupada.")) << 1 << kRefused;
    // Status 502 counts as no reply and is tried again, whereas status 500 below counts as a
    // refusal and is posted once.
    QTest::newRow("no reply twice") << ScriptedReply::httpStatus(502) << 2 << kNoReply;
    QTest::newRow("a matching echo with status 500 confirms nothing") << [] {
        ScriptedReply reply;
        reply.status = 500;
        return reply;
    }() << 1 << kRefused;
}

void TestPosCommandService::singleRetryAgainstTheStandIn() {
    QFETCH(ScriptedReply, script);
    QFETCH(int, requests);
    QFETCH(QString, error);

    m_backOffice->script(QStringLiteral("POS.Command"), script);
    const QString id = PosService::newComId(m_data);
    // Built once, before the retry, so that both posts carry the same ComId.
    const QString envelope =
        PosCommandService::buildEnvelope(m_data, id, QStringLiteral("Register"), QStringLiteral("5"),
                                         QStringLiteral("Rui"), QStringLiteral("1"));
    const std::optional<QUrl> address = SharedFunctions::normalizeApiUri(m_data.apiUrl);
    // Holds its own copy of the address and takes the body by value, so it can be called again for
    // the second try.
    PosTemporaryService::Post post = [address](QString body) {
        return SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), std::move(body), address,
                                         std::chrono::milliseconds(400));
    };
    PosCommandRegistration registration;
    QCOMPARE(posErrorOf([&] {
                 const Reply reply =
                     TestSupport::waitFor(PosTemporaryService::postWithSingleRetry(envelope, post));
                 registration = PosCommandService::checkReply(reply, id, QStringLiteral("5"),
                                                              QStringLiteral("Register"));
             }),
             error);
    const QList<ReceivedRequest> received = m_backOffice->requests();
    QCOMPARE(received.size(), requests);
    // A repeat must be the same bytes as the first post; a new ComId would make it a different
    // request.
    for (const ReceivedRequest& request : received)
        QCOMPARE(request.body, received.first().body);
    // After an error the registration was never assigned, so it is compared for the accepted rows
    // alone.
    if (error.isEmpty())
        QCOMPARE(registration, (PosCommandRegistration{QStringLiteral("Rui"), QStringLiteral("1")}));
}


// The class with Q_OBJECT is defined in this source file, so the generated moc code has to be
// included after it.
QTEST_MAIN(TestPosCommandService)
#include "tst_pos_command_service.moc"
