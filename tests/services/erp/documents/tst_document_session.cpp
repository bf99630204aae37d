#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "screen_test_setup.h"
#include "services/base/norvane_config.h"
#include "services/erp/documents/document_commands.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_loading.h"
#include "services/erp/documents/document_payment.h"
#include "services/erp/documents/document_session.h"
#include "services/erp/documents/document_sub_records.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_erp_document_actions.h"
#include "stand_in_erp_document_sections.h"
#include "test_certificate.h"
#include "wait_for.h"

namespace {

// How the back office answers a write.
enum class Outcome { Confirmed, NotConfirmed, Error };

// Sent by the scripted refusal and expected back word for word in the exception.
const QString kLocked = QStringLiteral("Documento bloqueado.");

}  // namespace

// Stands after the unnamed namespace because the macro has to be used at global scope; the enum is
// still visible there.
Q_DECLARE_METATYPE(Outcome)

// The writes of an open document, one session step each, against the stand-in's document
// store: each write the back office confirms confirmed, not confirmed and refused, and
// what each sends as the stand-in received it, numbers written by the one reader.
class TestDocumentSession : public QObject {
    Q_OBJECT

private slots:
    // Qt Test knows these three by name: the first runs once, the other two around each data row.
    // Renamed, they would run as ordinary tests.
    void initTestCase();
    void init();
    void cleanup();
    void confirmedWrites_data();
    void confirmedWrites();
    void unconfirmedRuleWrites_data();
    void unconfirmedRuleWrites();
    void lineNumbersAsSent_data();
    void lineNumbersAsSent();
    void typedLineNumbers_data();
    void typedLineNumbers();
    void paymentAmountAsSent_data();
    void paymentAmountAsSent();
    void tabCommands_data();
    void tabCommands();
    void readsWithoutRows();

private:
    // Gives the session steps their way to the back office: they take a function and do not know
    // the service.
    DocumentLookups::Execute execute() const;
    DocumentLookups::Lookup lookup() const;
    void script(const QString& action, Outcome outcome);
    Row formValues() const;
    ReceivedRequest lastRequestOf(const QString& action) const {
        return TestSupport::lastRequestOf(*m_backOffice, action);
    }

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // Kept besides the back office because the tests set unconfirmed answers on it and read its
    // payments and seals.
    std::shared_ptr<ErpDocumentSections> m_sections;
    std::unique_ptr<NorvaneService> m_service;
    NorvaneSession m_session;
    QString m_number;  // an open document of the store
};

// The certificate is created once and used by every back office that init starts. It has to be
// installed before the service can accept their connections.
void TestDocumentSession::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

// The action handlers are installed before the back office starts to listen, and the service takes
// its endpoint only afterwards.
void TestDocumentSession::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpReadActions(*m_backOffice);
    installErpDocumentActions(*m_backOffice);
    m_sections = installErpDocumentSectionActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_session = TestSupport::soloSession(*m_backOffice);
    m_number.clear();
    // Takes the first document in the state Aberto: the close test expects to see it go from there
    // to Fechado, and a write that is refused to leave it there.
    for (const Row& document : ErpDemoData::documents()) {
        if (document.value(u"Estado") == u"Aberto") {
            m_number = document.value(u"Documento");
            break;
        }
    }
    QVERIFY(!m_number.isEmpty());
}

// The service goes first, while the back office it talks to still exists, and the sections last.
void TestDocumentSession::cleanup() {
    m_service.reset();
    m_backOffice.reset();
    m_sections.reset();
}

// The host's client: the document's close and update also send the fields left empty.
DocumentLookups::Execute TestDocumentSession::execute() const {
    // The function captures its own copies and not this object. The QPointer turns null when the
    // service is deleted, so a call that outlives the test does not hold a dangling pointer.
    const QPointer<NorvaneService> service(m_service.get());
    const NorvaneSession session = m_session;
    return [service, session](QString action, QString query, Row fields) {
        // Worked out before the call below moves the action away; afterwards its text could no
        // longer be relied on.
        const bool blanks = DocumentCommands::sendsBlankFields(action);
        return ErpRecords::execute(service, session, std::move(action), std::move(query), std::move(fields), blanks);
    };
}

DocumentLookups::Lookup TestDocumentSession::lookup() const {
    const QPointer<NorvaneService> service(m_service.get());
    const NorvaneSession session = m_session;
    return [service, session](QString action, QString text) {
        return ErpRecords::lookup(service, session, std::move(action), std::move(text));
    };
}

