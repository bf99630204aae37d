#include <QFile>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QTcpSocket>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "pos/services/transport/pos_com_id.h"
#include "pos/services/transport/pos_envelope.h"
#include "services/base/norvane_config.h"
#include "services/reply_document.h"
#include "services/row.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"

// Lets a ScriptedReply be stored in a QVariant, which addColumn() and QFETCH need to carry it
// through the data table of servesScriptedReplies().
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// The default content type of post(). The charset part matters: the row "Content-Type without
// charset" sends the same type without it and is refused.
const QByteArray soapContentType = "text/xml; charset=utf-8";

// What is left of a reply once it is deleted. A status of 0 means that no HTTP status arrived, as
// with a dropped connection; -1 is set by send() when it gives up waiting.
struct HttpResult {
    int status = 0;
    QByteArray body;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Puts the operation in the namespace `ns` and inserts `content` unescaped, so the caller must
// pass valid XML. The parts are joined with + rather than arg(), so a percent sign in the content,
// such as the Query "%" of the Mob rows, cannot be taken for a placeholder.
QByteArray envelope(const QString& ns, const QString& operation, const QString& content) {
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                           "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><") +
            operation + QStringLiteral(" xmlns=\"") + ns + QStringLiteral("\">") + content +
            QStringLiteral("</") + operation + QStringLiteral("></soap:Body></soap:Envelope>"))
        .toUtf8();
}

// Neither value is escaped here: a password holding & or < must be passed in its XML form. arg()
// with two values replaces both in one pass, so a "%2" inside the user name would stay as it is.
QString accessContent(const QString& user, const QString& password) {
    return QStringLiteral(
               "<Username>%1</Username><Password>%2</Password><IP>Mobile</IP><Programa>POS</Programa>")
        .arg(user, password);
}

// A POS request id of the form "<12 alphanumerics><23 digits>".
const QString kMobComId = QStringLiteral("3d2e1f0a9b8c20240701130000000007001");

// The content of a Mob element, written by hand for the malformed rows.
QString mobContent(const QString& session, const QString& comIdAttribute, const QString& inner) {
    // `comIdAttribute` brings its own leading space: " ComId=\"1\"" gives <xml ComId="1">, and an
    // empty string gives a plain <xml>, which is how the row without a ComId is made.
    return QStringLiteral("<Session>%1</Session><job><xml%2>%3</xml></job>")
        .arg(session, comIdAttribute, inner);
}

// The defaults form a valid request, so a test overrides only the part it wants to be wrong or
// special. xmlns="" takes the inner elements out of the service namespace that envelope() sets on
// the operation. `fields` is raw XML placed after Page.
QString nvContent(const QString& session, const QString& action, const QString& fields = {},
                  const QString& comId = QStringLiteral("1700000000000000-1"),
                  const QString& version = QStringLiteral("1.0")) {
    return QStringLiteral(
               "<Session>%1</Session><job><xml xmlns=\"\" ComId=\"%2\"><Action>%3</Action>"
               "<Version>%4</Version><Query>0</Query><Page>0</Page>%5</xml></job>")
        .arg(session, comId, action, version, fields);
}

// The rows named `element` of a reply, read as the client reads them.
QList<Row> rowsOf(const QByteArray& body, const QString& element) {
    // A body that cannot be parsed gives an empty list, the same as a reply without such rows, so
    // callers check the number of rows before they use the first one.
    QList<Row> rows;
    const std::optional<ReplyDocument> document = ReplyDocument::parse(body);
    if (!document) {
        return rows;
    }
    for (int i = 0; i < document->size(); ++i) {
        const ReplyDocument::Node& node = document->node(i);
        // A field may bear the same name as a row: in an Access reply each Session row holds an
        // Empresa field, while in NV replies Empresa is the row itself. Only elements with child
        // elements count as rows, so such a text field is passed over.
        if (document->isElement(i) && node.name == element && node.hasElementChildren) {
            Row row;
            // Walks the direct children only; a negative index ends the walk. Fields are inserted
            // in document order, which the tests that compare keys() rely on.
            for (int c = document->firstChildElement(i); c >= 0; c = document->nextSiblingElement(i, c)) {
                row.insert(document->node(c).name, document->innerText(c));
            }
            rows.append(row);
        }
    }
    return rows;
}

// Keeps three outcomes apart, so that a failed comparison shows what went wrong: a marker text
// when the body is no readable document, an empty string when it holds no fault, and the fault's
// text otherwise.
QString faultStringOf(const QByteArray& body) {
    const std::optional<ReplyDocument> document = ReplyDocument::parse(body);
    if (!document) {
        return QStringLiteral("<no document>");
    }
    const int fault = document->findFirst(u"faultstring");
    return fault < 0 ? QString() : document->innerText(fault);
}

}  // namespace

// Qt Test runs the private slots in the order of declaration and pairs each slot with the "_data"
// slot of the same name. Members are destroyed in reverse order, so the client goes before the
// server and the directory with the certificate goes last.
class TestStandInBackOffice : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void refusesMalformedRequests_data();
    void refusesMalformedRequests();
    void answersAccess_data();
    void answersAccess();
    void answersNv_data();
    void answersNv();
    void servesScriptedReplies_data();
    void servesScriptedReplies();
    void servesDelayedRepliesWithoutBlocking();
    void recordsRequestsExactly();
    void keepsConnectionAliveUntilClose();
    void answersMob_data();
    void answersMob();
    void recordsMobRequests();
    void servesScriptedMobReplies();
    void repeatedMobWritesRunOnce_data();
    void repeatedMobWritesRunOnce();
    void lateMobWriteIsNotRepeated();
    void programSaysWhatItServes_data();
    void programSaysWhatItServes();

private:
    HttpResult post(const QByteArray& body, const QByteArray& soapAction,
                    const QByteArray& contentType = soapContentType,
                    const QString& path = QStringLiteral("/service.asmx"), const QByteArray& method = "POST");
    HttpResult send(QNetworkReply* reply);
    // Dereferences the server, so it may be called only after initTestCase() has created it; the
    // same holds for soapAction().
    QString ns() const { return m_backOffice->serviceNamespace(); }
    // Namespace and operation are joined with nothing between them. The row "SOAPAction with a
    // slash between" shows that an extra slash makes the header unknown to the server.
    QByteArray soapAction(const QString& operation) const { return (ns() + operation).toUtf8(); }
    QString login(const QString& company = QStringLiteral("x"));

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    QNetworkAccessManager m_http;
};

