/*
 * Checks, without a window or a server, the rules that turn lookup rows, a stored record and a
 * clicked slot into the contents of the appointment editor. Rows built by hand go through
 * AgendaLookups to become codes and options, and AgendaAppointment::from joins them with a record
 * or slot to give the fields a write sends. Where a slot has a `_data` partner, Qt Test runs it
 * once for each row of that table, and QFETCH reads the columns by name. The tests share no state,
 * so each can run alone.
 */
#include <QTest>

#include "services/agenda/agenda_appointment.h"
#include "services/agenda/agenda_lookups.h"

namespace {

// The kind decides which list a row belongs to. The description may be left out by tests that look
// only at codes.
Row lookup(const QString& kind, const QString& code, const QString& description = {}) {
    return Row{{QStringLiteral("Kind"), kind}, {QStringLiteral("Code"), code}, {QStringLiteral("Description"), description}};
}

// Keeps the order of the options, so that one comparison checks both which codes are there and
// where they stand.
QStringList codes(const QList<LookupValue>& values) {
    QStringList list;
    for (const LookupValue& value : values)
        list.append(value.code);
    return list;
}

}  // namespace

// Test columns travel through Qt's metatype system, which has to know these types for addColumn
// and QFETCH. The macros stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(QList<Row>)
Q_DECLARE_METATYPE(std::optional<Row>)

// The editor's rules: codes, the default choices, the time an appointment starts with
// and the fields its write sends.
class TestAgendaAppointment : public QObject {
    Q_OBJECT

private slots:
    void normalCodes_data();
    void normalCodes();
    void firstCodes_data();
    void firstCodes();
    void choices_data();
    void choices();
    void filterShowsOnlyKnownCodes();
    void startTime_data();
    void startTime();
    void timeChoices();
    void validation_data();
    void validation();
    void writeFields();
};

// A whole number is rewritten without blanks, plus sign or leading zeros, so "007" and "7" become
// the same code. Other text is only trimmed, and text with nothing but blanks gives the caller's
// fallback.
void TestAgendaAppointment::normalCodes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");

    QTest::newRow("leading zeros") << "007" << "7";
    QTest::newRow("blanks and a sign") << " +12 " << "12";
    QTest::newRow("negative") << "-3" << "-3";
    QTest::newRow("a letter code is trimmed") << " M " << "M";
    // This is kept as text; it is neither rounded nor cut to "1".
    QTest::newRow("not a whole number") << "1.5" << "1.5";
    QTest::newRow("blank gives the fallback") << "  " << "fallback";
}

void TestAgendaAppointment::normalCodes() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    // No input contains the word "fallback", so that result can come only from the blank case.
    QCOMPARE(AgendaLookups::code(text, QStringLiteral("fallback")), code);
}

void TestAgendaAppointment::firstCodes_data() {
    QTest::addColumn<QList<Row>>("lookups");
    QTest::addColumn<QString>("code");

    const QString a = QStringLiteral("Atendente");
    // The only row is an "Estado" while the test asks for "Atendente", so "0" stands in for the
    // missing code.
    QTest::newRow("no rows of the kind") << QList<Row>{lookup(QStringLiteral("Estado"), QStringLiteral("M"))} << "0";
    QTest::newRow("3 and 5: the first") << QList<Row>{lookup(a, QStringLiteral("3")), lookup(a, QStringLiteral("5"))}
                                        << "3";
    // A row that means 0 wins over an earlier one: "00" becomes "0" and beats the "3" before it.
    QTest::newRow("a row 0 among them") << QList<Row>{lookup(a, QStringLiteral("3")), lookup(a, QStringLiteral("00"))}
                                        << "0";
    QTest::newRow("first in its normal form") << QList<Row>{lookup(a, QStringLiteral("007"))} << "7";
    // The first row of the kind decides even when its code is blank: the result is "0", not the
    // "5" that follows.
    QTest::newRow("a blank first code") << QList<Row>{lookup(a, QString()), lookup(a, QStringLiteral("5"))} << "0";
}

void TestAgendaAppointment::firstCodes() {
    QFETCH(QList<Row>, lookups);
    QFETCH(QString, code);
    QCOMPARE(AgendaLookups::firstCode(lookups, QStringLiteral("Atendente")), code);
}

// The lookups hold the codes 3 and 5. A value outside them is put in front instead of being
// dropped, so an appointment with a code that has no row can still show it.
void TestAgendaAppointment::choices_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("a known value") << "5" << QStringList{"3", "5"};
    QTest::newRow("an unknown value comes first") << "9" << QStringList{"9", "3", "5"};
    QTest::newRow("0 without a row of its own") << "0" << QStringList{"0", "3", "5"};
}

