/*
 * Drives the NV entity service against a TLS back office running in the same process, and checks
 * both what is sent and what comes back. A table row or test holds its service call as an
 * Operation; run() waits for it and sorts the outcome into a Result. The tests then read the
 * requests the back office recorded, comparing action, query and the fragment after Page, or check
 * that nothing arrived. Server, session and GlobalData are rebuilt before each test row, so
 * request counts concern that row alone. The certificate is created once beforehand, because each
 * new server listens with it.
 */
#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/requests/pos_nv_entity_service.h"
#include "pos/services/session/pos_session_navigation.h"
#include "pos/services/transport/pos_com_id.h"
#include "services/base/norvane_config.h"
#include "services/norvane_exception.h"
#include "services/row.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "wait_for.h"

// The Row column passes through Qt's meta-type system, and the macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(Row)

namespace {

using Operation = std::function<QCoro::Task<std::optional<PosReply>>(const GlobalData&)>;

// Keeps the outcomes of one call apart: a reply, a refusal with its code and message, or an
// expired session. When none is set, the call ended normally without a reply, as happens for a
// record without an address.
struct Result {
    std::optional<PosReply> reply;
    bool refused = false;  // a NorvaneException before sending
    QString code;
    QString message;
    bool expired = false;
};

// Turns the two expected exceptions into fields, so tests can check them with plain comparisons.
// An exception of another type still passes through to the test.
Result run(const Operation& operation, const GlobalData& data) {
    Result result;
    try {
        // The assignment happens only if the wait returns, so reply stays empty whenever one of
        // the handlers below runs.
        result.reply = TestSupport::waitFor(operation(data));
    } catch (const NorvaneException& e) {
        result.refused = true;
        result.code = e.code();
        result.message = e.rawMessage();
    } catch (const PosSessionExpiredException&) {
        result.expired = true;
    }
    return result;
}

// What the request carries after its Page: the fields fragment, or "<none>".
QString fragmentOf(const QByteArray& body) {
    const QString text = QString::fromUtf8(body);
    // The search expects Page to hold 0 and to be written without blanks or attributes. Its whole
    // element is 14 characters long (6 for the opening tag, 1 for the digit, 7 for the closing
    // tag), hence the 14 added to the start and taken from the length below.
    const qsizetype start = text.indexOf(u"<Page>0</Page>");
    const qsizetype end = text.indexOf(u"</xml>");
    // A body lacking either marker gets its own text, so a malformed request cannot pass for one
    // that carries no fragment.
    if (start < 0 || end < 0) {
        return QStringLiteral("<no page>");
    }
    const QString fragment = text.mid(start + 14, end - start - 14);
    return fragment.isEmpty() ? QStringLiteral("<none>") : fragment;
}

// Serves as the expired-session handler and counts its runs. The counter belongs to the caller and
// must still be alive whenever the handler is called.
QCoro::Task<void> closePage(int* runs) {
    ++*runs;
    co_return;
}

// An absent state and an empty one are different inputs, which is why state is optional and
// defaults to nullopt; the city rows depend on the difference.
Operation lookup(const QString& action, const QString& query = {},
                 std::optional<QString> state = std::nullopt) {
    // Captures by value: the row is built in a _data() function and called later from the test
    // function, when these arguments no longer exist.
    return [=](const GlobalData& data) { return PosNvEntityService::readLookup(action, data, query, state); };
}

}  // namespace

// Placed after the anonymous namespace because the macro needs global scope, and ahead of the
// first addColumn of this type.
Q_DECLARE_METATYPE(Operation)

class TestPosNvEntityService : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendsTheNvEnvelope();
    void actionsSent_data();
    void actionsSent();
    void refusedActions_data();
    void refusedActions();
    void entityRecords_data();
    void entityRecords();
    void updateWithoutCodeIsRefused_data();
    void updateWithoutCodeIsRefused();
    void transportOutcomes();

private:
    // Lasts for the whole run and deletes its contents on destruction. As the first member it is
    // destroyed last, after the back office.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // Exists from init() to cleanup(), so recorded requests and scripted replies do not carry over
    // to the next row.
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // Points at the current server and session. Tests that need another address change a copy.
    GlobalData m_data;
};