// Qt Test runs no test function when this one fails, which is why the others use m_backOffice
// without checking it.
void TestStandInBackOffice::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    m_backOffice = std::make_unique<StandInBackOffice>();
    // This password holds characters that XML must escape, so a successful login also shows that
    // the server compares the unescaped text. Users without a password set here cannot log in
    // through Access.
    m_backOffice->setPassword(QStringLiteral("demo"), QStringLiteral("s3gredo & <ok>"));
    m_backOffice->setPassword(QStringLiteral("ingles"), QStringLiteral("secret"));
    // The port is read back after listen() instead of being fixed here, so requests must take
    // their address from endpoint() or port().
    QVERIFY(m_backOffice->listen(m_certificate));
    QVERIFY(m_backOffice->port() != 0);
    QCOMPARE(m_backOffice->endpoint().toString(),
             QStringLiteral("https://127.0.0.1:%1/service.asmx").arg(m_backOffice->port()));
}

// Qt Test calls this before every test function and every data row. Without it a script set with
// count -1, or one that was never used up, would answer requests of the next row. Mob handlers are
// not touched here: the tests that set one replace it with an empty handler themselves.
void TestStandInBackOffice::init() {
    m_backOffice->clearScripts();
    m_backOffice->clearRequests();
}

// Sends one request and waits for its answer. The arguments can each be made wrong on their own,
// which is what the malformed rows need; the defaults give a request that the server accepts.
HttpResult TestStandInBackOffice::post(const QByteArray& body, const QByteArray& soapAction,
                                       const QByteArray& contentType, const QString& path,
                                       const QByteArray& method) {
    QUrl url = m_backOffice->endpoint();
    url.setPath(path);
    QNetworkRequest request(url);
    // A copy of the default configuration: the test certificate is trusted for this request only,
    // and the process-wide default stays as it was. Peer verification stays on, so the certificate
    // has to match the address in the URL.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(m_certificate.certificate);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    request.setSslConfiguration(tls);
    request.setRawHeader("Content-Type", contentType);
    // Null and empty differ here: a null array leaves the header out altogether, while an empty
    // but non-null one would still set it.
    if (!soapAction.isNull()) {
        request.setRawHeader("SOAPAction", soapAction);
    }
    // sendCustomRequest() takes the method as bytes, so the row "GET" goes the same way as the
    // POST rows.
    return send(m_http.sendCustomRequest(request, method, body));
}

// Takes ownership of the reply and deletes it on return, which is why the status, the body and the
// error are copied out first. An HTTP error such as 500 also sets `error`, but its status and body
// are still read.
HttpResult TestStandInBackOffice::send(QNetworkReply* reply) {
    std::unique_ptr<QNetworkReply> owner(reply);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // A reply that has already finished will not emit finished() again, so waiting for it would
    // use up the whole 20 seconds. isFinished() is therefore asked first. The wait runs an event
    // loop, so network events are still handled meanwhile.
    if (!reply->isFinished() && !finished.wait(20000)) {
        return {-1, {}, QNetworkReply::TimeoutError};
    }
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll(),
            reply->error()};
}

// Sends a real Access request, ignores the reply and asks the server object for the session of the
// given company. The request is recorded like any other, so a test that counts requests must call
// clearRequests() after this.
QString TestStandInBackOffice::login(const QString& company) {
    post(envelope(ns(), QStringLiteral("Access"),
                  accessContent(QStringLiteral("demo"), QStringLiteral("s3gredo &amp; &lt;ok&gt;"))),
         soapAction(QStringLiteral("Access")));
    return m_backOffice->sessionId(QStringLiteral("demo"), company);
}

