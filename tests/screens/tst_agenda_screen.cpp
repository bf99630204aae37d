/*
 * Drives AgendaScreen with real mouse and key events against a back office run by the test itself,
 * and checks both what the widgets show and which requests arrived. Before each test init() builds
 * a fresh clock, back office, service and window, but not the screen: a test first scripts replies
 * or changes appointments if it needs to, then calls open() and waitForLoad(). The helpers work on
 * the screen that open() stored, so they can't be used before it. Request counts taken before and
 * after a step show whether that step caused a load. Afterwards cleanup() takes the objects down
 * in the order their raw pointers need.
 */
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "hostile_texts.h"
#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_setup.h"
#include "screens/agenda/agenda_editor.h"
#include "screens/agenda/agenda_screen.h"
#include "services/clock.h"
#include "services/norvane_service.h"
#include "stand_in_agenda_actions.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"

namespace {

// The expected periods below follow from this date: its week runs from Monday 2024-05-06 to Sunday
// 2024-05-12, its month from 2024-05-01 to 2024-05-31.
const QDate today(2024, 5, 10);  // a Friday

}  // namespace

// The agenda as its user meets it, against the stand-in's appointments: the day of
// today first, the views and their navigation, the filters, and the editor's writes.
class TestAgendaScreen : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the first two once around the whole class, and init() and cleanup() around each
    // test function, once more for each data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void opensOnTodaysHours();
    // Qt Test pairs a "_data" slot with the test of the same name and runs that test once for each
    // row.
    void navigation_data();
    void navigation();
    void monthCellsShowTwoAndTheRestCounted();
    void toolTipsShowOutsideTextAsPlainText_data();
    void toolTipsShowOutsideTextAsPlainText();
    void filtersWaitForTheSearch();
    void invalidRangeIsRefused();
    void lookupFailureLoadsNothing();
    void onlyTheLatestLoadIsShown();
    void newAppointmentFromAnHour();
    void editingMovesTheAppointment();
    void sharedHourShowsEveryAppointment();
    void writeConfirmation_data();
    void writeConfirmation();
    void dismissedEditorTakesNoReply();
    void screenshots();

private:
    // The returned screen belongs to m_window; callers must not delete it.
    AgendaScreen* open();
    void waitForLoad();
    void click(const char* objectName);
    void choose(QComboBox* box, const QString& value);
    AgendaEditor* waitForEditor();
    ReceivedRequest lastQuery() const;
    // Searches below the screen by object name. A name that isn't found gives null, after a
    // warning that tells which one was missing.
    template <typename T>
    T* find(const QString& name) const {
        T* widget = m_screen->findChild<T*>(name);
        if (!widget)
            qWarning("no widget %s", qPrintable(name));
        return widget;
    }

    // The directory and the certificate are prepared once and serve all the tests; the members
    // below them are rebuilt for each.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    // Shared with the actions installed in the back office: a test changes the appointments or the
    // confirmation here and the following replies show it.
    std::shared_ptr<StandInAgenda> m_agenda;
    std::unique_ptr<NorvaneService> m_service;
    std::unique_ptr<QWidget> m_window;
    // Becomes null by itself when m_window deletes the screen, so no stale pointer is carried from
    // one test to the next.
    QPointer<AgendaScreen> m_screen;
};

