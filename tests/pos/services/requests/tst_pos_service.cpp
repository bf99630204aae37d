#include <QCoro/QCoroTask>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_iva_parser.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/session/pos_session_navigation.h"
#include "pos/services/transport/pos_com_id.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

using Operation = std::function<QCoro::Task<std::optional<PosReply>>(const GlobalData&)>;
using Edit = std::function<QCoro::Task<PosFieldMap>(const GlobalData&, const QString& requestId)>;

// Both texts are compared in full, after a prefix that names the exception, so a change to the
// service's wording has to be repeated here.
const QString kTableError = QStringLiteral("Mesa/comanda inválida. Use um número entre 0 e 999999.");
const QString kEmailIdError = QStringLiteral("O envio por email exige o ID interno numérico do talão.");

// What an operation ended with.
struct Outcome {
    // Empty in two cases: the call threw, or it finished without a reply. An empty error tells the
    // second from the first.
    std::optional<PosReply> reply;
    // Filled by runEdit, as reply is by run, so a test reads the member that matches the helper it
    // called.
    std::optional<PosFieldMap> fields;
    QString error;  // "format: <message>", "argument <name>=<value>: <message>", "xml", "expired"
};

// Handlers are tried from the top, so a parse failure gives "xml" before the FormatException
// handler is considered. An exception of a type not listed here leaves the function and is not
// turned into an Outcome.
template <typename Run>
Outcome outcomeOf(Run run) {
    Outcome outcome;
    try {
        // The callable writes into the outcome by reference. If it throws, the assignment never
        // takes place, so an outcome with an error holds neither a reply nor fields.
        run(outcome);
    } catch (const PosXmlParseException&) {
        outcome.error = QStringLiteral("xml");
    } catch (const FormatException& e) {
        outcome.error = QStringLiteral("format: ") + e.message();
    } catch (const PosArgumentError& e) {
        outcome.error = QStringLiteral("argument %1=%2: %3").arg(e.name(), e.value(), e.message());
    } catch (const PosSessionExpiredException&) {
        outcome.error = QStringLiteral("expired");
    }
    return outcome;
}

// Waits for the task before it returns. The operation receives data by reference, so the record
// has to stay alive until the coroutine is done, and this wait sees to that.
Outcome run(const Operation& operation, const GlobalData& data) {
    return outcomeOf([&](Outcome& outcome) { outcome.reply = TestSupport::waitFor(operation(data)); });
}

// The request id comes from the caller rather than being made here, because tests compare it with
// the id that arrived and put it into scripted echoes.
Outcome runEdit(const Edit& edit, const GlobalData& data, const QString& requestId) {
    return outcomeOf([&](Outcome& outcome) { outcome.fields = TestSupport::waitFor(edit(data, requestId)); });
}

// Keeps the order of the fields, so comparing the result with an expected list checks the order of
// the elements as well as their values. A field without a value gives "Reference=", which differs
// from a missing field.
QStringList pairs(const QList<std::pair<QString, QString>>& fields) {
    QStringList list;
    for (const auto& [name, value] : fields) {
        list.append(name + u'=' + value);
    }
    return list;
}

// A free coroutine with a pointer parameter: parameters are copied into the coroutine's frame,
// whereas the captures of a lambda coroutine die with the lambda. The counter itself must outlive
// the task.
QCoro::Task<void> closePage(int* runs) {
    ++*runs;
    co_return;
}

// A discount of a rate and an amount as the till reads them ("12,5").
Edit discount(const QString& percent, const QString& amount, const QString& table = QStringLiteral("1"),
              const QString& ticket = QStringLiteral("1001")) {
    // Captures by value, since the strings passed in are gone by the time the test runs the edit,
    // long after the data function that built it has returned.
    return [=](const GlobalData& data, const QString& requestId) {
        PosEditTicketValues values;
        // The texts use the till's decimal comma, so "1,125" is one and an eighth. Each row has to
        // give text that can be read, because value() is taken without a check.
        values.percent = Percent::read(percent, DecimalText::Convention::Till).value();
        values.discountAmount = Money::read(amount, DecimalText::Convention::Till).value();
        return PosService::editTicket(QStringLiteral("POS.Discount"), requestId, data, table, ticket, values);
    };
}

// Leaves percent and amount at their defaults, which go out as Discount=0.00000 and Amount=0.00.
// The ticket can be changed so that the echo test can use one with a letter in it.
Edit copy(const QString& ticket = QStringLiteral("1001")) {
    return [=](const GlobalData& data, const QString& requestId) {
        PosEditTicketValues values;
        values.documentType = QStringLiteral("FS");
        values.series = QStringLiteral("A");
        values.number = QStringLiteral("300");
        return PosService::editTicket(QStringLiteral("POS.Copy"), requestId, data, QStringLiteral("1"),
                                      ticket, values);
    };
}

}  // namespace

// Test columns travel through QVariant, which needs these types registered. The macro specialises
// a Qt template and so has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestPosService : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once, and init and cleanup around each row of each test. A slot
    // ending in _data fills the table for the slot of the same name without that ending.
    void initTestCase();
    void init();
    void cleanup();

    void sendsTheFullMobEnvelope();
    void requests_data();
    void requests();
    void invalidTableSendsNothing_data();
    void invalidTableSendsNothing();
    void invalidArgumentsSendNothing_data();
    void invalidArgumentsSendNothing();
    void editTicketSendsTheCompactEnvelope_data();
    void editTicketSendsTheCompactEnvelope();
    void editTicketEcho_data();
    void editTicketEcho();
    void repliesAsTheyCame_data();
    void repliesAsTheyCame();
    void expiredSession_data();
    void expiredSession();
    void demoRepliesReadByThePosReaders();

private:
    // Holds the preferences file and is handed to the certificate setup, so it has to last as long
    // as the test object.
    QTemporaryDir m_dir;
    // One certificate serves the whole run: it is trusted once and then given to each new back
    // office.
    TestCertificate m_certificate;
    // Replaced before each row, which resets the recorded requests, the scripts, the sessions and
    // the demo's tickets together.
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // The record passed to each call. It is rebuilt in init, because its address and session id
    // belong to the current back office.
    GlobalData m_data;
};