// Each row breaks one thing in a request and names the fault that must come back. The values must
// follow the order and the exact types of the columns, hence the explicit QByteArray and QString
// around literals.
void TestStandInBackOffice::refusesMalformedRequests_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("soapAction");  // "<none>": header left out
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("expectedFault");  // start of the faultstring

    const QString ns = NorvaneConfig::serviceNamespace();
    const QByteArray access =
        envelope(ns, QStringLiteral("Access"), accessContent(QStringLiteral("demo"), QStringLiteral("x")));
    const QByteArray accessAction = (ns + QStringLiteral("Access")).toUtf8();
    const QByteArray nvAction = (ns + QStringLiteral("NV")).toUtf8();
    // Three general faults are told apart: the header names no known operation, the request is
    // recognized but does not fit, and the body cannot be read as XML at all. Faults that start
    // with "Erro_" come from the checks on the content.
    const QString unknown = QStringLiteral("Server did not recognize the value of HTTP Header SOAPAction");
    const QString unprocessable = QStringLiteral("Server was unable to process request.");
    const QString unreadable = QStringLiteral("Server was unable to read request.");
    const QString path = QStringLiteral("/service.asmx");

    QTest::newRow("no SOAPAction") << access << QByteArray("<none>") << soapContentType << path
                                   << QByteArray("POST")
                                   << QStringLiteral(
                                          "Unable to handle request without a valid action parameter");
    // The header must be the bare action text; surrounding quotes are not stripped.
    QTest::newRow("quoted SOAPAction")
        << access << '"' + accessAction + '"' << soapContentType << path << QByteArray("POST") << unknown;
    QTest::newRow("SOAPAction with a slash between")
        << access << (ns + QStringLiteral("/Access")).toUtf8() << soapContentType << path
        << QByteArray("POST") << unknown;
    // The header is known but names NV while the body holds Access, so the fault is the general
    // processing one and not the one about the header.
    QTest::newRow("SOAPAction of another operation")
        << access << nvAction << soapContentType << path << QByteArray("POST") << unprocessable;
    QTest::newRow("Content-Type without charset")
        << access << accessAction << QByteArray("text/xml") << path << QByteArray("POST") << unprocessable;
    QTest::newRow("GET") << QByteArray() << accessAction << soapContentType << path << QByteArray("GET")
                         << unprocessable;
    QTest::newRow("other path") << access << accessAction << soapContentType << QStringLiteral("/other.asmx")
                                << QByteArray("POST") << unprocessable;
    QTest::newRow("body not XML") << QByteArray("<soap:Envelope") << accessAction << soapContentType << path
                                  << QByteArray("POST") << unreadable;
    // The byte 0xFF cannot occur in UTF-8, so this body fails as unreadable although its tags are
    // balanced.
    QTest::newRow("body not UTF-8") << QByteArray("<a>\xff</a>") << accessAction << soapContentType << path
                                    << QByteArray("POST") << unreadable;
    QTest::newRow("no SOAP envelope") << QByteArray("<Access/>") << accessAction << soapContentType << path
                                      << QByteArray("POST") << unprocessable;
    // The SOAPAction is right here; only the namespace of the body's element differs, which shows
    // that the body is checked on its own.
    QTest::newRow("operation outside the namespace")
        << envelope(QStringLiteral("http://other.example/"), QStringLiteral("Access"), QString())
        << accessAction << soapContentType << path << QByteArray("POST") << unprocessable;
    // The attribute is cut out by its literal text, so this must stay the same as the default
    // ComId of nvContent(). With another default the replacement would find nothing and the row
    // would send a ComId after all.
    QTest::newRow("NV without ComId")
        << envelope(ns, QStringLiteral("NV"),
                    nvContent(QStringLiteral("s"), QStringLiteral("Home.Read"))
                        .replace(QStringLiteral(" ComId=\"1700000000000000-1\""), QString()))
        << nvAction << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_ComId");
    QTest::newRow("NV with ComId without counter")
        << envelope(ns, QStringLiteral("NV"),
                    nvContent(QStringLiteral("s"), QStringLiteral("Home.Read"), {},
                              QStringLiteral("1700000000000000")))
        << nvAction << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_ComId");
    // The session "s" in these rows was never opened, yet the faults expected are about ComId,
    // Version and Action. The form of a request is thus checked before its session.
    const QByteArray mobAction = (ns + QStringLiteral("Mob")).toUtf8();
    const QString mobInner = QStringLiteral("<Action>POS.Get</Action><Version>0.1</Version><Query>%</Query>");
    QTest::newRow("Mob without ComId")
        << envelope(ns, QStringLiteral("Mob"), mobContent(QStringLiteral("s"), {}, mobInner)) << mobAction
        << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_ComId");
    // NV and Mob each have their own form of ComId: the digits with a counter after a hyphen that
    // NV accepts are refused in a Mob request.
    QTest::newRow("Mob with the ERP's ComId")
        << envelope(
               ns, QStringLiteral("Mob"),
               mobContent(QStringLiteral("s"), QStringLiteral(" ComId=\"1700000000000000-1\""), mobInner))
        << mobAction << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_ComId");
    // chopped(1) leaves 34 of the 35 characters, so 12 alphanumerics are followed by 22 digits
    // instead of 23.
    QTest::newRow("Mob with a ComId one digit short")
        << envelope(ns, QStringLiteral("Mob"),
                    mobContent(QStringLiteral("s"), QStringLiteral(" ComId=\"%1\"").arg(kMobComId.chopped(1)),
                               mobInner))
        << mobAction << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_ComId");
    // The ComId is valid in this row and the next two, so the fault can only come from the part
    // that the row leaves out or mismatches.
    QTest::newRow("Mob without Version")
        << envelope(ns, QStringLiteral("Mob"),
                    mobContent(QStringLiteral("s"), QStringLiteral(" ComId=\"%1\"").arg(kMobComId),
                               QStringLiteral("<Action>POS.Get</Action><Query>%</Query>")))
        << mobAction << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_Versao");
    QTest::newRow("Mob without Action")
        << envelope(ns, QStringLiteral("Mob"),
                    mobContent(QStringLiteral("s"), QStringLiteral(" ComId=\"%1\"").arg(kMobComId),
                               QStringLiteral("<Version>1.0</Version>")))
        << mobAction << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_Acao");
    QTest::newRow("Mob under the NV SOAPAction")
        << envelope(ns, QStringLiteral("Mob"),
                    mobContent(QStringLiteral("s"), QStringLiteral(" ComId=\"%1\"").arg(kMobComId), mobInner))
        << nvAction << soapContentType << path << QByteArray("POST") << unprocessable;
    // "1-1" is enough of a ComId for NV, so only the version is at fault. Version \"2.0\" as such
    // is not refused everywhere: recordsMobRequests() sends it with Mob and gets a normal answer.
    QTest::newRow("NV of another version")
        << envelope(ns, QStringLiteral("NV"),
                    nvContent(QStringLiteral("s"), QStringLiteral("Home.Read"), {}, QStringLiteral("1-1"),
                              QStringLiteral("2.0")))
        << nvAction << soapContentType << path << QByteArray("POST") << QStringLiteral("Erro_Versao");
}

void TestStandInBackOffice::refusesMalformedRequests() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, soapAction);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, path);
    QFETCH(QByteArray, method);
    QFETCH(QString, expectedFault);

    // A script must not hide a refused request.
    m_backOffice->script(QStringLiteral("Access"), ScriptedReply::withRows({}), -1);
    // The count -1 keeps a script in force for any number of requests. A server that looked for
    // scripts before checking the request would answer with these empty rows and not with the
    // expected status 500.
    m_backOffice->script(QStringLiteral("NV"), ScriptedReply::withRows({}), -1);
    m_backOffice->script(QStringLiteral("Mob"), ScriptedReply::withRows({}), -1);

    const HttpResult result =
        post(body, soapAction == "<none>" ? QByteArray() : soapAction, contentType, path, method);
    QCOMPARE(result.status, 500);
    // Only the start is compared, so the server may add details after the fixed text. The whole
    // body is printed when the check fails.
    QVERIFY2(faultStringOf(result.body).startsWith(expectedFault), result.body.constData());
    // A refused request is recorded too, and exactly once.
    QCOMPARE(m_backOffice->requests().size(), 1);
}

// Lists logins with the companies they must yield, in order, and the exact field names of the
// first row. A failed login is not a fault: it yields one row whose company is empty, hence a list
// holding one empty string and not an empty list.
void TestStandInBackOffice::answersAccess_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");  // as escaped in the request
    QTest::addColumn<QStringList>("companies");
    QTest::addColumn<QStringList>("firstRowFields");

    // The row of a failed login carries just these two fields.
    const QStringList failed{QStringLiteral("Sessao"), QStringLiteral("Empresa")};
    // The two access fields at the end are what sets this user's row apart from the row of the
    // user of one company below.
    QTest::newRow("user of two companies, with access fields")
        << QStringLiteral("demo") << QStringLiteral("s3gredo &amp; &lt;ok&gt;")
        << QStringList{QStringLiteral("x"), QStringLiteral("y")}
        << QStringList{QStringLiteral("Sessao"),        QStringLiteral("Empresa"),
                       QStringLiteral("Descricao"),     QStringLiteral("Utilizador"),
                       QStringLiteral("Codigo_Lingua"), QStringLiteral("Acesso_POS"),
                       QStringLiteral("POS")};
    QTest::newRow("user of one company")
        << QStringLiteral("ingles") << QStringLiteral("secret") << QStringList{QStringLiteral("y")}
        << QStringList{QStringLiteral("Sessao"), QStringLiteral("Empresa"), QStringLiteral("Descricao"),
                       QStringLiteral("Utilizador"), QStringLiteral("Codigo_Lingua")};
    // The password is the right one cut short, so a comparison of the beginning alone would
    // wrongly let it pass.
    QTest::newRow("wrong password") << QStringLiteral("demo") << QStringLiteral("s3gredo")
                                    << QStringList{QString()} << failed;
    // An empty password must not match a user for whom none was set.
    QTest::newRow("user without a password")
        << QStringLiteral("solo") << QString() << QStringList{QString()} << failed;
    QTest::newRow("unknown user") << QStringLiteral("ninguem") << QStringLiteral("secret")
                                  << QStringList{QString()} << failed;
}

