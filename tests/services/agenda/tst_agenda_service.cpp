#include <QTest>
#include <memory>

#include "screen_test_setup.h"
#include "service_test_case.h"
#include "services/agenda/agenda_appointment.h"
#include "services/agenda/agenda_service.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "stand_in_agenda_actions.h"
#include "wait_for.h"

namespace {

const QDate today(2024, 5, 10);

}  // namespace

// The agenda's requests against the stand-in: what each sends, and when a write counts
// as done.
class TestAgendaService : public ServiceTestCase {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void querySendsTheFiltersInOrder();
    void readGivesTheRecordOrNotFound();
    void writeIsDoneOnlyWhenConfirmed_data();
    void writeIsDoneOnlyWhenConfirmed();
    void writeSendsEveryFieldAndChangesLaterReads();

private:
    std::shared_ptr<StandInAgenda> m_agenda;
};

void TestAgendaService::initTestCase() { trustCertificate(); }

// Qt Test calls this before each test and each data row, so a scripted reply or a stored write
// doesn't carry over. The actions are installed before the back office starts to listen.
void TestAgendaService::init() {
    m_agenda = installAgendaActions(newBackOffice(), today);
    QVERIFY(listen());
}

// The service goes first, while the back office it talks to is still there.
void TestAgendaService::cleanup() {
    m_service.reset();
    m_agenda.reset();
    closeAll();
}

void TestAgendaService::querySendsTheFiltersInOrder() {
    AgendaQuery query;
    query.start = QStringLiteral("2024-05-10");
    query.end = QStringLiteral("2024-05-10");
    query.attendant = QStringLiteral("3");
    query.search = QStringLiteral("  ");
    const QList<Row> rows = TestSupport::waitFor(AgendaService::events(m_service.get(), m_session, query));
    // Of the three appointments of the day, the attendant 3 has the one at nine.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].value(u"Inicio"), QStringLiteral("2024-05-10 09:00"));
    const ReceivedRequest sent = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Agenda.Query"));
    QStringList names;
    // `fields` keeps the order of sending, which is checked here, while `content` looks values up
    // by name. "Page" is skipped because it isn't one of the filters.
    for (const auto& [name, value] : sent.fields) {
        if (name != u"Page")
            names.append(name);
    }
    // The blank search is left out.
    QCOMPARE(names, (QStringList{"Data_Inicio", "Data_Fim", "Estado", "Posicao", "Atendente"}));
    // The test never set a state: the query starts with "%", and that is sent, unlike the blank
    // search.
    QCOMPARE(sent.content.value(u"Estado"), QStringLiteral("%"));
}

void TestAgendaService::readGivesTheRecordOrNotFound() {
    const Row record = TestSupport::waitFor(AgendaService::read(m_service.get(), m_session, QStringLiteral("104")));
    // The record comes back as stored, without padding to "09:00"; that is left to the editor's
    // rules.
    QCOMPARE(record.value(u"Hora_Agenda"), QStringLiteral("9:00"));
    try {
        TestSupport::waitFor(AgendaService::read(m_service.get(), m_session, QStringLiteral("999")));
        // Without this line, a read that returned normally for an unknown number would pass
        // unnoticed.
        QFAIL("an unknown appointment was read");
    } catch (const NorvaneException& error) {
        QCOMPARE(error.message(), QStringLiteral("Marcação não encontrada."));
    }
}

void TestAgendaService::writeIsDoneOnlyWhenConfirmed_data() {
    QTest::addColumn<QString>("answer");  // "", "0", "later", "empty", "error", "fault"
    QTest::addColumn<QString>("failure");

    const QString notConfirmed = QStringLiteral("A marcação não foi confirmada. Consulte a Agenda antes de repetir.");
    QTest::newRow("confirmed") << "" << "";
    QTest::newRow("not confirmed") << "0" << notConfirmed;
    // Only the first row counts, so a "1" in the second doesn't confirm the write.
    QTest::newRow("confirming row not the first") << "later" << notConfirmed;
    QTest::newRow("no row") << "empty" << notConfirmed;
    QTest::newRow("error row") << "error" << "Agenda fechada para esse dia.";
    // The user gets this general sentence rather than the fault's own "Falha interna".
    QTest::newRow("SOAP fault") << "fault" << "O servidor não aceitou o pedido.";
}

