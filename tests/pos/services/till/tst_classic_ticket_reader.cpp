#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/till/classic_table_selection.h"
#include "pos/services/till/classic_ticket_reader.h"
#include "pos/services/till/classic_till.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "services/clock.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entry_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

// Qt Test stores column values by meta type, so the project's own types used in addColumn and
// QFETCH are declared to it. The macro has to stand at global scope, outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(PosTerminal)

namespace {

// A reply of rows as the back office sends them.
QString rowsReply(const QList<Row>& rows) {
    // One row with Mesa 5 gives <r><Table><Mesa>5</Mesa></Table></r>; an empty list gives a root
    // without tables. This text goes straight to the parsing functions, while the tests with a
    // till queue the reply built by TestSupport::rowsReply.
    QString xml = QStringLiteral("<r>");
    for (const Row& row : rows) {
        xml += QStringLiteral("<Table>");
        // Only the value is escaped. The column name is written as it is, so it must be a valid
        // element name. An empty value still writes its element, which is how a present but empty
        // Total is tested.
        for (const auto& [name, value] : row)
            xml += u'<' + name + u'>' + value.toHtmlEscaped() + QStringLiteral("</") + name + u'>';
        xml += QStringLiteral("</Table>");
    }
    return xml + QStringLiteral("</r>");
}

}  // namespace

// How the till reads its ticket, its settings and its tables: the rules as tables, and
// the start-up and the ticket load against the stand-in.
Q_DECLARE_METATYPE(ScriptedReply)
Q_DECLARE_METATYPE(QList<ScriptedReply>)

class TestClassicTicketReader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test calls the _data slot first and then runs the slot of the same name once per row,
    // with init() and cleanup() around each run.
    void lineRows_data();
    void lineRows();
    void tableCount_data();
    void tableCount();
    void ticketDate_data();
    void ticketDate();
    void temporaryLinesHaveOnlyATotal();
    void tableNumbersAndOpenTables();
    void defaultAndOfferedTables_data();
    void defaultAndOfferedTables();

    void startUp_data();
    void startUp();
    void companyWithoutDocumentType();
    void tableWithoutRowsFallsBackOnAllOpenTickets();
    void failedReadKeepsTheTicket_data();
    void failedReadKeepsTheTicket();
    void linesUnansweredFailOnlyAnOpenTicket_data();
    void linesUnansweredFailOnlyAnOpenTicket();
    void actionAskedWhileAnotherRunsIsDropped();
    void otherTableNeverShowsTheTicketBefore();
    void configuredLanguage_data();
    void configuredLanguage();

private:
    // Lives as long as the test object, so settings files written by one test are still there for
    // the next one.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    // Replaced for each run, so queued replies and recorded requests do not carry over.
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<ManualClock> m_clock;
    // Filled in init() from the running back office and handed to each till that a test builds.
    GlobalData m_data;
};

void TestClassicTicketReader::initTestCase() { TestSupport::trustTestCertificate(m_dir, m_certificate); }

// The order matters: the actions are installed and the server is listening before demoPosData()
// takes the back office. A failed QVERIFY returns at once and leaves the data and the clock of
// this run unset.
void TestClassicTicketReader::init() {
    // Keeps the settings inside the temporary directory, and undoes the other path that
    // configuredLanguage() sets.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("store.ini")));
    m_backOffice = std::make_unique<StandInBackOffice>();
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    installPosEntryActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_data = TestSupport::demoPosData(*m_backOffice);
    // Tests compare times exactly, for example a ticket opened 30 minutes before now, so the time
    // must not move on between the read and the check.
    m_clock = std::make_unique<ManualClock>();
    PosLocaleController::followDevice();
}

// Goes in the reverse order of init(). The tills are locals of their tests and are already
// destroyed here, so none outlives the back office it talks to.
void TestClassicTicketReader::cleanup() {
    m_clock.reset();
    m_backOffice.reset();
}