void TestStandInBackOffice::answersAccess() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QStringList, companies);
    QFETCH(QStringList, firstRowFields);

    const HttpResult result = post(envelope(ns(), QStringLiteral("Access"), accessContent(user, password)),
                                   soapAction(QStringLiteral("Access")));
    QCOMPARE(result.status, 200);
    const QList<Row> rows = rowsOf(result.body, QStringLiteral("Session"));
    QStringList answered;
    // Each company of the user comes as its own row with its own session, which must be the one
    // that the server object reports. An empty company marks a failed login, where the session
    // field holds "0" instead of an id.
    for (const Row& row : rows) {
        answered.append(row.value(u"Empresa"));
        if (!row.value(u"Empresa").isEmpty()) {
            QCOMPARE(row.value(u"Sessao"), m_backOffice->sessionId(user, row.value(u"Empresa")));
            QCOMPARE(row.value(u"Utilizador"), user);
        } else {
            QCOMPARE(row.value(u"Sessao"), QStringLiteral("0"));
        }
    }
    QCOMPARE(answered, companies);
    // Compares names and order, since keys() gives the fields as they stood in the reply. first()
    // has a row to return, because the comparison above has already failed for an empty list.
    QCOMPARE(rows.first().keys(), firstRowFields);
}

// Covers fixture rows, error rows and the two entity actions. Errors of this kind come as a row
// with status 200, not as a SOAP fault. The first two rows ask for the same action and differ only
// in the session's company, which decides between 2 and 13 rows.
void TestStandInBackOffice::answersNv_data() {
    QTest::addColumn<QString>("company");  // empty: an unknown session
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("expectedField");
    QTest::addColumn<QString>("expectedValue");  // of the first row
    QTest::addColumn<int>("expectedRows");

    QTest::newRow("fixture rows of the company")
        << QStringLiteral("y") << QStringLiteral("Home.Read") << QString() << QStringLiteral("Valor")
        << QStringLiteral("830") << 2;
    QTest::newRow("fixture rows of every company")
        << QStringLiteral("x") << QStringLiteral("Home.Read") << QString() << QStringLiteral("Descricao")
        << QStringLiteral("Vendas do mês") << 13;
    QTest::newRow("unknown action") << QStringLiteral("x") << QStringLiteral("Nothing.Here") << QString()
                                    << QStringLiteral("Codigo_Erro") << QStringLiteral("ACTION_UNKNOWN") << 1;
    QTest::newRow("unknown session") << QString() << QStringLiteral("Home.Read") << QString()
                                     << QStringLiteral("Codigo_Erro") << QStringLiteral("SESSION_INVALID")
                                     << 1;
    QTest::newRow("entity created") << QStringLiteral("x") << QStringLiteral("Entity.Create")
                                    << QStringLiteral("<EntidadeFicha><Nome>Ana</Nome></EntidadeFicha>")
                                    << QStringLiteral("Confirmado") << QStringLiteral("1") << 1;
    // Only the city is sent. The missing name turns the answer into an error row, while the row
    // above, with a name, is confirmed.
    QTest::newRow("entity without a name")
        << QStringLiteral("x") << QStringLiteral("Entity.Update")
        << QStringLiteral("<EntidadeFicha><Cidade>Porto</Cidade></EntidadeFicha>") << QStringLiteral("Erro")
        << QStringLiteral("1") << 1;
}

void TestStandInBackOffice::answersNv() {
    QFETCH(QString, company);
    QFETCH(QString, action);
    QFETCH(QString, fields);
    QFETCH(QString, expectedField);
    QFETCH(QString, expectedValue);
    QFETCH(int, expectedRows);

    const QString session =
        company.isEmpty() ? QStringLiteral("00000000-0000-0000-0000-000000000000") : login(company);
    // Stops here when the login gave no session, since the answer would otherwise look like a
    // fault of the action under test.
    QVERIFY(!session.isEmpty());
    const HttpResult result = post(envelope(ns(), QStringLiteral("NV"), nvContent(session, action, fields)),
                                   soapAction(QStringLiteral("NV")));
    QCOMPARE(result.status, 200);
    const QList<Row> rows = rowsOf(result.body, QStringLiteral("Empresa"));
    // The row count is compared first, and it is at least 1 in every data row, so first() below
    // has something to return.
    QCOMPARE(rows.size(), expectedRows);
    QCOMPARE(rows.first().value(expectedField), expectedValue);
}

// Each row gives a script, the key to set it under and what the client must see. The key is either
// the operation, such as NV, or the action inside it, such as Home.Read. An empty expectation
// means that this part is not compared.
void TestStandInBackOffice::servesScriptedReplies_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<int>("expectedStatus");
    QTest::addColumn<QByteArray>("expectedBody");   // exact, when not empty
    QTest::addColumn<QString>("expectedFault");     // faultstring, when not empty
    QTest::addColumn<QString>("expectedRowValue");  // first Empresa row's "Codigo_Erro", when not empty
    QTest::addColumn<bool>("expectNetworkError");

    // The line break in the text must come through the XML unchanged.
    QTest::newRow("fault") << QStringLiteral("NV")
                           << ScriptedReply::fault(QStringLiteral("Erro_Teste\nmais texto")) << 500
                           << QByteArray() << QStringLiteral("Erro_Teste\nmais texto") << QString() << false;
    QTest::newRow("error row of the action")
        << QStringLiteral("Home.Read")
        << ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Codigo_Erro"), QStringLiteral("X_1")}})
        << 200 << QByteArray() << QString() << QStringLiteral("X_1") << false;
    // Qt reports an error for status 503 as well, but the last column stays false: it marks the
    // rows where the transfer itself fails and the status is not compared.
    QTest::newRow("HTTP status without body") << QStringLiteral("NV") << ScriptedReply::httpStatus(503) << 503
                                              << QByteArray() << QString() << QString() << false;
    // Compared byte by byte, so the body must be passed on without any conversion of its text.
    QTest::newRow("raw bytes that are no UTF-8")
        << QStringLiteral("NV") << ScriptedReply::raw("\xff\xfe<x>") << 200 << QByteArray("\xff\xfe<x>")
        << QString() << QString() << false;
    // No HTTP answer arrives at all, so the status 0 in this row is only a filler; the test checks
    // the network error instead.
    QTest::newRow("dropped connection") << QStringLiteral("NV") << ScriptedReply::drop() << 0 << QByteArray()
                                        << QString() << QString() << true;
    // A valid answer of which only part is sent. The client must notice the missing rest and
    // report an error, even though an HTTP status may already have arrived.
    ScriptedReply cut = ScriptedReply::withRows({Row{{QStringLiteral("A"), QString(400, u'a')}}});
    cut.cutBody = true;
    QTest::newRow("body cut short") << QStringLiteral("NV") << cut << 200 << QByteArray() << QString()
                                    << QString() << true;
}