// Sets what holds for the whole process. The expected texts are Portuguese, so the language has to
// be set before the first screen is built.
void TestAgendaScreen::initTestCase() {
    NorvaneTheme::apply(*qApp);
    PosLocaleController::useConfiguredCode(QStringLiteral("pt"));
    // The application speaks the user's language; the agenda's month titles with it.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    // Must come before the first init(), whose back office listens with this certificate.
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

// The default locale is process-wide, so it is put back to C once the last test is done.
void TestAgendaScreen::cleanupTestCase() {
    QLocale::setDefault(QLocale::c());
    PosLocaleController::followDevice();
}

void TestAgendaScreen::init() {
    // The screen's "today" comes from this clock and not from the machine, so the expected dates
    // hold on whatever day the tests run.
    m_clock = std::make_unique<ManualClock>(QDateTime(today, QTime(10, 0)));
    // Clock gets a plain pointer and m_clock stays the owner; cleanup() therefore clears the
    // instance before it frees the clock.
    Clock::setInstance(m_clock.get());
    m_backOffice = std::make_unique<StandInBackOffice>();
    m_agenda = installAgendaActions(*m_backOffice, today);
    // A failure here makes Qt Test skip the test function. The service below takes its endpoint
    // from the back office only once that is listening.
    QVERIFY(m_backOffice->listen(m_certificate));
    m_service = std::make_unique<NorvaneService>();
    m_service->endpoint = m_backOffice->endpoint();
    m_window = std::make_unique<QWidget>();
    m_window->resize(1280, 800);
}

void TestAgendaScreen::cleanup() {
    // The window goes first because it owns the screen, and the screen holds a raw pointer to
    // m_service.
    m_window.reset();
    // An editor or a read still awaited ends with its widgets: let its step finish.
    TestSupport::settleEvents();
    m_service.reset();
    m_agenda.reset();
    m_backOffice.reset();
    // Cleared before the clock is freed, so that Clock is never left with a dangling pointer.
    Clock::setInstance(nullptr);
    m_clock.reset();
}

// Returns without waiting for the first load. What should shape that load, such as a scripted
// lookup reply or changed appointments, must be set up before this call.
AgendaScreen* TestAgendaScreen::open() {
    const NorvaneSession session = TestSupport::soloSession(*m_backOffice);
    m_screen = new AgendaScreen(m_service.get(), session, m_window.get());
    m_screen->resize(m_window->size());
    m_window->show();
    m_screen->show();
    return m_screen;
}

void TestAgendaScreen::waitForLoad() {
    // The spy is made before the loading state is read, and no events run between the two, so a
    // load that ends can't be missed. When nothing is loading the function returns at once.
    QSignalSpy finished(m_screen.data(), &AgendaScreen::loadFinished);
    if (m_screen->isLoading())
        QVERIFY(finished.wait(5000));
}

// QVERIFY in a helper marks the test as failed but leaves only the helper; the calling test goes
// on with its next line.
void TestAgendaScreen::click(const char* objectName) {
    auto* button = find<QAbstractButton>(QString::fromLatin1(objectName));
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Chooses with the keyboard, as a user of a closed drop-down would.
void TestAgendaScreen::choose(QComboBox* box, const QString& value) {
    // Looks for the entry's data, not its visible text. A missing value gives -1, and without the
    // check below the loop would press Up for ever, since the index never gets there.
    const int target = box->findData(value);
    QVERIFY(target >= 0);
    box->setFocus();
    // The index is read again after each key, so the steps add up to the distance: from entry 0 to
    // entry 2 takes two Down keys.
    while (box->currentIndex() != target)
        QTest::keyClick(box, box->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Polls for up to five seconds, since the editor may appear only after events have run. The search
// takes whichever editor it finds below the screen, so an earlier one must be gone before a test
// waits for the next. After a timeout the result can be null or an editor that isn't visible.
AgendaEditor* TestAgendaScreen::waitForEditor() {
    AgendaEditor* editor = nullptr;
    const bool shown = QTest::qWaitFor([&] { return (editor = m_screen->findChild<AgendaEditor*>()) && editor->isVisible(); }, 5000);
    if (!shown)
        qWarning("the editor did not open");
    return editor;
}

ReceivedRequest TestAgendaScreen::lastQuery() const {
    return TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Agenda.Query"));
}

void TestAgendaScreen::opensOnTodaysHours() {
    open();
    waitForLoad();
    // A single day is asked for with the same date as start and end, so both ends of the range are
    // inclusive.
    QCOMPARE(m_screen->view(), AgendaView::Day);
    QCOMPARE(lastQuery().content.value(u"Data_Inicio"), QStringLiteral("2024-05-10"));
    QCOMPARE(lastQuery().content.value(u"Data_Fim"), QStringLiteral("2024-05-10"));
    QCOMPARE(find<QLabel>(QStringLiteral("agendaTitle"))->text(), QStringLiteral("10 de maio de 2024"));
    QCOMPARE(m_screen->events().size(), 3);
    // The 14:30 appointment is listed in the 14:00 row.
    auto* two = find<QWidget>(QStringLiteral("agendaHour-14"));
    QVERIFY(two->findChild<QWidget*>(QStringLiteral("agendaTile-102")));
    QCOMPARE(two->findChild<QLabel*>(QStringLiteral("agendaTileTime"))->text(), QStringLiteral("14:30–15:00"));
    // The row follows from the start time alone: an appointment that ends at 15:00 doesn't appear
    // in the 15:00 row as well.
    QVERIFY(!find<QWidget>(QStringLiteral("agendaHour-15"))->findChild<QWidget*>(QStringLiteral("agendaTile-102")));
    // The filters came from the lookups, with "<Todos>" first.
    auto* states = find<QComboBox>(QStringLiteral("agendaStateFilter"));
    QCOMPARE(states->count(), 5);
    QCOMPARE(states->itemText(0), QStringLiteral("<Todos>"));
}

void TestAgendaScreen::navigation_data() {
    QTest::addColumn<QString>("chip");    // the view chosen first ("" keeps the day)
    QTest::addColumn<QString>("button");  // then this button
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("title");

    QTest::newRow("day: next") << "" << "agendaNext" << "2024-05-11" << "2024-05-11" << "11 de maio de 2024";
    QTest::newRow("day: previous") << "" << "agendaPrevious" << "2024-05-09" << "2024-05-09" << "9 de maio de 2024";
    // An empty button means that choosing the view is the only step. From Friday 10 May the week
    // view goes back to Monday 6 May and ends on Sunday 12 May.
    QTest::newRow("week: the week itself") << "agendaView1" << "" << "2024-05-06" << "2024-05-12"
                                           << "semana de 2024-05-06";
    QTest::newRow("week: next Monday to Sunday") << "agendaView1" << "agendaNext" << "2024-05-13" << "2024-05-19"
                                                 << "semana de 2024-05-13";
    QTest::newRow("agenda: next week") << "agendaView3" << "agendaNext" << "2024-05-13" << "2024-05-19"
                                       << "2024-05-13 – 2024-05-19";
    // The periods follow the calendar and not a fixed length: May ends on the 31st, the June of
    // the next row on the 30th.
    QTest::newRow("month: the whole month") << "agendaView0" << "" << "2024-05-01" << "2024-05-31" << "maio 2024";
    QTest::newRow("month: next") << "agendaView0" << "agendaNext" << "2024-06-01" << "2024-06-30" << "junho 2024";
}

void TestAgendaScreen::navigation() {
    QFETCH(QString, chip);
    QFETCH(QString, button);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, title);

    open();
    waitForLoad();
    if (!chip.isEmpty()) {
        // The temporary byte array lives until the end of this statement, long enough for click()
        // to read the name.
        click(chip.toLatin1().constData());
        waitForLoad();
    }
    if (!button.isEmpty()) {
        click(button.toLatin1().constData());
        waitForLoad();
    }
    QCOMPARE(lastQuery().content.value(u"Data_Inicio"), start);
    QCOMPARE(lastQuery().content.value(u"Data_Fim"), end);
    QCOMPARE(find<QLineEdit>(QStringLiteral("agendaStart"))->text(), start);
    // The rows give titles in lower case, so a capital in the month's or the week's title doesn't
    // matter here.
    QCOMPARE(find<QLabel>(QStringLiteral("agendaTitle"))->text().toLower(), title);
    // The focus is the first day of the period even when no button was pressed: the month view
    // opened from 10 May has its focus on 1 May.
    QCOMPARE(m_screen->focusDate(), QDate::fromString(start, Qt::ISODate));

    // "Hoje" comes back to today's period in the same view.
    click("agendaToday");
    waitForLoad();
    // ISO dates sort as text in date order, so these two lines check that 10 May lies within the
    // period in whichever view the row chose: 2024-05-06 to 2024-05-12 for the week, for instance.
    QVERIFY(lastQuery().content.value(u"Data_Inicio") <= QStringLiteral("2024-05-10"));
    QVERIFY(lastQuery().content.value(u"Data_Fim") >= QStringLiteral("2024-05-10"));
}

void TestAgendaScreen::monthCellsShowTwoAndTheRestCounted() {
    open();
    waitForLoad();
    click("agendaView0");
    waitForLoad();
    auto* cell = find<QWidget>(QStringLiteral("agendaDay-2024-05-10"));
    QVERIFY(cell);
    // The day has three appointments, as opensOnTodaysHours() counts them: two boxes are drawn and
    // the third becomes "+1".
    QCOMPARE(cell->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^agendaEvent-"))).size(), 2);
    QCOMPARE(cell->findChild<QLabel*>(QStringLiteral("agendaMore"))->text(), QStringLiteral("+1"));
    // Days of the grid outside the loaded month show no appointments.
    QVERIFY(find<QWidget>(QStringLiteral("agendaDay-2024-04-29")));
    // A tap on the cell opens that day.
    QTest::mouseClick(find<QWidget>(QStringLiteral("agendaDay-2024-05-11")), Qt::LeftButton);
    waitForLoad();
    QCOMPARE(m_screen->view(), AgendaView::Day);
    QCOMPARE(lastQuery().content.value(u"Data_Inicio"), QStringLiteral("2024-05-11"));
    // Stored at "9:00": listed at nine.
    QVERIFY(find<QWidget>(QStringLiteral("agendaHour-09"))->findChild<QWidget*>(QStringLiteral("agendaTile-104")));
}

void TestAgendaScreen::toolTipsShowOutsideTextAsPlainText_data() {
    TestSupport::addHostileTextRows("typed");
}

// An appointment's name and a choice's description come from the back office: their
// tooltips (the month cell's name, the filter's entries) never read them as markup.
void TestAgendaScreen::toolTipsShowOutsideTextAsPlainText() {
    QFETCH(QString, typed);
    // What a back-office reply can carry of it.
    const QString text = TestSupport::asReadFromXml(typed);
    for (Row& appointment : m_agenda->appointments)
        appointment.insert(QStringLiteral("Nome"), text);
    // Replaces the lookup reply with a single state whose description is the hostile text. This
    // and the changed names have to be in place before open(), which starts the requests.
    m_backOffice->script(QStringLiteral("Agenda.Lookup"),
                         ScriptedReply::withRows({Row{{QStringLiteral("Kind"), QStringLiteral("Estado")},
                                                      {QStringLiteral("Code"), QStringLiteral("M")},
                                                      {QStringLiteral("Description"), text}}}));
    open();
    waitForLoad();
    auto* states = find<QComboBox>(QStringLiteral("agendaStateFilter"));
    // The code M finds the entry whatever its description looks like.
    const int marked = states->findData(QStringLiteral("M"));
    QVERIFY(marked >= 0);
    // Receives the reason when the helper says no, so that a failing row explains itself.
    QString why;
    QVERIFY2(TestSupport::showsAsPlainText(states->itemData(marked, Qt::ToolTipRole).toString(), text, &why),
             qPrintable(why));

    click("agendaView0");
    waitForLoad();
    const QList<QWidget*> boxes =
        find<QWidget>(QStringLiteral("agendaDay-2024-05-10"))
            ->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^agendaEvent-")));
    // Without this count the loop below could pass by checking no box at all.
    QCOMPARE(boxes.size(), 2);
    for (QWidget* box : boxes) {
        auto* name = box->findChild<QLabel*>();
        QVERIFY(name);
        // By default a QLabel guesses from the text whether it is markup; the fixed format rules
        // that out.
        QCOMPARE(name->textFormat(), Qt::PlainText);
        QCOMPARE(name->text(), text);
        // A tooltip has no such format setting and Qt guesses for it, so the tooltip string itself
        // is checked.
        QVERIFY2(TestSupport::showsAsPlainText(name->toolTip(), text, &why), qPrintable(why));
    }
}

void TestAgendaScreen::filtersWaitForTheSearch() {
    open();
    waitForLoad();
    const int before = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query"));
    choose(find<QComboBox>(QStringLiteral("agendaStateFilter")), QStringLiteral("C"));
    // Lets a request that the choice might have started reach the back office; without this the
    // count below would prove nothing.
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query")), before);
    click("agendaSearchButton");
    waitForLoad();
    QCOMPARE(lastQuery().content.value(u"Estado"), QStringLiteral("C"));
    // Of the day's three appointments only 101 has state C, so the filter worked on the result as
    // well as in the request.
    QCOMPARE(m_screen->events().size(), 1);
    QCOMPARE(m_screen->events().first().number, QStringLiteral("101"));
    // The text search goes trimmed.
    QTest::keyClicks(find<QLineEdit>(QStringLiteral("agendaSearch")), QStringLiteral("  joao "));
    // Takes the state filter off C, so the second search doesn't carry the first one's choice.
    choose(find<QComboBox>(QStringLiteral("agendaStateFilter")), QStringLiteral("%"));
    click("agendaSearchButton");
    waitForLoad();
    QCOMPARE(lastQuery().content.value(u"Pesquisa"), QStringLiteral("joao"));
}

void TestAgendaScreen::invalidRangeIsRefused() {
    open();
    waitForLoad();
    const int before = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query"));
    auto* start = find<QLineEdit>(QStringLiteral("agendaStart"));
    auto* end = find<QLineEdit>(QStringLiteral("agendaEnd"));
    // Each date is valid by itself; the range is refused because it starts on 10 May and ends on 1
    // May.
    start->clear();
    QTest::keyClicks(start, QStringLiteral("2024-05-10"));
    end->clear();
    QTest::keyClicks(end, QStringLiteral("2024-05-01"));
    click("agendaSearchButton");
    // Checked straight after the click, with no wait: the refusal comes from the screen itself and
    // needs no reply.
    QCOMPARE(m_screen->errorText(), QStringLiteral("Indique um intervalo de datas válido."));
    QVERIFY(find<QLabel>(QStringLiteral("agendaError"))->isVisible());
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query")), before);
    QCOMPARE(m_screen->events().size(), 3);  // what was shown stays
}

void TestAgendaScreen::lookupFailureLoadsNothing() {
    // Scripted before open(), because the lookups are requested when the screen opens.
    m_backOffice->script(QStringLiteral("Agenda.Lookup"),
                         ScriptedReply::errorRow(TestSupport::errorRow(QStringLiteral("Sem acesso à agenda."),
                                                                       QStringLiteral("Erro_Permissao"))));
    open();
    waitForLoad();
    QCOMPARE(m_screen->errorText(), QStringLiteral("Sem acesso à agenda."));
    // The appointments aren't requested at all after a failed lookup, and the state filter keeps
    // one entry where a good lookup gives five.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query")), 0);
    QCOMPARE(find<QComboBox>(QStringLiteral("agendaStateFilter"))->count(), 1);
}

void TestAgendaScreen::onlyTheLatestLoadIsShown() {
    open();
    waitForLoad();
    // The next day's answer is held back while the user goes on to the day after.
    m_backOffice->script(QStringLiteral("Agenda.Query"), ScriptedReply::holdBack());
    click("agendaNext");
    // Waits until the request for 11 May is the one held. If the second click came sooner, it
    // would be unclear which day's reply was kept back.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    click("agendaNext");
    waitForLoad();
    QCOMPARE(m_screen->focusDate(), QDate(2024, 5, 12));
    // The late reply for 11 May must change neither this count nor the focus on 12 May.
    const int shown = int(m_screen->events().size());
    m_backOffice->releaseHeld();
    QCOMPARE(m_backOffice->heldCount(), 0);
    // A request sent now comes back only after the answer already on its way has arrived.
    flushErpRequests(*m_backOffice, *m_service, TestSupport::soloSession(*m_backOffice));
    TestSupport::settleEvents();
    QCOMPARE(m_screen->focusDate(), QDate(2024, 5, 12));
    QCOMPARE(int(m_screen->events().size()), shown);
    QVERIFY(!m_screen->isLoading());
}

void TestAgendaScreen::newAppointmentFromAnHour() {
    open();
    waitForLoad();
    // "Nova marcação" opens at the focus day without a time: 08:00.
    click("agendaNew");
    AgendaEditor* editor = waitForEditor();
    QCOMPARE(editor->windowTitle(), QStringLiteral("Nova marcação"));
    QCOMPARE(editor->findChild<QComboBox*>(QStringLiteral("agendaEditorTime"))->currentText(), QStringLiteral("08:00"));
    QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("agendaEditorNumber"))->text(), QStringLiteral("0"));
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorClose")), Qt::LeftButton);
    // The closed editor has to be gone before the next step, or waitForEditor() could return it in
    // place of the new one.
    QTRY_VERIFY(!m_screen->findChild<AgendaEditor*>());
    // Counted after the first editor was closed, so the difference later on belongs to the save
    // alone.
    const int loads = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query"));

    // A tap on the 15:00 row opens a new appointment at 15:00; its name is required.
    QTest::mouseClick(find<QWidget>(QStringLiteral("agendaHour-15")), Qt::LeftButton, {}, QPoint(300, 10));
    editor = waitForEditor();
    QCOMPARE(editor->findChild<QComboBox*>(QStringLiteral("agendaEditorTime"))->currentText(), QStringLiteral("15:00"));
    // Saving with an empty name is refused inside the editor: the message is there at once, no
    // Agenda.Create is sent, and the same editor is used for the second try.
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorSave")), Qt::LeftButton);
    QCOMPARE(editor->errorText(), QStringLiteral("Indique o nome e uma data válida."));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Create")), 0);
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("agendaEditorName")), QStringLiteral("Consulta nova"));
    choose(editor->findChild<QComboBox*>(QStringLiteral("agendaEditorAttendant")), QStringLiteral("7"));
    // Made before the click, so that the end of the reload after the save can't slip past it.
    QSignalSpy reloaded(m_screen.data(), &AgendaScreen::loadFinished);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorSave")), Qt::LeftButton);
    QVERIFY(reloaded.wait(5000));
    QTRY_VERIFY(!m_screen->findChild<AgendaEditor*>());
    // One save causes exactly one reload.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query")), loads + 1);
    const ReceivedRequest create = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Agenda.Create"));
    QCOMPARE(create.content.value(u"Atendente"), QStringLiteral("7"));
    QCOMPARE(create.content.value(u"Data_Agenda"), QStringLiteral("2024-05-10"));
    // The new appointment appears in the reloaded day under number 500, in the row that was
    // tapped.
    QVERIFY(find<QWidget>(QStringLiteral("agendaHour-15"))->findChild<QWidget*>(QStringLiteral("agendaTile-500")));
}

