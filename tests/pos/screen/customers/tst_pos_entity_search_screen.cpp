/*
 * Drives the customer search screen, its record form and the sub-record dialogs with mouse and key
 * events, against a back office and a VIES service that run inside the test process. Before each
 * test new servers, a manual clock and a window are set up, and the helpers open the screen, run a
 * search or bring up a form. A test then scripts a reply where it needs a fault, acts on widgets
 * found by object name, waits for the signal that ends the step, and compares what is shown with
 * the requests the servers received. Object names and signal order are therefore part of what
 * these tests depend on.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>

#include "device_locale_scope.h"
#include "fake_speech_engine.h"
#include "http_connection.h"
#include "manual_clock.h"
#include "pos/functions/shared_functions.h"
#include "pos/screen/customers/pos_entity_form.h"
#include "pos/screen/customers/pos_entity_search_screen.h"
#include "pos/screen/customers/pos_entity_tab_dialog.h"
#include "pos/services/config/preferences_store.h"
#include "pos_test_support.h"
#include "screen_test_support.h"
#include "screens/embedded_pos_screen.h"
#include "services/base/norvane_config.h"
#include "services/secure_store.h"
#include "services/write_outcome.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_entity_actions.h"
#include "test_certificate.h"
#include "vies_stand_in.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"

using namespace std::chrono_literals;

namespace {

// Returns null when the form has no line edit of that key, which some tests use to show that a
// field is absent. The notes are a QPlainTextEdit, so field_Observacoes is not found this way.
QLineEdit* field(QWidget* form, const QString& key) {
    return form->findChild<QLineEdit*>(QStringLiteral("field_") + key);
}

// Types at the cursor without clearing, so text already in the field stays. A failed QVERIFY2
// leaves just this helper: the failure is recorded, but the calling test runs on.
void typeInto(QWidget* form, const QString& key, const QString& text) {
    QLineEdit* edit = field(form, key);
    QVERIFY2(edit, qPrintable(key));
    edit->setFocus();
    TestSupport::typeText(edit, text);
}

// Walks result0, result1 and so on until a number is missing, so the list comes in display
// numbering and ends at the first gap. An empty list means that no row is shown.
QList<QPushButton*> resultEntries(QWidget* screen) {
    QList<QPushButton*> entries;
    for (int i = 0;; ++i) {
        auto* entry = screen->findChild<QPushButton*>(QStringLiteral("result%1").arg(i));
        if (!entry)
            return entries;
        entries.append(entry);
    }
}

}  // namespace

// Qt Test calls initTestCase and cleanupTestCase once, and init and cleanup around every test
// function and every data row, so no row sees the requests or scripts of another.
class TestPosEntitySearchScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void searchesAfterTheDebounce_data();
    void searchesAfterTheDebounce();
    void shortTextSendsNothing();
    void faultyAnswersFallBackAndShowTheError();
    void staleSearchIsDropped();
    void pickingARowHandsItBack();
    void createsACustomerWithACheckedNif();
    void invalidNifStopsTheSave();
    void notRegisteredNumberStillSaves();
    void editsACustomer();
    void saveOutcomes_data();
    void saveOutcomes();
    void addsAContact();
    void deletingAsksFirst();
    void failedTabReadShowsTheError();
    void lateReplyOfAnotherTabLeavesTheShownOne();
    void editingTheNumberDropsThePendingCheck();
    void pickingACountryRemovesTheNote();
    void brazilianRegistrationsFollowTheCountry();
    void tickingPrivateShowsTheNotice();
    void dialogWriteFailureKeepsItOpen();
    void subRecordWriteOutcomes_data();
    void subRecordWriteOutcomes();
    void openedFromThePosPage();
    void newFormFitsAndNamesTheFirstMissingField_data();
    void newFormFitsAndNamesTheFirstMissingField();
    void resultRowsAreReadable();
    void screenshots();

private:
    // The helpers that return a pointer give null on failure, because QVERIFY leaves with a plain
    // return and cannot be used in them. Callers have to check the result before using it.
    PosEntitySearchScreen* openScreen();
    PosEntityForm* openNewForm(PosEntitySearchScreen* screen);
    PosEntityForm* editFirstResult(PosEntitySearchScreen* screen, const QString& text);
    void search(PosEntitySearchScreen* screen, const QString& text);

    // Holds the certificate and the preferences of the test run, and is removed with the test
    // object.
    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<ViesStandIn> m_vies;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<QWidget> m_window;
    // An optional, so that the scope can be opened in init() and closed in cleanup() for each
    // test.
    std::optional<TestSupport::DeviceLocaleScope> m_locale;
    GlobalData m_data;
};

void TestPosEntitySearchScreen::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_certificate = TestCertificate::create(m_dir.path());
    QVERIFY(m_certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(m_certificate.certificatePath), 1);
}

void TestPosEntitySearchScreen::init() {
    m_locale.emplace();
    m_backOffice = std::make_unique<StandInBackOffice>();
    // The actions are in place before the server listens, so no request can meet a back office
    // that lacks them.
    installPosDemoActions(*m_backOffice);
    installPosEntityActions(*m_backOffice);
    QVERIFY(m_backOffice->listen(m_certificate));
    m_vies = std::make_unique<ViesStandIn>();
    QVERIFY(m_vies->listen(m_certificate));
    // The VIES host is asked for after listen() has succeeded, and the configuration is reloaded
    // so that it takes up the changed environment variable. Without the reload the form's checks
    // would go to the host configured earlier.
    qputenv("NORVANE_VIES_HOST", m_vies->host().toUtf8());
    NorvaneConfig::reload();
    m_data = TestSupport::demoPosData(*m_backOffice);
    // New customers are expected to start with PT as their country without anyone picking it, and
    // the tax number tests build on that.
    m_data.companyCountry = QStringLiteral("PT");
    m_clock = std::make_unique<ManualClock>();
    m_window = std::make_unique<QWidget>();
    // The helpers look the page stack up in the window by type, so it has to be there before a
    // screen is opened.
    TestSupport::addPageStack(m_window.get());
    m_window->resize(1600, 1000);
}

// The window goes first, while the clock and the servers its screens use still exist; pending
// events are then run before those are taken down. This also runs after a failed test, which may
// have left a form or a dialog open.
void TestPosEntitySearchScreen::cleanup() {
    m_window.reset();
    TestSupport::settleEvents();
    m_clock.reset();
    m_vies.reset();
    m_backOffice.reset();
    m_locale.reset();
}

void TestPosEntitySearchScreen::cleanupTestCase() {
    qunsetenv("NORVANE_VIES_HOST");
    NorvaneConfig::reload();
}

PosEntitySearchScreen* TestPosEntitySearchScreen::openScreen() {
    auto* stack = m_window->findChild<PageStack*>();
    auto* screen = new PosEntitySearchScreen(m_data);
    stack->addWidget(screen);
    stack->setCurrentWidget(screen);
    m_window->show();
    // Visibility and focus are checked throughout, and isVisible() is false for the children of a
    // window that is not shown. The screen is handed over once the window is really exposed.
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    return screen;
}

// Replaces the text, lets the debounce pass on the manual clock and waits in real time for the
// answer. The spy exists before the clock moves, so a quick answer cannot be missed. On a timeout
// the helper returns early and the caller goes on with the old rows.
void TestPosEntitySearchScreen::search(PosEntitySearchScreen* screen, const QString& text) {
    QSignalSpy settled(screen, &PosEntitySearchScreen::settled);
    auto* edit = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    edit->clear();
    TestSupport::typeText(edit, text);
    m_clock->advance(std::chrono::milliseconds(PosEntitySearchScreen::debounceMs));
    QVERIFY(settled.wait(5000));
}

// The form has to exist as soon as the click returns. The wait for lookupsLoaded matters to
// callers that pick a country straight away: until then the combo boxes may lack their entries.
PosEntityForm* TestPosEntitySearchScreen::openNewForm(PosEntitySearchScreen* screen) {
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("newEntity")), Qt::LeftButton);
    PosEntityForm* form = screen->form();
    if (!form)
        return nullptr;
    QSignalSpy loaded(form, &PosEntityForm::lookupsLoaded);
    return loaded.wait(5000) ? form : nullptr;
}

// Goes through two waits in a fixed order: settled for reading the record behind the row, then
// lookupsLoaded for the form. The second spy can be attached only once the form exists, so the
// lookups have to end after settled. The text should put the wanted customer first, as the first
// row is taken.
PosEntityForm* TestPosEntitySearchScreen::editFirstResult(PosEntitySearchScreen* screen, const QString& text) {
    search(screen, text);
    const QList<QPushButton*> entries = resultEntries(screen);
    if (entries.isEmpty())
        return nullptr;
    QSignalSpy settled(screen, &PosEntitySearchScreen::settled);
    QTest::mouseClick(entries.first()->findChild<QPushButton*>(QStringLiteral("resultEdit")), Qt::LeftButton);
    if (!settled.wait(5000) || !screen->form())
        return nullptr;
    QSignalSpy loaded(screen->form(), &PosEntityForm::lookupsLoaded);
    return loaded.wait(5000) ? screen->form() : nullptr;
}

void TestPosEntitySearchScreen::searchesAfterTheDebounce_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expectedName");
    // The texts come from the demo data the back office serves, so the test follows that data when
    // it changes. Both rows have to lead to the same customer, once by name and once by tax
    // number.
    const Row first = ErpDemoData::entities().first();
    QTest::newRow("by name") << first.value(u"Nome") << first.value(u"Nome");
    QTest::newRow("by tax number") << first.value(u"Contribuinte") << first.value(u"Nome");
}

void TestPosEntitySearchScreen::searchesAfterTheDebounce() {
    QFETCH(QString, text);
    QFETCH(QString, expectedName);
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    auto* edit = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    TestSupport::typeText(edit, text);
    // One millisecond short of the 400 of the debounce. The events are settled before counting, so
    // that a search sent too early would have reached the server and be seen.
    m_clock->advance(399ms);
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Query")), 0);
    QSignalSpy settled(screen, &PosEntitySearchScreen::settled);
    // Completes 399 + 1 = 400 ms; the manual clock makes the boundary exact, however slow the
    // machine is.
    m_clock->advance(1ms);
    QVERIFY(settled.wait(5000));
    // Typing quickly sends one search, with the whole text.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Query")), 1);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Query")).content.value(u"Query"),
             text);
    const QList<QPushButton*> entries = resultEntries(screen);
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first()->findChild<QLabel*>(QStringLiteral("resultName"))->text(), expectedName);
    QVERIFY(!screen->isBusy());
}

void TestPosEntitySearchScreen::shortTextSendsNothing() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    // A first search fills the list, so that the test can see it being emptied again.
    search(screen, QStringLiteral("Ana"));
    QVERIFY(!screen->rows().isEmpty());
    auto* edit = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    edit->clear();
    // Without its blanks the text is one character long, which is too short to search for.
    TestSupport::typeText(edit, QStringLiteral(" A "));
    m_clock->advance(400ms);
    TestSupport::settleEvents();
    // The one request is that of the first search. The list is emptied without the "no results"
    // label, since nothing was asked.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Query")), 1);
    QVERIFY(screen->rows().isEmpty());
    QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("noResults"))->isVisible());
}

void TestPosEntitySearchScreen::faultyAnswersFallBackAndShowTheError() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    search(screen, QStringLiteral("Ana"));
    const QList<Row> before = screen->rows();
    QVERIFY(!before.isEmpty());

    // A fault of the NV search: the "ReadEntity" search answers instead.
    m_backOffice->script(QStringLiteral("Entity.Query"), ScriptedReply::fault(QStringLiteral("SqlException")));
    search(screen, QStringLiteral("Silva"));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("ReadEntity")), 1);
    QVERIFY(!screen->rows().isEmpty());
    QVERIFY(!screen->findChild<QLabel*>(QStringLiteral("searchError"))->isVisible());
    // These rows, and not those of the first search, are what has to remain after the double
    // failure.
    const QList<Row> fallbackRows = screen->rows();

    // Both fail: the error shows and the rows of the last search stay.
    m_backOffice->script(QStringLiteral("Entity.Query"), ScriptedReply::fault(QStringLiteral("boom")));
    // An empty body counts as no answer, and the message shown is that of the last attempt, not
    // the "boom" of the first.
    m_backOffice->script(QStringLiteral("Mob"), ScriptedReply::raw(QByteArray()));
    search(screen, QStringLiteral("Santos"));
    auto* error = screen->findChild<QLabel*>(QStringLiteral("searchError"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("O servidor não respondeu."));
    QCOMPARE(screen->rows(), fallbackRows);
}

void TestPosEntitySearchScreen::staleSearchIsDropped() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    auto* edit = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    // The first search's answer is kept back until the second one has been shown.
    m_backOffice->script(QStringLiteral("Entity.Query"), ScriptedReply::holdBack());
    TestSupport::typeText(edit, QStringLiteral("Ana"));
    m_clock->advance(400ms);
    // The first request has to have arrived and be held before the text changes; otherwise the
    // second search could replace it before it was sent, and no stale answer would ever come.
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Query")), 1);
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    edit->clear();
    TestSupport::typeText(edit, QStringLiteral("Silva"));
    // Created after the first search went out and before the second one does, so that it counts
    // what ends from here on.
    QSignalSpy settled(screen, &PosEntitySearchScreen::settled);
    m_clock->advance(400ms);
    QVERIFY(settled.wait(5000));
    const QList<Row> latest = screen->rows();
    QVERIFY(!latest.isEmpty());
    for (const Row& row : latest)
        QVERIFY(row.value(u"Nome").contains(u"Silva"));
    // The first answer comes now and changes nothing. Each answer of the point of sale
    // closes its connection: once the stand-in's side is gone, the bytes are with the
    // client, and what they start runs when the event loop settles.
    m_backOffice->releaseHeld();
    QTRY_VERIFY(m_backOffice->findChildren<HttpConnection*>().isEmpty());
    TestSupport::settleEvents();
    // Still one signal: the dropped answer neither reports an end nor touches the rows or the busy
    // state of the newer search.
    QCOMPARE(settled.size(), 1);
    QCOMPARE(screen->rows(), latest);
    QVERIFY(!screen->isBusy());
}

// Follows the whole path of a caller that awaits a choice: the coroutine opens the search page,
// the user picks a row, and the task ends with the customer.
void TestPosEntitySearchScreen::pickingARowHandsItBack() {
    auto* stack = m_window->findChild<PageStack*>();
    auto* base = new QWidget;
    // The caller's widget has to be a page of the stack, as the search is opened from it.
    stack->addWidget(base);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The task is kept in a variable and moved into waitFor at the end. It stays suspended while
    // the test works on the screen it opened.
    QCoro::Task<std::optional<PosEntitySearchResult>> choosing =
        PosEntitySearchScreen::choose(QPointer<QWidget>(base), m_data);
    PosEntitySearchScreen* screen = nullptr;
    // The macro repeats the lookup until the page is there, since it may take turns of the event
    // loop to appear.
    QTRY_VERIFY((screen = m_window->findChild<PosEntitySearchScreen*>()) != nullptr);
    search(screen, QStringLiteral("Café Sem"));
    const QList<QPushButton*> entries = resultEntries(screen);
    QCOMPARE(entries.size(), 1);
    // This is the select button inside the row; openedFromThePosPage clicks the row itself, and
    // both have to pick the customer.
    QTest::mouseClick(entries.first()->findChild<QPushButton*>(QStringLiteral("resultSelect")), Qt::LeftButton);
    const std::optional<PosEntitySearchResult> result = TestSupport::waitFor(std::move(choosing));
    // A Portuguese customer without a tax id goes as the final consumer's number.
    QCOMPARE(result, (PosEntitySearchResult{QStringLiteral("C0900"), QStringLiteral("Café Sem Contribuinte"),
                                            QStringLiteral("999999990"), QString()}));
}

void TestPosEntitySearchScreen::createsACustomerWithACheckedNif() {
    // The name and address of this answer are what the form is expected to fill into its empty
    // fields.
    m_vies->setAnswer(QStringLiteral("PT"), QStringLiteral("501964843"),
                      {ViesStandIn::Kind::valid, QStringLiteral("Padaria Central, Lda"),
                       QStringLiteral("Rua Direita 5"), 0});
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    // A customer not yet saved cannot be switched inactive, shows no code, and has its first
    // sub-record tab disabled, as there is no customer for sub-records to belong to.
    QVERIFY(!form->findChild<QCheckBox*>(QStringLiteral("activeBox"))->isEnabled());
    QVERIFY(!field(form, QStringLiteral("Entidade")));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("typeDisplay"))->text(), QStringLiteral("Cliente"));
    QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("tab1"))->isEnabled());

    typeInto(form, QStringLiteral("Contribuinte"), QStringLiteral("501964843"));
    // Leaving the field checks the number.
    QApplication::setActiveWindow(m_window.get());
    QSignalSpy checked(form, &PosEntityForm::taxIdChecked);
    field(form, QStringLiteral("Localidade"))->setFocus();
    QVERIFY(checked.wait(5000));
    QCOMPARE(m_vies->requests().size(), 1);
    // The note names the country and the number together, in the form in which other tests look
    // for it and see it removed.
    QCOMPARE(form->text(QStringLiteral("Observacoes")), QStringLiteral("IVA intracomunitário (VIES): PT501964843"));
    QCOMPARE(form->text(QStringLiteral("Nome")), QStringLiteral("Padaria Central, Lda"));
    QCOMPARE(form->text(QStringLiteral("Morada1")), QStringLiteral("Rua Direita 5"));

    typeInto(form, QStringLiteral("Localidade"), QStringLiteral("Lisboa"));
    // Eleven digits: the eleventh on goes to the postal description.
    typeInto(form, QStringLiteral("Codigo_Postal"), QStringLiteral("1100-150 123 4"));
    QCOMPARE(form->text(QStringLiteral("Codigo_Postal")), QStringLiteral("1100-150 123"));
    QCOMPARE(form->text(QStringLiteral("Descricao_Postal")), QStringLiteral("4"));
    // Typed behind the 4 that came over, leaving "4 Lisboa" in the description, so this required
    // field is filled for the save.
    typeInto(form, QStringLiteral("Descricao_Postal"), QStringLiteral(" Lisboa"));

    QSignalSpy settled(screen, &PosEntitySearchScreen::settled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
    // The request arrives first and the form closes after the answer; waiting for both keeps the
    // search below from running into an open form.
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Create")), 1);
    QTRY_VERIFY(!screen->form());
    // The check ran again on save, sharing nothing with the first (it had ended), and
    // the note is there once.
    const ReceivedRequest create = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Create"));
    QCOMPARE(create.content.value(u"Contribuinte"), QStringLiteral("501964843"));
    // The number goes out in two fields, both without the country prefix that the note carries.
    QCOMPARE(create.content.value(u"VatNumber"), QStringLiteral("501964843"));
    QCOMPARE(create.content.value(u"Observacoes"), QStringLiteral("IVA intracomunitário (VIES): PT501964843"));
    QCOMPARE(create.content.value(u"Tipo_Entidade"), QStringLiteral("C"));
    QCOMPARE(create.content.value(u"Pais"), QStringLiteral("PT"));

    // The new customer is found by its number.
    search(screen, QStringLiteral("501964843"));
    QCOMPARE(screen->rows().size(), 1);
    QCOMPARE(screen->rows().first().value(u"Nome"), QStringLiteral("Padaria Central, Lda"));
}

void TestPosEntitySearchScreen::invalidNifStopsTheSave() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    // The check digit is wrong. The weights 9 down to 2 over 50196484 give 45 + 0 + 7 + 54 + 30 +
    // 16 + 24 + 8 = 184; 184 mod 11 is 8, and 11 - 8 = 3, so the number has to end in 3, not 2.
    typeInto(form, QStringLiteral("Contribuinte"), QStringLiteral("501964842"));
    QSignalSpy ended(form, &PosEntityForm::saveEnded);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(form->taxIdError(), std::optional<QString>(QStringLiteral("NIF inválido.")));
    QVERIFY(form->findChild<QLabel*>(QStringLiteral("taxIdError"))->isVisible());
    // A number that fails its own check digit is refused locally: it costs no request to VIES, and
    // nothing reaches the back office.
    QVERIFY(m_vies->requests().isEmpty());
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Create")), 0);

    // Typing removes the error; with the number gone the form's own checks stop the save.
    QLineEdit* taxId = field(form, QStringLiteral("Contribuinte"));
    taxId->selectAll();
    // Removed with a key press, as a user would do it. QLineEdit::clear() would not emit
    // textEdited.
    QTest::keyClick(taxId, Qt::Key_Backspace);
    QVERIFY(!form->taxIdError());
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
    QTRY_COMPARE(ended.size(), 2);
    // An empty tax number is not an error in itself; the save now stops at the required fields.
    QVERIFY(!form->taxIdError());
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Create")), 0);
    int required = 0;
    for (const QLabel* label : form->findChildren<QLabel*>()) {
        // Labels that are hidden do not count, whatever text they hold.
        if (label->isVisible() && label->text() == u"Obrigatório")
            ++required;
    }
    QCOMPARE(required, 5);  // name, address, locality, postal code and description
}

void TestPosEntitySearchScreen::notRegisteredNumberStillSaves() {
    // The answer is stored under the bare digits, while the form is given DE123456789 below: the
    // country prefix is split off before the question is sent.
    m_vies->setAnswer(QStringLiteral("DE"), QStringLiteral("123456789"), {ViesStandIn::Kind::notValid, {}, {}, 0});
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    auto* country = form->findChild<QComboBox*>(QStringLiteral("lookup_Pais"));
    const int germany = country->findData(QStringLiteral("DE"));
    QVERIFY(germany >= 0);
    country->setCurrentIndex(germany);
    // setCurrentIndex() does not emit activated, which Qt keeps for choices of the user. The test
    // emits it so that the form reacts as it would to a real pick.
    emit country->activated(germany);
    typeInto(form, QStringLiteral("Nome"), QStringLiteral("Berlin GmbH"));
    typeInto(form, QStringLiteral("Contribuinte"), QStringLiteral("DE123456789"));
    typeInto(form, QStringLiteral("Morada1"), QStringLiteral("Hauptstr. 1"));
    typeInto(form, QStringLiteral("Localidade"), QStringLiteral("Berlin"));
    typeInto(form, QStringLiteral("Codigo_Postal"), QStringLiteral("10115"));
    typeInto(form, QStringLiteral("Descricao_Postal"), QStringLiteral("Berlin"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Create")), 1);
    // One question was asked and answered with "not valid". That answer does not block a foreign
    // customer; it just leaves the notes without the VIES line.
    QCOMPARE(m_vies->requests().size(), 1);
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Create")).content.value(u"Observacoes"),
             QString());
}

void TestPosEntitySearchScreen::editsACustomer() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("Café Sem"));
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("entity-form-C0900"));
    QCOMPARE(field(form, QStringLiteral("Entidade"))->text(), QStringLiteral("C0900"));
    QVERIFY(field(form, QStringLiteral("Entidade"))->isReadOnly());
    // A Portuguese customer without a tax id shows the final consumer's number and its name.
    QCOMPARE(field(form, QStringLiteral("Contribuinte"))->text(), QStringLiteral("999999990"));
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("taxIdHelp"))->text(), QStringLiteral("Café Sem Contribuinte"));
    // One field is changed, so the request below can be checked for both the new phone and the
    // values left alone.
    typeInto(form, QStringLiteral("Telefone"), QStringLiteral("213000000"));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
    QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Update")), 1);
    QTRY_VERIFY(!screen->form());
    const ReceivedRequest update = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Entity.Update"));
    // The code of the customer to change travels as Query.
    QCOMPARE(update.content.value(u"Query"), QStringLiteral("C0900"));
    QCOMPARE(update.content.value(u"Telefone"), QStringLiteral("213000000"));
    // The final consumer's number put in for display is also what the update sends.
    QCOMPARE(update.content.value(u"Contribuinte"), QStringLiteral("999999990"));
    QVERIFY(m_vies->requests().isEmpty());  // no check for an existing customer
    // The store kept it.
    PosEntityForm* again = editFirstResult(screen, QStringLiteral("Café Sem"));
    QVERIFY(again);
    QCOMPARE(field(again, QStringLiteral("Telefone"))->text(), QStringLiteral("213000000"));
}

void TestPosEntitySearchScreen::saveOutcomes_data() {
    QTest::addColumn<ScriptedReply>("reply");
    QTest::addColumn<bool>("saved");
    QTest::newRow("taken") << ScriptedReply{} << true;
    QTest::newRow("a fault") << ScriptedReply::fault(QStringLiteral("Server was unable to process request."))
                             << false;
    QTest::newRow("no answer") << ScriptedReply::drop() << false;
    QTest::newRow("a blank answer") << ScriptedReply::raw(QByteArray()) << false;
    // An error page of a gateway has a body but says nothing about the save, so a body alone must
    // not be taken as success.
    QTest::newRow("a 502 page without a fault")
        << ScriptedReply::raw(QByteArrayLiteral("<html><body><h1>502 Bad Gateway</h1></body></html>"), 502) << false;
}

void TestPosEntitySearchScreen::saveOutcomes() {
    QFETCH(ScriptedReply, reply);
    QFETCH(bool, saved);
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("Café Sem"));
    QVERIFY(form);
    // Scripted after the form is open, although the script touches the update alone; reading the
    // record goes through its normal action.
    if (reply.replacesAnswer() || reply.dropConnection)
        m_backOffice->script(QStringLiteral("Entity.Update"), reply);
    QSignalSpy ended(form, &PosEntityForm::saveEnded);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
    if (saved) {
        QTRY_VERIFY(!screen->form());
        return;
    }
    QVERIFY(ended.wait(10000));
    // After each kind of failure the same form stays open with one common message, and its save
    // button works again, so the user's entries are not lost and the save can be repeated.
    QCOMPARE(screen->form(), form);
    QCOMPARE(form->lastSnack(), QStringLiteral("Bad state: Não foi possível gravar a entidade."));
    QVERIFY(form->findChild<QPushButton*>(QStringLiteral("formSave"))->isEnabled());
}

void TestPosEntitySearchScreen::addsAContact() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    const QString code = QStringLiteral("C0001");
    PosEntityForm* form = editFirstResult(screen, code);
    QVERIFY(form);
    // One spy serves the whole test: each wait() is for the next time a tab has been read, which
    // happens on opening the tab and after each write.
    QSignalSpy tabs(form, &PosEntityForm::tabSettled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab1")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    auto* table = form->findChild<QTableWidget*>(QStringLiteral("tabTable"));
    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Maria Gerente"));
    auto* newButton = form->findChild<QPushButton*>(QStringLiteral("tabNew"));
    QCOMPARE(newButton->text(), QStringLiteral("Novo contacto"));
    QTest::mouseClick(newButton, Qt::LeftButton);
    PosEntityTabDialog* dialog = nullptr;
    // The dialog is a child of the form and may appear some turns of the event loop after the
    // click, so the lookup is repeated until it is found and visible.
    QTRY_VERIFY((dialog = form->findChild<PosEntityTabDialog*>()) && dialog->isVisible());
    QVERIFY(!dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Contacto")));  // a new contact has no code
    QVERIFY(dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Entidade"))->isReadOnly());
    TestSupport::typeText(dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Nome")), QStringLiteral("Rui Caixa"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogSave")), Qt::LeftButton);
    // The tab settling means that the write ended and the list was read again, which is why the
    // row count can be checked right after.
    QVERIFY(tabs.wait(5000));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Criar_Contacto")).content.value(u"Nome"),
             QStringLiteral("Rui Caixa"));
    QCOMPARE(table->rowCount(), 2);

    // Changing the first keeps its code, which is read-only in the dialog.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 0)).center());
    // A dialog closed before and not yet deleted would be found too; requiring it to be visible
    // makes the macro keep trying until the new one is shown.
    QTRY_VERIFY((dialog = form->findChild<PosEntityTabDialog*>()) && dialog->isVisible());
    QLineEdit* contactCode = dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Contacto"));
    QVERIFY(contactCode);
    QVERIFY(contactCode->isReadOnly());
    QCOMPARE(contactCode->text(), QStringLiteral("1"));
    // Appended to the "Manhãs" already in the field, which gives the "Manhãs e tardes" expected
    // below.
    TestSupport::typeText(dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Observacoes")), QStringLiteral(" e tardes"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogSave")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    const ReceivedRequest change = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Alterar_Contacto"));
    QCOMPARE(change.content.value(u"Contacto"), QStringLiteral("1"));
    QCOMPARE(change.content.value(u"Observacoes"), QStringLiteral("Manhãs e tardes"));
}

void TestPosEntitySearchScreen::deletingAsksFirst() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("C0001"));
    QVERIFY(form);
    QSignalSpy tabs(form, &PosEntityForm::tabSettled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab2")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    auto* table = form->findChild<QTableWidget*>(QStringLiteral("tabTable"));
    QCOMPARE(table->rowCount(), 1);
    // The click goes to the second column here: the dialog opens from this cell as well as from
    // the first one.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->item(0, 1)).center());
    PosEntityTabDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = form->findChild<PosEntityTabDialog*>()) && dialog->isVisible());
    // The key of the address cannot be edited, since changing it would make the write address
    // another row.
    QVERIFY(dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Codigo_Morada"))->isReadOnly());
    QVERIFY(dialog->findChild<QComboBox*>(QStringLiteral("dialog_Pais")));

    // Cancelling the question deletes nothing.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogDelete")), Qt::LeftButton);
    QMessageBox* ask = nullptr;
    QTRY_VERIFY((ask = dialog->findChild<QMessageBox*>(QStringLiteral("confirmDelete"))) && ask->isVisible());
    QCOMPARE(ask->text(), QStringLiteral("Eliminar registo?"));
    QTest::mouseClick(ask->button(QMessageBox::No), Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Eliminar_Morada")), 0);

    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogDelete")), Qt::LeftButton);
    // The first question may still exist when the second is asked, so visibility again decides
    // which one is taken.
    QTRY_VERIFY((ask = dialog->findChild<QMessageBox*>(QStringLiteral("confirmDelete"))) && ask->isVisible());
    QTest::mouseClick(ask->button(QMessageBox::Yes), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    // The row goes as it was read, with every field of the answer.
    const ReceivedRequest removal = TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Eliminar_Morada"));
    QCOMPARE(removal.content.value(u"Codigo_Morada"), QStringLiteral("1"));
    QCOMPARE(removal.content.value(u"Morada1"), QStringLiteral("Rua do Porto 8"));
    // With its last row gone the tab hides the table and shows the label naming the empty list.
    QCOMPARE(table->isVisible(), false);
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("tabEmpty"))->text(), QStringLiteral("Moradas: sem resultados."));
}

void TestPosEntitySearchScreen::failedTabReadShowsTheError() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("C0001"));
    QVERIFY(form);
    // The connection is dropped for this read alone, so the tab selected later gets its usual
    // answer.
    m_backOffice->script(QStringLiteral("Ver_Precos"), ScriptedReply::drop());
    QSignalSpy tabs(form, &PosEntityForm::tabSettled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab8")), Qt::LeftButton);
    QVERIFY(tabs.wait(10000));
    auto* error = form->findChild<QLabel*>(QStringLiteral("tabError"));
    QVERIFY(error->isVisible());
    QCOMPARE(error->text(), QStringLiteral("Bad state: O servidor não respondeu."));
    // A failed read must not look like an empty list: the error stands alone, without the "no
    // results" label and without the button for a new row.
    QVERIFY(!form->findChild<QLabel*>(QStringLiteral("tabEmpty"))->isVisible());
    QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("tabNew"))->isVisible());
    // The brand tab reads fine afterwards.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab3")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    QVERIFY(!error->isVisible());
    QCOMPARE(form->findChild<QTableWidget*>(QStringLiteral("tabTable"))->item(0, 0)->text(),
             QStringLiteral("Delta Q / Qool"));
}

void TestPosEntitySearchScreen::lateReplyOfAnotherTabLeavesTheShownOne() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("C0001"));
    QVERIFY(form);
    // The delay keeps the failure of the prices back for 600 ms, time enough for the contacts,
    // asked for right afterwards, to arrive first.
    ScriptedReply late = ScriptedReply::fault(QStringLiteral("late"));
    late.delayMs = 600;
    m_backOffice->script(QStringLiteral("Ver_Precos"), late);
    QSignalSpy tabs(form, &PosEntityForm::tabSettled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab8")), Qt::LeftButton);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab1")), Qt::LeftButton);
    // Both reads report their end, including the one whose tab is no longer shown; the checks
    // below mean something only after the late one has come.
    QTRY_COMPARE(tabs.size(), 2);
    // The prices failed after the contacts came: the contacts stay as they were.
    QCOMPARE(form->selectedTab(), 1);
    QVERIFY(!form->findChild<QLabel*>(QStringLiteral("tabError"))->isVisible());
    QVERIFY(!form->findChild<QWidget*>(QStringLiteral("tabSpinner"))->isVisible());
    QCOMPARE(form->findChild<QTableWidget*>(QStringLiteral("tabTable"))->rowCount(), 1);
    // Selected again, the prices are read anew and come.
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab8")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    QVERIFY(!form->findChild<QLabel*>(QStringLiteral("tabError"))->isVisible());
    QCOMPARE(form->findChild<QTableWidget*>(QStringLiteral("tabTable"))->item(0, 0)->text(), QStringLiteral("CAF001"));
}

void TestPosEntitySearchScreen::editingTheNumberDropsThePendingCheck() {
    m_vies->setHolding(true);
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    typeInto(form, QStringLiteral("Contribuinte"), QStringLiteral("501964843"));
    // The check is started directly, without relying on focus. The task is kept and awaited later,
    // once the held answer has been let go.
    QCoro::Task<void> checking = form->checkTaxId();
    // The number may be edited only after the question has reached the server; earlier there would
    // be no pending answer to drop.
    QTRY_COMPARE(m_vies->heldCount(), 1);
    QVERIFY(form->isCheckingTaxId());
    QVERIFY(form->findChild<QWidget*>(QStringLiteral("taxIdSpinner"))->isVisible());
    // One more character: the spinner stops and the answer, when it comes, is dropped.
    TestSupport::typeText(field(form, QStringLiteral("Contribuinte")), QStringLiteral("0"));
    QVERIFY(!form->isCheckingTaxId());
    m_vies->releaseHeld();
    // Waits for the coroutine itself to end, so that a late answer has had its chance to write
    // into the form. The empty notes then show that it was ignored.
    TestSupport::waitFor(std::move(checking));
    QCOMPARE(form->text(QStringLiteral("Observacoes")), QString());
    QVERIFY(!form->isCheckingTaxId());
    QVERIFY(!form->findChild<QWidget*>(QStringLiteral("taxIdSpinner"))->isVisible());
}

void TestPosEntitySearchScreen::pickingACountryRemovesTheNote() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    auto* notes = form->findChild<QPlainTextEdit*>(QStringLiteral("field_Observacoes"));
    // Text of the user's own, to show that adding and removing the VIES note leaves it alone.
    notes->setPlainText(QStringLiteral("Cliente de balcão"));
    typeInto(form, QStringLiteral("Contribuinte"), QStringLiteral("501964843"));
    TestSupport::waitFor(form->checkTaxId());
    QCOMPARE(notes->toPlainText(), QStringLiteral("Cliente de balcão\nIVA intracomunitário (VIES): PT501964843"));
    // Run again: the note is not added twice.
    TestSupport::waitFor(form->checkTaxId());
    QCOMPARE(notes->toPlainText(), QStringLiteral("Cliente de balcão\nIVA intracomunitário (VIES): PT501964843"));
    auto* country = form->findChild<QComboBox*>(QStringLiteral("lookup_Pais"));
    const int spain = country->findData(QStringLiteral("ES"));
    country->setCurrentIndex(spain);
    emit country->activated(spain);
    // Only the line of the note and its line break go; the user's text before them remains.
    QCOMPARE(notes->toPlainText(), QStringLiteral("Cliente de balcão"));
    QCOMPARE(form->text(QStringLiteral("Pais")), QStringLiteral("ES"));
    // A generic Portuguese number is neither sent nor noted.
    const int portugal = country->findData(QStringLiteral("PT"));
    country->setCurrentIndex(portugal);
    emit country->activated(portugal);
    QLineEdit* taxId = field(form, QStringLiteral("Contribuinte"));
    taxId->clear();
    // Typed with blanks, so the number has to be compared with the generic one by its digits.
    TestSupport::typeText(taxId, QStringLiteral("999 999 990"));
    // Forgets the questions asked for the earlier number, so that the empty list below speaks for
    // this check alone.
    m_vies->clearRequests();
    TestSupport::waitFor(form->checkTaxId());
    QVERIFY(m_vies->requests().isEmpty());
    QCOMPARE(notes->toPlainText(), QStringLiteral("Cliente de balcão"));
}

void TestPosEntitySearchScreen::brazilianRegistrationsFollowTheCountry() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    QLineEdit* stateRegistration = field(form, QStringLiteral("Inscricao_Estadual"));
    QLineEdit* cityRegistration = field(form, QStringLiteral("Inscricao_Municipal"));
    // The form starts with Portugal, where these registrations have no use and are hidden.
    QVERIFY(!stateRegistration->isVisible());
    auto* country = form->findChild<QComboBox*>(QStringLiteral("lookup_Pais"));
    const int brazil = country->findData(QStringLiteral("BR"));
    country->setCurrentIndex(brazil);
    emit country->activated(brazil);
    QVERIFY(stateRegistration->isVisible());
    QVERIFY(cityRegistration->isVisible());
    // The states of Brazil come, and a state brings its cities.
    auto* states = form->findChild<QComboBox*>(QStringLiteral("lookup_Estado"));
    // The states are read from the back office after the country is picked, so the entry is waited
    // for before its index is used.
    QTRY_VERIFY(states->findData(QStringLiteral("SP")) >= 0);
    const int saoPaulo = states->findData(QStringLiteral("SP"));
    states->setCurrentIndex(saoPaulo);
    emit states->activated(saoPaulo);
    auto* cities = form->findChild<QComboBox*>(QStringLiteral("lookup_Municipio"));
    QTRY_VERIFY(cities->findData(QStringLiteral("3550308")) >= 0);
    // The query for cities joins the country and the state with a bar, as city codes are looked up
    // within a state.
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Lookup.City")).content.value(u"Query"),
             QStringLiteral("BR|SP"));
    TestSupport::typeText(stateRegistration, QStringLiteral("110042490114"));
    const int portugal = country->findData(QStringLiteral("PT"));
    country->setCurrentIndex(portugal);
    emit country->activated(portugal);
    QVERIFY(!stateRegistration->isVisible());
    // Hiding the field keeps what was typed, and the value goes out under another key than the one
    // the field is named by. The state, by contrast, is cleared, since it belonged to Brazil.
    QCOMPARE(form->values().value(u"StateRegistration"), QStringLiteral("110042490114"));
    QCOMPARE(form->text(QStringLiteral("Estado")), QString());
}

void TestPosEntitySearchScreen::tickingPrivateShowsTheNotice() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    auto* box = form->findChild<QCheckBox*>(QStringLiteral("privateBox"));
    // Attached before the first click, so it counts one notice for ticking and none for clearing
    // the box.
    QSignalSpy snacks(form, &PosEntityForm::snackShown);
    box->click();
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(form->lastSnack(),
             QStringLiteral("Esta função mantém o botão original. A integração específica está pendente."));
    box->click();
    QCOMPARE(snacks.size(), 1);
    // The second click has cleared the box again, and a cleared box is reported as "0".
    QCOMPARE(form->values().value(u"Privado"), QStringLiteral("0"));
}

void TestPosEntitySearchScreen::dialogWriteFailureKeepsItOpen() {
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("C0001"));
    QVERIFY(form);
    QSignalSpy tabs(form, &PosEntityForm::tabSettled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab9")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    auto* newButton = form->findChild<QPushButton*>(QStringLiteral("tabNew"));
    QCOMPARE(newButton->text(), QStringLiteral("Editar mapas"));
    QTest::mouseClick(newButton, Qt::LeftButton);
    PosEntityTabDialog* dialog = nullptr;
    QTRY_VERIFY((dialog = form->findChild<PosEntityTabDialog*>()) && dialog->isVisible());
    TestSupport::typeText(dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Morada")), QStringLiteral("Loja"));
    // The fault is used up by the first save, which lets the second one at the end succeed without
    // another script.
    m_backOffice->script(QStringLiteral("Criar_Maps"), ScriptedReply::fault(QStringLiteral("Erro interno")));
    QSignalSpy ended(dialog, &PosEntityTabDialog::writeEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogSave")), Qt::LeftButton);
    QVERIFY(ended.wait(5000));
    QVERIFY(dialog->isVisible());
    // The dialog shows its general message; the fault text sent by the server does not appear in
    // it.
    QCOMPARE(dialog->lastSnack(), QStringLiteral("Bad state: O servidor não respondeu."));
    // What was typed is still there, so the second save can send it without typing again.
    QCOMPARE(dialog->values().value(u"Morada"), QStringLiteral("Loja"));
    // Then it goes through.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogSave")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    QCOMPARE(TestSupport::lastRequestOf(*m_backOffice, QStringLiteral("Criar_Maps")).content.value(u"Morada"),
             QStringLiteral("Loja"));
}

void TestPosEntitySearchScreen::subRecordWriteOutcomes_data() {
    QTest::addColumn<QString>("answer");  // "", "fault", "502", "none"
    QTest::addColumn<QString>("snack");   // the dialog's (open) or the form's (closed)
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("maps");        // the maps rows read back
    const QString noResponse = QStringLiteral("Bad state: O servidor não respondeu.");
    QTest::newRow("confirmed: closes and reads the tab") << "" << QString() << true << 1;
    QTest::newRow("a fault: stays open") << "fault" << noResponse << false << 0;
    // A 502 is an answer, and it is handled like a fault: the write counts as not done and the
    // dialog stays for another try.
    QTest::newRow("a 502 page without a fault: stays open") << "502" << noResponse << false << 0;
    QTest::newRow("no answer: may be done, closes and reads the tab")
        << "none" << noResponse + WriteOutcome::warning(WriteOutcome::readBackAdvice()) << true << 1;
}

void TestPosEntitySearchScreen::subRecordWriteOutcomes() {
    QFETCH(QString, answer);
    QFETCH(QString, snack);
    QFETCH(bool, closes);
    QFETCH(int, maps);
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("C0001"));
    QVERIFY(form);
    QSignalSpy tabs(form, &PosEntityForm::tabSettled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab9")), Qt::LeftButton);
    QVERIFY(tabs.wait(5000));
    auto* table = form->findChild<QTableWidget*>(QStringLiteral("tabTable"));
    // The table is hidden while the tab is empty, so its row count is taken only when it is shown.
    const int before = table->isVisible() ? table->rowCount() : 0;
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tabNew")), Qt::LeftButton);
    // A QPointer, because the dialog deletes itself in the closing cases; it then turns null,
    // which is what the test waits for further down.
    QPointer<PosEntityTabDialog> dialog;
    QTRY_VERIFY((dialog = form->findChild<PosEntityTabDialog*>()) && dialog->isVisible());
    TestSupport::typeText(dialog->findChild<QLineEdit*>(QStringLiteral("dialog_Morada")), QStringLiteral("Loja"));
    if (answer == u"fault")
        m_backOffice->script(QStringLiteral("Criar_Maps"), ScriptedReply::fault(QStringLiteral("Erro interno")));
    else if (answer == u"502")
        m_backOffice->script(QStringLiteral("Criar_Maps"),
                             ScriptedReply::raw(QByteArrayLiteral("<html><body>502 Bad Gateway</body></html>"), 502));
    else if (answer == u"none")
        m_backOffice->script(QStringLiteral("Criar_Maps"), ScriptedReply::silence());  // carried out, never answered
    // The silent reply would otherwise hold the test for the normal timeout. The limit is shared
    // by the whole process, so it is lifted again as soon as the write has ended.
    SharedFunctions::limitTimeouts(std::chrono::milliseconds(300));
    QSignalSpy ended(dialog.data(), &PosEntityTabDialog::writeEnded);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialogSave")), Qt::LeftButton);
    QVERIFY(ended.wait(5000));
    SharedFunctions::limitTimeouts(std::nullopt);
    // Exactly one write in all four cases: one without an answer must not be repeated
    // automatically, or the row could be created twice.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Criar_Maps")), 1);
    if (!closes) {
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->lastSnack(), snack);
        return;
    }
    QTRY_VERIFY(!dialog);
    QVERIFY(tabs.wait(5000));
    // Repeated until it holds, as the rows may be filled in after the signal. Counting from the
    // earlier number keeps the test independent of rows already there.
    QTRY_COMPARE(table->rowCount(), before + maps);
    if (!snack.isEmpty())
        QTRY_COMPARE(form->lastSnack(), snack);
}

void TestPosEntitySearchScreen::openedFromThePosPage() {
    // The full page reads stored settings, so the secrets are kept in memory and the preferences
    // go to the temporary directory, apart from those of the user running the test.
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("prefs.ini")));
    auto* stack = m_window->findChild<PageStack*>();
    stack->addWidget(new QWidget);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString id = m_backOffice->openSession(QStringLiteral("demo"), QStringLiteral("x"));
    const NorvaneSession session(id, QStringLiteral("x"), QStringLiteral("Empresa X"), QStringLiteral("demo"),
                                 QStringLiteral("PT"), Row{});
    auto* page = new EmbeddedPosScreen(session, m_backOffice->endpoint(), std::make_shared<FakeSpeechEngine>());
    stack->push(page);
    // The buttons of the page can be used once it has left its loading view.
    QTRY_VERIFY(page->view() != EmbeddedPosScreen::View::loading);
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("posCustomers")), Qt::LeftButton);
    PosEntitySearchScreen* screen = nullptr;
    // The search has to be the current page of the stack, not merely exist somewhere in the
    // window.
    QTRY_VERIFY((screen = qobject_cast<PosEntitySearchScreen*>(stack->currentWidget())) != nullptr);
    search(screen, QStringLiteral("C0002"));
    QCOMPARE(resultEntries(screen).size(), 1);
    QTest::mouseClick(resultEntries(screen).first(), Qt::LeftButton);
    // Picking the row closes the search and brings back the very page it was opened from.
    QTRY_COMPARE(stack->currentWidget(), page);
    PreferencesStore::setFilePath({});
}

void TestPosEntitySearchScreen::newFormFitsAndNamesTheFirstMissingField_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("filled");  // the required fields typed in
    QTest::addColumn<QString>("missing");     // the first one left empty
    QTest::addColumn<QString>("message");

    // Both postal fields are empty here and the message names the code, which comes first in the
    // order of the form.
    QTest::newRow("1280 wide, the postal fields left: the code, below the fold")
        << 1280 << QStringList{"Nome", "Morada1", "Localidade"} << "Codigo_Postal" << "Código postal: Obrigatório";
    QTest::newRow("1280 wide, only the postal description left")
        << 1280 << QStringList{"Nome", "Morada1", "Localidade", "Codigo_Postal"} << "Descricao_Postal"
        << "Descrição postal: Obrigatório";
    QTest::newRow("1024 wide, nothing typed: the name")
        << 1024 << QStringList() << "Nome" << "Nome: Obrigatório";
}

// "Criar cliente" with a required field empty sends nothing, brings the first empty one into
// view with the focus, and names it; the form fits the window without scrolling sideways,
// its groups side by side.
void TestPosEntitySearchScreen::newFormFitsAndNamesTheFirstMissingField() {
    QFETCH(int, width);
    QFETCH(QStringList, filled);
    QFETCH(QString, missing);
    QFETCH(QString, message);
    // The theme and the width are set before the screen is built, so the form is laid out from the
    // start with the sizes being measured.
    NorvaneTheme::apply(*qApp);
    m_window->resize(width, 720);
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    PosEntityForm* form = openNewForm(screen);
    QVERIFY(form);
    // Every country of the back office's country lookup is offered.
    auto* countries = form->findChild<QComboBox*>(QStringLiteral("lookup_Pais"));
    QCOMPARE(countries->count(), ErpDemoData::countries().size());
    QVERIFY(countries->findText(QStringLiteral("Itália")) >= 0);
    // The postal code gets digits, as letters would not do for it; for the other fields any text
    // fills the requirement.
    for (const QString& key : filled)
        typeInto(form, key, key == u"Codigo_Postal" ? QStringLiteral("1100-150") : QStringLiteral("Lisboa"));
    // Lets the layout finish; the widths and positions measured below would otherwise be those
    // from before the last changes.
    TestSupport::settleEvents();

    auto* scroll = form->findChild<QScrollArea*>(QStringLiteral("recordScroll"));
    QVERIFY(scroll);
    QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
    // A maximum of 0 means that there is nothing to scroll sideways, which backs up the comparison
    // of widths above.
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QVERIFY(form->width() <= m_window->width());
    // Every field lies within the width shown.
    for (QLineEdit* edit : form->findChildren<QLineEdit*>()) {
        // Restricted to visible record fields: the search field, line edits inside other controls
        // and fields hidden for this country are passed over.
        if (edit->isVisible() && edit->objectName().startsWith(u"field_"))
            QVERIFY2(edit->mapTo(scroll->widget(), QPoint(edit->width(), 0)).x() <= scroll->viewport()->width(),
                     qPrintable(edit->objectName()));
    }
    // The identity and contact groups side by side.
    QWidget* name = field(form, QStringLiteral("Nome"));
    QWidget* contact = field(form, QStringLiteral("Nome_Contacto"));
    // The left edge of the contact has to lie beyond the right edge of the name, both measured in
    // the scrolled content; stacked groups would fail this.
    QVERIFY(contact->mapTo(scroll->widget(), QPoint()).x() > name->mapTo(scroll->widget(), QPoint()).x() + name->width());

    // Starts from the top, so that a field below the fold comes into view only if the form scrolls
    // to it.
    scroll->verticalScrollBar()->setValue(0);
    QSignalSpy snack(form, &PosEntityForm::snackShown);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("formSave")), Qt::LeftButton);
    QTRY_COMPARE(snack.size(), 1);
    QCOMPARE(snack.first().first().toString(), message);
    QLineEdit* first = field(form, missing);
    QTRY_VERIFY(first->hasFocus());
    // The field's rectangle in viewport coordinates has to lie inside completely; one that is cut
    // off at the edge fails, and its position and height are printed.
    const QRect shown(first->mapTo(scroll->viewport(), QPoint()), first->size());
    QVERIFY2(scroll->viewport()->rect().contains(shown), qPrintable(QStringLiteral("%1,%2").arg(shown.y()).arg(shown.height())));
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("Entity.Create")), 0);
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), QStringLiteral("pos_entity_form_%1.png").arg(width)));
}

namespace {

// Relative luminance of an sRGB colour, from 0 for black to 1 for white. The channels are made
// linear first, since equal steps in their stored values are not equal steps of light; green
// weighs most and blue least.
double luminance(const QColor& colour) {
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// Gives the ratio with the lighter colour on top, so the order of the arguments does not matter.
// The 0.05 keeps black from dividing by zero: white on black is 1.05 / 0.05 = 21, and equal
// colours give 1.
double contrast(const QColor& a, const QColor& b) {
    const double x = luminance(a) + 0.05;
    const double y = luminance(b) + 0.05;
    return x > y ? x / y : y / x;
}

}  // namespace

// Under the program's theme the rows of a search read well: their text stands out from
// their ground by at least the 4.5 to 1 of ordinary text.
void TestPosEntitySearchScreen::resultRowsAreReadable() {
    NorvaneTheme::apply(*qApp);
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    search(screen, QStringLiteral("Silva"));
    const QList<QPushButton*> entries = resultEntries(screen);
    QVERIFY(!entries.isEmpty());
    QPushButton* entry = entries.first();
    TestSupport::settleEvents();
    QVERIFY(entry->height() >= 52);
    const QImage picture = entry->grab().toImage();
    // The ground is read from the painted picture near the left edge at half height, where no text
    // is expected, so it is the colour really shown under the theme.
    const QColor ground = picture.pixelColor(4, picture.height() / 2);
    for (const char* name : {"resultName", "resultTaxId"}) {
        auto* label = entry->findChild<QLabel*>(QLatin1String(name));
        QVERIFY(label);
        // The text colour comes from the palette, because the pixels of smoothed letters are
        // blends of text and ground and would give too low a contrast.
        const QColor ink = label->palette().color(label->foregroundRole());
        QVERIFY2(contrast(ink, ground) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3").arg(ink.name(), ground.name()).arg(contrast(ink, ground))));
    }
}

// Makes pictures for people to look at and compares nothing in them. It is skipped unless the
// environment names a directory, and that directory has to exist, as save() creates none.
void TestPosEntitySearchScreen::screenshots() {
    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("NORVANE_SCREENSHOT_DIR not set");
    PosEntitySearchScreen* screen = openScreen();
    QVERIFY(screen);
    search(screen, QStringLiteral("Silva"));
    // Lets the rows be laid out and painted before the window is captured.
    TestSupport::settleEvents();
    m_window->grab().save(directory + QStringLiteral("/pos_entity_search.png"));
    PosEntityForm* form = editFirstResult(screen, QStringLiteral("C0001"));
    QVERIFY(form);
    m_window->grab().save(directory + QStringLiteral("/pos_entity_form.png"));
    QSignalSpy tabs(form, &PosEntityForm::tabSettled);
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("tab2")), Qt::LeftButton);
    // The addresses have to be read before the last picture, or it would show the tab still
    // loading.
    QVERIFY(tabs.wait(5000));
    m_window->grab().save(directory + QStringLiteral("/pos_entity_addresses.png"));
}

// Supplies main() with the QApplication that widgets need. The .moc include belongs here because
// the test class is declared in this source file.
QTEST_MAIN(TestPosEntitySearchScreen)
#include "tst_pos_entity_search_screen.moc"