void TestStandInBackOffice::servesScriptedReplies() {
    QFETCH(QString, key);
    QFETCH(ScriptedReply, reply);
    QFETCH(int, expectedStatus);
    QFETCH(QByteArray, expectedBody);
    QFETCH(QString, expectedFault);
    QFETCH(QString, expectedRowValue);
    QFETCH(bool, expectNetworkError);

    const QString session = login();
    // Drops the login from the record, so the check further down that something was received can
    // only be met by the NV request.
    m_backOffice->clearRequests();
    // Repeated so that a transport retry, if any, meets the same answer.
    m_backOffice->script(key, reply, -1);
    // The action's script wins over the operation's.
    m_backOffice->script(QStringLiteral("NV"), ScriptedReply::fault(QStringLiteral("operation script")), -1);

    const QByteArray body =
        envelope(ns(), QStringLiteral("NV"), nvContent(session, QStringLiteral("Home.Read")));
    const HttpResult result = post(body, soapAction(QStringLiteral("NV")));
    // A lost or cut answer is recognized by the client's error alone, since the status may or may
    // not have arrived by then.
    if (expectNetworkError) {
        QVERIFY(result.error != QNetworkReply::NoError);
    } else {
        QCOMPARE(result.status, expectedStatus);
    }
    if (!expectedBody.isEmpty()) {
        QCOMPARE(result.body, expectedBody);
    }
    if (!expectedFault.isEmpty()) {
        QCOMPARE(faultStringOf(result.body), expectedFault);
    }
    if (!expectedRowValue.isEmpty()) {
        // value(0) gives an empty row when there is none, so a missing row shows up as a failed
        // comparison and not as an access out of range.
        QCOMPARE(rowsOf(result.body, QStringLiteral("Empresa")).value(0).value(u"Codigo_Erro"),
                 expectedRowValue);
    }
    // Checks for at least one request and not exactly one, because the client may repeat a request
    // whose connection was dropped.
    QVERIFY(!m_backOffice->requests().isEmpty());

    // Scripts run out after their count; then the normal answer comes back.
    m_backOffice->clearScripts();
    // With count 1 the first post below gets the fault and the second gets the 13 rows that
    // company x has in the fixture.
    m_backOffice->script(QStringLiteral("NV"), ScriptedReply::fault(QStringLiteral("Erro_Uma")), 1);
    QCOMPARE(faultStringOf(post(body, soapAction(QStringLiteral("NV"))).body), QStringLiteral("Erro_Uma"));
    QCOMPARE(rowsOf(post(body, soapAction(QStringLiteral("NV"))).body, QStringLiteral("Empresa")).size(), 13);
}

// Shows that a delay holds back only the answer it was set for. The delayed request is built by
// hand because post() would not return before its answer came.
void TestStandInBackOffice::servesDelayedRepliesWithoutBlocking() {
    const QString session = login();
    m_backOffice->script(QStringLiteral("Home.Read"), ScriptedReply::delayed(2000));

    QNetworkRequest request(m_backOffice->endpoint());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(m_certificate.certificate);
    request.setSslConfiguration(tls);
    request.setRawHeader("Content-Type", soapContentType);
    request.setRawHeader("SOAPAction", soapAction(QStringLiteral("NV")));
    std::unique_ptr<QNetworkReply> late(m_http.post(
        request, envelope(ns(), QStringLiteral("NV"), nvContent(session, QStringLiteral("Home.Read")))));
    // Waiting for this signal makes sure that the first request has reached the server before the
    // second is sent; otherwise the second might simply arrive first and prove nothing.
    QSignalSpy received(m_backOffice.get(), &StandInBackOffice::requestReceived);
    QVERIFY(received.wait(10000));

    // While the first answer waits, another request is answered in full.
    const HttpResult other =
        post(envelope(ns(), QStringLiteral("NV"), nvContent(session, QStringLiteral("Nothing.Here"))),
             soapAction(QStringLiteral("NV")));
    QCOMPARE(other.status, 200);
    // Holds only if the whole exchange above took less than the 2000 ms of delay, counted from the
    // first request.
    QVERIFY(!late->isFinished());

    // release() hands the reply over to send(), which deletes it; keeping it in `late` as well
    // would delete it twice. The delayed answer is the normal one, with all 13 rows.
    const HttpResult result = send(late.release());
    QCOMPARE(result.status, 200);
    QCOMPARE(rowsOf(result.body, QStringLiteral("Empresa")).size(), 13);
}

// Compares what the server recorded with what was sent, both as raw bytes and as parsed fields.
void TestStandInBackOffice::recordsRequestsExactly() {
    const QString session = login();
    m_backOffice->clearRequests();
    const QByteArray body = envelope(
        ns(), QStringLiteral("NV"),
        nvContent(
            session, QStringLiteral("Entity.Create"),
            QStringLiteral("<EntidadeFicha><Nome>Jo\u00e3o &amp; Filhos</Nome><Cidade>Set\u00fabal</Cidade>"
                           "</EntidadeFicha><Extra></Extra>"),
            QStringLiteral("1700000000000123-42")));
    const HttpResult result = post(body, soapAction(QStringLiteral("NV")));
    QCOMPARE(result.status, 200);

    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/service.asmx"));
    QCOMPARE(request.body, body);
    // Header names are looked up without regard to case, as HTTP requires; a header that was not
    // sent gives an empty value.
    QCOMPARE(request.header("soapaction"), soapAction(QStringLiteral("NV")));
    QCOMPARE(request.header("Content-Type"), soapContentType);
    QVERIFY(request.header("X-Absent").isEmpty());
    QCOMPARE(request.operation, QStringLiteral("NV"));
    QCOMPARE(request.action, QStringLiteral("Entity.Create"));
    QCOMPARE(request.comId, QStringLiteral("1700000000000123-42"));
    // The content is flattened: Nome and Cidade stand beside the other fields and their parent
    // EntidadeFicha is not listed. An empty element such as Extra is still listed, and the order
    // is that of the document.
    QCOMPARE(request.content.keys(),
             (QStringList{QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version"),
                          QStringLiteral("Query"), QStringLiteral("Page"), QStringLiteral("Nome"),
                          QStringLiteral("Cidade"), QStringLiteral("Extra")}));
    QCOMPARE(request.content.value(u"Session"), session);
    QCOMPARE(request.content.value(u"Nome"), QStringLiteral("Jo\u00e3o & Filhos"));
}