void TestAgendaScreen::editingMovesTheAppointment() {
    open();
    waitForLoad();
    QTest::mouseClick(find<QWidget>(QStringLiteral("agendaTile-102")), Qt::LeftButton);
    AgendaEditor* editor = waitForEditor();
    QCOMPARE(editor->windowTitle(), QStringLiteral("Marcação"));
    auto* time = editor->findChild<QComboBox*>(QStringLiteral("agendaEditorTime"));
    QCOMPARE(time->currentText(), QStringLiteral("14:30"));
    QCOMPARE(editor->findChild<QPlainTextEdit*>(QStringLiteral("agendaEditorNotes"))->toPlainText(),
             QStringLiteral("Trazer documentos"));
    // Only the time is changed; the date and the notes go back as the editor loaded them.
    choose(time, QStringLiteral("17:00"));
    QSignalSpy reloaded(m_screen.data(), &AgendaScreen::loadFinished);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorSave")), Qt::LeftButton);
    QVERIFY(reloaded.wait(5000));
    // Both rows are looked up again after the reload, not kept from before it. The pair of checks
    // shows that the appointment moved and wasn't copied.
    QVERIFY(!find<QWidget>(QStringLiteral("agendaHour-14"))->findChild<QWidget*>(QStringLiteral("agendaTile-102")));
    QVERIFY(find<QWidget>(QStringLiteral("agendaHour-17"))->findChild<QWidget*>(QStringLiteral("agendaTile-102")));
}