void TestClassicTicketReader::lineRows_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QStringList>("lines");  // reference|description|quantity|unit|total
    QTest::addColumn<QString>("sums");       // subtotal tax total

    // The sums come from three different columns: Valor_Linha 1.42 is the subtotal, Valor_Imposto
    // 0.18 the tax and Valor_Linha_Total 1.60 the total. Valor is only the unit price and enters
    // no sum.
    QTest::newRow("unit value Valor and line total Valor_Linha_Total")
        << QList<Row>{{{"Referencia", "CAF01"}, {"Descricao", "Café"}, {"Quantidade", "2"}, {"Valor", "0.80"},
                       {"Valor_Linha", "1.42"}, {"Valor_Imposto", "0.18"}, {"Valor_Linha_Total", "1.60"}}}
        << QStringList{"CAF01|Café|2|0.80|1.60"} << "1.42 0.18 1.60";
    QTest::newRow("a reference only is its own description; missing numbers are 0")
        << QList<Row>{{{"Referencia", "X1"}}} << QStringList{"X1|X1|0|0|0"} << "0.00 0.00 0.00";
    // The skipped row is left out of the sums too: the total is 1.00, not 10.00.
    QTest::newRow("a row without reference, description or detail adds nothing")
        << QList<Row>{{{"Valor_Linha_Total", "9"}, {"Quantidade", "1"}}, {{"Referencia", "A"}, {"Valor_Linha_Total", "1"}}}
        << QStringList{"A|A|0|0|1"} << "0.00 0.00 1.00";
    // The line keeps the text as received, "1,5" and "abc"; only the sum interprets it, as 1.50 +
    // 0 = 1.50.
    QTest::newRow("a decimal comma reads; a text that is no number is 0")
        << QList<Row>{{{"Referencia", "A"}, {"Valor_Linha_Total", "1,5"}}, {{"Referencia", "B"}, {"Valor_Linha_Total", "abc"}}}
        << QStringList{"A|A|0|0|1,5", "B|B|0|0|abc"} << "0.00 0.00 1.50";
    QTest::newRow("a ticket without rows has sums of 0") << QList<Row>{} << QStringList{} << "0.00 0.00 0.00";
}

void TestClassicTicketReader::lineRows() {
    QFETCH(QList<Row>, rows);
    QFETCH(QStringList, lines);
    QFETCH(QString, sums);
    const ClassicTicket ticket = ClassicTicketReader::fromLineRows(rows, QStringLiteral("7"));
    QStringList read;
    for (const LinhaPos& line : ticket.rows)
        read.append(QStringList{line.reference, line.description, line.quantity, line.unitValue, line.lineTotal}.join(u'|'));
    QCOMPARE(read, lines);
    // The sums are read without asking whether they are set: fromLineRows() has to give all three,
    // even for no rows, unlike fromTemporaryLines().
    QCOMPARE(QStringList({ticket.subtotal->toText(2, u'.'), ticket.tax->toText(2, u'.'), ticket.total->toText(2, u'.')})
                 .join(u' '),
             sums);
    QCOMPARE(ticket.ticketId, QStringLiteral("7"));
}

void TestClassicTicketReader::tableCount_data() {
    QTest::addColumn<Row>("row");
    QTest::addColumn<int>("count");
    QTest::newRow("12 with blanks around") << Row{{"Numero_Mesas", " 12 "}} << 12;
    // The keys are tried in a fixed order and a value below 1 counts as not given, so Numero_Mesas
    // 0 leads on to Mesas 7.
    QTest::newRow("0 moves on to the next key") << Row{{"Numero_Mesas", "0"}, {"Mesas", "7"}} << 7;
    QTest::newRow("not a whole number moves on") << Row{{"Numero_Mesas", "7,5"}, {"POS.Mesas", "3"}} << 3;
    QTest::newRow("1500 is capped at 999") << Row{{"POS_Mesas", "1500"}} << 999;
    // A negative number is unusable like 0, and with no further key the default of 10 applies.
    QTest::newRow("no usable key gives 10") << Row{{"Mesas", "-4"}} << 10;
}

