/*
 * Covers what may be done with a finance document and what happens when it is done. The first
 * three tests are plain rules over a row or two strings: whether it can be printed, whether it can
 * be cancelled and why a cancellation is refused. The other two send Document.Cancel and the print
 * request to a StandInBackOffice, over the certificate that initTestCase installs beforehand. A
 * request counts as successful when the reply confirms it, and otherwise a NorvaneException
 * carries the message.
 */
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "screen_test_setup.h"
#include "services/base/norvane_config.h"
#include "services/finance/finance_document.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_finance_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)

// The state, print and cancellation of one finance document.
class TestFinanceDocument : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void canPrint_data();
    void canPrint();
    void cancelState_data();
    void cancelState();
    void cancelRefusal_data();
    void cancelRefusal();
    void cancel_data();
    void cancel();
    void emptyPrintReply();

private:
    // Holds the certificate files for as long as the test object lives and removes them with it.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
};

void TestFinanceDocument::initTestCase() {
    // The steps build on one another: a usable directory, a certificate created in it, then its
    // installation as a trusted authority. The count of 1 proves that the file really yielded a
    // certificate.
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

void TestFinanceDocument::canPrint_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<bool>("printable");
    QTest::newRow("a document") << Row{{"Documento", "12"}} << true;
    // Blanks around the number and a leading plus sign are tolerated.
    QTest::newRow("a sign and blanks") << Row{{"Documento", " +12 "}} << true;
    // The value is far beyond 64 bits, so the check cannot rest on a conversion to a machine
    // integer, which would overflow and refuse it.
    QTest::newRow("a number of any size") << Row{{"Documento", "99999999999999999999999"}} << true;
    QTest::newRow("zero") << Row{{"Documento", "0"}} << false;
    QTest::newRow("blank") << Row{{"Documento", " "}} << false;
    QTest::newRow("not a number") << Row{{"Documento", "12a"}} << false;
    // The flag is read without regard to blanks or case, and it overrules a valid document number.
    QTest::newRow("a system document") << Row{{"Documento", "12"}, {"Sistema", " TRUE "}} << false;
    // The presence of Sistema is not enough; its value has to be a true one.
    QTest::newRow("a system flag of 0") << Row{{"Documento", "12"}, {"Sistema", "0"}} << true;
}

void TestFinanceDocument::canPrint() {
    QFETCH(Row, row);
    QFETCH(bool, printable);
    QCOMPARE(FinanceDocument::canPrint(row), printable);
}

void TestFinanceDocument::cancelState_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("situation");
    QTest::addColumn<bool>("canCancel");
    // The situation is what the cancellation starts from, and "1" is the value that cancelRefusal
    // accepts as Anulado.
    QTest::newRow("in force") << Row{{"Documento", "1"}} << "1" << true;
    // The situation is the same "1" as for a document in force, so it cannot tell the two apart;
    // canCancel() has to be asked.
    QTest::newRow("cancelled") << Row{{"Documento", "1"}, {"Anulado", "1"}} << "1" << false;
    // Paid and system documents start from "0" and cannot be cancelled. The flags are accepted
    // both as "true" and as "1".
    QTest::newRow("paid") << Row{{"Documento", "1"}, {"Abatido", "true"}} << "0" << false;
    QTest::newRow("a system document") << Row{{"Documento", "1"}, {"Sistema", "1"}} << "0" << false;
}

void TestFinanceDocument::cancelState() {
    QFETCH(Row, row);
    QFETCH(QString, situation);
    QFETCH(bool, canCancel);
    const FinanceDocument::CancelState state = FinanceDocument::CancelState::fromRow(row);
    QCOMPARE(state.situation, situation);
    QCOMPARE(state.canCancel(), canCancel);
}

void TestFinanceDocument::cancelRefusal_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("message");
    // The reason is long enough here, so the refusal can only be due to the situation.
    QTest::newRow("not cancelled chosen") << "0" << "um motivo longo" << "Selecione a situação Anulado.";
    // The limit is exclusive: five characters are refused and six pass.
    QTest::newRow("five characters") << "1" << "12345" << "Indique um motivo com mais de 5 caracteres.";
    QTest::newRow("six characters") << "1" << "123456" << "";
}