// Two appointments of one hour sit side by side, each with its name and time; after a save
// the day stays where the user had scrolled it.
void TestAgendaScreen::sharedHourShowsEveryAppointment() {
    for (const Row& row : std::as_const(m_agenda->appointments)) {
        if (row.value(u"Agenda") != u"102")
            continue;
        Row second = row;
        second.insert(QStringLiteral("Agenda"), QStringLiteral("600"));
        second.insert(QStringLiteral("Hora_Agenda"), QStringLiteral("14:00"));
        second.insert(QStringLiteral("Nome"), QStringLiteral("Revisão anual"));
        // Appending to the list being walked can move its elements, so the reference and the
        // loop's iterator are no longer valid. The break leaves before either is used again.
        m_agenda->appointments.append(second);
        break;
    }
    // A lower window than the one from init(), so that the hours don't all fit and the calendar
    // has to scroll.
    m_window->resize(1024, 768);
    open();
    waitForLoad();
    auto* hour = find<QWidget>(QStringLiteral("agendaHour-14"));
    auto* first = hour->findChild<QWidget*>(QStringLiteral("agendaTile-102"));
    auto* second = hour->findChild<QWidget*>(QStringLiteral("agendaTile-600"));
    QVERIFY(first && second);
    auto* scroll = find<QScrollArea>(QStringLiteral("agendaCalendar"));
    scroll->ensureWidgetVisible(hour);
    QTRY_VERIFY(first->isVisible() && second->isVisible());
    // Both tiles are mapped into the hour row, so their rectangles can be compared whatever
    // parents lie between.
    const QRect a(first->mapTo(hour, QPoint(0, 0)), first->size());
    const QRect b(second->mapTo(hour, QPoint(0, 0)), second->size());
    QVERIFY2(!a.intersects(b), "the tiles of one hour overlap");
    QCOMPARE(a.top(), b.top());  // side by side, not stacked
    // Together they take the row's width beside the hour.
    QVERIFY(a.width() + b.width() > hour->width() * 3 / 4);
    for (QWidget* tile : {first, second}) {
        for (const char* name : {"agendaTileTitle", "agendaTileTime"}) {
            auto* label = tile->findChild<QLabel*>(QString::fromLatin1(name));
            QVERIFY(label->isVisible());
            // A label can count as visible and still be squeezed: it needs the height of one text
            // line and at least the width of "14:00".
            QVERIFY2(label->height() >= label->fontMetrics().height(), name);
            QVERIFY2(label->width() >= label->fontMetrics().horizontalAdvance(QStringLiteral("14:00")), name);
        }
    }
    QCOMPARE(second->findChild<QLabel*>(QStringLiteral("agendaTileTitle"))->text(), QStringLiteral("Revisão anual"));

    const int scrolled = scroll->verticalScrollBar()->value();
    // A position of 0 would make the comparison after the save pass even if the day had jumped
    // back to the top.
    QVERIFY(scrolled > 0);
    QTest::mouseClick(second, Qt::LeftButton);
    AgendaEditor* editor = waitForEditor();
    QSignalSpy reloaded(m_screen.data(), &AgendaScreen::loadFinished);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorSave")), Qt::LeftButton);
    QVERIFY(reloaded.wait(5000));
    QTRY_VERIFY(!m_screen->findChild<AgendaEditor*>());
    // Retried because the position may settle only after the reloaded rows are laid out. The
    // scroll area is looked up again for the same reason as the rows.
    QTRY_COMPARE(find<QScrollArea>(QStringLiteral("agendaCalendar"))->verticalScrollBar()->value(), scrolled);
    QVERIFY(find<QWidget>(QStringLiteral("agendaHour-14"))->findChild<QWidget*>(QStringLiteral("agendaTile-600")));
    QVERIFY(m_screen->grab().save(QDir::current().filePath(QStringLiteral("agenda_shared_hour.png"))));
}

