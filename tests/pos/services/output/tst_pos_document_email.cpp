#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>

#include "pos/services/config/preferences_store.h"
#include "pos/services/output/pos_document_email_payload.h"
#include "pos/services/output/pos_email_delivery_service.h"
#include "pos/services/output/pos_email_suggestion_service.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "services/base/norvane_config.h"
#include "smtp_test_server.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_document_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

namespace {

// An empty result stands for "nothing was thrown", so data rows can use an empty error for
// success.
QString failureOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

// The children go in as they are; values with & or < must already be escaped by the caller.
QString payloadRow(const QString& children) { return QStringLiteral("<Row>") + children + QStringLiteral("</Row>"); }

// `extra` goes in front, so a test can put its fields ahead of the standard ones. No port is
// included, which leaves the default to be seen, and the document is escaped so that it is the
// text of its field and not a child element.
QString complete(const QString& extra = {}) {
    return extra + QStringLiteral("<SmtpHost>mail.example</SmtpHost><SmtpUser>u</SmtpUser>"
                                  "<SmtpPassword>p</SmtpPassword><FromEmail>f@x.example</FromEmail>"
                                  "<DocumentXml>&lt;Doc/&gt;</DocumentXml>");
}

QString reply(const QString& body) { return QStringLiteral("<Envelope><Body>") + body + QStringLiteral("</Body></Envelope>"); }

// The decoded body of the part of `message` whose headers hold `header`.
QByteArray partOf(const QByteArray& message, const QByteArray& header) {
    const qsizetype at = message.indexOf(header);
    if (at < 0)
        return {};
    // The blank line ends the part's headers; the 4 steps over its two CRLF pairs.
    const qsizetype start = message.indexOf("\r\n\r\n", at) + 4;
    // Base64 has no hyphen, so the first line starting with "--" is the boundary after this part.
    // Line breaks within the body are skipped by the decoder.
    const qsizetype end = message.indexOf("\r\n--", start);
    return QByteArray::fromBase64(message.mid(start, end - start));
}

}  // namespace

class TestPosDocumentEmail : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void payloadReading_data();
    void payloadReading();
    void subjectAndFileName_data();
    void subjectAndFileName();
    void bodiesEscapeWhatTheyShow();
    void addressRule_data();
    void addressRule();
    void addressesInReplies();
    void rememberedAddresses();
    void suggestionsFromTheBackOffice();
    void sendReachesTheSmtpServer_data();
    void sendReachesTheSmtpServer();
    void sendFailures_data();
    void sendFailures();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    TestCertificate m_trusted;
    // Made like the other certificate but never installed as a CA, so a server using it fails
    // verification.
    TestCertificate m_untrusted;
    std::unique_ptr<StandInBackOffice> m_backOffice;
};

void TestPosDocumentEmail::initTestCase() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_trusted = TestCertificate::create(m_dir->path());
    QVERIFY(m_trusted.isValid());
    // A directory of its own keeps the second certificate's files from meeting those of the first.
    QDir(m_dir->path()).mkdir(QStringLiteral("other"));
    m_untrusted = TestCertificate::create(m_dir->filePath(QStringLiteral("other")));
    QVERIFY(m_untrusted.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_trusted.certificatePath), 1);
}

// One file per test function, so remembered addresses cannot leak from one test into another. The
// rows of a data-driven test do share theirs.
void TestPosDocumentEmail::init() {
    PreferencesStore::setFilePath(m_dir->filePath(QStringLiteral("prefs-%1.ini").arg(QTest::currentTestFunction())));
}

// Also runs after tests that never made a server; resetting an empty pointer does nothing.
void TestPosDocumentEmail::cleanup() {
    m_backOffice.reset();
    PreferencesStore::setFilePath({});
}