// Runs once, before the first init(). If a check fails here, Qt Test does not go on to the test
// functions.
void TestPosNvEntityService::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    // The client side of the TLS setup: the certificate that init() gives the server is installed
    // here as a CA certificate.
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
    // No configured address: a record without one sends nothing.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

// Runs before each test function and, for those with a table, before each row. The server must be
// listening and have a session open before the record can take over its address and session id.
void TestPosNvEntityService::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    QVERIFY(m_backOffice->listen(m_certificate));
    // Starting from a default record drops whatever the previous row left in it.
    m_data = GlobalData{};
    m_data.companyCode = QStringLiteral("x");
    m_data.sessionId = m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x"));
    setPosAddress(m_data, m_backOffice->endpoint().toString());
}

// Also runs after a failed check. The handler is set through a static call and would outlive the
// test that installed it, so it is cleared here.
void TestPosNvEntityService::cleanup() {
    PosSessionNavigation::setExpiredHandler({});
    m_backOffice.reset();
}

// Checks a single search at two levels: the raw body for the exact envelope text, then the values
// the back office parsed from it.
void TestPosNvEntityService::sendsTheNvEnvelope() {
    const Result result = run(
        [](const GlobalData& data) {
            // The outer blanks must be trimmed, while the ampersand and angle brackets must be
            // escaped in the body and come back intact once parsed.
            return PosNvEntityService::searchEntities(data, QStringLiteral(" Ana & <Filhos> "));
        },
        m_data);
    QVERIFY(result.reply);
    QCOMPARE(result.reply->status, 200);
    // The reply as it came, for the caller to read.
    QVERIFY2(result.reply->body.contains(u"<NVResponse"), qPrintable(result.reply->body));

    const QList<ReceivedRequest> requests = m_backOffice->requests();
    // Also guards first() below, which must not be called on an empty list; a failed comparison
    // leaves the function.
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    const QString body = QString::fromUtf8(request.body);
    QVERIFY2(body.startsWith(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "), qPrintable(body));
    QVERIFY(body.contains(u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
    QVERIFY(body.contains(u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""));
    QVERIFY(body.contains(QStringLiteral("<NV xmlns=\"%1\">").arg(NorvaneConfig::serviceNamespace())));
    // The empty xmlns takes the inner xml element out of the default namespace declared on NV;
    // without it, that element and its children would inherit the service namespace.
    QVERIFY(body.contains(u"<job><xml xmlns=\"\" ComId=\""));
    QVERIFY(body.contains(u"<Query>Ana &amp; &lt;Filhos&gt;</Query>"));
    QCOMPARE(fragmentOf(request.body), QStringLiteral("<none>"));
    // The namespace and NV are joined directly, so any separator between them has to be part of
    // the namespace itself.
    QCOMPARE(request.header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + QStringLiteral("NV")).toUtf8());
    QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));
    QCOMPARE(request.operation, QStringLiteral("NV"));
    QCOMPARE(request.action, QStringLiteral("Entity.Query"));
    QCOMPARE(request.version, QStringLiteral("1.0"));
    // Pins the form of the ComId: the part derived from the session id, then exactly 23 digits,
    // with nothing before or after.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1[0-9]{23}$").arg(PosComId::sessionPart(m_data.sessionId)))
                 .match(request.comId)
                 .hasMatch(),
             qPrintable(request.comId));
    // Comparing the lists pins the order of the elements as well as their names, and shows that a
    // search adds no others.
    QCOMPARE(request.content.keys(),
             (QStringList{QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version"),
                          QStringLiteral("Query"), QStringLiteral("Page")}));
    QCOMPARE(request.content.value(u"Session"), m_data.sessionId);
    QCOMPARE(request.content.value(u"Query"), QStringLiteral("Ana & <Filhos>"));
    QCOMPARE(request.content.value(u"Page"), QStringLiteral("0"));
}