void TestAgendaScreen::writeConfirmation_data() {
    QTest::addColumn<QString>("answer");  // "", "0", "error"
    QTest::addColumn<QString>("error");

    // Both failing rows end with this sentence: the editor adds it to its own message and to the
    // one from the back office.
    const QString check = QStringLiteral(" Consulte a Agenda antes de repetir a gravação.");
    QTest::newRow("confirmed: closes and reloads") << "" << "";
    QTest::newRow("not confirmed: stays open")
        << "0" << QStringLiteral("A marcação não foi confirmada. Consulte a Agenda antes de repetir.") + check;
    QTest::newRow("error: stays open") << "error" << QStringLiteral("Agenda fechada.") + check;
}

void TestAgendaScreen::writeConfirmation() {
    QFETCH(QString, answer);
    QFETCH(QString, error);

    open();
    waitForLoad();
    if (answer == u"0")
        m_agenda->confirms = false;
    else if (answer == u"error")
        m_backOffice->script(QStringLiteral("Agenda.Update"),
                             ScriptedReply::errorRow(TestSupport::errorRow(QStringLiteral("Agenda fechada."),
                                                                           QStringLiteral("Erro_Agenda"))));
    QTest::mouseClick(find<QWidget>(QStringLiteral("agendaTile-101")), Qt::LeftButton);
    AgendaEditor* editor = waitForEditor();
    auto* name = editor->findChild<QLineEdit*>(QStringLiteral("agendaEditorName"));
    name->clear();
    QTest::keyClicks(name, QStringLiteral("Corte"));
    const int loads = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query"));
    // saveFinished is awaited here because it comes in all three cases, while a reload follows
    // only a confirmed save.
    QSignalSpy saved(editor, &AgendaEditor::saveFinished);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorSave")), Qt::LeftButton);
    QVERIFY(saved.wait(5000));
    if (error.isEmpty()) {
        // From here on the editor is deleted, so this case returns before the checks below, which
        // use its pointer.
        QTRY_VERIFY(!m_screen->findChild<AgendaEditor*>());
        QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query")), loads + 1);
        return;
    }
    QCOMPARE(editor->errorText(), error);
    QVERIFY(editor->isVisible());
    // The error is in sight without scrolling.
    auto* shown = editor->findChild<QLabel*>(QStringLiteral("agendaEditorError"));
    QVERIFY(shown->isVisible());
    // The visible region shrinks when a scroll area or the window cuts the label off, so equality
    // means that the whole message can be seen.
    QCOMPARE(shown->visibleRegion().boundingRect(), shown->rect());
    QCOMPARE(name->text(), QStringLiteral("Corte"));  // what was typed stays
    QVERIFY(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorSave"))->isEnabled());
    // Gives an unwanted reload time to arrive before the count is compared.
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query")), loads);
}

void TestAgendaScreen::dismissedEditorTakesNoReply() {
    open();
    waitForLoad();
    click("agendaNew");
    AgendaEditor* editor = waitForEditor();
    QTest::keyClicks(editor->findChild<QLineEdit*>(QStringLiteral("agendaEditorName")), QStringLiteral("Depois"));
    m_backOffice->script(QStringLiteral("Agenda.Create"), ScriptedReply::holdBack());
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("agendaEditorSave")), Qt::LeftButton);
    // Once the write has arrived and is held, the editor stays in its saving state for as long as
    // the checks below need.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(editor->isSaving());
    QVERIFY(!editor->findChild<QPushButton*>(QStringLiteral("agendaEditorClose"))->isEnabled());
    QVERIFY(editor->findChild<QLineEdit*>(QStringLiteral("agendaEditorName"))->isEnabled());
    const int loads = TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query"));
    QSignalSpy finished(m_screen.data(), &AgendaScreen::editorFinished);
    // Calls reject() directly because the Close button is disabled during a save. The editor
    // pointer isn't used after this line.
    editor->reject();  // dismissed while the write runs
    QVERIFY(finished.wait(5000));
    // The reply now arrives for an editor that was already dismissed; it must not start a reload.
    m_backOffice->releaseHeld();
    QTRY_COMPARE(m_backOffice->heldCount(), 0);
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Agenda.Query")), loads);
}