// A row has either an error or a port: with an error the port is not looked at and is given as 0.
void TestPosDocumentEmail::payloadReading_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("port");
    QTest::newRow("port before the host") << reply(payloadRow(complete(QStringLiteral("<Port>2525</Port>"))))
                                          << QString() << 2525;
    // An unreadable port is no error; it falls back to 587, the same as when the port is absent.
    QTest::newRow("port not a number") << reply(payloadRow(complete(QStringLiteral("<Port>abc</Port>")))) << QString()
                                       << 587;
    QTest::newRow("Port before SmtpPort wins")
        << reply(payloadRow(QStringLiteral("<Port>25</Port><SmtpPort>465</SmtpPort>") + complete())) << QString() << 25;
    // The data set is escaped as a whole, so parsing the envelope only yields a text that has to
    // be parsed again to reach the row.
    QTest::newRow("row held as text in a data set")
        << reply(QStringLiteral("<Result>") +
                 payloadRow(complete()).prepend(QStringLiteral("<NewDataSet>")).append(QStringLiteral("</NewDataSet>")).toHtmlEscaped() +
                 QStringLiteral("</Result>"))
        << QString() << 587;
    // Each embedded document is escaped once more than the one around it, so the row itself is
    // escaped three times. The search stops before that depth and reports that there was no data.
    QTest::newRow("three levels down is not looked at")
        << reply(QStringLiteral("<R>") +
                 TestSupport::escapedXml(QStringLiteral("<NewDataSet><A>") +
                                         TestSupport::escapedXml(QStringLiteral("<NewDataSet><B>") +
                                                                 TestSupport::escapedXml(QStringLiteral("<NewDataSet>") +
                                                                                         payloadRow(complete()) +
                                                                                         QStringLiteral("</NewDataSet>")) +
                                                                 QStringLiteral("</B></NewDataSet>")) +
                                         QStringLiteral("</A></NewDataSet>")) +
                 QStringLiteral("</R>"))
        << QStringLiteral("O servidor não devolveu os dados de envio.") << 0;
    // The row here is complete and could be used, yet the error is reported, with the blanks
    // around it removed.
    QTest::newRow("an error element wins")
        << reply(QStringLiteral("<Erro> Documento inexistente </Erro>") + payloadRow(complete()))
        << QStringLiteral("Documento inexistente") << 0;
    // The XML is missing as well, so this also fixes the order: the password is reported before
    // the document.
    QTest::newRow("no password")
        << reply(payloadRow(QStringLiteral("<SmtpHost>h</SmtpHost><SmtpUser>u</SmtpUser><FromEmail>f</FromEmail>")))
        << QStringLiteral("Falta a senha SMTP.") << 0;
    // Everything else is missing too; the host is the first field to be reported, and an empty
    // element counts as missing.
    QTest::newRow("no host comes first") << reply(payloadRow(QStringLiteral("<SmtpHost></SmtpHost>")))
                                         << QStringLiteral("Falta o servidor SMTP.") << 0;
    QTest::newRow("no XML") << reply(payloadRow(QStringLiteral("<SmtpHost>h</SmtpHost><SmtpUser>u</SmtpUser>"
                                                               "<SmtpPassword>p</SmtpPassword><FromEmail>f</FromEmail>")))
                            << QStringLiteral("Falta o XML do documento.") << 0;
}

void TestPosDocumentEmail::payloadReading() {
    // From here on this variable hides the helper function reply(); the rows have already wrapped
    // the text.
    QFETCH(QString, reply);
    QFETCH(QString, error);
    QFETCH(int, port);
    // Stays empty when reading throws, so it may only be used when no error is expected.
    std::optional<PosDocumentEmailPayload> payload;
    QCOMPARE(failureOf([&] { payload.emplace(PosDocumentEmailPayload::fromSoapResponse(reply)); }), error);
    if (error.isEmpty()) {
        QCOMPARE(payload->smtpPort, port);
        QCOMPARE(payload->smtpPassword, QStringLiteral("p"));
        QCOMPARE(payload->documentXml, QStringLiteral("<Doc/>"));
        // Wipes the password from the payload, which otherwise holds it in memory for as long as
        // it lives.
        payload->clearSecrets();
        QVERIFY(payload->smtpPassword.isEmpty());
    }
}

void TestPosDocumentEmail::subjectAndFileName_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("xmlName");
    QTest::addColumn<bool>("implicitTls");
    // With a label, the file name comes from the label alone: blank and slash become underscores
    // and the company is left out.
    QTest::newRow("label and company")
        << "<DocumentLabel>FT A/12</DocumentLabel><CompanyName>Loja</CompanyName><SmtpSecure>1</SmtpSecure>"
           "<SmtpSecurity>ssl</SmtpSecurity>"
        << "FT A/12 - Loja" << "FT_A_12.xml" << true;
    // The blank series is skipped and leaves no double space. Without a label the file is named
    // after the whole subject, and "TLS" means an upgrade after connecting, not TLS from the first
    // byte.
    QTest::newRow("type and number without a label")
        << "<DocumentType>FT</DocumentType><DocumentSeries> </DocumentSeries><DocumentNumber>12</DocumentNumber>"
           "<CompanyName>Loja</CompanyName><SmtpSecure>sim</SmtpSecure><SmtpSecurity>TLS</SmtpSecurity>"
        << "FT 12 - Loja" << "FT_12_-_Loja.xml" << false;
    // SmtpSecure 0 outweighs the SSL setting. With no subject to build a name from, the file gets
    // a fixed one.
    QTest::newRow("nothing at all") << "<SmtpSecure>0</SmtpSecure><SmtpSecurity>SSL</SmtpSecurity>" << ""
                                    << "documento.xml" << false;
}

