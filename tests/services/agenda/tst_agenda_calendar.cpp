/*
 * Checks the date arithmetic of the agenda and the reading of its events, using fixed dates so
 * that the current day has no influence. Navigation runs in two steps: a move gives a new focus
 * day, and the view's range is then worked out from that day. Reply rows become events with an
 * optional start, by which they are later picked for a day or an hour. The functions under test
 * are called with all their input, so no test depends on another.
 */
#include <QLocale>
#include <QTest>

#include "services/agenda/agenda_calendar.h"
#include "services/agenda/agenda_event.h"

// Lets a test column hold the view, which addColumn and QFETCH pass through Qt's metatype system.
Q_DECLARE_METATYPE(AgendaView)

// Where the agenda's navigation lands and which days each view asks for.
class TestAgendaCalendar : public QObject {
    Q_OBJECT

private slots:
    void navigation_data();
    void navigation();
    void rangeTyped_data();
    void rangeTyped();
    void monthGridStartsOnMonday();
    void titles_data();
    void titles();
    void eventTimes_data();
    void eventTimes();
    void eventColours_data();
    void eventColours();
    void eventsOfADayAndHour();
};

// `n` counts steps of the view's own size, backwards when negative: one day, seven days for both
// the week and the agenda, or one calendar month. With 0 the focus stays and only the range is
// checked.
void TestAgendaCalendar::navigation_data() {
    QTest::addColumn<AgendaView>("view");
    QTest::addColumn<QDate>("focus");
    QTest::addColumn<int>("n");
    QTest::addColumn<QDate>("newFocus");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");

    QTest::newRow("day: next day") << AgendaView::Day << QDate(2024, 5, 10) << 1 << QDate(2024, 5, 11)
                                   << QDate(2024, 5, 11) << QDate(2024, 5, 11);
    QTest::newRow("day: previous across a year") << AgendaView::Day << QDate(2024, 1, 1) << -1 << QDate(2023, 12, 31)
                                                 << QDate(2023, 12, 31) << QDate(2023, 12, 31);
    // 10 May 2024 is a Friday. Seven days later is Friday the 17th, whose week runs from Monday
    // the 13th to Sunday the 19th.
    QTest::newRow("week: next Monday to Sunday") << AgendaView::Week << QDate(2024, 5, 10) << 1 << QDate(2024, 5, 17)
                                                 << QDate(2024, 5, 13) << QDate(2024, 5, 19);
    // Weeks end on Sunday, so the 12th belongs to the week begun on the 6th and not to the one
    // that starts the next day.
    QTest::newRow("week: a Sunday stays in its week") << AgendaView::Week << QDate(2024, 5, 12) << 0
                                                      << QDate(2024, 5, 12) << QDate(2024, 5, 6) << QDate(2024, 5, 12);
    // A week may span two months: the range isn't cut at 1 May.
    QTest::newRow("agenda: moves like the week") << AgendaView::Agenda << QDate(2024, 5, 10) << -1
                                                 << QDate(2024, 5, 3) << QDate(2024, 4, 29) << QDate(2024, 5, 5);
    QTest::newRow("month: first to last day of the next") << AgendaView::Month << QDate(2024, 5, 1) << 1
                                                          << QDate(2024, 6, 1) << QDate(2024, 6, 1) << QDate(2024, 6, 30);
    // The range covers the whole month around the focus, while the focus itself stays on the 31st.
    QTest::newRow("month: from the day view on 31 January") << AgendaView::Month << QDate(2024, 1, 31) << 0
                                                            << QDate(2024, 1, 31) << QDate(2024, 1, 1)
                                                            << QDate(2024, 1, 31);
    // The day number stays when it can; otherwise the month's last day, so that no month
    // is skipped.
    QTest::newRow("month: 31 January to February of a leap year") << AgendaView::Month << QDate(2024, 1, 31) << 1
                                                                  << QDate(2024, 2, 29) << QDate(2024, 2, 1)
                                                                  << QDate(2024, 2, 29);
    QTest::newRow("month: 31 March back to February") << AgendaView::Month << QDate(2023, 3, 31) << -1
                                                      << QDate(2023, 2, 28) << QDate(2023, 2, 1) << QDate(2023, 2, 28);
    QTest::newRow("month: December to January") << AgendaView::Month << QDate(2024, 12, 15) << 1
                                                << QDate(2025, 1, 15) << QDate(2025, 1, 1) << QDate(2025, 1, 31);
}