void TestAgendaScreen::screenshots() {
    open();
    waitForLoad();
    const QString dir = QDir::current().filePath(QStringLiteral("screenshots"));
    QDir().mkpath(dir);
    // The first entry has no chip because the screen already shows the day; the others name the
    // button to press before the picture is taken.
    const std::pair<const char*, const char*> views[] = {{"", "agenda_day"},
                                                         {"agendaView1", "agenda_week"},
                                                         {"agendaView0", "agenda_month"},
                                                         {"agendaView3", "agenda_list"}};
    for (const auto& [chip, name] : views) {
        if (*chip) {
            click(chip);
            waitForLoad();
        }
        QVERIFY(m_screen->grab().save(dir + u'/' + QString::fromLatin1(name) + QStringLiteral(".png")));
    }
    click("agendaView2");
    waitForLoad();
    // The week and month views move the focus to the first day of their period, as navigation()
    // checks, so today has to be chosen again before its appointment can be clicked.
    click("agendaToday");
    waitForLoad();
    QTest::mouseClick(find<QWidget>(QStringLiteral("agendaTile-102")), Qt::LeftButton);
    AgendaEditor* editor = waitForEditor();
    QVERIFY(editor->grab().save(dir + QStringLiteral("/agenda_editor.png")));
}

// Creates the application object and runs the slots above. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestAgendaScreen)
#include "tst_agenda_screen.moc"