void TestDocumentSession::script(const QString& action, Outcome outcome) {
    if (outcome == Outcome::NotConfirmed) {
        ErpDocumentStore::setUnconfirmed(*m_backOffice, action);
        m_sections->setUnconfirmed(action);
    }
    if (outcome == Outcome::Error)
        m_backOffice->script(action, ScriptedReply::errorRow(TestSupport::errorRow(kLocked, QStringLiteral("LOCKED"))));
}

// The document as the store holds it now, with its number under Documento. Tests add the fields of
// their command on top of it.
Row TestDocumentSession::formValues() const {
    Row values = ErpDocumentStore::document(*m_backOffice, m_number);
    values.insert(QStringLiteral("Documento"), m_number);
    return values;
}

void TestDocumentSession::confirmedWrites_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("error");  // empty: confirmed

    // Pairs each step with the text expected when the back office answers without confirming. The
    // other two outcomes do not depend on the step: no error, or the scripted refusal.
    const struct {
        const char* step;
        QString notConfirmed;
    } steps[] = {
        {"line create", DocumentLineRules::creationNotConfirmedText()},
        {"close", DocumentCommands::closeNotConfirmedText()},
        {"payment", DocumentPayment::unconfirmedText()},
        {"duplicates",
         QStringLiteral("O servidor não confirmou a alteração das duplicatas. Consulte a lista antes de repetir.")},
        {"file", QStringLiteral("O servidor não confirmou o ficheiro. Atualize a lista antes de repetir.")},
    };
    // Five steps with three outcomes each give fifteen rows.
    for (const auto& [step, notConfirmed] : steps) {
        const QString name = QString::fromLatin1(step);
        QTest::newRow(qPrintable(name + QStringLiteral(": confirmed"))) << name << Outcome::Confirmed << QString();
        QTest::newRow(qPrintable(name + QStringLiteral(": not confirmed")))
            << name << Outcome::NotConfirmed << notConfirmed;
        QTest::newRow(qPrintable(name + QStringLiteral(": refused"))) << name << Outcome::Error << kLocked;
    }
}