void TestClassicTicketReader::tableCount() {
    QFETCH(Row, row);
    QFETCH(int, count);
    QCOMPARE(ClassicTicketReader::readTableCount(row), count);
}

void TestClassicTicketReader::ticketDate_data() {
    QTest::addColumn<QList<Row>>("rows");
    QTest::addColumn<QDateTime>("date");
    // The texts carry no time zone, so they are expected to be read as local time.
    const QDateTime noon(QDate(2026, 12, 20), QTime(12, 0), Qt::LocalTime);
    QTest::newRow("a blank between date and time")
        << QList<Row>{{{"Data_Talao", "2026-12-20 12:00:00"}}} << noon;
    // A value that does not parse does not end the search: "ontem" in the first row is passed over
    // and the next row's DataAbertura gives the date.
    QTest::newRow("the first key that reads, row after row")
        << QList<Row>{{{"Data", "ontem"}}, {{"DataAbertura", "2026-12-20T12:00:00"}}} << noon;
    QTest::newRow("none reads") << QList<Row>{{{"Data", "ontem"}}} << QDateTime();
}

void TestClassicTicketReader::ticketDate() {
    QFETCH(QList<Row>, rows);
    QFETCH(QDateTime, date);
    // No date becomes an invalid QDateTime, which equals the one that the "none reads" row
    // expects.
    QCOMPARE(ClassicTicketReader::ticketDateFromRows(rows).value_or(QDateTime()), date);
}

// These lines carry no split into net and tax, so both stay unset instead of showing 0. The total
// adds the last field of each line: 2.00 + 0,5 = 2.50, which is 250 units, so a unit is a
// hundredth.
void TestClassicTicketReader::temporaryLinesHaveOnlyATotal() {
    const ClassicTicket ticket = ClassicTicketReader::fromTemporaryLines(
        {LinhaPos{"1", "1", "A", "A", "2", "1.00", "2.00"}, LinhaPos{"2", "2", "B", "B", "1", "0,5", "0,5"}});
    QCOMPARE(ticket.subtotal, std::nullopt);
    QCOMPARE(ticket.tax, std::nullopt);
    QCOMPARE(ticket.total, Money::fromUnits(250));
    QCOMPARE(ticket.lines.size(), 2);
}

void TestClassicTicketReader::tableNumbersAndOpenTables() {
    // "05", "5" and " 5 " are one table. "A1", "-3" and "0" are left out, and the rest is sorted
    // as numbers: as text, 12 would come before 5.
    QCOMPARE(classicTableNumbers(rowsReply({{{"Mesa", "05"}}, {{"Mesa", "5"}}, {{"Mesa", " 5 "}}, {{"Mesa", "A1"}},
                                            {{"Mesa", "-3"}}, {{"Mesa", "0"}}, {{"Mesa", "12"}}, {{"Mesa", "9"}}})),
             QStringList({"5", "9", "12"}));
    // Only tickets of the given document type count, whatever its case: "fs" matches FS, while the
    // FR ticket leaves table 6 out. Unlike in the list of numbers above, table 0 is kept here.
    const QHash<QString, ClassicTableStatus> open = classicOpenTableStatuses(
        rowsReply({{{"Mesa", "3"}, {"Talao", "1"}, {"Tipo_Documento", "FS"}, {"Total", "1 234,5"}},
                   {{"Mesa", "4"}, {"Talao", "2"}, {"Tipo_Documento", "FS"}, {"Total", ""}},
                   {{"Mesa", "6"}, {"Talao", "3"}, {"Tipo_Documento", "FR"}, {"Total", "5"}},
                   {{"Mesa", "0"}, {"Talao", "4"}, {"Tipo_Documento", "fs"}, {"Valor", "2"}}}),
        QStringLiteral("FS"));
    QCOMPARE(open.keys().size(), 3);
    // The blank is a thousands separator and the comma the decimal sign: "1 234,5" is 1234.50, or
    // 123450 units.
    QCOMPARE(open.value(QStringLiteral("3")).total, Money::fromUnits(123450));
    // An empty total does not make the table free: it is still open, with a default amount.
    QCOMPARE(open.value(QStringLiteral("4")).total, Money());
    QVERIFY(open.value(QStringLiteral("4")).isOpen);
    // This row has no Total, so its Valor of 2 is used.
    QCOMPARE(open.value(QStringLiteral("0")).total, Money::fromUnits(200));
    QVERIFY(!open.contains(QStringLiteral("6")));
}