void TestAgendaService::writeIsDoneOnlyWhenConfirmed() {
    QFETCH(QString, answer);
    QFETCH(QString, failure);

    const QString action = QStringLiteral("Agenda.Create");
    if (answer == u"0")
        m_agenda->confirms = false;
    else if (answer == u"later")
        m_backOffice->script(action, TestSupport::rowsReply({Row{{QStringLiteral("Confirmado"), QStringLiteral("0")}},
                                                             Row{{QStringLiteral("Confirmado"), QStringLiteral("1")}}}));
    else if (answer == u"empty")
        m_backOffice->script(action, TestSupport::rowsReply({}));
    else if (answer == u"error")
        m_backOffice->script(action, ScriptedReply::errorRow(TestSupport::errorRow(
                                         QStringLiteral("Agenda fechada para esse dia."), QStringLiteral("Erro_Agenda"))));
    else if (answer == u"fault")
        m_backOffice->script(action, ScriptedReply::fault(QStringLiteral("Falha interna")));

    AgendaAppointment appointment = AgendaAppointment::from(std::nullopt, QDateTime(today, QTime(15, 0)), {});
    appointment.name = QStringLiteral("Consulta");
    QString shown;
    try {
        TestSupport::waitFor(AgendaService::save(m_service.get(), m_session, appointment));
    } catch (const std::exception& error) {
        shown = NorvaneErrorText::forDisplay(error);
    }
    // Any text contains the empty string, so this proves nothing for the confirmed row. The next
    // check covers it by requiring that nothing was shown.
    QVERIFY2(shown.contains(failure), qPrintable(shown));
    QCOMPARE(shown.isEmpty(), failure.isEmpty());
}

void TestAgendaService::writeSendsEveryFieldAndChangesLaterReads() {
    AgendaAppointment appointment = AgendaAppointment::from(std::nullopt, QDateTime(today, QTime(15, 0)), {});
    // These characters have a meaning in XML, so the name must arrive unchanged after escaping and
    // parsing.
    appointment.name = QStringLiteral("Consulta <nova> & \"urgente\"");
    TestSupport::waitFor(AgendaService::save(m_service.get(), m_session, appointment));
    const ReceivedRequest create = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Agenda.Create"));
    QCOMPARE(create.fields.size(), 13);  // "Page", then every field, the empty ones too, and no "Data"
    QCOMPARE(create.content.value(u"Query"), QString());
    QCOMPARE(create.content.value(u"Nome"), appointment.name);

    // The stored appointment changes: its time moves and an emptied field is cleared.
    Row record = TestSupport::waitFor(AgendaService::read(m_service.get(), m_session, QStringLiteral("102")));
    QCOMPARE(record.value(u"Observacoes"), QStringLiteral("Trazer documentos"));
    AgendaAppointment stored = AgendaAppointment::from(record, QDateTime(today, QTime(0, 0)), {});
    stored.time = QStringLiteral("17:00");
    // The emptied field has to be sent as empty. If it were left out, the old notes could survive
    // the update.
    stored.notes.clear();
    TestSupport::waitFor(AgendaService::save(m_service.get(), m_session, stored));
    const ReceivedRequest update = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Agenda.Update"));
    // "Page", the twelve fields and "Data", which a stored appointment adds at the end.
    QCOMPARE(update.fields.size(), 14);
    QCOMPARE(update.fields.last().first, QStringLiteral("Data"));
    record = TestSupport::waitFor(AgendaService::read(m_service.get(), m_session, QStringLiteral("102")));
    QCOMPARE(record.value(u"Hora_Agenda"), QStringLiteral("17:00"));
    QCOMPARE(record.value(u"Observacoes"), QString());
}

QTEST_GUILESS_MAIN(TestAgendaService)
#include "tst_agenda_service.moc"