void TestAgendaAppointment::choices() {
    QFETCH(QString, value);
    QFETCH(QStringList, codes);
    const QString a = QStringLiteral("Atendente");
    // "03" repeats "3" in its normal form: the first row stays.
    const QList<Row> lookups{lookup(a, QStringLiteral("3"), QStringLiteral("Ana")), lookup(QStringLiteral("Estado"), QStringLiteral("M")),
                             lookup(a, QStringLiteral("03"), QStringLiteral("Outra")), lookup(a, QStringLiteral("5"), QStringLiteral("Bruno"))};
    const QList<LookupValue> options = AgendaLookups::choiceOptions(lookups, a, value);
    // The fetched column `codes` hides the helper of the same name, which is why the call needs
    // `::`.
    QCOMPARE(::codes(options), codes);
    // Both lists have just compared equal, so a position in the expected codes is valid in the
    // options too. For the value "9" it is 1, after the added option.
    QCOMPARE(options[codes.indexOf(QStringLiteral("3"))].description, QStringLiteral("Ana"));
    // An added option has no lookup row to take a description from, so it shows its own code.
    if (codes.first() == value && value != u"3" && value != u"5")
        QCOMPARE(options.first().description, value);
}

// A filter, unlike the editor's choices, gets no option for an unknown code. "%" leads the list as
// the choice of everything, and a selection that the kind doesn't know falls back to it.
void TestAgendaAppointment::filterShowsOnlyKnownCodes() {
    const QList<Row> lookups{lookup(QStringLiteral("Estado"), QStringLiteral("M"), QStringLiteral("Marcada")),
                             lookup(QStringLiteral("Posicao"), QStringLiteral("C"), QStringLiteral("Balcão"))};
    const QList<LookupValue> options = AgendaLookups::filterOptions(lookups, QStringLiteral("Estado"));
    QCOMPARE(codes(options), (QStringList{"%", "M"}));
    QCOMPARE(options.first().description, QStringLiteral("<Todos>"));
    QCOMPARE(AgendaLookups::shownFilter(lookups, QStringLiteral("Estado"), QStringLiteral("M")), QStringLiteral("M"));
    // "C" is a position, not a state.
    QCOMPARE(AgendaLookups::shownFilter(lookups, QStringLiteral("Estado"), QStringLiteral("C")), QStringLiteral("%"));
}

// A record that has the "Hora_Agenda" field decides the time alone, with 08:00 when its text can't
// be read. The slot counts only without a record or without that field, and a slot at midnight
// also becomes 08:00.
void TestAgendaAppointment::startTime_data() {
    QTest::addColumn<std::optional<Row>>("record");
    QTest::addColumn<QDateTime>("slot");
    QTest::addColumn<QString>("time");

    const QDateTime midnight(QDate(2024, 5, 10), QTime(0, 0));
    const QDateTime two(QDate(2024, 5, 10), QTime(14, 0));
    // Returns the optional itself, because a streamed value must have exactly the type of its
    // column.
    const auto stored = [](const QString& time) {
        return std::optional<Row>(Row{{QStringLiteral("Agenda"), QStringLiteral("7")}, {QStringLiteral("Hora_Agenda"), time}});
    };
    QTest::newRow("new at midnight: 08:00") << std::optional<Row>() << midnight << "08:00";
    QTest::newRow("new from the 14:00 row") << std::optional<Row>() << two << "14:00";
    QTest::newRow("stored with seconds") << stored(QStringLiteral("09:15:00")) << two << "09:15";
    QTest::newRow("stored 9:00 is nine o'clock") << stored(QStringLiteral("9:00")) << two << "09:00";
    QTest::newRow("stored unreadable") << stored(QStringLiteral("manhã")) << two << "08:00";
    // One digit is enough for the hour but not for the minutes: "9:00" is read, "9:0" is not.
    QTest::newRow("stored too short") << stored(QStringLiteral("9:0")) << two << "08:00";
    QTest::newRow("stored out of the day") << stored(QStringLiteral("25:00")) << two << "08:00";
    // A blank field is still a stored time, so the result is 08:00 and not the slot's 14:00. The
    // next row leaves the field out and does get the slot.
    QTest::newRow("stored blank") << stored(QString()) << two << "08:00";
    QTest::newRow("a record without a time takes the slot")
        << std::optional<Row>(Row{{QStringLiteral("Agenda"), QStringLiteral("7")}}) << two << "14:00";
}

void TestAgendaAppointment::startTime() {
    QFETCH(std::optional<Row>, record);
    QFETCH(QDateTime, slot);
    QFETCH(QString, time);
    QCOMPARE(AgendaAppointment::timeOf(record, slot), time);
}