void TestClassicTicketReader::defaultAndOfferedTables_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("offered");
    QTest::addColumn<QString>("chosen");
    // The count is held between 1 and 999, and table 0 comes on top: 0 gives 2 tables, 10 gives 11
    // and 2000 gives 1000.
    QTest::newRow("a count of 0 offers 0 and 1") << 0 << "1" << 2 << "1";
    QTest::newRow("a count of 2000 offers 0 to 999") << 2000 << "999" << 1000 << "999";
    // The typed text is compared as a whole number, so leading zeros do not matter, while "7.0" is
    // refused even though its value is 7.
    QTest::newRow("007 names table 7") << 10 << "007" << 11 << "7";
    QTest::newRow("7.0 names no table") << 10 << "7.0" << 11 << "";
    QTest::newRow("a table beyond the count") << 10 << "11" << 11 << "";
}

void TestClassicTicketReader::defaultAndOfferedTables() {
    QFETCH(int, count);
    QFETCH(QString, typed);
    QFETCH(int, offered);
    QFETCH(QString, chosen);
    const QStringList tables = classicDefaultTables(count);
    QCOMPARE(tables.size(), offered);
    QCOMPARE(tables.first(), QStringLiteral("0"));
    // An empty text stands for a refused table, so the rows can expect it without an optional
    // column.
    QCOMPARE(classicOfferedTable(typed, tables).value_or(QString()), chosen);
}

void TestClassicTicketReader::startUp_data() {
    QTest::addColumn<PosTerminal>("terminal");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("ticketReads");
    QTest::newRow("a restaurant starts on table 0 and reads its ticket") << PosTerminal::restaurante << "0" << 1;
    QTest::newRow("table zero stays on table 0") << PosTerminal::mesaZero << "0" << 1;
    QTest::newRow("a counter starts without a card and reads nothing") << PosTerminal::balcao << "" << 0;
}

void TestClassicTicketReader::startUp() {
    QFETCH(PosTerminal, terminal);
    QFETCH(QString, table);
    QFETCH(int, ticketReads);
    ClassicTill till(m_data, terminal);
    TestSupport::waitFor(till.start());
    QCOMPARE(till.errorText(), std::nullopt);
    QCOMPARE(till.activeMesa(), table);
    QCOMPARE(till.documentType(), QStringLiteral("FS"));
    QCOMPARE(till.tableCount(), 10);
    QCOMPARE(till.categories().size(), 4);
    QCOMPARE(till.articles().size(), 2);
    QVERIFY(till.articles().first().imageUri);
    // The count of reads is reduced to 0 or 1, because the column only says whether the ticket was
    // read at all, not how many requests that took.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.Get")) > 0 ? 1 : 0, ticketReads);
    QVERIFY(!till.isBusy());
}