void TestPosDocumentEmail::subjectAndFileName() {
    QFETCH(QString, fields);
    QFETCH(QString, subject);
    QFETCH(QString, xmlName);
    QFETCH(bool, implicitTls);
    const PosDocumentEmailPayload payload = PosDocumentEmailPayload::fromSoapResponse(reply(payloadRow(complete(fields))));
    QCOMPARE(payload.subject(), subject);
    QCOMPARE(payload.xmlFileName(), xmlName);
    QCOMPARE(payload.implicitTls(), implicitTls);
}

// The company, the label and the promotional footer are escaped in the HTML body; the plain
// body ends after the two sentences without a footer; header texts lose CR and LF.
void TestPosDocumentEmail::bodiesEscapeWhatTheyShow() {
    // After the XML is read the company is "A&B <Lda>". Escaping in the HTML body is thus a
    // second, separate step and not what is left over from the reply.
    const PosDocumentEmailPayload payload = PosDocumentEmailPayload::fromSoapResponse(reply(payloadRow(
        complete(QStringLiteral("<CompanyName>A&amp;B &lt;Lda&gt;</CompanyName><DocumentLabel>FS 1</DocumentLabel>")))));
    // The footer is a list of lines; each is escaped by itself and then joined with <br>, so the
    // breaks stay markup while the text does not.
    const QString html = PosEmailDeliveryService::htmlBody(payload, {QStringLiteral("<script>x</script>"), QStringLiteral("Até já")});
    QVERIFY(html.contains(QStringLiteral("emitido por A&amp;B &lt;Lda&gt;.")));
    QVERIFY(html.contains(QStringLiteral("&lt;script&gt;x&lt;/script&gt;<br>\nAté já")));
    QVERIFY(!html.contains(QStringLiteral("<script>")));
    // Plain text shows the characters themselves; escaping here would put &lt; in front of the
    // reader.
    QCOMPARE(PosEmailDeliveryService::plainBody(payload, {}),
             QStringLiteral("Segue em anexo o documento FS 1 emitido por A&B <Lda>.\n\n"
                            "Este envio é efetuado por conta da empresa emissora.\n"));
    // Without the line break the rest stays part of the same header and cannot start a Bcc header
    // of its own.
    QCOMPARE(PosEmailDeliveryService::headerText(QStringLiteral("FS 1\r\nBcc: x@y.example")),
             QByteArray("FS 1Bcc: x@y.example"));
    // A character outside ASCII makes the whole text one encoded word of Base64 over UTF-8, since
    // header lines may carry only ASCII.
    QCOMPARE(PosEmailDeliveryService::headerText(QStringLiteral("Fatura n.º 1")),
             "=?UTF-8?B?" + QStringLiteral("Fatura n.º 1").toUtf8().toBase64() + "?=");
}

// Invalid rows each break one rule, so a failing row names the rule that changed.
void TestPosDocumentEmail::addressRule_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << "ana@loja.example" << true;
    QTest::newRow("trimmed") << "  ana@loja.example " << true;
    QTest::newRow("doubled dots in the local part") << "a..b@loja.example" << true;
    QTest::newRow("blank inside") << "an a@loja.example" << false;
    QTest::newRow("no at") << "ana.loja.example" << false;
    QTest::newRow("domain without a dot") << "ana@localhost" << false;
    QTest::newRow("label ending in a hyphen") << "ana@loja-.example" << false;
    // A domain label may have at most 63 characters; this one is just over.
    QTest::newRow("label of 64 characters") << QStringLiteral("ana@%1.example").arg(QString(64, u'a')) << false;
    // "@loja.example" has 13 characters, so a local part of 242 makes 255 in all and is refused.
    // The next row has 241, makes 254 and passes, which also shows that the local part has no
    // shorter limit of its own.
    QTest::newRow("255 characters") << QStringLiteral("%1@loja.example").arg(QString(255 - 13, u'a')) << false;
    QTest::newRow("254 characters") << QStringLiteral("%1@loja.example").arg(QString(254 - 13, u'a')) << true;
}