// Pairs calls with the Action and Query they must produce. Names are trimmed, then known old names
// are translated, an unknown one loses its prefix, and other names without a translation go out as
// given.
void TestPosNvEntityService::actionsSent_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("expectedAction");
    QTest::addColumn<QString>("expectedQuery");

    QTest::newRow("city with a state")
        << lookup(QStringLiteral("ReadCity"), QStringLiteral("Lis"), QStringLiteral("11"))
        << QStringLiteral("Lookup.City") << QStringLiteral("Lis|11");
    QTest::newRow("city without a state") << lookup(QStringLiteral("ReadCity"), QStringLiteral("Lis"))
                                          << QStringLiteral("Lookup.City") << QStringLiteral("Lis");
    // A state that is given but empty still adds the bar, so Lis becomes Lis followed by a bar;
    // with nullopt, as in the row above, it stays Lis.
    QTest::newRow("city with an empty state: a lone bar")
        << lookup(QStringLiteral("ReadCity"), QStringLiteral("Lis"), QString())
        << QStringLiteral("Lookup.City") << QStringLiteral("Lis|");
    // Both parts are trimmed before they are joined. Trimming the joined text instead would leave
    // the blanks around the bar.
    QTest::newRow("city query and state trimmed")
        << lookup(QStringLiteral("ReadCity"), QStringLiteral(" Lis "), QStringLiteral(" 11 "))
        << QStringLiteral("Lookup.City") << QStringLiteral("Lis|11");
    QTest::newRow("city by its old name")
        << lookup(QStringLiteral("Zidi_De.Ver_Municipios"), QStringLiteral("Lis"), QStringLiteral("11"))
        << QStringLiteral("Lookup.City") << QStringLiteral("Lis|11");
    QTest::newRow("state ignores a state")
        << lookup(QStringLiteral("ReadState"), QStringLiteral("PT"), QStringLiteral("11"))
        << QStringLiteral("Lookup.State") << QStringLiteral("PT");
    QTest::newRow("country") << lookup(QStringLiteral("ReadCountry")) << QStringLiteral("Lookup.Country")
                             << QString();
    QTest::newRow("activity") << lookup(QStringLiteral("ReadActivity")) << QStringLiteral("Lookup.Activity")
                              << QString();
    QTest::newRow("warehouses unchanged")
        << lookup(QStringLiteral("Lookup.Warehouse")) << QStringLiteral("Lookup.Warehouse") << QString();
    QTest::newRow("sellers by their old name")
        << lookup(QStringLiteral("Zidi_De.Ver_Vendedores")) << QStringLiteral("Lookup.Seller") << QString();
    QTest::newRow("document series with the document type")
        << lookup(QStringLiteral("Lookup.DocumentSeries"), QStringLiteral("FS"))
        << QStringLiteral("Lookup.DocumentSeries") << QStringLiteral("FS");
    QTest::newRow("old name without a translation: sent without its prefix")
        << lookup(QStringLiteral("Zidi_De.Ver_Precos")) << QStringLiteral("Ver_Precos") << QString();
    // The prefix is matched with its case, so this name is neither translated nor shortened,
    // although Zidi_De.Ver_Paises becomes Lookup.Country.
    QTest::newRow("old prefix in lower case: sent unchanged")
        << lookup(QStringLiteral("zidi_de.Ver_Paises")) << QStringLiteral("zidi_de.Ver_Paises") << QString();
    // Trimming, tab included, has to come before the translation, or the old name would not be
    // recognised.
    QTest::newRow("old name with blanks around it")
        << lookup(QStringLiteral("  Zidi_De.Ver_Paises \t")) << QStringLiteral("Lookup.Country") << QString();
    // A translation may lead outside the Lookup actions, even when the call is made through
    // readLookup.
    QTest::newRow("maps read the addresses")
        << lookup(QStringLiteral("Zidi_De.Ver_Maps")) << QStringLiteral("Entity.Address.Query") << QString();
    QTest::newRow("one customer's record") << Operation([](const GlobalData& data) {
        return PosNvEntityService::readEntityDetail(data, QStringLiteral(" C001 "));
    }) << QStringLiteral("Entity.Read") << QStringLiteral("C001");
    // execute() translates old names as readLookup does, and an empty Row adds no fragment.
    QTest::newRow("sub-record action by its old name") << Operation([](const GlobalData& data) {
        return PosNvEntityService::execute(QStringLiteral("Zidi_De.Ver_Contactos"), data,
                                           QStringLiteral("C1"), {});
    }) << QStringLiteral("Entity.Contact.Query") << QStringLiteral("C1");
}