// A step returns what the back office confirmed or throws; an answer that does not
// confirm its write is never taken for done.
void TestDocumentSession::confirmedWrites() {
    QFETCH(QString, step);
    QFETCH(Outcome, outcome);
    QFETCH(QString, error);
    // The last branch stands for the file step, here as in the chain of calls below, so a new step
    // needs a branch in both or it runs as a file.
    const QString action = step == u"line create" ? QStringLiteral("Document.Line.Create")
                           : step == u"close"     ? QStringLiteral("Document.Close")
                           : step == u"payment"   ? DocumentPayment::action()
                           : step == u"duplicates" ? QStringLiteral("Document.Duplicate.Create")
                                                   : QStringLiteral("Document.File.Save");
    // Has to come before the step, since the answer is decided when the request arrives.
    script(action, outcome);
    // Read before the write, to compare with the number of lines after it.
    const int linesBefore = ErpDocumentStore::lines(*m_backOffice, m_number).size();
    QString raised;
    try {
        if (step == u"line create") {
            const Row line{{QStringLiteral("Referencia"), QStringLiteral("ART002")},
                           {QStringLiteral("Quantidade"), QStringLiteral("2")},
                           {QStringLiteral("Preco"), QStringLiteral("1,50")}};
            const QString id = TestSupport::waitFor(DocumentSession::createLine(execute(), m_number, line));
            // The document starts with one line, so the line created gets the number 2. When the
            // step throws, this comparison is skipped and the message is checked below instead.
            QCOMPARE(id, QStringLiteral("2"));
        } else if (step == u"close") {
            TestSupport::waitFor(DocumentSession::close(execute(), m_number, formValues()));
        } else if (step == u"payment") {
            Row values = formValues();
            values.insert(QStringLiteral("Pagamento_Data"), QStringLiteral("2026-03-31"));
            values.insert(QStringLiteral("Pagamento_Forma"), QStringLiteral("NU"));
            values.insert(QStringLiteral("Pagamento_Valor"), QStringLiteral("10,00"));
            // Paying tells an unconfirmed answer by returning false, where the other steps throw.
            // Turned into an exception, it goes through the same check as they do.
            if (!TestSupport::waitFor(DocumentSession::pay(execute(), m_number, values)))
                throw NorvaneException(DocumentPayment::unconfirmedText());
        } else if (step == u"duplicates") {
            Row values = formValues();
            values.insert(QStringLiteral("Duplicata_Quantidade"), QStringLiteral("3"));
            values.insert(QStringLiteral("Duplicata_Inicio"), QStringLiteral("2026-04-01"));
            values.insert(QStringLiteral("Duplicata_Espacamento"), QStringLiteral("15"));
            values.insert(QStringLiteral("Duplicata_Valor"), QStringLiteral("30,00"));
            const QList<Row> answer =
                TestSupport::waitFor(DocumentSession::createDuplicates(execute(), m_number, values));
            // Creating the duplicates only hands back the rows; whether they confirm the write is
            // decided here, against the document's number and the 3 duplicates asked for.
            DocumentSubRecords::requireDuplicatesConfirmed(answer, m_number, 3);
        } else {
            // The blanks around the description are there to be trimmed: the request must carry
            // Guia.
            const Row fields = DocumentSubRecords::fileFields(m_number, QStringLiteral("guia.pdf"),
                                                              QStringLiteral("application/pdf"),
                                                              QStringLiteral(" Guia "), QByteArray("%PDF-1.4 guia"));
            TestSupport::waitFor(DocumentSession::attachFile(execute(), m_number, fields));
        }
    } catch (const NorvaneException& e) {
        raised = e.rawMessage();
    }
    QCOMPARE(raised, error);
    // Exactly one request, also after a refusal or an unconfirmed answer: the step must not send
    // the write again by itself.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, action), 1);
    const ReceivedRequest sent = lastRequestOf(action);
    // The document's number travels twice, as the query and as a field.
    QCOMPARE(sent.content.value(u"Query"), m_number);
    QCOMPARE(sent.content.value(u"Documento"), m_number);
    // What the store did with it: a write refused did nothing; one not confirmed may
    // still have been carried out (the payment here), which is why it is never repeated
    // unseen.
    if (step == u"line create")
        QCOMPARE(ErpDocumentStore::lines(*m_backOffice, m_number).size(),
                 linesBefore + (outcome == Outcome::Confirmed ? 1 : 0));
    if (step == u"close")
        QCOMPARE(ErpDocumentStore::document(*m_backOffice, m_number).value(u"Estado"),
                 outcome == Outcome::Confirmed ? QStringLiteral("Fechado") : QStringLiteral("Aberto"));
    if (step == u"payment")
        QCOMPARE(m_sections->payments(m_number).size(), outcome == Outcome::Error ? 0 : 1);
    // The content travels as Base64 text and has to decode to the same bytes. An unconfirmed file
    // is checked too, because what was sent does not depend on the answer.
    if (step == u"file" && outcome != Outcome::Error) {
        QCOMPARE(sent.content.value(u"Ficheiro_Descricao"), QStringLiteral("Guia"));
        QCOMPARE(QByteArray::fromBase64(sent.content.value(u"Ficheiro_Conteudo").toLatin1()),
                 QByteArray("%PDF-1.4 guia"));
    }
}

void TestDocumentSession::unconfirmedRuleWrites_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("refused");

    // Only two outcomes for each step, since these writes have no unconfirmed case to tell apart.
    for (const char* step : {"line update", "line delete", "seal", "cancel"}) {
        QTest::newRow(qPrintable(QString::fromLatin1(step) + QStringLiteral(": answered"))) << step << false;
        QTest::newRow(qPrintable(QString::fromLatin1(step) + QStringLiteral(": refused"))) << step << true;
    }
}