void TestPosDocumentEmail::addressRule() {
    QFETCH(QString, address);
    QFETCH(bool, valid);
    QCOMPARE(PosEmailSuggestionService::isValidEmailAddress(address), valid);
}

void TestPosDocumentEmail::addressesInReplies() {
    // The address sits in an element whose name only begins with "Email", inside text that gets
    // escaped twice below.
    const QString inner = QStringLiteral("<Ficha><EmailFaturacao>conta@cliente.example</EmailFaturacao></Ficha>");
    const QString twoDown = QStringLiteral("<R><A>") +
                            TestSupport::escapedXml(QStringLiteral("<B>") + TestSupport::escapedXml(inner) +
                                                    QStringLiteral("</B>")) +
                            QStringLiteral("</A><Email>Conta@Cliente.example; outra@cliente.example</Email></R>");
    QCOMPARE(PosEmailSuggestionService::emailsFromXmlResponse(twoDown),
             (QStringList{QStringLiteral("conta@cliente.example"), QStringLiteral("outra@cliente.example")}));
    // Text that is not XML is still searched for addresses, and "bad@nodot" falls out because its
    // domain has no dot.
    QCOMPARE(PosEmailSuggestionService::emailsFromXmlResponse(QStringLiteral("not xml: x@y.example, bad@nodot")),
             QStringList{QStringLiteral("x@y.example")});
    // Blanks go, but the country prefix stays.
    QCOMPARE(PosEmailSuggestionService::normalizeVat(QStringLiteral("PT 123 456 789")), QStringLiteral("PT123456789"));
    // The number of the anonymous consumer is recognised behind its prefix as well, and a prefix
    // without digits is no number at all.
    QVERIFY(!PosEmailSuggestionService::hasRealVat(QStringLiteral("PT999999990")));
    QVERIFY(!PosEmailSuggestionService::hasRealVat(QStringLiteral("PT")));
    QVERIFY(PosEmailSuggestionService::hasRealVat(QStringLiteral("PT123456789")));
}

// Nine distinct sends keep the eight newest, newest first; a repeat moves to the front as
// sent; a customer with a record, the anonymous consumer and an invalid address leave
// nothing.
void TestPosDocumentEmail::rememberedAddresses() {
    PosEmailSuggestionResult result;
    result.vat = QStringLiteral("PT123456789");
    // c1 to c9 are sent in turn. With room for eight, c1 is pushed out and c9 to c2 remain, which
    // is what the loop below builds.
    for (int i = 1; i <= 9; ++i)
        PosEmailSuggestionService::rememberManualEmail(QStringLiteral("c%1@x.example").arg(i), result);
    QStringList expected;
    for (int i = 9; i >= 2; --i)
        expected.append(QStringLiteral("c%1@x.example").arg(i));
    QCOMPARE(PosEmailSuggestionService::remembered(result.vat), expected);
    // The list is kept in the preferences under a name that ends in the tax number, one entry per
    // customer.
    QVERIFY(PreferencesStore::text(QStringLiteral("pos_document_email_by_vat_PT123456789")));
    // Trimmed and compared without regard to case, this is c5 again. It moves to the front in its
    // new spelling, and since the old entry goes, the list stays at 8 and c2 is not lost.
    PosEmailSuggestionService::rememberManualEmail(QStringLiteral(" C5@X.example "), result);
    QCOMPARE(PosEmailSuggestionService::remembered(result.vat).first(), QStringLiteral("C5@X.example"));
    QCOMPARE(PosEmailSuggestionService::remembered(result.vat).size(), 8);

    // The fields are candidates, entityFound and vat. The first two cases use a valid address, so
    // only the record or the anonymous number can stop them; the third has a usable number, so
    // only the address can.
    PosEmailSuggestionResult withRecord{{}, true, QStringLiteral("500000000")};
    PosEmailSuggestionService::rememberManualEmail(QStringLiteral("a@x.example"), withRecord);
    PosEmailSuggestionResult anonymous{{}, false, QStringLiteral("999999990")};
    PosEmailSuggestionService::rememberManualEmail(QStringLiteral("a@x.example"), anonymous);
    PosEmailSuggestionResult other{{}, false, QStringLiteral("500000001")};
    PosEmailSuggestionService::rememberManualEmail(QStringLiteral("not an address"), other);
    QVERIFY(PosEmailSuggestionService::remembered(QStringLiteral("500000000")).isEmpty());
    QVERIFY(PosEmailSuggestionService::remembered(QStringLiteral("999999990")).isEmpty());
    QVERIFY(PosEmailSuggestionService::remembered(QStringLiteral("500000001")).isEmpty());
}