// Uses a bare TLS socket, because the test has to decide itself which requests share one
// connection and when they are written.
void TestStandInBackOffice::keepsConnectionAliveUntilClose() {
    const QString session = login();
    m_backOffice->clearRequests();
    QSslSocket socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(m_certificate.certificate);
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    socket.setSslConfiguration(tls);
    // Both spies are set up before connecting, so neither signal can pass unseen.
    QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
    QSignalSpy disconnected(&socket, &QSslSocket::disconnected);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), m_backOffice->port());
    QVERIFY(encrypted.wait(10000));

    const QByteArray body =
        envelope(ns(), QStringLiteral("NV"), nvContent(session, QStringLiteral("Home.Read")));
    // Content-Length has to count bytes, and body.size() does so because the body is already
    // UTF-8. A wrong number would make the server take the start of the next request for part of
    // this one, or wait for more.
    auto request = [&](const QByteArray& extraHeader) {
        return "POST /service.asmx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " + soapContentType +
               "\r\nSOAPAction: " + soapAction(QStringLiteral("NV")) + "\r\n" + extraHeader +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    };
    // Three requests in one write; the last asks to close.
    socket.write(request({}) + request({}) + request("Connection: close\r\n"));
    // The server must close the connection by itself after the last answer. The data received
    // before that stays in the socket's buffer, so it can be read in one go afterwards.
    QVERIFY(disconnected.wait(10000));
    const QByteArray answers = socket.readAll();
    // Three status lines and three closing envelope tags show that each request got a complete
    // answer. Just one of them announces the closing, so the first two left the connection open.
    QCOMPARE(answers.count("HTTP/1.1 200 OK\r\n"), 3);
    QCOMPARE(answers.count("Connection: close\r\n"), 1);
    QCOMPARE(answers.count("</soap:Envelope>"), 3);
    QCOMPARE(m_backOffice->requests().size(), 3);
}

// Each row is one Mob request. The rows marked "handler" expect "12", the value that the test
// sends in its first field, so they also show that both envelope forms deliver the field. Unknown
// and expired sessions must give the same text.
void TestStandInBackOffice::answersMob_data() {
    QTest::addColumn<QString>("session");  // "login", "unknown" or "expired"
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("compact");
    QTest::addColumn<QString>("expectedField");
    QTest::addColumn<QString>("expectedValue");  // of the first row

    QTest::newRow("handler, full form") << QStringLiteral("login") << QStringLiteral("POS.Lines") << false
                                        << QStringLiteral("Mesa") << QStringLiteral("12");
    QTest::newRow("handler, compact form") << QStringLiteral("login") << QStringLiteral("POS.Lines") << true
                                           << QStringLiteral("Mesa") << QStringLiteral("12");
    // There is no handler for this action, so the answer comes from the same fixture that NV uses.
    QTest::newRow("fixture rows") << QStringLiteral("login") << QStringLiteral("Home.Read") << false
                                  << QStringLiteral("Descricao") << QStringLiteral("Vendas do mês");
    QTest::newRow("unknown action") << QStringLiteral("login") << QStringLiteral("POS.Nothing") << false
                                    << QStringLiteral("Codigo_Erro") << QStringLiteral("ACTION_UNKNOWN");
    QTest::newRow("unknown session: expiry text")
        << QStringLiteral("unknown") << QStringLiteral("POS.Lines") << false << QStringLiteral("Erro_Texto")
        << QStringLiteral("Sessão expirada. Volte a entrar.");
    QTest::newRow("expired session: expiry text")
        << QStringLiteral("expired") << QStringLiteral("POS.Lines") << true << QStringLiteral("Erro_Texto")
        << QStringLiteral("Sessão expirada. Volte a entrar.");
}

void TestStandInBackOffice::answersMob() {
    QFETCH(QString, session);
    QFETCH(QString, action);
    QFETCH(bool, compact);
    QFETCH(QString, expectedField);
    QFETCH(QString, expectedValue);

    int calls = 0;
    // Answers with the value of the first request field and counts its calls, so the test can tell
    // an answer by the handler from one made without it.
    m_backOffice->setMobHandler(
        QStringLiteral("POS.Lines"), [&calls](const StandInBackOffice::MobCall& call) {
            ++calls;
            return ScriptedReply::withRows({Row{{QStringLiteral("Mesa"), call.fields.value(0).second}}});
        });
    QString id = session == u"unknown" ? QStringLiteral("00000000-0000-0000-0000-000000000000") : login();
    // The session is opened first and ended afterwards, so the server is sent an id that it did
    // hand out. Later tests open sessions of their own.
    if (session == u"expired") {
        m_backOffice->expireSessions();
    }
    const QList<PosEnvelope::Field> fields{{QStringLiteral("Table"), QStringLiteral("12")}};
    const QString body =
        compact
            ? PosEnvelope::compact(id, PosComId::make(id), action, QStringLiteral("1.0"), QString(), fields)
            : PosEnvelope::full(id, PosComId::make(id), action, QStringLiteral("1.0"), QString(), fields);
    const HttpResult result = post(body.toUtf8(), soapAction(QStringLiteral("Mob")));
    // Removed before the checks: the handler refers to the local `calls`, and a failing check
    // returns from the function at once.
    m_backOffice->setMobHandler(QStringLiteral("POS.Lines"), {});

    QCOMPARE(result.status, 200);
    QVERIFY2(result.body.contains("<MobResponse"), result.body.constData());
    const QList<Row> rows = rowsOf(result.body, QStringLiteral("Empresa"));
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows.first().value(expectedField), expectedValue);
    // The handler runs once for its own action with an open session. With an unknown or expired
    // session the request must be turned away before it gets there.
    QCOMPARE(calls, session == u"login" && action == u"POS.Lines" ? 1 : 0);
}