// Besides action and query, confirms that none of these calls puts a fragment after Page.
void TestPosNvEntityService::actionsSent() {
    QFETCH(Operation, operation);
    QFETCH(QString, expectedAction);
    QFETCH(QString, expectedQuery);

    const Result result = run(operation, m_data);
    QVERIFY(!result.refused);
    QVERIFY(result.reply);
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().action, expectedAction);
    QCOMPARE(requests.first().content.value(u"Query"), expectedQuery);
    QCOMPARE(fragmentOf(requests.first().body), QStringLiteral("<none>"));
}

// Action names that must be stopped before a request is built around them. The names accepted
// elsewhere in these tables consist of ASCII letters, dots and underscores, apart from outer
// blanks.
void TestPosNvEntityService::refusedActions_data() {
    QTest::addColumn<Operation>("operation");

    // Sent as it stands, this text would close the Action element and open a second one holding
    // Entity.Delete.
    QTest::newRow("markup in the action")
        << lookup(QStringLiteral("Lookup.City</Action><Action>Entity.Delete"));
    QTest::newRow("an entity in the action") << lookup(QStringLiteral("Lookup.City&amp;"));
    // Blanks around a name are trimmed, but one inside it makes the name invalid.
    QTest::newRow("a blank inside") << lookup(QStringLiteral("Lookup City"));
    // The check covers execute() too, and valid values do not make up for a bad action.
    QTest::newRow("a hyphen") << Operation([](const GlobalData& data) {
        return PosNvEntityService::execute(QStringLiteral("Entity-Create"), data, QString(),
                                           Row{{QStringLiteral("Nome"), QStringLiteral("Ana")}});
    });
    // The old prefix gives no exemption: the accented letter is refused, while the plain spelling
    // Ver_Paises is translated.
    QTest::newRow("a letter outside A to Z") << lookup(QStringLiteral("Zidi_De.Ver_Países"));
    QTest::newRow("blank action") << lookup(QStringLiteral("  "));
}

// All rows share one code and message. The empty request list shows that the refusal happens
// locally, before anything is sent.
void TestPosNvEntityService::refusedActions() {
    QFETCH(Operation, operation);

    const Result result = run(operation, m_data);
    QVERIFY(result.refused);
    QCOMPARE(result.code, QStringLiteral("INVALID_REQUEST"));
    QCOMPARE(result.message, QStringLiteral("Pedido Norvane inválido."));
    QVERIFY(m_backOffice->requests().isEmpty());
}