void TestPosService::initTestCase() {
    // Trust is set up before the first back office listens, with the same certificate that init
    // passes to listen().
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // No configured address: only the record's address is used.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
}

void TestPosService::init() {
    // The order matters from here on: the back office must exist before it can open a session, and
    // must be listening before its address is read.
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    // A failed check leaves init at once, and Qt Test then skips the test function, so no test
    // runs with a half-filled record.
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = GlobalData{};
    m_data.companyCode = QStringLiteral("x");
    m_data.languageCode = QStringLiteral("PT");
    // The session is opened for the same company code, "x", that the record carries.
    m_data.sessionId = m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x"));
    setPosAddress(m_data, m_backOffice->endpoint().toString());
}

void TestPosService::cleanup() {
    // The handler set by expiredSession refers to a counter on that test's stack. Removing it here
    // also covers a test that stopped early at a failed check, since cleanup still runs then.
    PosSessionNavigation::setExpiredHandler({});
    m_backOffice.reset();
}

// Checks the long form of the envelope, with an XML declaration and the xsi and xsd namespaces.
// The compact form used by editTicket has neither and is checked in
// editTicketSendsTheCompactEnvelope.
void TestPosService::sendsTheFullMobEnvelope() {
    const Outcome outcome = run(
        [](const GlobalData& data) {
            return PosService::searchProdutos(data, QStringLiteral(" C&1 "),
                                              QStringLiteral("  Bolo & <Chá> "));
        },
        m_data);
    QCOMPARE(outcome.error, QString());
    QVERIFY(outcome.reply);
    QCOMPARE(outcome.reply->status, 200);

    // A local list, so the reference to its first element stays valid when a second request is
    // recorded further down.
    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    const QString body = QString::fromUtf8(request.body);
    // The text must match from the first character, so a blank or a line break before the
    // declaration or between it and the envelope would fail.
    QVERIFY2(body.startsWith(u"<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "), qPrintable(body));
    QVERIFY(body.contains(u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
    QVERIFY(body.contains(u"xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\""));
    QVERIFY(body.contains(QStringLiteral("<Mob xmlns=\"%1\">").arg(NorvaneConfig::serviceNamespace())));
    // Escaped, trimmed, and an empty value as a start and an end tag.
    QVERIFY2(body.contains(
                 u"<Query>Bolo &amp; &lt;Chá&gt;</Query><Entity>C&amp;1</Entity><Reference></Reference>"),
             qPrintable(body));
    QCOMPARE(request.header("SOAPAction"),
             (NorvaneConfig::serviceNamespace() + QStringLiteral("Mob")).toUtf8());
    QCOMPARE(request.operation, QStringLiteral("Mob"));
    // The request id is the part derived from the session followed by exactly 23 ASCII digits; the
    // anchors rule out anything before or after.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1[0-9]{23}$").arg(PosComId::sessionPart(m_data.sessionId)))
                 .match(request.comId)
                 .hasMatch(),
             qPrintable(request.comId));
    // The names are compared in the order they were sent. Session comes before Action here, so the
    // list is not sorted and a reordered body would fail.
    QCOMPARE(request.content.keys(),
             (QStringList{QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version"),
                          QStringLiteral("Query"), QStringLiteral("Entity"), QStringLiteral("Reference")}));
    QCOMPARE(request.content.value(u"Session"), m_data.sessionId);

    // Each request takes a request id of its own.
    QCOMPARE(run([](const GlobalData& data) { return PosService::rezOreConfig(data); }, m_data).error,
             QString());
    QCOMPARE(m_backOffice->requests().size(), 2);
    // The first id is still held in the local copy, so the two requests can be compared although
    // the back office now has both.
    QVERIFY(m_backOffice->requests().at(1).comId != request.comId);
}

// Each row gives a call and the request it must lead to: action, version, query, and the fields
// that follow the query in the order sent. The back office's demo answers, so a row also shows
// that the request was understood.
void TestPosService::requests_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("version");
    QTest::addColumn<std::optional<QString>>("query");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("replyHolds");  // a text of the demo's answer

    // An engaged optional that holds an empty string. The test dereferences this column without a
    // check, so a row must never leave it disengaged.
    const std::optional<QString> empty = QString();
    using S = QStringList;

    // POS.Get serves several calls, told apart by version and query: 0.1 with "%" for open tables,
    // 0.1 with "-5" for the ticket of table 5, 0.2 with "%" for the history, 0.3 with "-7" for an
    // order card, and 1.0 or 2.0 with a plain ticket number.
    QTest::newRow("open tables") << Operation([](const GlobalData& d) {
        return PosService::getMesasAbertas(d);
    }) << "POS.Get"
                                 << "0.1" << std::optional<QString>("%") << S{} << "<Talao>1005</Talao>";
    QTest::newRow("tables") << Operation([](const GlobalData& d) { return PosService::rezOreTables(d); })
                            << "POS.Tables"
                            << "1.0" << std::optional<QString>("%") << S{}
                            << "<Descricao>Mesa 12</Descricao>";
    // Table numbers go out in one canonical form: " 01 " loses its blanks, then its leading zero,
    // and is sent as "1".
    QTest::newRow("lines of a table, blanks around it")
        << Operation([](const GlobalData& d) { return PosService::getMesaLinhas(d, QStringLiteral(" 01 ")); })
        << "POS.Lines"
        << "1.0" << empty << S{"Table=1"} << "<Referencia>TOS01</Referencia>";
    // Dropping leading zeros must leave one digit, so six zeros become "0" and not an empty text.
    // Six characters is also the longest form accepted, as the next row and the seven-digit row of
    // the invalid tables show.
    QTest::newRow("lines of table 000000 go to table 0") << Operation([](const GlobalData& d) {
        return PosService::getMesaLinhas(d, QStringLiteral("000000"));
    }) << "POS.Lines"
                                                         << "1.0" << empty << S{"Table=0"} << "<NewDataSet>";
    QTest::newRow("lines of table 999999") << Operation([](const GlobalData& d) {
        return PosService::getMesaLinhas(d, QStringLiteral("999999"));
    }) << "POS.Lines"
                                           << "1.0" << empty << S{"Table=999999"} << "<NewDataSet>";
    QTest::newRow("whole ticket, default version") << Operation([](const GlobalData& d) {
        return PosService::getTalaoCompleto(d, QStringLiteral("1001"));
    }) << "POS.Get"
                                                   << "1.0" << std::optional<QString>("1001") << S{}
                                                   << "<Referencia>CAF01</Referencia>";
    // The expected text is searched in the reply as received, before decoding. XML that is held as
    // text in a field therefore has to be written here with its entities, as in "&lt;ATCUD&gt;".
    QTest::newRow("whole ticket after a close: fiscal data as text")
        << Operation([](const GlobalData& d) {
               return PosService::getTalaoCompleto(d, QStringLiteral("1001"), QStringLiteral("2.0"));
           })
        << "POS.Get"
        << "2.0" << std::optional<QString>("1001") << S{} << "&lt;ATCUD&gt;ATCUD:JJ3K7T2M-1001";
    // The query is a minus sign and the table number, so "-5" means table 5 where "5" would be a
    // ticket. Table 0 keeps the sign as well and gives "-0".
    QTest::newRow("ticket of table 5") << Operation([](const GlobalData& d) {
        return PosService::getMesaTalao(d, QStringLiteral("5"), false);
    }) << "POS.Get"
                                       << "0.1" << std::optional<QString>("-5") << S{}
                                       << "<Talao>1005</Talao>";
    QTest::newRow("ticket of table 0") << Operation([](const GlobalData& d) {
        return PosService::getMesaTalao(d, QStringLiteral("0"), false);
    }) << "POS.Get"
                                       << "0.1" << std::optional<QString>("-0") << S{} << "<NewDataSet>";
    // The last argument turns the number into that of an order card, which changes the version
    // from 0.1 to 0.3. The number is cleaned in the same way: "007" becomes "-7".
    QTest::newRow("ticket of order card 007") << Operation([](const GlobalData& d) {
        return PosService::getMesaTalao(d, QStringLiteral("007"), true);
    }) << "POS.Get"
                                              << "0.3" << std::optional<QString>("-7") << S{}
                                              << "<NewDataSet>";
    QTest::newRow("history") << Operation([](const GlobalData& d) {
        return PosService::getHistoricoUltimos50(d);
    }) << "POS.Get"
                             << "0.2" << std::optional<QString>("%") << S{}
                             << "<Numero_Documento>319</Numero_Documento>";
    QTest::newRow("configuration") << Operation([](const GlobalData& d) {
        return PosService::rezOreConfig(d);
    }) << "POS.Config"
                                   << "1.0" << empty << S{} << "<Tipo_Documento>FS</Tipo_Documento>";
    // The entity comes before the search text in the call. A blank entity is sent as "0" rather
    // than left empty, while Reference goes out empty in both product rows.
    QTest::newRow("products with a blank entity: 0 and an empty reference")
        << Operation([](const GlobalData& d) {
               return PosService::searchProdutos(d, QStringLiteral("  "), QStringLiteral(" CAF01 "));
           })
        << "POS.ReadProduct"
        << "2.0" << std::optional<QString>("CAF01") << S{"Entity=0", "Reference="}
        << "&lt;Referencia&gt;CAF01&lt;/Referencia&gt;";
    QTest::newRow("products of a customer") << Operation([](const GlobalData& d) {
        return PosService::searchProdutos(d, QStringLiteral(" C0001 "), QStringLiteral("nata"));
    }) << "POS.ReadProduct"
                                            << "2.0" << std::optional<QString>("nata")
                                            << S{"Entity=C0001", "Reference="} << "NAT01";
    // The leading blank stays in the query here, unlike the other texts with blanks in this table,
    // which are trimmed before they are sent.
    QTest::newRow("VAT summary, ticket as given")
        << Operation([](const GlobalData& d) { return PosService::getIvaResumo(d, QStringLiteral(" 1001")); })
        << "Pos.IVA"
        << "1.0" << std::optional<QString>(" 1001") << S{} << "<XML_Resumo>&lt;Resumo&gt;";
    QTest::newRow("report") << Operation([](const GlobalData& d) {
        return PosService::rezOreReport(d, QStringLiteral("1"));
    }) << "Pos.Report"
                            << "1.0" << std::optional<QString>("1") << S{} << "Vendas do dia";
    // The code travels in the Entity field and the query stays empty; in the two rows for parties
    // it is the other way round.
    QTest::newRow("addresses") << Operation([](const GlobalData& d) {
        return PosService::readEntityAddresses(d, QStringLiteral(" C0002 "));
    }) << "ReadAddress"
                               << "2.0" << empty << S{"Entity=C0002"} << "<Table><Entidade>C0002</Entidade>";
    QTest::newRow("parties") << Operation([](const GlobalData& d) {
        return PosService::searchParties(d, QStringLiteral(" C0003 "));
    }) << "ReadEntity"
                             << "2.0" << std::optional<QString>("C0003") << S{}
                             << "<Entidade>C0003</Entidade>";
    // Uses the same action as the search before it. The version alone separates them: 2.0
    // searches, 1.0 reads one party.
    QTest::newRow("one party") << Operation([](const GlobalData& d) {
        return PosService::readEntityDetail(d, QStringLiteral(" C0004 "));
    }) << "ReadEntity"
                               << "1.0" << std::optional<QString>("C0004") << S{} << "c0004@clientes.example";
    // " 00042 " is trimmed and loses its zeros, and the resulting "42" is sent twice, as the query
    // and as Document. A blank language falls back to the record's languageCode, which init sets
    // to "PT".
    QTest::newRow("e-mail payload: canonical id, the session's language when blank")
        << Operation([](const GlobalData& d) {
               return PosService::getDocumentEmailPayload(d, QStringLiteral(" 00042 "), QStringLiteral("  "));
           })
        << "ReadDocumentEmailPayload"
        << "1.0" << std::optional<QString>("42") << S{"Document=42", "Codigo_Lingua=PT"}
        << "<XML_Documento>&lt;Documento&gt;";
    QTest::newRow("e-mail payload in a given language") << Operation([](const GlobalData& d) {
        return PosService::getDocumentEmailPayload(d, QStringLiteral("42"), QStringLiteral(" EN "));
    }) << "ReadDocumentEmailPayload"
                                                        << "1.0" << std::optional<QString>("42")
                                                        << S{"Document=42", "Codigo_Lingua=EN"}
                                                        << "Your document 42";
    QTest::newRow("e-mails of a tax number") << Operation([](const GlobalData& d) {
        return PosService::searchDocumentEmailsByVat(d, QStringLiteral(" 999999990 "));
    }) << "POS.Email.Candidates"
                                             << "1.0" << std::optional<QString>("999999990")
                                             << S{"VatNumber=999999990"} << "<NewDataSet>";
    // A blank position becomes "00", and the price and discount left out of the call become "0".
    // The command and the reference are trimmed.
    QTest::newRow("insert with defaults: position 00, price and discount 0")
        << Operation([](const GlobalData& d) {
               return PosService::insertPOS(QStringLiteral(" I "), d, QStringLiteral("3"),
                                            QStringLiteral(" "), 2, QStringLiteral(" CAF01 "),
                                            QStringLiteral("1.0"));
           })
        << "POS.Insert"
        << "1.0" << empty
        << S{"Command=I", "Reference=CAF01", "Quantity=2", "Price=0", "Discount=0", "Table=3", "Position=00"}
        << "<Status>OK</Status>";
    // The position "-1" must reach the back office as it is, neither replaced by "00" nor stripped
    // of its sign. The price is passed as text, so "0.80" keeps its last zero.
    QTest::newRow("insert on an order card: position -1 unchanged")
        << Operation([](const GlobalData& d) {
               return PosService::insertPOS(QStringLiteral("E"), d, QStringLiteral("01"),
                                            QStringLiteral("-1"), 1, QStringLiteral("CAF01"),
                                            QStringLiteral("2.0"), QStringLiteral(" 0.80 "),
                                            QStringLiteral(" 10 "));
           })
        << "POS.Insert"
        << "2.0" << empty << S{"Command=E",   "Reference=CAF01", "Quantity=1", "Price=0.80",
                               "Discount=10", "Table=1",         "Position=-1"}
        << "<Status>OK</Status>";
    // An empty reference and a quantity of 0 are valid with the command R, and both are still sent
    // rather than left out.
    QTest::newRow("clear all lines") << Operation([](const GlobalData& d) {
        return PosService::insertPOS(QStringLiteral("R"), d, QStringLiteral("1"), QStringLiteral("00"), 0,
                                     QString(), QStringLiteral("1.0"));
    }) << "POS.Insert"
                                     << "1.0" << empty
                                     << S{"Command=R",  "Reference=", "Quantity=0", "Price=0",
                                          "Discount=0", "Table=1",    "Position=00"}
                                     << "<Status>OK</Status>";
    // The order changes on the way: the part is built as type, method, amount, but sent as
    // Payment_Type, Amount, Method. The ticket goes out twice, as the query and as Talao.
    QTest::newRow("add a payment") << Operation([](const GlobalData& d) {
        return PosService::addTalaoPaymentPOS(
            d,
            PosInvoicePaymentPart{QStringLiteral("N"), QStringLiteral("Numerário"), QStringLiteral("5.10")},
            QStringLiteral("1001"));
    }) << "POS.Payment.Add"
                                   << "1.0" << std::optional<QString>("1001")
                                   << S{"Talao=1001", "Payment_Type=N", "Amount=5.10", "Method=Numerário"}
                                   << "<Pagamentos>1</Pagamentos>";
    QTest::newRow("clear the payments") << Operation([](const GlobalData& d) {
        return PosService::clearTalaoPaymentsPOS(d, QStringLiteral("1001"));
    }) << "POS.Payment.Clear"
                                        << "1.0" << std::optional<QString>("1001") << S{"Talao=1001"}
                                        << "<Status>OK</Status>";
    // The arguments are customer, table, position, ticket and tax number, while the fields are
    // sent as table, position, tax number and customer. Passing two of these texts in the wrong
    // order would still compile, and this row would catch it.
    QTest::newRow("customer on a ticket, trimmed, position 00 when blank")
        << Operation([](const GlobalData& d) {
               return PosService::posVat(d, QStringLiteral(" C0001 "), QStringLiteral(" 05 "), QString(),
                                         QStringLiteral(" 1005 "), QStringLiteral(" 999999990 "));
           })
        << "Pos.Vat"
        << "2.0" << std::optional<QString>("1005")
        << S{"Table=5", "Position=00", "VatNumber=999999990", "Entity=C0001"}
        << "<Contribuinte>999999990</Contribuinte>";
}