void TestPosDocumentEmail::suggestionsFromTheBackOffice() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_trusted));
    GlobalData data = TestSupport::demoPosData(*m_backOffice);
    // The user name has the form of an address, which is why it appears as a candidate of its own
    // below.
    data.userName = QStringLiteral("caixa@restaurante.example");
    const Row customer = ErpDemoData::entities().first();
    PosInvoice invoice;
    invoice.customer.vat = customer.value(u"Contribuinte");

    const PosEmailSuggestionResult found = TestSupport::waitFor(PosEmailSuggestionService::resolve(data, invoice));
    QVERIFY(found.entityFound);
    // The whole list is compared, so the order counts too: the user first, then the address from
    // the customer's record, each with the label that tells where it came from.
    QCOMPARE(found.candidates,
             (QList<PosEmailCandidate>{{QStringLiteral("caixa@restaurante.example"), QStringLiteral("Utilizador")},
                                       {customer.value(u"Codigo").toLower() + QStringLiteral("@clientes.example"),
                                        QStringLiteral("Ficha do cliente")}}));

    // The blanks differ from the stored "PT123456789"; both must come down to the same form for
    // the remembered address to be found.
    invoice.customer.vat = QStringLiteral("PT 123 456 789");
    PosEmailSuggestionService::rememberManualEmail(QStringLiteral("guardado@x.example"),
                                                   {{}, false, QStringLiteral("PT123456789")});
    const PosEmailSuggestionResult unknown = TestSupport::waitFor(PosEmailSuggestionService::resolve(data, invoice));
    QVERIFY(!unknown.entityFound);
    QCOMPARE(unknown.vat, QStringLiteral("PT123456789"));
    // Only the last place is checked: a remembered address comes after the other suggestions.
    QCOMPARE(unknown.candidates.last(), (PosEmailCandidate{QStringLiteral("guardado@x.example"), QStringLiteral("Guardado no POS")}));
}

// A document goes to the local SMTP server over STARTTLS with the login of the payload:
// sender, recipient, encoded subject, both bodies and the two attachments as sent.
void TestPosDocumentEmail::sendReachesTheSmtpServer_data() {
    QTest::addColumn<bool>("implicitTls");
    QTest::newRow("STARTTLS (secure, \"TLS\")") << false;
    QTest::newRow("TLS from the first byte (secure, \"SSL\")") << true;
}

// The SMTP account travels the same way as in use: the test server's port goes into the back
// office's reply, and the service learns it only from there.
void TestPosDocumentEmail::sendReachesTheSmtpServer() {
    QFETCH(bool, implicitTls);
    SmtpTestServer smtp;
    // The login set here must match the one in the account the back office hands out, or the
    // server turns the sender away.
    QVERIFY(smtp.start(&m_trusted, QStringLiteral("pos"), QStringLiteral("segredo"), implicitTls));
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    StandInSmtpAccount account;
    account.port = smtp.port();
    // Different capitals on purpose: "ssl" and "TLS" also have to be understood regardless of
    // case.
    account.security = implicitTls ? QStringLiteral("ssl") : QStringLiteral("TLS");
    installPosDocumentActions(*m_backOffice, account);
    QVERIFY(m_backOffice->listen(m_trusted));
    const GlobalData data = TestSupport::demoPosData(*m_backOffice);
    PosInvoice invoice;
    // The blanks and leading zeros have to go before the back office is asked, which the check for
    // "7" below confirms.
    invoice.documentId = QStringLiteral(" 007 ");
    // Over 3000 bytes need many lines of Base64, so the comparison further down also covers how
    // the lines are split and joined.
    const QByteArray pdf = QByteArray("%PDF-1.4 made up\n") + QByteArray(3000, 'x');

    QCOMPARE(failureOf([&] {
                 TestSupport::waitFor(PosEmailDeliveryService::sendInvoice(
                     data, invoice, QStringLiteral("EN"), pdf, QStringLiteral("pos_FS_A_7.pdf"),
                     QStringLiteral("cliente@destino.example"), {QStringLiteral("Promoção <já>")}));
             }),
             QString());
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("ReadDocumentEmailPayload")).content.value(u"Document"),
             QStringLiteral("7"));
    const QList<QByteArray> messages = smtp.messages();
    QCOMPARE(messages.size(), 1);
    const QByteArray message = messages.first();
    // The test server puts the SMTP envelope in front of the message, so the real recipient is
    // checked apart from the To header.
    QVERIFY(message.startsWith("MAIL FROM: pos@restaurante.example\nRCPT TO: cliente@destino.example\n"));
    QVERIFY(message.contains("From: \"Restaurante Demo, Lda.\" <pos@restaurante.example>\r\n"));
    QVERIFY(message.contains("To: <cliente@destino.example>\r\n"));
    // Pure ASCII, so the subject is sent readable and not as an encoded word.
    QVERIFY(message.contains("Subject: FS A/7 - Restaurante Demo, Lda.\r\n"));
    // The password belongs in the login alone and must not turn up in what the recipient gets.
    QVERIFY(!message.contains("segredo"));
    QVERIFY(message.contains("filename=\"pos_FS_A_7.pdf\""));
    QVERIFY(message.contains("filename=\"FS_A_7.xml\""));
    QCOMPARE(partOf(message, "Content-Type: application/pdf"), pdf);
    QCOMPARE(partOf(message, "Content-Type: application/xml"),
             QByteArray("<Documento><Talao>7</Talao><Total>6,30</Total></Documento>"));
    // The same footer line is escaped in the HTML part and unchanged in the plain one, where it
    // also has to be the last line.
    QVERIFY(QString::fromUtf8(partOf(message, "Content-Type: text/html")).contains(QStringLiteral("Promoção &lt;já&gt;")));
    QVERIFY(QString::fromUtf8(partOf(message, "Content-Type: text/plain")).endsWith(QStringLiteral("\nPromoção <já>\n")));
}