void TestStandInBackOffice::recordsMobRequests() {
    // Opens a session directly on the server object, without an Access request, so the record
    // needs no clearing before requests are counted.
    const QString session = m_backOffice->openSession(QStringLiteral("caixa"), QStringLiteral("z"));
    std::optional<StandInBackOffice::MobCall> seen;
    m_backOffice->setMobHandler(QStringLiteral("POS.Insert"),
                                [&seen](const StandInBackOffice::MobCall& call) {
                                    // Keeps a copy of the call, because the checks run only after
                                    // the request has been answered.
                                    seen = call;
                                    return ScriptedReply::resultXml(QStringLiteral("<Status>OK</Status>"));
                                });
    const QString comId = PosComId::make(session);
    // These fields cover a value that needs escaping, an empty value and a name that occurs twice.
    const QList<PosEnvelope::Field> fields{{QStringLiteral("Command"), QStringLiteral("I")},
                                           {QStringLiteral("Reference"), QStringLiteral("CAF & <1>")},
                                           {QStringLiteral("Price"), QString()},
                                           {QStringLiteral("Command"), QStringLiteral("again")}};
    // std::nullopt leaves the Query element out altogether, which the list of content keys and
    // `seen->query` below confirm.
    const HttpResult result = post(PosEnvelope::full(session, comId, QStringLiteral("POS.Insert"),
                                                     QStringLiteral("2.0"), std::nullopt, fields)
                                       .toUtf8(),
                                   soapAction(QStringLiteral("Mob")));
    // The handler refers to the local `seen`, so it is taken away before a failing check can end
    // the function.
    m_backOffice->setMobHandler(QStringLiteral("POS.Insert"), {});
    QCOMPARE(result.status, 200);
    // The result is XML held as text.
    QVERIFY2(result.body.contains("<MobResult>&lt;Status&gt;OK&lt;/Status&gt;</MobResult>"),
             result.body.constData());

    const QList<ReceivedRequest> requests = m_backOffice->requests();
    QCOMPARE(requests.size(), 1);
    const ReceivedRequest& request = requests.first();
    QCOMPARE(request.operation, QStringLiteral("Mob"));
    QCOMPARE(request.action, QStringLiteral("POS.Insert"));
    QCOMPARE(request.version, QStringLiteral("2.0"));
    QCOMPARE(request.comId, comId);
    // `fields` is a list and keeps both Command entries in the order sent, with the empty Price
    // between them. `content` below is keyed by name and shows Command only once.
    QCOMPARE(request.fields, fields);
    QCOMPARE(request.content.keys(),
             (QStringList{QStringLiteral("Session"), QStringLiteral("Action"), QStringLiteral("Version"),
                          QStringLiteral("Command"), QStringLiteral("Reference"), QStringLiteral("Price")}));

    // Guards the dereferences that follow: if the handler never ran, the test ends here.
    QVERIFY(seen);
    QCOMPARE(seen->action, QStringLiteral("POS.Insert"));
    QCOMPARE(seen->version, QStringLiteral("2.0"));
    QCOMPARE(seen->comId, comId);
    QCOMPARE(seen->sessionId, session);
    QCOMPARE(seen->user, QStringLiteral("caixa"));
    QCOMPARE(seen->company, QStringLiteral("z"));
    QVERIFY(!seen->query);
    QCOMPARE(seen->fields, fields);
    QCOMPARE(seen->body, request.body);
}

// Checks which source answers first. Both scripts are set without a count and so serve one request
// each: the first call uses the action's script, the second the operation's, and the third reaches
// the handler.
void TestStandInBackOffice::servesScriptedMobReplies() {
    const QString session = login();
    int calls = 0;
    m_backOffice->setMobHandler(QStringLiteral("POS.Get"), [&calls](const StandInBackOffice::MobCall&) {
        ++calls;
        // With false the XML is put into the result as real elements, while the default, seen in
        // recordsMobRequests(), holds it as escaped text.
        return ScriptedReply::resultXml(QStringLiteral("<Mesa>1</Mesa>"), false);
    });
    // Every call makes a new ComId, so no answer can be a repetition of an earlier one.
    auto get = [&] {
        return post(PosEnvelope::full(session, PosComId::make(session), QStringLiteral("POS.Get"),
                                      QStringLiteral("0.1"), QStringLiteral("%"))
                        .toUtf8(),
                    soapAction(QStringLiteral("Mob")));
    };
    m_backOffice->script(QStringLiteral("Mob"), ScriptedReply::fault(QStringLiteral("operation script")));
    m_backOffice->script(QStringLiteral("POS.Get"), ScriptedReply::httpStatus(503, "action script"));
    // The action's script wins, then the operation's, then the handler answers.
    const HttpResult first = get();
    QCOMPARE(first.status, 503);
    QCOMPARE(first.body, QByteArray("action script"));
    QCOMPARE(faultStringOf(get().body), QStringLiteral("operation script"));
    const HttpResult normal = get();
    QCOMPARE(normal.status, 200);
    QVERIFY2(normal.body.contains("<MobResult><Mesa>1</Mesa></MobResult>"), normal.body.constData());
    // Scripted answers replace the handler, so of the three requests only the last one was
    // counted.
    QCOMPARE(calls, 1);
    m_backOffice->setMobHandler(QStringLiteral("POS.Get"), {});
}

// A write sent again with the same ComId must not run twice, while a read may. The number of
// expected calls also decides what else the test checks.
void TestStandInBackOffice::repeatedMobWritesRunOnce_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("sameComId");
    QTest::addColumn<int>("expectedCalls");

    QTest::newRow("write repeated under its ComId: first answer")
        << QStringLiteral("POS.Insert") << true << 1;
    QTest::newRow("partial close repeated: first answer") << QStringLiteral("POS.PartialClose") << true << 1;
    QTest::newRow("write under a new ComId: carried out again") << QStringLiteral("POS.Insert") << false << 2;
    QTest::newRow("read repeated: answered again") << QStringLiteral("POS.Get") << true << 2;
    // This action counts as a write only because the test registers it with setMobWriteAction().
    QTest::newRow("action marked as a write") << QStringLiteral("POS.Custom") << true << 1;
}

void TestStandInBackOffice::repeatedMobWritesRunOnce() {
    QFETCH(QString, action);
    QFETCH(bool, sameComId);
    QFETCH(int, expectedCalls);

    const QString session = login();
    // Leaves the login out of the record, since the number of requests is compared at the end.
    m_backOffice->clearRequests();
    int calls = 0;
    m_backOffice->setMobWriteAction(QStringLiteral("POS.Custom"));
    // The answer contains the running number of the call, so a handler that runs a second time
    // gives a different body: 1 in the first answer, 2 in the next.
    m_backOffice->setMobHandler(action, [&calls](const StandInBackOffice::MobCall&) {
        ++calls;
        return ScriptedReply::resultXml(QStringLiteral("<Numero>%1</Numero>").arg(calls));
    });
    const QString comId = PosComId::make(session);
    // Inside this function the lambda hides the member send(). It takes only the id, so the two
    // requests differ in nothing but the ComId.
    auto send = [&](const QString& id) {
        return post(
            PosEnvelope::full(session, id, action, QStringLiteral("1.0"), QStringLiteral("5")).toUtf8(),
            soapAction(QStringLiteral("Mob")));
    };
    const HttpResult first = send(comId);
    const HttpResult second = send(sameComId ? comId : PosComId::make(session));
    QCOMPARE(first.status, 200);
    QVERIFY(first.body.contains("&lt;Numero&gt;1&lt;"));
    QCOMPARE(second.status, 200);
    QCOMPARE(calls, expectedCalls);
    // The bodies must be equal exactly when the handler ran once, which ties the kept answer to
    // the first one and not just to any answer.
    QCOMPARE(second.body == first.body, expectedCalls == 1);
    if (expectedCalls == 1) {
        // Nor does a script waiting for the action hide the kept answer.
        m_backOffice->script(action, ScriptedReply::fault(QStringLiteral("Erro_Script")));
        // The script must be passed over, as the ComId is already known. It is then still waiting,
        // and init() clears it before the next row.
        QCOMPARE(send(comId).body, first.body);
        QCOMPARE(calls, 1);
    }
    m_backOffice->setMobHandler(action, {});
    m_backOffice->setMobWriteAction(QStringLiteral("POS.Custom"), false);
    // Repetitions are recorded although they run nothing: two requests are sent in every row, and
    // a third one where the kept answer is checked against the script.
    QCOMPARE(m_backOffice->requests().size(), expectedCalls == 1 ? 3 : 2);
}