// The writes without a confirmation rule: an answer without an error is done; a refusal
// throws and leaves the store as it was.
void TestDocumentSession::unconfirmedRuleWrites() {
    QFETCH(QString, step);
    QFETCH(bool, refused);
    const QString action = step == u"line update"   ? QStringLiteral("Document.Line.Update")
                           : step == u"line delete" ? QStringLiteral("Document.Line.Delete")
                           : step == u"seal"        ? QStringLiteral("Document.Seal.Save")
                                                    : QStringLiteral("Document.Cancel");
    if (refused)
        script(action, Outcome::Error);
    // Taken from the store before the write, so the line brings its own number along. The quantity
    // is changed from 1 to 4, which lets the update be told from a refusal.
    Row line = ErpDocumentStore::lines(*m_backOffice, m_number).first();
    line.insert(QStringLiteral("Quantidade"), QStringLiteral("4"));
    QString raised;
    try {
        if (step == u"line update")
            TestSupport::waitFor(DocumentSession::updateLine(execute(), m_number, line));
        else if (step == u"line delete")
            TestSupport::waitFor(DocumentSession::deleteLine(execute(), m_number, line));
        else if (step == u"seal")
            TestSupport::waitFor(DocumentSession::saveSeal(execute(), m_number, QStringLiteral(" L-77 ")));
        else
            TestSupport::waitFor(
                DocumentSession::cancel(execute(), m_number, formValues(), QStringLiteral("Erro de preço")));
    } catch (const NorvaneException& e) {
        raised = e.rawMessage();
    }
    // An answered write must raise nothing, so the expected text is then empty.
    QCOMPARE(raised, refused ? kLocked : QString());
    const ReceivedRequest sent = lastRequestOf(action);
    QCOMPARE(sent.content.value(u"Documento"), m_number);
    const QList<Row> lines = ErpDocumentStore::lines(*m_backOffice, m_number);
    if (step == u"line update") {
        // The line is named to the back office by its number, and the document by Documento.
        QCOMPARE(sent.content.value(u"Numero_Linha_Documento"), QStringLiteral("1"));
        QCOMPARE(lines.first().value(u"Quantidade"), refused ? QStringLiteral("1") : QStringLiteral("4"));
    }
    if (step == u"line delete")
        QCOMPARE(lines.size(), refused ? 1 : 0);
    // The seal is typed with blanks around it and must arrive without them.
    if (step == u"seal") {
        QCOMPARE(sent.content.value(u"Lacres"), QStringLiteral("L-77"));
        QCOMPARE(m_sections->seals(m_number).size(), refused ? 0 : 1);
    }
    if (step == u"cancel") {
        QCOMPARE(sent.content.value(u"Motivo"), QStringLiteral("Erro de preço"));
        // A cancel is confirmed by the document read back.
        const DocumentLoading::Document read = TestSupport::waitFor(DocumentLoading::read(lookup(), m_number));
        // The state comes from a second request that reads the document, not from the answer to
        // the cancel. After a refusal that state must not count as cancelled.
        QCOMPARE(DocumentCommands::cancelConfirmed(read.header.first().value(u"Estado")), !refused);
    }
}

void TestDocumentSession::lineNumbersAsSent_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("sentQuantity");
    QTest::addColumn<QString>("sentPrice");

    QTest::newRow("a decimal comma goes as a point") << "2,5" << "1,50" << "2.5" << "1.50";
    // Here 1,000 is one with three decimals, not a thousand; the zeros are kept as typed.
    QTest::newRow("the decimals as written") << "1,000" << "10" << "1.000" << "10";
    QTest::newRow("a point stays") << "0.25" << "3.1" << "0.25" << "3.1";
    // A quantity below zero is allowed and keeps its sign.
    QTest::newRow("a negative quantity returns") << "-1" << "4,99" << "-1" << "4.99";
}

// Quantity, price and discount travel with a decimal point and the decimals they were
// typed with, read by the form's one number reader.
void TestDocumentSession::lineNumbersAsSent() {
    QFETCH(QString, quantity);
    QFETCH(QString, price);
    const Row line{{QStringLiteral("Referencia"), QStringLiteral("ART002")},
                   {QStringLiteral("Quantidade"), quantity},
                   {QStringLiteral("Preco"), price},
                   {QStringLiteral("Desconto"), QStringLiteral("12,5")}};
    TestSupport::waitFor(DocumentSession::createLine(execute(), m_number, line));
    const ReceivedRequest sent = lastRequestOf(QStringLiteral("Document.Line.Create"));
    QTEST(sent.content.value(u"Quantidade"), "sentQuantity");
    QTEST(sent.content.value(u"Preco"), "sentPrice");
    // The same discount is typed in every row, so it is expected here and not in the table.
    QCOMPARE(sent.content.value(u"Desconto"), QStringLiteral("12.5"));
    QCOMPARE(sent.content.value(u"Referencia"), QStringLiteral("ART002"));
    // A line being created has no number yet, so the field must be absent, not merely empty.
    QVERIFY(!sent.content.contains(u"Numero_Linha_Documento"));
}