// "password" is what the back office hands out; the SMTP server always expects "segredo", so only
// the first row fails at the login.
void TestPosDocumentEmail::sendFailures_data() {
    QTest::addColumn<QString>("server");  // "trusted", "untrusted", "plain"
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("documentId");
    QTest::addColumn<QString>("error");
    // What follows the prefix in this row and the next two is libcurl's own wording, so an update
    // of that library can change the expected text.
    QTest::newRow("wrong password") << "trusted" << "errada" << "7" << "Falha no envio do email: Login denied";
    QTest::newRow("untrusted certificate") << "untrusted" << "segredo" << "7"
                                           << "Falha no envio do email: SSL peer certificate or SSH remote key was not OK";
    QTest::newRow("server that cannot encrypt") << "plain" << "segredo" << "7"
                                                << "Falha no envio do email: Requested SSL level failed";
    // "12a" is not a number, so it cannot be an internal document id. The message has no sending
    // prefix because the failure is not one of the mail server.
    QTest::newRow("no internal id") << "trusted" << "segredo" << "12a" << "Falta o ID interno do documento.";
}

// Each failure has its message, never shows the password, and nothing was delivered.
void TestPosDocumentEmail::sendFailures() {
    QFETCH(QString, server);
    QFETCH(QString, password);
    QFETCH(QString, documentId);
    QFETCH(QString, error);
    SmtpTestServer smtp;
    // Without a certificate the server cannot offer encryption. The back office below always uses
    // the trusted one, so in the certificate rows only the connection to the SMTP server can fail.
    QVERIFY(smtp.start(server == u"plain" ? nullptr : server == u"untrusted" ? &m_untrusted : &m_trusted,
                       QStringLiteral("pos"), QStringLiteral("segredo")));
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    StandInSmtpAccount account;
    account.port = smtp.port();
    account.password = password;
    installPosDocumentActions(*m_backOffice, account);
    QVERIFY(m_backOffice->listen(m_trusted));
    const GlobalData data = TestSupport::demoPosData(*m_backOffice);
    PosInvoice invoice;
    invoice.documentId = documentId;
    const QString failure = failureOf([&] {
        TestSupport::waitFor(PosEmailDeliveryService::sendInvoice(data, invoice, QStringLiteral("PT"), "%PDF",
                                                                  QStringLiteral("pos_x.pdf"),
                                                                  QStringLiteral("cliente@destino.example"), {}));
    });
    // Only the start is compared, since more detail may follow; on a mismatch the full text is
    // printed.
    QVERIFY2(failure.startsWith(error), qPrintable(failure));
    // Looks for the password used in this row, "errada" in the first, since error texts can end up
    // on a screen or in a log.
    QVERIFY(!failure.contains(password));
    // The message must not have gone out before the error was reported, and not without encryption
    // as a way round it.
    QVERIFY(smtp.messages().isEmpty());
}

QTEST_MAIN(TestPosDocumentEmail)
#include "tst_pos_document_email.moc"