// Shows how a Row becomes the EntidadeFicha fragment: values are trimmed and escaped, unusable
// entries are dropped and the rest keep their order.
void TestPosNvEntityService::entityRecords_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("expectedAction");
    QTest::addColumn<QString>("expectedQuery");
    QTest::addColumn<QString>("expectedFragment");

    // Three of the seven entries survive: Nome, _Tipo and Telefone_2. Morada 2 has a blank in its
    // name, Cidade a blank value, 1Codigo starts with a digit and Localização has letters outside
    // ASCII. With _Tipo ahead of Telefone_2, the expected order is that of insertion, not a sorted
    // one.
    const Row mixed{{QStringLiteral("Nome"), QStringLiteral(" Ana & Filhos ")},
                    {QStringLiteral("Morada 2"), QStringLiteral("Rua A")},
                    {QStringLiteral("Cidade"), QStringLiteral("   ")},
                    {QStringLiteral("_Tipo"), QStringLiteral("C")},
                    {QStringLiteral("1Codigo"), QStringLiteral("x")},
                    {QStringLiteral("Localização"), QStringLiteral("y")},
                    {QStringLiteral("Telefone_2"), QStringLiteral("21")}};
    // The lambda keeps its own copy of mixed, since the local is gone by the time the row runs.
    QTest::newRow("create: only well-named, non-blank values, in order")
        << Operation([mixed](const GlobalData& data) {
               return PosNvEntityService::saveEntityValues(true, data, mixed);
           })
        << QStringLiteral("Entity.Create") << QString()
        << QStringLiteral(
               "<EntidadeFicha><Nome>Ana &amp; Filhos</Nome><_Tipo>C</_Tipo>"
               "<Telefone_2>21</Telefone_2></EntidadeFicha>");
    // Entidade 9 fills the Query on an update, but on a create it travels only inside the record.
    QTest::newRow("create with a code: empty query, the code sent as a value")
        << Operation([](const GlobalData& data) {
               return PosNvEntityService::saveEntityValues(
                   true, data,
                   Row{{QStringLiteral("Entidade"), QStringLiteral("9")},
                       {QStringLiteral("Nome"), QStringLiteral("A")}});
           })
        << QStringLiteral("Entity.Create") << QString()
        << QStringLiteral("<EntidadeFicha><Entidade>9</Entidade><Nome>A</Nome></EntidadeFicha>");
    // A create sends the record element even when no entry is left to put in it; execute()
    // differs, as the last row shows.
    QTest::newRow("create with nothing taken: an empty record") << Operation([](const GlobalData& data) {
        return PosNvEntityService::saveEntityValues(true, data,
                                                    Row{{QStringLiteral("Nome"), QStringLiteral(" ")}});
    }) << QStringLiteral("Entity.Create") << QString() << QStringLiteral("<EntidadeFicha></EntidadeFicha>");
    // Entidade decides the Query although Codigo comes first in the Row: 42 is sent, not C7. Both
    // remain in the record, with Entidade trimmed there as well.
    QTest::newRow("update by Entidade, trimmed")
        << Operation([](const GlobalData& data) {
               return PosNvEntityService::saveEntityValues(
                   false, data,
                   Row{{QStringLiteral("Codigo"), QStringLiteral("C7")},
                       {QStringLiteral("Entidade"), QStringLiteral(" 42 ")}});
           })
        << QStringLiteral("Entity.Update") << QStringLiteral("42")
        << QStringLiteral("<EntidadeFicha><Codigo>C7</Codigo><Entidade>42</Entidade></EntidadeFicha>");
    // Without an Entidade key, Codigo supplies the Query.
    QTest::newRow("update by Codigo")
        << Operation([](const GlobalData& data) {
               return PosNvEntityService::saveEntityValues(
                   false, data,
                   Row{{QStringLiteral("Codigo"), QStringLiteral("C7")},
                       {QStringLiteral("Nome"), QStringLiteral("B")}});
           })
        << QStringLiteral("Entity.Update") << QStringLiteral("C7")
        << QStringLiteral("<EntidadeFicha><Codigo>C7</Codigo><Nome>B</Nome></EntidadeFicha>");
    // Here the Query comes from the argument, trimmed to C1, and not from the values, which go
    // through the same filter as in a create.
    QTest::newRow("execute with values") << Operation([mixed](const GlobalData& data) {
        return PosNvEntityService::execute(QStringLiteral("Entity.Contact.Create"), data,
                                           QStringLiteral(" C1 "), mixed);
    }) << QStringLiteral("Entity.Contact.Create")
                                         << QStringLiteral("C1")
                                         << QStringLiteral(
                                                "<EntidadeFicha><Nome>Ana &amp; Filhos</Nome><_Tipo>C</_Tipo>"
                                                "<Telefone_2>21</Telefone_2></EntidadeFicha>");
    // Morada 2 falls out for its name and Nome for its empty value. With nothing left, execute()
    // omits the record element altogether.
    QTest::newRow("execute with nothing taken: no record at all") << Operation([](const GlobalData& data) {
        return PosNvEntityService::execute(
            QStringLiteral("Entity.Contact.Delete"), data, QStringLiteral("C1"),
            Row{{QStringLiteral("Morada 2"), QStringLiteral("x")}, {QStringLiteral("Nome"), QString()}});
    }) << QStringLiteral("Entity.Contact.Delete") << QStringLiteral("C1")
                                                                  << QStringLiteral("<none>");
}

// Action and query are read from the parsed request, but the fragment from the raw bytes, so its
// escaping and order must match exactly.
void TestPosNvEntityService::entityRecords() {
    QFETCH(Operation, operation);
    QFETCH(QString, expectedAction);
    QFETCH(QString, expectedQuery);
    QFETCH(QString, expectedFragment);

    const Result result = run(operation, m_data);
    QVERIFY(!result.refused);
    QVERIFY(result.reply);
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().action, expectedAction);
    QCOMPARE(requests.first().content.value(u"Query"), expectedQuery);
    QCOMPARE(fragmentOf(requests.first().body), expectedFragment);
}