void TestClassicTicketReader::companyWithoutDocumentType() {
    // Queued before start(), which reads the company settings. The row exists but has no document
    // type, so this is a missing setting and not a failed read.
    m_backOffice->script(QStringLiteral("POS.Config"),
                         TestSupport::rowsReply({Row{{QStringLiteral("Nome"), QStringLiteral("Sem tipo")}}}));
    ClassicTill till(m_data, PosTerminal::restaurante);
    // The spy has to be connected before start(), or the notice sent during start-up would be
    // missed.
    QSignalSpy notices(&till, &ClassicTill::notice);
    TestSupport::waitFor(till.start());
    QCOMPARE(till.errorText(), std::optional<QString>(QStringLiteral("Empresa.Tipo_Documento não está configurado.")));
    QCOMPARE(notices.size(), 1);
    // Start-up stops at the missing document type: no categories are loaded and no POS.XML request
    // goes out.
    QVERIFY(till.categories().isEmpty());
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.XML")), 0);
}

void TestClassicTicketReader::tableWithoutRowsFallsBackOnAllOpenTickets() {
    ClassicTill till(m_data, PosTerminal::restaurante);
    TestSupport::waitFor(till.start());
    // The table's own read answers no rows: the open tickets of all tables give table 5's.
    m_backOffice->script(QStringLiteral("POS.Get"), TestSupport::rowsReply({}));
    // Drops the requests made by start(), so the list compared at the end holds only those of
    // choosePosition().
    m_backOffice->clearRequests();
    TestSupport::waitFor(till.choosePosition(QStringLiteral("05")));
    QCOMPARE(till.errorText(), std::nullopt);
    QCOMPARE(till.ticketId(), QStringLiteral("1005"));
    QCOMPARE(till.ticketRows().size(), 1);
    QCOMPARE(till.panel()->value().total, Money::fromUnits(1900));
    // The stand-in's demo tickets were opened half an hour before it was first asked.
    QCOMPARE(till.ticketOpenedAt(), Clock::currentDateTime().addSecs(-30 * 60));
    QStringList queries;
    for (const ReceivedRequest& request : m_backOffice->requests()) {
        if (request.action == u"POS.Get")
            queries.append(request.version + u' ' + request.content.value(u"Query"));
    }
    // The order is part of the check. Table "05" is first asked for as -5, the empty answer leads
    // to "%" for all tables, and the ticket found there, 1005, is then read by its number with
    // version 1.0.
    QCOMPARE(queries, QStringList({"0.1 -5", "0.1 %", "1.0 1005"}));
}

void TestClassicTicketReader::failedReadKeepsTheTicket_data() {
    QTest::addColumn<QList<ScriptedReply>>("reads");  // the next POS.Get answers, in order
    QTest::addColumn<QString>("error");
    const QString ticket = QStringLiteral("Não foi possível confirmar o talão.");
    QTest::newRow("table read answered 500 with a fault")
        << QList<ScriptedReply>{ScriptedReply::fault(QStringLiteral("Timeout expired."))} << ticket;
    QTest::newRow("table read answered 500 with an error page")
        << QList<ScriptedReply>{ScriptedReply::httpStatus(500, "<html>Internal Server Error</html>")} << ticket;
    // An empty answer for the table is no failure by itself; it makes the till ask for all
    // tickets. Two replies are therefore queued, and it is the second read that fails.
    QTest::newRow("no rows for the table, the read of all tickets lost")
        << QList<ScriptedReply>{TestSupport::rowsReply({}), ScriptedReply::drop()} << ticket;
    QTest::newRow("no rows for the table, the read of all tickets answered 500")
        << QList<ScriptedReply>{TestSupport::rowsReply({}), ScriptedReply::fault(QStringLiteral("Erro."))} << ticket;
}