void TestAgendaCalendar::navigation() {
    QFETCH(AgendaView, view);
    QFETCH(QDate, focus);
    QFETCH(int, n);
    QFETCH(QDate, newFocus);
    QFETCH(QDate, start);
    QFETCH(QDate, end);

    const QDate moved = AgendaCalendar::shifted(view, focus, n);
    QCOMPARE(moved, newFocus);
    // The range is taken from the day landed on, not from the old focus. A wrong move would
    // therefore show in the range as well.
    const AgendaRange range = AgendaCalendar::rangeFor(view, moved);
    QCOMPARE(range.start, start);
    QCOMPARE(range.end, end);
}

// Both ends must be real days written as yyyy-MM-dd, and the start may equal the end but not
// follow it.
void TestAgendaCalendar::rangeTyped_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("valid");

    QTest::newRow("one day") << "2024-05-10" << "2024-05-10" << true;
    QTest::newRow("start after end") << "2024-05-10" << "2024-05-01" << false;
    QTest::newRow("unreadable start") << "10/05/2024" << "2024-05-10" << false;
    QTest::newRow("blank end") << "2024-05-10" << "" << false;
    // The two days are in order, so only the leading blank can cause the refusal.
    QTest::newRow("blanks are not trimmed") << " 2024-05-10" << "2024-05-11" << false;
    // The form is right but the day doesn't exist: February 2024 ends on the 29th.
    QTest::newRow("no such day") << "2024-02-30" << "2024-03-01" << false;
}

void TestAgendaCalendar::rangeTyped() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(bool, valid);
    QCOMPARE(AgendaCalendar::readRange(start, end).has_value(), valid);
}

// The day passed in only names the month: 20 May and 3 July give the grids of May and July.
void TestAgendaCalendar::monthGridStartsOnMonday() {
    // May 2024 begins on a Wednesday: the grid starts on Monday 29 April.
    const QList<QDate> days = AgendaCalendar::monthGrid(QDate(2024, 5, 20));
    // Six weeks of seven days, although May 2024 would fit in five. From 29 April, 41 days on is 9
    // June.
    QCOMPARE(days.size(), 42);
    QCOMPARE(days.first(), QDate(2024, 4, 29));
    QCOMPARE(days.last(), QDate(2024, 6, 9));
    // A month that begins on a Monday starts on its first.
    QCOMPARE(AgendaCalendar::monthGrid(QDate(2024, 7, 3)).first(), QDate(2024, 7, 1));
}

// The week and agenda rows focus on 10 May, whose week is the very range that the test passes as
// typed, 6 to 12 May.
void TestAgendaCalendar::titles_data() {
    QTest::addColumn<AgendaView>("view");
    QTest::addColumn<QDate>("focus");
    QTest::addColumn<QString>("title");

    QTest::newRow("day") << AgendaView::Day << QDate(2024, 3, 5) << "5 de março de 2024";
    QTest::newRow("day in December") << AgendaView::Day << QDate(2025, 12, 31) << "31 de dezembro de 2025";
    QTest::newRow("week: its Monday") << AgendaView::Week << QDate(2024, 5, 10) << "Semana de 2024-05-06";
    QTest::newRow("agenda: the range as typed") << AgendaView::Agenda << QDate(2024, 5, 10)
                                                << "2024-05-06 – 2024-05-12";
    QTest::newRow("month in Portuguese") << AgendaView::Month << QDate(2024, 5, 10) << "maio 2024";
}

void TestAgendaCalendar::titles() {
    QFETCH(AgendaView, view);
    QFETCH(QDate, focus);
    QFETCH(QString, title);
    // The locale is passed explicitly, so the month names don't depend on the settings of the
    // machine that runs the test.
    const QString shown = AgendaCalendar::periodTitle(view, focus, QStringLiteral("2024-05-06"),
                                                      QStringLiteral("2024-05-12"), QLocale(QLocale::Portuguese, QLocale::Portugal));
    // Case is ignored, so "Maio 2024" would pass as well; the words, their order and the
    // punctuation must match.
    QCOMPARE(shown.toLower(), title.toLower());
}