// Two choices for each of 24 hours make 48. "10:30" is already among them and adds nothing, while
// "09:15" is put in by time, at index 19 between "09:00" (18) and "09:30" (20).
void TestAgendaAppointment::timeChoices() {
    const QStringList halves = AgendaAppointment::timeChoices(QStringLiteral("10:30"));
    QCOMPARE(halves.size(), 48);
    QCOMPARE(halves.first(), QStringLiteral("00:00"));
    QCOMPARE(halves.last(), QStringLiteral("23:30"));
    const QStringList withOwn = AgendaAppointment::timeChoices(QStringLiteral("09:15"));
    QCOMPARE(withOwn.size(), 49);
    const qsizetype own = withOwn.indexOf(QStringLiteral("09:15"));
    QCOMPARE(withOwn[own - 1], QStringLiteral("09:00"));
    QCOMPARE(withOwn[own + 1], QStringLiteral("09:30"));
}

void TestAgendaAppointment::validation_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("valid");

    QTest::newRow("name and date") << "Ana" << "2024-05-10" << true;
    QTest::newRow("blank name") << "   " << "2024-05-10" << false;
    QTest::newRow("unreadable date") << "Ana" << "10/05/2024" << false;
}

void TestAgendaAppointment::validation() {
    QFETCH(QString, name);
    QFETCH(QString, date);
    QFETCH(bool, valid);
    // Only the name and date change after this, so they alone decide the outcome. Both faults give
    // the same message.
    AgendaAppointment appointment = AgendaAppointment::from(std::nullopt, QDateTime(QDate(2024, 5, 10), QTime(0, 0)), {});
    appointment.name = name;
    appointment.date = date;
    QCOMPARE(appointment.validationError().isEmpty(), valid);
    if (!valid)
        QCOMPARE(appointment.validationError(), QStringLiteral("Indique o nome e uma data válida."));
}

void TestAgendaAppointment::writeFields() {
    const QList<Row> lookups{lookup(QStringLiteral("Atendente"), QStringLiteral("3")),
                             lookup(QStringLiteral("Posicao"), QStringLiteral("2"))};
    const AgendaAppointment fresh = AgendaAppointment::from(std::nullopt, QDateTime(QDate(2024, 5, 10), QTime(0, 0)), lookups);
    QVERIFY(fresh.isNew());
    QCOMPARE(fresh.date, QStringLiteral("2024-05-10"));
    // The lookups hold no "Estado" row, so the "M" of a new appointment doesn't come from them.
    QCOMPARE(fresh.state, QStringLiteral("M"));
    const Row sent = fresh.fields();
    // The order of the fields is part of the check. A new appointment sends these twelve, without
    // a number and without "Data".
    QCOMPARE(sent.keys(), (QStringList{"Data_Agenda", "Hora_Agenda", "Atendente", "Posicao", "Nome", "Telefone",
                                       "Telemovel", "eMail", "Cartao_Cliente", "Chave", "Estado", "Observacoes"}));
    QCOMPARE(sent.value(u"Atendente"), QStringLiteral("3"));
    QCOMPARE(sent.value(u"Posicao"), QStringLiteral("2"));

    const Row record{{QStringLiteral("Agenda"), QStringLiteral("42")}, {QStringLiteral("Data_Agenda"), QStringLiteral("2024-06-01")},
                     {QStringLiteral("Atendente"), QStringLiteral("005")}, {QStringLiteral("Estado"), QStringLiteral("C")},
                     {QStringLiteral("Data"), QStringLiteral("2024-05-28")}};
    // The slot's day differs from the record's on purpose: the date sent below must be the
    // record's 1 June, not 10 May.
    const AgendaAppointment stored = AgendaAppointment::from(record, QDateTime(QDate(2024, 5, 10), QTime(0, 0)), lookups);
    QCOMPARE(stored.number(), QStringLiteral("42"));
    // The stored code is brought to its normal form but kept, although the lookups know only
    // attendant 3.
    QCOMPARE(stored.attendant, QStringLiteral("5"));
    QCOMPARE(stored.position, QStringLiteral("2"));  // none stored: the first of the kind
    const Row update = stored.fields();
    // "Data" is sent only for a stored appointment, after the other fields, with the value that
    // was read.
    QCOMPARE(update.keys().last(), QStringLiteral("Data"));
    QCOMPARE(update.value(u"Data"), QStringLiteral("2024-05-28"));
    QCOMPARE(update.value(u"Data_Agenda"), QStringLiteral("2024-06-01"));
}

QTEST_GUILESS_MAIN(TestAgendaAppointment)
#include "tst_agenda_appointment.moc"