void TestPosService::requests() {
    QFETCH(Operation, operation);
    QFETCH(QString, action);
    QFETCH(QString, version);
    QFETCH(std::optional<QString>, query);
    QFETCH(QStringList, fields);
    QFETCH(QString, replyHolds);

    const Outcome outcome = run(operation, m_data);
    // The error is compared before the reply is looked at, so a call that threw shows its message
    // instead of just a missing reply.
    QCOMPARE(outcome.error, QString());
    QVERIFY(outcome.reply);
    QCOMPARE(outcome.reply->status, 200);
    QVERIFY2(outcome.reply->body.contains(replyHolds), qPrintable(outcome.reply->body));

    const QList<ReceivedRequest> requests = m_backOffice->requests();
    // One call leads to exactly one request, so a hidden retry or an extra lookup would fail each
    // row.
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    QCOMPARE(request.operation, QStringLiteral("Mob"));
    // The comparison is case-sensitive, and the mix of "POS." and "Pos." in the expected names is
    // intended to match exactly.
    QCOMPARE(request.action, action);
    QCOMPARE(request.version, version);
    // Every request carries a Query, also an empty one, right after Version.
    QCOMPARE(request.content.keys().mid(0, 4),
             (QStringList{QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version"),
                          QStringLiteral("Query")}));
    // A missing element would read as an empty text too. The check of the names above is what
    // proves that an empty Query was really sent.
    QCOMPARE(request.content.value(u"Query"), *query);
    QCOMPARE(pairs(request.fields), fields);
    QVERIFY(QString::fromUtf8(request.body).startsWith(u"<?xml "));
}

