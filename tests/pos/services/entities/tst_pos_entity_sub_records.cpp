/*
 * Runs the entity form's reads and writes over a TLS connection against a local back office and
 * checks both what the caller gets and what was sent. The certificate is made once for the whole
 * run; a new back office, and the till data that points to it, is set up before every test and
 * every data row. A test may script the answer to an action before calling it, then waits for the
 * asynchronous call and looks at the result, the error raised or the recorded request. Scripts and
 * stored customers end with their back office, so tests do not depend on each other's writes.
 */
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/entities/pos_entity_sub_records.h"
#include "pos/services/entities/pos_entity_tabs.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/errors/pos_write_unknown_error.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entity_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

// Lets a scripted reply be a column of the executeTab table.
Q_DECLARE_METATYPE(ScriptedReply)

namespace {

// executeTab and loadTab expect this text without choosing a language, so they rely on the till
// running in Portuguese at that moment.
const QString kNoResponse = QStringLiteral("O servidor não respondeu.");

// Keeps the order of the list, so comparing the codes also checks where an added entry was placed.
QStringList codes(const QList<LookupValue>& values) {
    QStringList list;
    for (const LookupValue& value : values)
        list.append(value.code);
    return list;
}

}  // namespace

// The steps of the POS entity form against the stand-in's customers: the record's lists,
// the tab reads, the address dialog's lists and the sub-record writes.
class TestPosEntitySubRecords : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void executeTab_data();
    void executeTab();
    void writesChangeLaterReads();
    void loadTab();
    void noAnswerInTheTillsLanguage_data();
    void noAnswerInTheTillsLanguage();
    void recordLookups();
    void addressDialogLookups();

private:
    // Holds the certificate files and is removed with the test object, so it outlasts every back
    // office that uses them.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    GlobalData m_data;
};

// The certificate is also installed as a trusted authority, since the client would otherwise
// refuse the connection to the local server. Exactly one certificate must have been added. A
// failure here stops the whole run.
void TestPosEntitySubRecords::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

// QTest calls this before each data row too. The actions are installed before the server listens,
// and the till data is taken last, from the instance that is already running.
void TestPosEntitySubRecords::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    installPosEntityActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = TestSupport::demoPosData(*m_backOffice);
}

// Called after a failed test as well, so a server with leftover scripts never reaches the next
// one.
void TestPosEntitySubRecords::cleanup() { m_backOffice.reset(); }

void TestPosEntitySubRecords::executeTab_data() {
    QTest::addColumn<bool>("scripted");        // false: the stand-in's own answer
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<QString>("failure");      // "" when the write counts; "unknown": no reply came

    QTest::newRow("accepted") << false << ScriptedReply() << "";
    // The write counts although the reply lacks the Confirmado field: a readable answer that is no
    // fault is enough.
    QTest::newRow("accepted without Confirmado") << true << ScriptedReply::withRows({Row{{"Outro", "x"}}}) << "";
    // The server answered, so the write is known to have failed. The user sees the till's own text
    // and not the fault's "Recusado.".
    QTest::newRow("not taken: a fault") << true << ScriptedReply::fault(QStringLiteral("Recusado.")) << kNoResponse;
    QTest::newRow("not taken: a blank answer") << true << ScriptedReply::raw(QByteArray()) << kNoResponse;
    // With the connection dropped, nobody can tell whether the server stored the contact. This
    // must not look like a plain failure, because repeating the write could create the contact
    // twice.
    QTest::newRow("no reply: may have been written") << true << ScriptedReply::drop() << "unknown";
}

void TestPosEntitySubRecords::executeTab() {
    QFETCH(bool, scripted);
    QFETCH(ScriptedReply, reply);
    QFETCH(QString, failure);
    if (scripted)
        m_backOffice->script(QStringLiteral("Criar_Contacto"), reply);
    // The fields start as those of a new entry on tab 1 for customer C0001; an empty Row stands
    // for no existing record.
    Row fields = PosEntityTabs::fieldMap(1, Row(), QStringLiteral("C0001"));
    fields.insert(QStringLiteral("Nome"), QStringLiteral("Inês"));
    QString raised;
    try {
        TestSupport::waitFor(PosEntitySubRecords::executeTab(m_data, 1, PosEntitySubRecords::Operation::Create, "C0001", fields));
    } catch (const PosWriteUnknownError& error) {
        // The unknown outcome has its own error type and is caught ahead of the general one. Its
        // message begins with the usual text but may go on, hence startsWith.
        QVERIFY(error.message().startsWith(kNoResponse));
        raised = QStringLiteral("unknown");
    } catch (const PosStateError& error) {
        raised = error.message();
    }
    QCOMPARE(raised, failure);
    // Checked for the failing cases too: the request did arrive with its fields, so the outcome
    // came from the answer and not from a call that was never made.
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Criar_Contacto"));
    QCOMPARE(sent.content.value(u"Query"), QStringLiteral("C0001"));
    QCOMPARE(sent.content.value(u"Nome"), QStringLiteral("Inês"));
}