// The start decides everything: when it can't be read, the event has neither a day nor a text,
// even with a good end. A bad or blank end only drops the second half, and seconds are never
// shown.
void TestAgendaCalendar::eventTimes_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("subtitle");

    QTest::newRow("a blank between date and time") << "2024-05-10 14:30" << "2024-05-10 15:00" << QDate(2024, 5, 10)
                                                   << "14:30–15:00";
    QTest::newRow("with seconds and a T") << "2024-05-10T09:05:00" << "" << QDate(2024, 5, 10) << "09:05";
    QTest::newRow("end unreadable") << "2024-05-10 08:00" << "amanhã" << QDate(2024, 5, 10) << "08:00";
    QTest::newRow("start unreadable") << "10-05-2024 14:30" << "2024-05-10 15:00" << QDate() << "";
    QTest::newRow("start missing") << "" << "" << QDate() << "";
}

void TestAgendaCalendar::eventTimes() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QDate, day);
    QFETCH(QString, subtitle);

    // All three fields are present in each row, so "missing" here means an empty value, not an
    // absent field.
    const AgendaEvent event = AgendaEvent::fromRow(Row{{QStringLiteral("Agenda"), QStringLiteral("1")},
                                                       {QStringLiteral("Inicio"), start},
                                                       {QStringLiteral("Fim"), end}});
    // An event without a start is compared as a null date, which is what the table expects for it.
    QCOMPARE(event.start ? event.start->date() : QDate(), day);
    QCOMPARE(event.timeText(), subtitle);
}

// A colour is exactly six hexadecimal digits after at most one "#". Whatever else comes in gives
// the default teal.
void TestAgendaCalendar::eventColours_data() {
    QTest::addColumn<QString>("cor");
    QTest::addColumn<QColor>("colour");

    const QColor teal(0x08, 0x75, 0x8A);
    QTest::newRow("#FF0000 is red") << "#FF0000" << QColor(255, 0, 0);
    QTest::newRow("without a hash") << "2e7d32" << QColor(0x2E, 0x7D, 0x32);
    // This rule is stricter than QColor's own parser, which accepts names, "#F00" and the
    // eight-digit form with alpha. Handing the text straight to QColor would break these rows.
    QTest::newRow("a name is not a colour") << "red" << teal;
    QTest::newRow("three digits are not enough") << "#F00" << teal;
    QTest::newRow("eight digits are too many") << "#80FF0000" << teal;
    QTest::newRow("missing") << "" << teal;
    // Taking one "#" away leaves "#FF0000", which is seven characters and not six digits.
    QTest::newRow("only the first hash goes") << "##FF0000" << teal;
}

void TestAgendaCalendar::eventColours() {
    QFETCH(QString, cor);
    QFETCH(QColor, colour);
    const QColor shown = AgendaEvent::colorOf(cor);
    QCOMPARE(shown, colour);
    // Holds for the fallback too: no text can give a see-through event.
    QCOMPARE(shown.alpha(), 255);
}

// Events 1 and 3 share a day but arrive out of time order, event 2 has the same hour on the next
// day, and event 4 has no readable start.
void TestAgendaCalendar::eventsOfADayAndHour() {
    const QList<AgendaEvent> events = AgendaEvents::fromRows({
        Row{{QStringLiteral("Agenda"), QStringLiteral("1")}, {QStringLiteral("Inicio"), QStringLiteral("2024-05-10 14:30")}},
        Row{{QStringLiteral("Agenda"), QStringLiteral("2")}, {QStringLiteral("Inicio"), QStringLiteral("2024-05-11 14:00")}},
        Row{{QStringLiteral("Agenda"), QStringLiteral("3")}, {QStringLiteral("Inicio"), QStringLiteral("2024-05-10 09:00")}},
        Row{{QStringLiteral("Agenda"), QStringLiteral("4")}, {QStringLiteral("Inicio"), QStringLiteral("sem data")}},
    });
    const QList<AgendaEvent> day = AgendaEvents::onDay(events, QDate(2024, 5, 10));
    // Event 4 is left out without an error, since an event without a start belongs to no day.
    QCOMPARE(day.size(), 2);
    QCOMPARE(day[0].number, QStringLiteral("1"));  // reply order kept
    QCOMPARE(day[1].number, QStringLiteral("3"));
    // An hour runs up to the next full one, so 14:30 counts for 14 and not for 15. The date must
    // match too, which keeps out event 2 at 14:00 on the 11th.
    const QList<AgendaEvent> two = AgendaEvents::inHour(events, QDate(2024, 5, 10), 14);
    QCOMPARE(two.size(), 1);
    QCOMPARE(two[0].number, QStringLiteral("1"));
    QVERIFY(AgendaEvents::inHour(events, QDate(2024, 5, 10), 15).isEmpty());
}

QTEST_GUILESS_MAIN(TestAgendaCalendar)
#include "tst_agenda_calendar.moc"