// A table is one to six ASCII digits, with blanks allowed around them but not between them. Signs
// and decimals are refused even where the value would be a whole number in range, as with "+1" and
// "1.0".
void TestPosService::invalidTableSendsNothing_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("seven digits") << QStringLiteral("1234567");
    QTest::newRow("negative") << QStringLiteral("-1");
    QTest::newRow("letters") << QStringLiteral("12a");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("   ");
    QTest::newRow("plus sign") << QStringLiteral("+1");
    QTest::newRow("inner blank") << QStringLiteral("1 2");
    QTest::newRow("decimal") << QStringLiteral("1.0");
    // QChar::isDigit accepts these characters as digits, so a check built on it would let them
    // through. The two rows hold the service to 0 to 9.
    QTest::newRow("Arabic-Indic digits") << QStringLiteral("\u0663");
    QTest::newRow("full-width digits") << QStringLiteral("\uFF11\uFF12");
}

void TestPosService::invalidTableSendsNothing() {
    QFETCH(QString, table);
    // The remaining arguments are acceptable in each call, so the table is the one thing that can
    // be refused.
    const QList<Operation> operations{
        [table](const GlobalData& d) { return PosService::getMesaLinhas(d, table); },
        [table](const GlobalData& d) { return PosService::getMesaTalao(d, table, true); },
        [table](const GlobalData& d) {
            return PosService::insertPOS(QStringLiteral("I"), d, table, QStringLiteral("00"), 1,
                                         QStringLiteral("CAF01"), QStringLiteral("1.0"));
        },
        [table](const GlobalData& d) {
            return PosService::posVat(d, QString(), table, QString(), QStringLiteral("1001"), QString());
        },
    };
    for (const Operation& operation : operations) {
        QCOMPARE(run(operation, m_data).error, QStringLiteral("format: ") + kTableError);
    }
    // Edits have the same rule but a different result type, so this call can't join the list above
    // and runs on its own.
    QCOMPARE(runEdit(discount(QStringLiteral("10"), QStringLiteral("0"), table), m_data, PosService::newComId(m_data)).error,
             QStringLiteral("format: ") + kTableError);
    // Counted once after all five calls: the table is checked before anything is sent, and no
    // refused call leaves a trace at the back office.
    QCOMPARE(m_backOffice->requests().size(), 0);
}