void TestDocumentSession::typedLineNumbers_data() {
    QTest::addColumn<bool>("create");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");   // as the stand-in received it; empty: nothing sent
    QTest::addColumn<QString>("error");  // the form's refusal; empty: sent

    // The line's rule is narrower than the form's number reader. Texts such as 1.234,56, +3 and
    // 1e3 read as numbers there, but a line refuses grouping, a plus sign and an exponent.
    const QString quantityInvalid = QStringLiteral("Quantidade: Número inválido (máx. 7,3 dígitos)");
    const QString priceInvalid = QStringLiteral("Preco: Número inválido (máx. 11,10 dígitos)");
    const QString twenty = QStringLiteral("12345678901234567890");
    // Every case runs for both create and update, so the two cannot drift apart in what they
    // accept.
    for (const bool create : {true, false}) {
        const QString step = create ? QStringLiteral("create: ") : QStringLiteral("update: ");
        const auto row = [&step, create](const char* name, const char* key, const QString& typed, const QString& sent,
                                         const QString& error) {
            QTest::newRow(qPrintable(step + QString::fromUtf8(name)))
                << create << QString::fromLatin1(key) << typed << sent << error;
        };
        row("grouped thousands are refused", "Quantidade", QStringLiteral("1.234,56"), QString(), quantityInvalid);
        row("grouped price is refused", "Preco", QStringLiteral("1.234,56"), QString(), priceInvalid);
        row("a comma goes as a point", "Quantidade", QStringLiteral("1,5"), QStringLiteral("1.5"), QString());
        row("a point stays", "Quantidade", QStringLiteral("1.5"), QStringLiteral("1.5"), QString());
        row("three decimals kept", "Quantidade", QStringLiteral("0,333"), QStringLiteral("0.333"), QString());
        // Ten decimals, the most that the limit in the price's message allows, all of which must
        // arrive.
        row("price decimals kept", "Preco", QStringLiteral("0,3333333333"), QStringLiteral("0.3333333333"), QString());
        row("an exponent is refused", "Quantidade", QStringLiteral("1e5"), QString(), quantityInvalid);
        row("a plus sign is refused", "Preco", QStringLiteral("+3"), QString(), priceInvalid);
        // An empty quantity has a text of its own and is not reported as an invalid number.
        row("an empty quantity is refused", "Quantidade", QString(), QString(),
            QStringLiteral("Quantidade: Obrigatório"));
        row("twenty digits are refused", "Quantidade", twenty, QString(), quantityInvalid);
        row("twenty digit price is refused", "Preco", twenty, QString(), priceInvalid);
        row("a discount comma goes as a point", "Desconto", QStringLiteral("12,50"), QStringLiteral("12.50"),
            QString());
        // Just above the upper end of the range from 0 to 100.
        row("a discount over 100 is refused", "Desconto", QStringLiteral("100,01"), QString(),
            QStringLiteral("Desconto: A percentagem deve estar entre 0 e 100"));
    }
}

// A typed quantity, price or discount goes only once the amount reader and the line's rule
// took it, with a decimal point and its typed decimals; a refused one sends nothing and
// tells the form's own text.
void TestDocumentSession::typedLineNumbers() {
    QFETCH(bool, create);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QString, error);
    const QString action = create ? QStringLiteral("Document.Line.Create") : QStringLiteral("Document.Line.Update");
    // An update starts from a stored line, which brings the number that names it; a create has
    // only a reference.
    Row line = create ? Row{{QStringLiteral("Referencia"), QStringLiteral("ART002")}}
                      : ErpDocumentStore::lines(*m_backOffice, m_number).first();
    // Valid values first, then the typed one over its key, so that only the field under test can
    // be refused. The empty discount is one of the valid values: rows that type another field are
    // sent with it.
    line.insert(QStringLiteral("Quantidade"), QStringLiteral("2"));
    line.insert(QStringLiteral("Preco"), QStringLiteral("1,50"));
    line.insert(QStringLiteral("Desconto"), QString());
    line.insert(key, typed);
    QString raised;
    try {
        if (create)
            TestSupport::waitFor(DocumentSession::createLine(execute(), m_number, line));
        else
            TestSupport::waitFor(DocumentSession::updateLine(execute(), m_number, line));
    } catch (const NorvaneException& e) {
        raised = e.rawMessage();
        // Tells the form's own refusal from one of the back office, which the scripted error marks
        // with LOCKED.
        QCOMPARE(e.code(), QStringLiteral("INVALID_REQUEST"));
    }
    QCOMPARE(raised, error);
    // A refused value must stop the step before any request goes out, not just produce an error.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, action), error.isEmpty() ? 1 : 0);
    if (error.isEmpty())
        QCOMPARE(lastRequestOf(action).content.value(key), sent);
}