void TestPosEntitySubRecords::writesChangeLaterReads() {
    // A contact created shows in the tab's next read; an address deleted by its row as
    // read leaves the list.
    const auto contacts = [this] { return TestSupport::waitFor(PosEntitySubRecords::loadTab(m_data, 1, "C0001")); };
    const qsizetype before = contacts().size();
    Row fields = PosEntityTabs::fieldMap(1, Row(), QStringLiteral("C0001"));
    fields.insert(QStringLiteral("Nome"), QStringLiteral("Inês"));
    TestSupport::waitFor(PosEntitySubRecords::executeTab(m_data, 1, PosEntitySubRecords::Operation::Create, "C0001", fields));
    const QList<Row> after = contacts();
    QCOMPARE(after.size(), before + 1);
    QCOMPARE(after.last().value(u"Nome"), QStringLiteral("Inês"));

    const QList<Row> addresses = TestSupport::waitFor(PosEntitySubRecords::loadTab(m_data, 2, "C0001"));
    // first() on an empty list is not allowed, so the test stops here if the customer has no
    // address.
    QVERIFY(!addresses.isEmpty());
    const Row address = addresses.first();
    TestSupport::waitFor(PosEntitySubRecords::executeTab(m_data, 2, PosEntitySubRecords::Operation::Delete, "C0001", address));
    // The request has to carry the code of the row that was read, because that is what identifies
    // the address to delete; a matching count alone would not show that the right one went.
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Eliminar_Morada"));
    QCOMPARE(sent.content.value(u"Codigo_Morada"), address.value(u"Codigo_Morada"));
    QCOMPARE(TestSupport::waitFor(PosEntitySubRecords::loadTab(m_data, 2, "C0001")).size(), addresses.size() - 1);
}

void TestPosEntitySubRecords::loadTab() {
    // The record tab reads nothing; the price tab its rows; a read without a usable
    // answer fails.
    const int sent = int(m_backOffice->requests().size());
    QVERIFY(TestSupport::waitFor(PosEntitySubRecords::loadTab(m_data, 0, "C0001")).isEmpty());
    QCOMPARE(int(m_backOffice->requests().size()), sent);
    const QList<Row> prices = TestSupport::waitFor(PosEntitySubRecords::loadTab(m_data, 8, "C0001"));
    QCOMPARE(prices.size(), 1);
    QCOMPARE(prices.first().value(u"Referencia"), QStringLiteral("CAF001"));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Ver_Precos")).content.value(u"Query"),
             QStringLiteral("C0001"));
    // Scripted after the good read above, so the same call now meets a fault.
    m_backOffice->script(QStringLiteral("Ver_Precos"), ScriptedReply::fault(QStringLiteral("Falhou.")));
    try {
        TestSupport::waitFor(PosEntitySubRecords::loadTab(m_data, 8, "C0001"));
        // Reached only when loadTab returns normally; a failed read must not pass for an empty
        // price list.
        QFAIL("no error raised");
    } catch (const PosStateError& error) {
        QCOMPARE(error.message(), kNoResponse);
    }
}

void TestPosEntitySubRecords::noAnswerInTheTillsLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("message");

    QTest::newRow("Portuguese") << "pt" << kNoResponse;
    QTest::newRow("English") << "en" << "The server did not respond.";
    QTest::newRow("Spanish") << "es" << "El servidor no ha respondido.";
}