void TestFinanceDocument::cancelRefusal() {
    QFETCH(QString, situation);
    QFETCH(QString, reason);
    QFETCH(QString, message);
    QCOMPARE(FinanceDocument::cancelRefusal(situation, reason).message, message);
}

void TestFinanceDocument::cancel_data() {
    QTest::addColumn<QString>("document");
    QTest::addColumn<QList<Row>>("reply");  // scripted; none: the stand-in's ledger
    QTest::addColumn<QString>("error");

    QTest::newRow("confirmed") << "20001" << QList<Row>{} << "";
    // The flag says cancelled but the number is not the one asked for, so the reply must not count
    // as a confirmation.
    QTest::newRow("a reply confirming another document")
        << "20001" << QList<Row>{Row{{"Documento", "20004"}, {"Anulado", "1"}}} << "O servidor não confirmou a anulação.";
    // The opposite half: the right number without the flag is not a confirmation either.
    QTest::newRow("a reply with Anulado 0")
        << "20001" << QList<Row>{Row{{"Documento", "20001"}, {"Anulado", "0"}}} << "O servidor não confirmou a anulação.";
    // The back office's own message has to reach the caller unchanged, not replaced by the general
    // one about confirmation.
    QTest::newRow("an error of the back office") << "20002" << QList<Row>{} << "O documento não pode ser anulado.";
}

void TestFinanceDocument::cancel() {
    QFETCH(QString, document);
    QFETCH(QList<Row>, reply);
    QFETCH(QString, error);
    StandInBackOffice backOffice;
    // The ledger is kept at hand so that the test can look at what the request changed in it.
    std::shared_ptr<StandInFinance> finance = installFinanceActions(backOffice);
    QVERIFY(backOffice.listen(m_certificate));
    if (!reply.isEmpty())
        backOffice.script(QStringLiteral("Document.Cancel"), ScriptedReply::withRows(reply));
    auto service = std::make_unique<NorvaneService>();
    service->endpoint = backOffice.endpoint();
    const NorvaneSession session = TestSupport::soloSession(backOffice);
    try {
        TestSupport::waitFor(FinanceDocument::cancel(service.get(), session, document, QStringLiteral("Erro de emissão")));
        QVERIFY2(error.isEmpty(), "no error raised");
        QVERIFY(finance->customer(QStringLiteral("C0001"))->movements.first().cancelled);
    } catch (const NorvaneException& e) {
        // An unexpected failure in the confirmed case fails here as well, since its message is
        // compared with an empty one.
        QCOMPARE(e.rawMessage(), error);
    }
    // Checked whatever the outcome was: the number travels in both Query and Documento, and the
    // reason keeps its accents.
    const ReceivedRequest sent = TestSupport::lastRequestOf(backOffice, QStringLiteral("Document.Cancel"));
    QCOMPARE(sent.content.value(u"Query"), document);
    QCOMPARE(sent.content.value(u"Documento"), document);
    QCOMPARE(sent.content.value(u"Motivo"), QStringLiteral("Erro de emissão"));
}

void TestFinanceDocument::emptyPrintReply() {
    StandInBackOffice backOffice;
    installFinanceActions(backOffice);
    QVERIFY(backOffice.listen(m_certificate));
    auto service = std::make_unique<NorvaneService>();
    service->endpoint = backOffice.endpoint();
    const NorvaneSession session = TestSupport::soloSession(backOffice);
    // A known document comes first and shows that printing works in this setup, so the failure
    // below is down to the number alone.
    const Row report = TestSupport::waitFor(FinanceDocument::printRow(service.get(), session, QStringLiteral("20001")));
    QCOMPARE(report.value(u"Documento"), QStringLiteral("20001"));
    try {
        // The ledger does not know this number. An empty reply must become an error and not an
        // empty report row.
        TestSupport::waitFor(FinanceDocument::printRow(service.get(), session, QStringLiteral("424242")));
        QFAIL("no error raised");
    } catch (const NorvaneException& error) {
        QCOMPARE(error.rawMessage(), QStringLiteral("O servidor não devolveu o relatório do documento."));
    }
}

QTEST_GUILESS_MAIN(TestFinanceDocument)
#include "tst_finance_document.moc"