void TestDocumentSession::paymentAmountAsSent_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");

    // Grouping is accepted for a payment, unlike for a line: 1.234,5 is read as 1234,5 and sent
    // with two decimals as 1234,50.
    QTest::newRow("grouped thousands") << "1.234,5" << "1234,50";
    QTest::newRow("whole") << "10" << "10,00";
    QTest::newRow("given back") << "-3" << "-3,00";
}

// The payment's amount goes as money: two decimals and a decimal comma.
void TestDocumentSession::paymentAmountAsSent() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    Row values = formValues();
    values.insert(QStringLiteral("Pagamento_Data"), QStringLiteral("2026-03-31"));
    values.insert(QStringLiteral("Pagamento_Forma"), QStringLiteral("NU"));
    values.insert(QStringLiteral("Pagamento_Valor"), typed);
    DocumentFormRecord record(values, false, QDate(2026, 3, 31));
    // Checked before paying, as the fields sent are then taken from the same record.
    QVERIFY(DocumentPayment::inputValid(record));
    QVERIFY(TestSupport::waitFor(DocumentSession::pay(execute(), m_number, DocumentPayment::fields(record))));
    QCOMPARE(lastRequestOf(DocumentPayment::action()).content.value(u"Pagamento_Valor"), sent);
    // Writing the amount as money must not change it: the typed and the sent text read back as the
    // same value. The typed text has passed the input check above, so there is a value to
    // dereference.
    QCOMPARE(*DocumentPayment::amount(typed), *DocumentPayment::amount(sent));
}

void TestDocumentSession::tabCommands_data() {
    QTest::addColumn<DocumentTabCommands::Command>("command");
    QTest::addColumn<QString>("action");

    using Command = DocumentTabCommands::Command;
    // Each command is paired with the action it must go under; a wrong pairing would run another
    // command on the document.
    QTest::newRow("copy lines") << Command::CopyLines << "Document.Line.Copy";
    QTest::newRow("final discount") << Command::FinalDiscount << "Document.Discount.Save";
    QTest::newRow("delete lines") << Command::DeleteLines << "Document.Lines.Delete";
    QTest::newRow("duplicate") << Command::Duplicate << "Document.Duplicate";
}

// A command of the commands tab goes under its own action with the form's values.
void TestDocumentSession::tabCommands() {
    QFETCH(DocumentTabCommands::Command, command);
    QFETCH(QString, action);
    Row values = formValues();
    // Set for all four commands, not just the discount, to show that the form's values go along
    // with each of them.
    values.insert(QStringLiteral("ComandoDesconto"), QStringLiteral("5"));
    TestSupport::waitFor(DocumentSession::command(execute(), command, m_number, values));
    // The count is taken by action, so a command sent under another name gives 0 here.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, action), 1);
    QCOMPARE(lastRequestOf(action).content.value(u"ComandoDesconto"), QStringLiteral("5"));
    QCOMPARE(lastRequestOf(action).content.value(u"Query"), m_number);
}

// The reads that must bring a row: none is a failure, not an empty screen.
void TestDocumentSession::readsWithoutRows() {
    // Both reads are answered successfully but with no rows, so the failure has to come from the
    // session step and not from the back office.
    m_backOffice->script(QStringLiteral("Document.Print.Query"), ScriptedReply::withRows({}));
    m_backOffice->script(QStringLiteral("Catalog.Read"), ScriptedReply::withRows({}));
    QString printFailure;
    try {
        TestSupport::waitFor(DocumentSession::printRow(lookup(), m_number));
    } catch (const NorvaneException& e) {
        printFailure = e.rawMessage();
    }
    QCOMPARE(printFailure, DocumentCommands::noPrintText());
    // Only the type of the exception is checked for the article, while the print row above must
    // also give its own text.
    QVERIFY_THROWS_EXCEPTION(NorvaneException,
                             TestSupport::waitFor(DocumentSession::article(lookup(), QStringLiteral("ART001"))));
}

// Starts a core application, whose event loop the network requests need, without a display.
QTEST_GUILESS_MAIN(TestDocumentSession)
#include "tst_document_session.moc"