// An update needs a code that is not blank. It is chosen by which key is present, Entidade before
// Codigo, and not by which one has a usable value.
void TestPosNvEntityService::updateWithoutCodeIsRefused_data() {
    QTest::addColumn<Row>("values");

    QTest::newRow("neither Entidade nor Codigo") << Row{{QStringLiteral("Nome"), QStringLiteral("Ana")}};
    QTest::newRow("blank Codigo") << Row{{QStringLiteral("Codigo"), QStringLiteral("  ")},
                                         {QStringLiteral("Nome"), QStringLiteral("Ana")}};
    // C7 would do as a code, but the Entidade key exists, so its empty value is taken and there is
    // no falling back to Codigo.
    QTest::newRow("a present, blank Entidade wins over Codigo")
        << Row{{QStringLiteral("Codigo"), QStringLiteral("C7")}, {QStringLiteral("Entidade"), QString()}};
}

// The code is the same as for a bad action; the message tells the two refusals apart.
void TestPosNvEntityService::updateWithoutCodeIsRefused() {
    QFETCH(Row, values);

    const Result result =
        run([values](
                const GlobalData& data) { return PosNvEntityService::saveEntityValues(false, data, values); },
            m_data);
    QVERIFY(result.refused);
    QCOMPARE(result.code, QStringLiteral("INVALID_REQUEST"));
    QCOMPARE(result.message, QStringLiteral("Escolha a entidade antes de alterar."));
    QVERIFY(m_backOffice->requests().isEmpty());
}

// Runs several outcomes in turn against one server, so their order matters. Expiry comes last
// because the earlier searches need the session in m_data to be valid.
void TestPosNvEntityService::transportOutcomes() {
    const Operation search = [](const GlobalData& data) {
        return PosNvEntityService::searchEntities(data, QStringLiteral("Ana"));
    };

    // A fault reaches the caller as text with its status.
    m_backOffice->script(QStringLiteral("Entity.Query"),
                         ScriptedReply::fault(QStringLiteral("Erro_Entidade")));
    // An error status is returned as a reply, not thrown. The scripted fault is used up by this
    // call: the next search, with the same action, expects 200.
    const Result fault = run(search, m_data);
    QVERIFY(fault.reply);
    QCOMPARE(fault.reply->status, 500);
    QVERIFY(!fault.reply->isOk());
    QVERIFY(fault.reply->body.contains(u"Erro_Entidade"));

    // The address of the record, http without a path, is called over https.
    GlobalData plain = m_data;
    setPosAddress(plain, QStringLiteral("http://127.0.0.1:%1").arg(m_backOffice->port()));
    const Result upgraded = run(search, plain);
    QVERIFY(upgraded.reply);
    QCOMPARE(upgraded.reply->status, 200);

    // No address in the record and none configured: nothing is sent.
    GlobalData nowhere = m_data;
    // An address of blanks counts as none, and the store chosen in initTestCase() offers no other.
    setPosAddress(nowhere, QStringLiteral("  "));
    // The two searches above were recorded; unless they are cleared, the check for an empty list
    // would fail.
    m_backOffice->clearRequests();
    const Result unsent = run(search, nowhere);
    // A missing address is not an error: the call completes with an empty optional, neither a
    // reply nor a refusal.
    QVERIFY(!unsent.reply);
    QVERIFY(!unsent.refused);
    QVERIFY(m_backOffice->requests().isEmpty());

    // An expired session closes the POS page and reaches the caller.
    int runs = 0;
    // The handler refers to the local counter, which stays in scope for the search below.
    PosSessionNavigation::setExpiredHandler([&runs] { return closePage(&runs); });
    m_backOffice->expireSessions();
    const Result expired = run(search, m_data);
    // Both effects are required: the handler runs exactly once, and the exception still reaches
    // the caller instead of being swallowed.
    QVERIFY(expired.expired);
    QCOMPARE(runs, 1);
}

// Supplies main(). The moc include after it is needed because a class with Q_OBJECT is defined in
// this .cpp and not in a header.
QTEST_MAIN(TestPosNvEntityService)
#include "tst_pos_nv_entity_service.moc"