// A read that failed tells nothing about the ticket: the ticket in hand stays, and the
// failure is shown. (Read as "no ticket", a close being confirmed would count as done.)
void TestClassicTicketReader::linesUnansweredFailOnlyAnOpenTicket_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QList<ScriptedReply>>("ticketReads");  // the next POS.Get answers, in order
    QTest::addColumn<QString>("ticket");  // the ticket in hand after the read
    QTest::addColumn<QString>("error");

    QTest::newRow("a free table: no ticket, no failure") << QStringLiteral("9") << QList<ScriptedReply>{} << QString()
                                                         << QString();
    // The empty ScriptedReply takes the first place in the queue, so the fault meets the second
    // POS.Get. Table 5 is then known to have a ticket, but its lines are not, and no ticket is
    // taken in hand.
    QTest::newRow("an open ticket whose lines never come: the failure")
        << QStringLiteral("5") << QList<ScriptedReply>{ScriptedReply{}, ScriptedReply::fault(QStringLiteral("Erro."))}
        << QString() << QStringLiteral("Não foi possível confirmar as linhas do talão.");
}

// The table's loose lines ("POS.Lines") go unanswered: only a ticket that is open has
// lines that could not be confirmed.
void TestClassicTicketReader::linesUnansweredFailOnlyAnOpenTicket() {
    QFETCH(QString, table);
    QFETCH(QList<ScriptedReply>, ticketReads);
    QFETCH(QString, ticket);
    QFETCH(QString, error);
    ClassicTill till(m_data, PosTerminal::restaurante);
    TestSupport::waitFor(till.start());
    // Queued after start(), whose own read of table 0 would otherwise use up the first reply.
    for (const ScriptedReply& read : ticketReads)
        m_backOffice->script(QStringLiteral("POS.Get"), read);
    m_backOffice->script(QStringLiteral("POS.Lines"), ScriptedReply::httpStatus(500));
    TestSupport::waitFor(till.choosePosition(table));
    // No error is compared as an empty text, which is what the free table expects.
    QCOMPARE(till.errorText().value_or(QString()), error);
    QCOMPARE(till.ticketId(), ticket);
    QVERIFY(till.panel()->value().lines.isEmpty());
}

void TestClassicTicketReader::failedReadKeepsTheTicket() {
    QFETCH(QList<ScriptedReply>, reads);
    QFETCH(QString, error);
    ClassicTill till(m_data, PosTerminal::restaurante);
    TestSupport::waitFor(till.start());
    // Ticket 1005 is first loaded with normal answers, so there is something to lose when the
    // queued failures arrive.
    TestSupport::waitFor(till.choosePosition(QStringLiteral("05")));
    QCOMPARE(till.ticketId(), QStringLiteral("1005"));
    for (const ScriptedReply& read : reads)
        m_backOffice->script(QStringLiteral("POS.Get"), read);
    // run() turns the exception of reloadTicket() into errorText(); awaited directly, the reload
    // throws. The lambda is a temporary, but it lives until waitFor() returns, so run() can use it
    // throughout.
    TestSupport::waitFor(till.run([&till] { return till.reloadTicket(); }));
    QCOMPARE(till.errorText().value_or(QString()), error);
    QCOMPARE(till.ticketId(), QStringLiteral("1005"));
    QVERIFY(!till.panel()->value().lines.isEmpty());
}

void TestClassicTicketReader::actionAskedWhileAnotherRunsIsDropped() {
    ClassicTill till(m_data, PosTerminal::restaurante);
    TestSupport::waitFor(till.start());
    m_backOffice->script(QStringLiteral("POS.Get"), ScriptedReply::holdBack());
    // A QCoro task starts running when it is called, so the request goes out without an await. The
    // task is kept to be awaited once the reply is released.
    QCoro::Task<void> first = till.choosePosition(QStringLiteral("1"));
    // Runs the event loop until the request has arrived. Without this wait the second choice could
    // come before the first read is under way.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(till.isBusy());
    // Asked while the first runs: dropped, not queued.
    TestSupport::waitFor(till.choosePosition(QStringLiteral("5")));
    // The table changes as soon as it is chosen, before its ticket is read, and the dropped choice
    // of table 5 has not touched it.
    QCOMPARE(till.activeMesa(), QStringLiteral("1"));
    m_backOffice->releaseHeld();
    // A task can only be moved, not copied, so it is handed over to waitFor().
    TestSupport::waitFor(std::move(first));
    QCOMPARE(till.ticketId(), QStringLiteral("1001"));
    QVERIFY(!till.isBusy());
}