void TestPosService::invalidArgumentsSendNothing_data() {
    // A row fills either operation or edit and leaves the other as an empty std::function. That
    // converts to false, which is how the test chooses the helper to run.
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("error");

    // The inner lambda keeps its own copy of the id, as the text passed to email() is gone when
    // the operation runs.
    const auto email = [](const QString& id) {
        return Operation([id](const GlobalData& d) {
            return PosService::getDocumentEmailPayload(d, id, QStringLiteral("PT"));
        });
    };
    QTest::newRow("e-mail of document 0")
        << email(QStringLiteral("0")) << Edit() << "argument documentId=0: " + kEmailIdError;
    // The error carries the id as the caller gave it, not a cleaned form: "000" is reported as
    // "000", and a single blank as a blank.
    QTest::newRow("e-mail of 000") << email(QStringLiteral("000")) << Edit()
                                   << "argument documentId=000: " + kEmailIdError;
    QTest::newRow("e-mail of an id with letters")
        << email(QStringLiteral("FS A/12")) << Edit() << "argument documentId=FS A/12: " + kEmailIdError;
    QTest::newRow("e-mail of a blank id")
        << email(QStringLiteral(" ")) << Edit() << "argument documentId= : " + kEmailIdError;
    QTest::newRow("e-mail of a negative id")
        << email(QStringLiteral("-42")) << Edit() << "argument documentId=-42: " + kEmailIdError;
    // editTicket checks the action against the names it knows, so a command such as POS.Close
    // can't be sent through it.
    QTest::newRow("edit with another action")
        << Operation() << Edit([](const GlobalData& d, const QString& id) {
               return PosService::editTicket(QStringLiteral("POS.Close"), id, d, QStringLiteral("1"),
                                             QStringLiteral("1001"));
           })
        << QStringLiteral("argument action=POS.Close: Ação de edição do talão desconhecida.");
    // The name must match in case as well; "pos.discount" is refused although "POS.Discount" is
    // accepted.
    QTest::newRow("edit with an action in another case")
        << Operation() << Edit([](const GlobalData& d, const QString& id) {
               return PosService::editTicket(QStringLiteral("pos.discount"), id, d, QStringLiteral("1"),
                                             QStringLiteral("1001"));
           })
        << QStringLiteral("argument action=pos.discount: Ação de edição do talão desconhecida.");
}

void TestPosService::invalidArgumentsSendNothing() {
    QFETCH(Operation, operation);
    QFETCH(Edit, edit);
    QFETCH(QString, error);
    const Outcome outcome =
        operation ? run(operation, m_data) : runEdit(edit, m_data, PosService::newComId(m_data));
    QCOMPARE(outcome.error, error);
    QCOMPARE(m_backOffice->requests().size(), 0);
}