// Covers a client that repeats a write before the first answer has arrived. The answer to the
// first request is held back for 3000 ms, and the same bytes, and so the same ComId, are sent
// again meanwhile.
void TestStandInBackOffice::lateMobWriteIsNotRepeated() {
    const QString session = login();
    int calls = 0;
    m_backOffice->setMobHandler(QStringLiteral("POS.Close"), [&calls](const StandInBackOffice::MobCall&) {
        // The document number comes from the call count, so a second run would show up as "FS
        // 1/2".
        ++calls;
        return ScriptedReply::resultXml(QStringLiteral("<Documento>FS 1/%1</Documento>").arg(calls));
    });
    m_backOffice->script(QStringLiteral("POS.Close"), ScriptedReply::delayed(3000));
    const QByteArray body = PosEnvelope::full(session, PosComId::make(session), QStringLiteral("POS.Close"),
                                              QStringLiteral("1.0"), QStringLiteral("77"))
                                .toUtf8();

    QNetworkRequest request(m_backOffice->endpoint());
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificate(m_certificate.certificate);
    request.setSslConfiguration(tls);
    request.setRawHeader("Content-Type", soapContentType);
    request.setRawHeader("SOAPAction", soapAction(QStringLiteral("Mob")));
    std::unique_ptr<QNetworkReply> late(m_http.post(request, body));
    // As with the delayed NV answer, the first request must have reached the server before it is
    // repeated.
    QSignalSpy received(m_backOffice.get(), &StandInBackOffice::requestReceived);
    QVERIFY(received.wait(10000));

    // The repetition while the first answer is still on its way: carried out once.
    const HttpResult repeated = post(body, soapAction(QStringLiteral("Mob")));
    // The repetition was answered while the first answer was still held back, so it does not have
    // to wait for the delay to end.
    QVERIFY(!late->isFinished());
    const HttpResult first = send(late.release());
    m_backOffice->setMobHandler(QStringLiteral("POS.Close"), {});
    QCOMPARE(calls, 1);
    QCOMPARE(first.status, 200);
    // Both requests get the same document, although the first one to be sent is the last to be
    // answered.
    QCOMPARE(repeated.body, first.body);
    QVERIFY(first.body.contains("FS 1/1"));
}

// The second column is compared with the whole line, so any change in the program's wording has to
// be made here too.
void TestStandInBackOffice::programSaysWhatItServes_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("faults");  // the line that says so; empty: none

    QTest::newRow("plain: no faults") << QStringList() << QString();
    QTest::newRow("--faults 12: said at start")
        << QStringList{"--faults", "12", "--fault-seed", "7"}
        << "faults on: 12% of the requests are lost, answered late, cut or answered with HTTP 500 (seed 7)";
}

// norvane-standin, as run by hand: it says at start what misbehaves and where its e-mail
// server listens, and that server answers with STARTTLS on offer.
void TestStandInBackOffice::programSaysWhatItServes() {
    // The program is declared after the directory and so destroyed first: if a check fails early,
    // the process is killed before its directory is removed.
    QFETCH(QStringList, arguments);
    QFETCH(QString, faults);
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("port"));
    QProcess program;
    // setProcessEnvironment() replaces the whole environment, so this starts from a copy of the
    // current one and adds a single variable.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVANE_STANDIN_SMTP_PASSWORD"), QStringLiteral("correio-de-teste"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(NORVANE_STANDIN_PROGRAM), arguments + QStringList{"--port", "0", "--port-file", portFile});
    QVERIFY(program.waitForStarted(5000));
    // The program creates this file itself in the new, empty directory, so its existence shows
    // that the start has got that far. The content is not read.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(portFile), 20000);
    QByteArray out;
    // Reading empties the process's buffer, so the pieces are collected in `out`. That also makes
    // it harmless that the macro evaluates its expression several times. Nothing is read
    // afterwards, so the lines checked below must have arrived by the time "listening on" is seen.
    QTRY_VERIFY((out += program.readAllStandardOutput()).contains("listening on"));
    const QStringList lines = QString::fromUtf8(out).split(u'\n');
    const QStringList faultLines = lines.filter(QStringLiteral("faults"));
    // Without fault arguments no line may contain the word "faults" at all.
    QCOMPARE(faultLines, faults.isEmpty() ? QStringList() : QStringList{faults});
    const QStringList mailLines = lines.filter(QStringLiteral("e-mail server: 127.0.0.1:"));
    QVERIFY2(mailLines.size() == 1, qPrintable(QString::fromUtf8(out)));
    QVERIFY(mailLines.first().contains(QStringLiteral("STARTTLS")));
    QVERIFY(mailLines.first().contains(QStringLiteral("user pos, password correio-de-teste")));
    const int port = mailLines.first().section(u':', 2, 2).section(u' ', 0, 0).toInt();
    QVERIFY(port > 0);
    QTcpSocket smtp;
    smtp.connectToHost(QHostAddress::LocalHost, quint16(port));
    QVERIFY(smtp.waitForConnected(5000));
    QByteArray greeting;
    // In SMTP the server speaks first, so the test waits for the greeting code 220 before it sends
    // EHLO.
    QTRY_VERIFY((greeting += smtp.readAll()).startsWith("220"));
    smtp.write("EHLO test\r\n");
    QByteArray offer;
    // The answer to EHLO has several lines and may arrive in pieces, so it is collected until the
    // wanted one is there.
    QTRY_VERIFY((offer += smtp.readAll()).contains("STARTTLS"));
    // Asks the program to end and then waits, so the test also fails when it does not stop within
    // 10 seconds.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

// Provides a main() with a QCoreApplication, whose event loop the network classes need, but
// without a GUI. The moc file is included below because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_GUILESS_MAIN(TestStandInBackOffice)
#include "tst_stand_in_back_office.moc"