// The read of a table just chosen is overtaken by a refresh that fails: the table is read
// once more, and never shows the ticket of the table before.
void TestClassicTicketReader::otherTableNeverShowsTheTicketBefore() {
    ClassicTill till(m_data, PosTerminal::restaurante);
    TestSupport::waitFor(till.start());
    TestSupport::waitFor(till.choosePosition(QStringLiteral("05")));
    QCOMPARE(till.ticketId(), QStringLiteral("1005"));
    // The two replies are used in the order of the requests: the read of table 1 is held back and
    // the refresh that overtakes it gets the fault. The read made after that finds the queue empty
    // and gets the normal answer.
    m_backOffice->script(QStringLiteral("POS.Get"), ScriptedReply::holdBack());
    m_backOffice->script(QStringLiteral("POS.Get"), ScriptedReply::fault(QStringLiteral("Timeout expired.")));
    QCoro::Task<void> choosing = till.choosePosition(QStringLiteral("1"));
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    // Ticket 1005 is cleared when the table changes, not when the new answer comes, so nothing of
    // table 5 shows in between.
    QCOMPARE(till.ticketId(), QString());
    QVERIFY(till.panel()->value().lines.isEmpty());
    // Called directly and not through run(), so the failure comes out as an exception.
    QVERIFY_THROWS_EXCEPTION(std::exception, TestSupport::waitFor(till.reloadTicket()));
    // The held answer was overtaken and is not relied on: the till reads table 1 again and ends
    // with ticket 1001 at 5.10. The refresh's failure leaves no error behind.
    m_backOffice->releaseHeld();
    TestSupport::waitFor(std::move(choosing));
    QCOMPARE(till.activeMesa(), QStringLiteral("1"));
    QCOMPARE(till.ticketId(), QStringLiteral("1001"));
    QCOMPARE(till.panel()->value().total, Money::fromUnits(510));
    QCOMPARE(till.errorText(), std::nullopt);
}

void TestClassicTicketReader::configuredLanguage_data() {
    QTest::addColumn<QString>("configured");  // empty: nothing stored
    QTest::addColumn<QString>("insert");
    QTest::newRow("the configured es shows the till in Spanish") << "es" << "Insertar";
    QTest::newRow("no code anywhere: Portuguese") << "" << "Inserir";
}

void TestClassicTicketReader::configuredLanguage() {
    QFETCH(QString, configured);
    QFETCH(QString, insert);
    // Each row gets its own file, because the directory is shared: with one file, the "es" saved
    // by the first row would still be found by the row that expects nothing stored.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("language-%1.ini").arg(configured)));
    // With no code nothing is saved at all, so the till meets a missing setting and not a stored
    // empty one.
    if (!configured.isEmpty()) {
        AppConfig config;
        config.speechLocale = configured;
        TestSupport::waitFor(ConfigService::save(config));
    }
    ClassicTill till(m_data, PosTerminal::restaurante);
    TestSupport::waitFor(till.start());
    QCOMPARE(till.text().ui(QStringLiteral("insert")), insert);
    // Portuguese is only the fallback for the texts; the till still reports that no language code
    // is set.
    QCOMPARE(till.localeCode().has_value(), !configured.isEmpty());
    // Takes back the language for whatever runs next. A failed check above returns before this
    // line, and then init() does it.
    PosLocaleController::followDevice();
}

// Runs on a QCoreApplication, which gives the event loop that the network and coroutine tests need
// without a display. The moc file is included below because the Q_OBJECT class is declared in this
// source and not in a header.
QTEST_GUILESS_MAIN(TestClassicTicketReader)
#include "tst_classic_ticket_reader.moc"