// All six fields are sent for each edit, with empty text where a discount has no document. The
// rate has five decimals and the amount two, with a point in place of the till's comma.
void TestPosService::editTicketSendsTheCompactEnvelope_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");

    QTest::newRow("discount of 10 percent without an amount")
        << discount(QStringLiteral("10"), QStringLiteral("0")) << "POS.Discount"
        << QStringList{"Table=1", "Doc_Type=", "Serie=", "Number=", "Discount=10.00000", "Amount=0.00"};
    // 1.125 lies exactly between two cents. Rounding a tie to the even digit would give 1.12, so
    // the expected 1.13 pins the rule. The table " 001 " goes out as 1.
    QTest::newRow("discount of an amount, rounded to cents, a tie away from zero")
        << discount(QStringLiteral("0"), QStringLiteral("1,125"), QStringLiteral(" 001 ")) << "POS.Discount"
        << QStringList{"Table=1", "Doc_Type=", "Serie=", "Number=", "Discount=0.00000", "Amount=1.13"};
    // Rounding happens at the fifth decimal: 12.3456789 becomes 12.34568, since the part cut off,
    // 89, rounds the 7 up. The amount 2.5 is padded to 2.50.
    QTest::newRow("discount of a fraction of a percent")
        << discount(QStringLiteral("12,3456789"), QStringLiteral("2,5")) << "POS.Discount"
        << QStringList{"Table=1", "Doc_Type=", "Serie=", "Number=", "Discount=12.34568", "Amount=2.50"};
    QTest::newRow("copy of a document")
        << copy() << "POS.Copy"
        << QStringList{"Table=1", "Doc_Type=FS", "Serie=A", "Number=300", "Discount=0.00000", "Amount=0.00"};
}

void TestPosService::editTicketSendsTheCompactEnvelope() {
    QFETCH(Edit, edit);
    QFETCH(QString, action);
    QFETCH(QStringList, fields);

    // The id is made before the edit, so the same value can be looked for in the request and in
    // the echo.
    const QString requestId = PosService::newComId(m_data);
    const Outcome outcome = runEdit(edit, m_data, requestId);
    QCOMPARE(outcome.error, QString());
    QVERIFY(outcome.fields);
    // These three fields are the echo that confirms an edit: the status, the id of this request
    // and the ticket it was meant for.
    QCOMPARE(outcome.fields->value(QStringLiteral("Status")), QStringLiteral("OK"));
    QCOMPARE(outcome.fields->value(QStringLiteral("ComId")), requestId);
    QCOMPARE(outcome.fields->value(QStringLiteral("Talao")), QStringLiteral("1001"));

    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    const QString body = QString::fromUtf8(request.body);
    // The compact form starts directly with the envelope element, without an XML declaration.
    QVERIFY2(body.startsWith(
                 u"<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"),
             qPrintable(body));
    QVERIFY(!body.contains(u"xmlns:xsi"));
    QCOMPARE(request.comId, requestId);
    QCOMPARE(request.action, action);
    QCOMPARE(request.version, QStringLiteral("1.0"));
    QCOMPARE(request.content.value(u"Query"), QStringLiteral("1001"));
    QCOMPARE(pairs(request.fields), fields);
}

// An edit counts as confirmed when the HTTP status is good, Status is exactly OK, and both ComId
// and Talao equal what was sent. Otherwise it ends in an error: the back office's own text if
// there is one, or else a request to refresh the ticket before repeating.
void TestPosService::editTicketEcho_data() {
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<ScriptedReply>("reply");  // "{comId}" stands for the request id
    QTest::addColumn<QString>("error");        // empty: confirmed

    const QString copyRefused =
        QStringLiteral("format: Não foi possível confirmar POS.Copy. Atualize o talão antes de repetir.");
    const QString discountRefused =
        QStringLiteral("format: Não foi possível confirmar POS.Discount. Atualize o talão antes de repetir.");
    // Builds the echo with "{comId}" still in it, because the request id does not exist until the
    // test itself runs.
    const auto echo = [](const QString& status, const QString& comId, const QString& ticket) {
        return QStringLiteral(
                   "<PosCommand><Status>%1</Status><ComId>%2</ComId><Talao>%3</Talao></PosCommand>")
            .arg(status, comId, ticket);
    };

    QTest::newRow("echo as text: confirmed")
        << copy() << ScriptedReply::resultXml(echo("OK", "{comId}", "1001")) << QString();
    QTest::newRow("echo as rows: confirmed")
        << discount(QStringLiteral("5"), QStringLiteral("0"))
        << ScriptedReply::withRows({Row{{QStringLiteral("Status"), QStringLiteral("OK")},
                                        {QStringLiteral("ComId"), QStringLiteral("{comId}")},
                                        {QStringLiteral("Talao"), QStringLiteral("1001")}}})
        << QString();
    // The echo is escaped and so becomes plain text inside an XML_ field of another document. The
    // service has to unpack both levels to find the three fields.
    QTest::newRow("echo in a document held in a document: confirmed")
        << copy()
        << ScriptedReply::resultXml(QStringLiteral("<Resposta><XML_Eco>") +
                                    echo("OK", "{comId}", "1001").toHtmlEscaped() +
                                    QStringLiteral("</XML_Eco></Resposta>"))
        << QString();
    // Ticket numbers are compared with their case, so an echo for "t1001" does not confirm an edit
    // of "T1001".
    QTest::newRow("ticket differing in case is refused")
        << copy(QStringLiteral("T1001")) << ScriptedReply::resultXml(echo("OK", "{comId}", "t1001"))
        << copyRefused;
    QTest::newRow("another ticket is refused")
        << copy() << ScriptedReply::resultXml(echo("OK", "{comId}", "1002")) << copyRefused;
    // The placeholder is replaced inside the longer text, which leaves the right id with an X
    // before it. This passes a search for the id but not a test for equality.
    QTest::newRow("another request id is refused")
        << discount(QStringLiteral("5"), QStringLiteral("0")) << ScriptedReply::resultXml(echo("OK", "X{comId}", "1001")) << discountRefused;
    QTest::newRow("status ok in lower case is refused")
        << copy() << ScriptedReply::resultXml(echo("ok", "{comId}", "1001")) << copyRefused;
    QTest::newRow("no status is refused")
        << copy()
        << ScriptedReply::resultXml(
               QStringLiteral("<PosCommand><ComId>{comId}</ComId><Talao>1001</Talao></PosCommand>"))
        << copyRefused;
    // Here the caller gets the back office's explanation in place of the general text about
    // refreshing the ticket.
    QTest::newRow("the back office's error text")
        << copy()
        << ScriptedReply::resultXml(QStringLiteral("<PosCommand><Status>ERROR</Status><Error>Documento FS "
                                                   "A/300 não existe.</Error></PosCommand>"))
        << QStringLiteral("format: Documento FS A/300 não existe.");
    QTest::newRow("status 500 with a fault: its text")
        << discount(QStringLiteral("5"), QStringLiteral("0")) << ScriptedReply::fault(QStringLiteral("Talão fechado."))
        << QStringLiteral("format: Talão fechado.");
    // A lambda called on the spot turns a perfect echo into one with status 500. The fields alone
    // would confirm the edit, so this row shows that the HTTP status is taken into account too.
    QTest::newRow("status 500 with a full echo is no confirmation") << copy() << [&] {
        ScriptedReply reply = ScriptedReply::resultXml(echo("OK", "{comId}", "1001"));
        reply.status = 500;
        return reply;
    }() << copyRefused;
    QTest::newRow("status 500 with an error page")
        << copy() << ScriptedReply::httpStatus(500, "<html><body>Erro interno</body></html>") << copyRefused;
    // Without an answer it is unknown whether the edit took effect. That is why the result is an
    // error asking for a refresh, and not an empty result that might invite a second try.
    QTest::newRow("no reply at all") << copy() << ScriptedReply::drop() << copyRefused;
    QTest::newRow("status 200 with an empty body")
        << copy() << ScriptedReply::raw(QByteArray()) << copyRefused;
    // Text that can't be parsed is reported as a parse failure and not as a refused confirmation,
    // unlike the empty body in the row above.
    QTest::newRow("a reply that is not XML")
        << copy() << ScriptedReply::raw("Status=OK") << QStringLiteral("xml");
}