// A read and a write without a usable answer tell the till's own words for a silent
// server, in the language the till runs in, never a name the user does not know.
void TestPosEntitySubRecords::noAnswerInTheTillsLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, message);
    PosLocaleController::useConfiguredCode(language);
    // QCOMPARE leaves the function when it fails. The guard restores the language on that path
    // too, or later tests would get their messages in Spanish or English.
    const auto restore = qScopeGuard([] { PosLocaleController::followDevice(); });
    // Two kinds of unusable answer are covered: a fault for the read and an empty body for the
    // write. Both must end in the same message.
    m_backOffice->script(QStringLiteral("Ver_Precos"), ScriptedReply::fault(QStringLiteral("Falhou.")));
    m_backOffice->script(QStringLiteral("Criar_Contacto"), ScriptedReply::raw(QByteArray()));
    // Stays empty if nothing is thrown, and then the comparison fails, as no expected message is
    // empty.
    QString read;
    try {
        TestSupport::waitFor(PosEntitySubRecords::loadTab(m_data, 8, "C0001"));
    } catch (const PosStateError& error) {
        read = error.message();
    }
    QCOMPARE(read, message);
    QString written;
    try {
        TestSupport::waitFor(
            PosEntitySubRecords::executeTab(m_data, 1, PosEntitySubRecords::Operation::Create, "C0001", Row()));
    } catch (const PosStateError& error) {
        written = error.message();
    }
    QCOMPARE(written, message);
}

void TestPosEntitySubRecords::recordLookups() {
    // Every list of the record tab is read; one that fails is empty and the rest still come.
    m_backOffice->script(QStringLiteral("Lookup.Activity"), ScriptedReply::fault(QStringLiteral("Falhou.")));
    const QHash<QString, QList<LookupValue>> lists = TestSupport::waitFor(PosEntitySubRecords::recordLookups(m_data));
    // value() also gives an empty list for a missing key, so contains is what proves that the
    // failed Actividade list is present and not just absent.
    for (const PosEntityFormRecord::RecordLookup& lookup : PosEntityFormRecord::recordLookups())
        QVERIFY2(lists.contains(lookup.key), qPrintable(lookup.key));
    QVERIFY(lists.value(QStringLiteral("Actividade")).isEmpty());
    QCOMPARE(codes(lists.value(QStringLiteral("Tipo_Entidade"))), (QStringList{"C", "F"}));
    QVERIFY(!lists.value(QStringLiteral("Pais")).isEmpty());
    // The blanks around the country are trimmed before the look-up, otherwise no state would
    // match.
    QCOMPARE(codes(TestSupport::waitFor(PosEntitySubRecords::states(m_data, QStringLiteral(" PT ")))),
             (QStringList{"11", "13"}));
    QCOMPARE(codes(TestSupport::waitFor(PosEntitySubRecords::cities(m_data, QStringLiteral("PT"), QStringLiteral("11")))),
             (QStringList{"1106", "1110"}));
}

void TestPosEntitySubRecords::addressDialogLookups() {
    // The address dialog's lists hold the current codes; sellers that cannot be read give
    // a list with the current one alone. The other tabs have no lists and read nothing.
    m_backOffice->script(QStringLiteral("Lookup.Seller"), ScriptedReply::fault(QStringLiteral("Falhou.")));
    // Municipio 9999 is not among the cities the server knows for state 11, while Estado 11 is
    // among its states; the two show what happens to an unknown and a known current code.
    const Row fields{{"Entidade", "C0001"}, {"Pais", "PT"}, {"Estado", "11"}, {"Municipio", "9999"}, {"Vendedor", "ana"}};
    const QList<LookupValue> countries{{QStringLiteral("ES"), QStringLiteral("Espanha")}};
    const QHash<QString, QList<LookupValue>> lists =
        TestSupport::waitFor(PosEntitySubRecords::tabDialogLookups(m_data, 2, fields, countries));
    // The caller's country list lacks PT, so the current code is put in front of it.
    QCOMPARE(codes(lists.value(QStringLiteral("Pais"))), (QStringList{"PT", "ES"}));
    // A current code the list already has is not added a second time.
    QCOMPARE(codes(lists.value(QStringLiteral("Estado"))), (QStringList{"11", "13"}));
    // The unknown 9999 comes first and the server's own cities follow, so opening the dialog does
    // not lose the stored value.
    QCOMPARE(codes(lists.value(QStringLiteral("Municipio"))), (QStringList{"9999", "1106", "1110"}));
    QCOMPARE(codes(lists.value(QStringLiteral("Vendedor"))), (QStringList{"ana"}));
    const int sent = int(m_backOffice->requests().size());
    QVERIFY(TestSupport::waitFor(PosEntitySubRecords::tabDialogLookups(m_data, 1, fields, countries)).isEmpty());
    QCOMPARE(int(m_backOffice->requests().size()), sent);
}

// A core application without a display is enough here; it supplies the event handling that the
// network calls depend on.
QTEST_GUILESS_MAIN(TestPosEntitySubRecords)
#include "tst_pos_entity_sub_records.moc"