void TestPosService::editTicketEcho() {
    QFETCH(Edit, edit);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, error);

    const QString requestId = PosService::newComId(m_data);
    // QFETCH gives this row its own copy of the reply, so the placeholder can be filled in without
    // changing the table. A text result takes the id wherever the placeholder stands.
    if (reply.result) {
        reply.result->replace(QStringLiteral("{comId}"), requestId);
    }
    for (Row& row : reply.rows) {
        // In rows the placeholder has to be the whole value of ComId, unlike in a text result,
        // where it may be part of a longer text.
        if (row.value(u"ComId") == u"{comId}") {
            row.insert(QStringLiteral("ComId"), requestId);
        }
    }
    m_backOffice->script(QStringLiteral("Mob"), reply);
    const Outcome outcome = runEdit(edit, m_data, requestId);
    QCOMPARE(outcome.error, error);
    // Fields and an error exclude each other: a refused edit must not also hand back the fields it
    // received.
    QCOMPARE(outcome.fields.has_value(), error.isEmpty());
    if (outcome.fields) {
        QCOMPARE(outcome.fields->value(QStringLiteral("ComId")), requestId);
    }
    // Even with no usable answer the edit is sent once. A second attempt could apply the discount
    // or the copy twice.
    QCOMPARE(m_backOffice->requests().size(), 1);
    QCOMPARE(m_backOffice->requests().first().comId, requestId);
}

// Unlike editTicket, these calls don't judge the answer: a fault or an error row is handed on as a
// reply with its status. An empty result is left for the cases where there is no body to hand on.
void TestPosService::repliesAsTheyCame_data() {
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("status");  // 0: nothing
    QTest::addColumn<QString>("bodyHolds");

    QTest::newRow("status 500 with a fault is given as text")
        << ScriptedReply::fault(QStringLiteral("Mesa bloqueada.")) << 500
        << QStringLiteral("<faultstring>Mesa bloqueada.</faultstring>");
    QTest::newRow("an error row with status 200")
        << ScriptedReply::errorRow(Row{{QStringLiteral("Status"), QStringLiteral("ERROR")}}) << 200
        << QStringLiteral("<Status>ERROR</Status>");
    QTest::newRow("status 503 without a body is nothing") << ScriptedReply::httpStatus(503) << 0 << QString();
    QTest::newRow("a dropped connection is nothing") << ScriptedReply::drop() << 0 << QString();
}

void TestPosService::repliesAsTheyCame() {
    QFETCH(ScriptedReply, reply);
    QFETCH(int, status);
    QFETCH(QString, bodyHolds);

    // The last argument, -1, keeps the scripted reply in force for all three operations;
    // editTicketEcho leaves it out because it makes a single call.
    m_backOffice->script(QStringLiteral("Mob"), reply, -1);
    // One read and two changes, to show that calls that alter a ticket pass replies on in the same
    // way as calls that read.
    const QList<Operation> operations{
        [](const GlobalData& d) { return PosService::getMesasAbertas(d); },
        [](const GlobalData& d) {
            return PosService::insertPOS(QStringLiteral("I"), d, QStringLiteral("1"), {}, 1,
                                         QStringLiteral("CAF01"), QStringLiteral("1.0"));
        },
        [](const GlobalData& d) {
            return PosService::posVat(d, {}, QStringLiteral("1"), {}, QStringLiteral("1001"), {});
        },
    };
    for (const Operation& operation : operations) {
        const Outcome outcome = run(operation, m_data);
        // No row may lead to an exception, not even the dropped connection, which shows up as an
        // empty reply.
        QCOMPARE(outcome.error, QString());
        QCOMPARE(outcome.reply.has_value(), status != 0);
        if (outcome.reply) {
            QCOMPARE(outcome.reply->status, status);
            QVERIFY2(outcome.reply->body.contains(bodyHolds), qPrintable(outcome.reply->body));
        }
    }
    // One request for each operation, also after a dropped connection or a 503, so nothing is
    // repeated behind the caller's back.
    QCOMPARE(m_backOffice->requests().size(), operations.size());
}

void TestPosService::expiredSession_data() {
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<Edit>("edit");
    QTest::newRow("a read") << Operation([](const GlobalData& d) {
        return PosService::getHistoricoUltimos50(d);
    }) << Edit();
    QTest::newRow("a line change") << Operation([](const GlobalData& d) {
        return PosService::insertPOS(QStringLiteral("I"), d, QStringLiteral("1"), {}, 1,
                                     QStringLiteral("CAF01"), QStringLiteral("1.0"));
    }) << Edit();
    // Edits go through the same check for expiry, so the exception wins over the message that the
    // edit could not be confirmed.
    QTest::newRow("a confirmed edit") << Operation() << discount(QStringLiteral("10"), QStringLiteral("0"));
}

void TestPosService::expiredSession() {
    QFETCH(Operation, operation);
    QFETCH(Edit, edit);
    int runs = 0;
    // The handler is an ordinary lambda that starts closePage and returns its task. It refers to
    // the local counter, which is why cleanup takes the handler away again.
    PosSessionNavigation::setExpiredHandler([&runs] { return closePage(&runs); });
    // The record keeps its old session id, so the call is sent normally and learns of the expiry
    // from the answer.
    m_backOffice->expireSessions();
    const Outcome outcome =
        operation ? run(operation, m_data) : runEdit(edit, m_data, PosService::newComId(m_data));
    QCOMPARE(outcome.error, QStringLiteral("expired"));
    // The handler runs once and the caller still gets the exception. The single request below
    // shows that the call isn't sent again after the expiry.
    QCOMPARE(runs, 1);
    QCOMPARE(m_backOffice->requests().size(), 1);
}

// The demo's answers in the forms that the POS readers take apart.
void TestPosService::demoRepliesReadByThePosReaders() {
    // On failure it returns a text with the error, so the check that follows fails with something
    // to look at instead of reading an empty optional. The steps after this build on each other:
    // they share one ticket on table 3, from the first line to the clearing.
    const auto body = [this](const Operation& operation) {
        const Outcome outcome = run(operation, m_data);
        return outcome.reply ? outcome.reply->body : QStringLiteral("<no reply: %1>").arg(outcome.error);
    };
    // A line added to a free table opens a ticket that the table's ticket and lines show.
    QVERIFY(body([](const GlobalData& d) {
                return PosService::insertPOS(QStringLiteral("I"), d, QStringLiteral("3"), {}, 2,
                                             QStringLiteral("GAL01"), QStringLiteral("1.0"));
            }).contains(u"<Status>OK</Status>"));
    const QList<Row> tickets = readPosSoapRows(
        body([](const GlobalData& d) { return PosService::getMesaTalao(d, QStringLiteral("3"), false); }));
    QCOMPARE(tickets.size(), 1);
    // The back office chooses the number of the new ticket, so it is read from the reply and used
    // in the later steps instead of being written down here.
    const QString ticket = tickets.first().value(u"Talao");
    QVERIFY(!ticket.isEmpty());
    // Not const, because the same list is read again after the table has been cleared.
    QList<Row> lines = readPosSoapRows(
        body([](const GlobalData& d) { return PosService::getMesaLinhas(d, QStringLiteral("3")); }));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().value(u"Referencia"), QStringLiteral("GAL01"));
    QCOMPARE(lines.first().value(u"Quantidade"), QStringLiteral("2"));

    // Products come as XML held as text.
    const QList<Row> products = readPosSoapRows(
        body([](const GlobalData& d) { return PosService::searchProdutos(d, {}, QStringLiteral("chá")); }));
    QCOMPARE(products.size(), 1);
    // The comparison is with plain text: the reader has undone the escaping of the inner document
    // as well as that of the reply around it. The search for "chá" also finds "Chá".
    QCOMPARE(products.first().value(u"Descricao"), QStringLiteral("Bolo & <Chá>"));

    // The VAT summary in an XML_ field: one row per rate, none twice.
    const QList<PosIvaSummary> vat = PosIvaParser::parse(
        body([](const GlobalData& d) { return PosService::getIvaResumo(d, QStringLiteral("1001")); }));
    QCOMPARE(vat.size(), 1);
    QCOMPARE(vat.first().taxa, QStringLiteral("13"));
    // Base and tax add up to 5.10, which is 4.52 plus 0.58. The three values are compared as text,
    // so a change in the number of decimals would fail as well.
    QCOMPARE(vat.first().incidencia, QStringLiteral("4.52"));
    QCOMPARE(vat.first().valor, QStringLiteral("0.58"));

    // Parties and their addresses as "Table" rows.
    QCOMPARE(entitySearchRows(body([](const GlobalData& d) {
                 return PosService::searchParties(d, QStringLiteral("C0003"));
             })).size(),
             1);
    QCOMPARE(entitySearchRows(body([](const GlobalData& d) {
                 return PosService::readEntityAddresses(d, QStringLiteral("C0003"));
             })).size(),
             2);

    // The customer set on a ticket, and a confirmed discount on it.
    QVERIFY(body([ticket](const GlobalData& d) {
                return PosService::posVat(d, QStringLiteral("C0003"), QStringLiteral("3"), {}, ticket,
                                          QStringLiteral("999999990"));
            }).contains(u"<Entidade>C0003</Entidade>"));
    // The discount is applied to the ticket opened at the start, so the confirmation is tested
    // against the demo's real state and not a scripted echo.
    const QString requestId = PosService::newComId(m_data);
    const Outcome edited = runEdit(discount(QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("3"), ticket), m_data, requestId);
    QCOMPARE(edited.error, QString());
    // fields can be read without a check because an empty error means that the edit finished and
    // filled it.
    QCOMPARE(edited.fields->value(QStringLiteral("Mesa")), QStringLiteral("3"));
    // Clearing the lines empties the table's ticket.
    QVERIFY(body([](const GlobalData& d) {
                return PosService::insertPOS(QStringLiteral("R"), d, QStringLiteral("3"), {}, 0, {},
                                             QStringLiteral("1.0"));
            }).contains(u"<Status>OK</Status>"));
    // Read from the back office again: the OK above says that the command was accepted, and this
    // shows that the lines are really gone.
    lines = readPosSoapRows(
        body([](const GlobalData& d) { return PosService::getMesaLinhas(d, QStringLiteral("3")); }));
    QCOMPARE(lines.size(), 0);
}

// Supplies main() with an application object, which the awaited network calls need for their event
// loop. The moc file is included below because the class with Q_OBJECT is declared in this source
// file and not in a header.
QTEST_MAIN(TestPosService)
#include "tst_pos_service.moc"
