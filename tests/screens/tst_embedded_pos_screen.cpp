#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "fake_speech_engine.h"
#include "pos/models/app_config.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_pos_screen.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/screen/classic/classic_terminal_selector_screen.h"
#include "pos/screen/classic/classic_ticket_panel_view.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/session/pos_session_navigation.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_till.h"
#include "pos/widgets/classic_canvas.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "screens/embedded_pos_screen.h"
#include "screens/login_screen.h"
#include "screens/workspace_screen.h"
#include "services/base/norvane_config.h"
#include "services/norvane_service.h"
#include "services/secure_store.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

// Both users that init() registers get this password, so enter() needs nothing but a user name.
const QString kPassword = QStringLiteral("caixa-segredo");

// Shows a page on the stack as the workspace does; nothing waits for it here.
QCoro::Task<void> pushPage(PageStack* stack, QWidget* page) {
    // QCoro tasks start at once, so the push is already under way when the caller gets control
    // back. Dropping the returned task does not cancel it; the rest runs from the event loop.
    QCoro::Task<void> pushed = stack->push(page);
    co_await pushed;
}

// Builds on a default AppConfig and does not read what is stored, so an argument left out means
// that field's default, not its earlier value. The wait makes sure the save has ended before the
// caller opens or returns to a page that reads it.
void storeConfig(std::optional<PosTerminal> terminal, std::optional<QString> language) {
    AppConfig config;
    if (terminal)
        config.terminal = *terminal;
    if (language)
        config.speechLocale = *language;
    TestSupport::waitFor(ConfigService::save(config));
}

}  // namespace

// Qt Test runs the private slots on a single object: initTestCase() and cleanupTestCase() once,
// init() and cleanup() around each row of each test. A slot ending in _data fills the rows for the
// test of the same name. Members therefore outlive a row unless init() or cleanup() replaces them.
class TestEmbeddedPosScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void access_data();
    void access();
    void language_data();
    void language();
    void failedLoadOffersRetry();
    void tillShowsLayoutTablesAndTicket();
    void configurationReplacesTillOnlyForAnotherKind_data();
    void configurationReplacesTillOnlyForAnotherKind();
    void configurationFromTheTillAsksForThePin();
    void expiryClosesEverythingOnce_data();
    void expiryClosesEverythingOnce();
    void workspaceRestoresLanguage_data();
    void workspaceRestoresLanguage();
    void leavingGivesNoResult_data();
    void leavingGivesNoResult();
    void leavingDuringALayoutRead_data();
    void leavingDuringALayoutRead();
    void pageLaysOutTheTillAndTheRefusal();

private:
    // A session of `user` on company "x" whose access row holds `access`.
    NorvaneSession session(const QString& user, const QString& language, const Row& access);
    // Opens the POS page on a stack of its own and waits for its first configuration load.
    EmbeddedPosScreen* open(const NorvaneSession& session, bool waitForLoad = true);
    // Logs in through the login screen as `user` and waits for the workspace.
    WorkspaceScreen* enter(const QString& user);
    // From the workspace: "TPV", then waits for the POS page's till to settle.
    EmbeddedPosScreen* openFromWorkspace();
    // False for a null till, for one that is destroyed during the wait and for one still loading
    // after 10 seconds.
    bool waitForTill(ClassicWorkspace* till);
    int mobRequests() const;
    // A whole exchange with the stand-in on a session of its own, then the event loop's
    // pending work: what the screens sent before has been answered and taken in by then.
    void settle();
    QWidget* currentPage() const { return m_stack->currentWidget(); }
    // Searches the whole subtree of `in`. Pass the page or dialog meant rather than the window
    // when several pages are on the stack, since two pages may hold children of the same name.
    template <typename T>
    T* find(QWidget* in, const char* name) const {
        return in->findChild<T*>(QString::fromLatin1(name));
    }
    void saveScreenshot(const QString& name);

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    std::unique_ptr<QWidget> m_window;
    // Not owned here, like m_login: both belong to the window's widget tree, so cleanup() sets
    // them to null once the window has gone.
    PageStack* m_stack = nullptr;
    LoginScreen* m_login = nullptr;
    // Guarded because the workspace can be destroyed in the middle of a test: after an expired
    // session the login comes back and this turns null.
    QPointer<WorkspaceScreen> m_workspace;
    // Grows over the whole run, never reset by init(), so that no two rows share a preferences
    // file in m_dir.
    int m_storeNumber = 0;
};

void TestEmbeddedPosScreen::initTestCase() {
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
    // Fixes the device's language to pt-PT, so texts that follow the device do not depend on the
    // machine the tests run on.
    PosLocaleController::setDeviceLocale(
        LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
}

void TestEmbeddedPosScreen::init() {
    // The secure store and the preferences file are both new for each row. What one test saves,
    // such as a PIN or another terminal kind, cannot change how the next one starts.
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    m_backOffice = std::make_unique<StandInBackOffice>();
    installErpDemoActions(*m_backOffice);
    installPosDemoActions(*m_backOffice);
    installPosLayoutActions(*m_backOffice);
    m_backOffice->setPassword(QStringLiteral("caixa"), kPassword);
    m_backOffice->setPassword(QStringLiteral("sempos"), kPassword);
    // QVERIFY returns from init() when it fails, and Qt Test then does not run the test function,
    // so no test meets a half-built fixture.
    QVERIFY(m_backOffice->listen(m_certificate));
    TestSupport::useAsDefaultHost(*m_backOffice);
    // A preferences file of each test's own: nothing stored yet.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_storeNumber)));
    m_service = std::make_unique<NorvaneService>();
    // The configured language belongs to the process, not to a page. It is dropped here and again
    // in cleanup(), because language() requires that no code is set before its page opens.
    PosLocaleController::followDevice();

    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    m_window->resize(1100, 720);
}

void TestEmbeddedPosScreen::cleanup() {
    // The order matters: the pages go first because they use the service and talk to the back
    // office. The deferred deletions are then run, and only after that are the service and the
    // back office destroyed.
    m_window.reset();
    m_login = nullptr;
    m_stack = nullptr;
    TestSupport::settleEvents();  // pages closed with deleteLater go now
    m_service.reset();
    m_backOffice.reset();
    PosLocaleController::followDevice();
}

void TestEmbeddedPosScreen::cleanupTestCase() {
    PreferencesStore::setFilePath({});
    PosLocaleController::setDeviceLocale(std::nullopt);
}

NorvaneSession TestEmbeddedPosScreen::session(const QString& user, const QString& language,
                                              const Row& access) {
    // The id comes from the back office, so requests sent with it are answered as a known session.
    // The access row is the test's own, which lets a test try levels and flags without a user for
    // each.
    const QString id = m_backOffice->openSession(user, QStringLiteral("x"));
    return NorvaneSession(id, QStringLiteral("x"), QStringLiteral("Empresa de Teste X"), user, language,
                          access);
}

EmbeddedPosScreen* TestEmbeddedPosScreen::open(const NorvaneSession& session, bool waitForLoad) {
    auto* home = new QWidget;
    home->setObjectName(QStringLiteral("home"));
    // The home page lies under the POS page, so a test can tell that the page was closed by
    // finding "home" as the current page again.
    m_stack->addWidget(home);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    // The configuration screen's voice section speaks through a scripted engine here.
    auto* page =
        new EmbeddedPosScreen(session, m_backOffice->endpoint(), std::make_shared<FakeSpeechEngine>());
    // The spy has to exist before the push: a load that ended while the page was being pushed
    // would otherwise go unseen and the wait below would run out.
    QSignalSpy loaded(page, &EmbeddedPosScreen::configLoaded);
    pushPage(m_stack, page);
    // The view is looked at first because a page may already have left the loading view, for
    // instance with a refusal. Only a page still loading is waited for, and null means that no
    // load ended within 5 seconds.
    if (waitForLoad && page->view() == EmbeddedPosScreen::View::loading && !loaded.wait(5000))
        return nullptr;
    return page;
}

bool TestEmbeddedPosScreen::waitForTill(ClassicWorkspace* till) {
    if (!till)
        return false;
    // The wait runs the event loop, in which the till may be deleted. The guarded pointer ends the
    // wait early in that case, and the last check turns it into false instead of touching a
    // destroyed object.
    QPointer<ClassicWorkspace> alive(till);
    return QTest::qWaitFor([alive] { return !alive || !alive->isLoading(); }, 10000) && alive;
}

WorkspaceScreen* TestEmbeddedPosScreen::enter(const QString& user) {
    m_login = new LoginScreen(m_service.get());
    if (!TestSupport::showLoginPage(m_window.get(), m_stack, m_login, QSize(1280, 800)))
        return nullptr;
    m_workspace = TestSupport::signInToWorkspace(m_window.get(), m_stack, user, kPassword);
    // A workspace that is still loading counts as a failure too, so a caller that got a pointer
    // can press "TPV" right away.
    return m_workspace && !m_workspace->isLoading() ? m_workspace.data() : nullptr;
}

// The results of the two waits are dropped because the code after them checks the state itself.
// Null means that no POS page came up or that its till did not settle. A page in another view,
// such as the refusal, is returned as it is, and the caller compares the view.
EmbeddedPosScreen* TestEmbeddedPosScreen::openFromWorkspace() {
    QTest::mouseClick(find<QPushButton>(m_window.get(), "posButton"), Qt::LeftButton);
    (void)QTest::qWaitFor([this] { return qobject_cast<EmbeddedPosScreen*>(currentPage()) != nullptr; }, 5000);
    auto* page = qobject_cast<EmbeddedPosScreen*>(currentPage());
    if (page)
        (void)QTest::qWaitFor([page] { return page->view() != EmbeddedPosScreen::View::loading; }, 5000);
    if (!page || (page->view() == EmbeddedPosScreen::View::till && !waitForTill(page->till())))
        return nullptr;
    return page;
}

void TestEmbeddedPosScreen::settle() {
    // The marker session does not depend on the one under test, so this also works after
    // expireSessions() has ended the sessions opened earlier.
    const NorvaneSession marker = TestSupport::soloSession(*m_backOffice);
    TestSupport::waitFor(m_service->query(marker, QStringLiteral("Entity.Query"), QStringLiteral("x")));
    TestSupport::settleEvents();
}

// Counts over everything the back office has received in this row. A zero says something only
// after settle(), since a request may still be on its way before that.
int TestEmbeddedPosScreen::mobRequests() const {
    int count = 0;
    for (const ReceivedRequest& request : m_backOffice->requests())
        count += request.operation == u"Mob" ? 1 : 0;
    return count;
}

void TestEmbeddedPosScreen::saveScreenshot(const QString& name) {
    // In a helper QVERIFY returns only from the helper: a failed picture marks the test as failed,
    // but the test goes on.
    QVERIFY(TestSupport::saveScreenshot(m_window.get(), name + QStringLiteral(".png")));
}

// --- access ---------------------------------------------------------------------------

void TestEmbeddedPosScreen::access_data() {
    // The rows fix the rule by example: " 1 " passes with blanks around it and a POS flag of "0",
    // while "2" passes with TPV set to "Sim". Levels "3" with flag "0" and "5" with no flag are
    // refused, and so is an empty row. The refusal column is not read for the allowed rows, as the
    // test returns before it.
    QTest::addColumn<Row>("access");
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("level 3 with the POS flag 0 is refused")
        << Row{{QStringLiteral("Nivel"), QStringLiteral("3")}, {QStringLiteral("POS"), QStringLiteral("0")}}
        << "PT" << false << "Este utilizador não tem acesso ao POS.";
    QTest::newRow("no level and no flag is refused")
        << Row{} << "PT" << false << "Este utilizador não tem acesso ao POS.";
    QTest::newRow("the refusal speaks the session's language")
        << Row{{QStringLiteral("Nivel"), QStringLiteral("5")}} << "GB" << false
        << "This user does not have access to POS.";
    QTest::newRow("level 2 with the flag TPV Sim gets the till")
        << Row{{QStringLiteral("Nivel"), QStringLiteral("2")}, {QStringLiteral("TPV"), QStringLiteral("Sim")}}
        << "PT" << true << "";
    QTest::newRow("level 1 gets the till whatever the flag")
        << Row{{QStringLiteral("Nivel"), QStringLiteral(" 1 ")}, {QStringLiteral("POS"), QStringLiteral("0")}}
        << "PT" << true << "";
}

// A refused user sees only the top bar and the refusal, and the page sends nothing.
void TestEmbeddedPosScreen::access() {
    QFETCH(Row, access);
    QFETCH(QString, language);
    QFETCH(bool, allowed);
    QFETCH(QString, refusal);

    EmbeddedPosScreen* page = open(session(QStringLiteral("u1"), language, access));
    QVERIFY(page);
    QCOMPARE(find<QLabel>(page, "pageTitle")->text(), QStringLiteral("POS · Empresa de Teste X"));
    // The tooltip is expected in Portuguese in the "GB" row as well: it does not follow the
    // session's language as the refusal text does.
    QCOMPARE(find<QToolButton>(page, "pageBack")->toolTip(), QStringLiteral("Voltar ao Norvane"));
    if (allowed) {
        QCOMPARE(page->view(), EmbeddedPosScreen::View::till);
        QVERIFY(page->till() && page->till()->isVisible());
        QVERIFY(waitForTill(page->till()));
        // Shows that a working till does send "Mob" requests, which gives the zero expected for a
        // refused user its meaning.
        QVERIFY(mobRequests() > 0);
        return;
    }
    QCOMPARE(page->view(), EmbeddedPosScreen::View::denied);
    QVERIFY(!page->till());
    auto* text = find<QLabel>(page, "posAccessDenied");
    QVERIFY(text->isVisible());
    QCOMPARE(text->text(), refusal);
    // The first comparison fixes the words, this one the language in force. In the "GB" row
    // PosText gives English, so the page must have applied the session's language even though it
    // built no till.
    QCOMPARE(text->text(), PosText::of().posAccessDenied());
    settle();
    QCOMPARE(mobRequests(), 0);
}

// --- language -------------------------------------------------------------------------

void TestEmbeddedPosScreen::language_data() {
    // Session codes are matched without regard to case, as "br" gives pt-BR, and a code that is
    // not known, "QQ", ends at en-GB. A language in the device configuration goes before the
    // session's, so "PT" with a stored pt-BR gives pt-BR.
    QTest::addColumn<QString>("session");
    QTest::addColumn<QString>("configured");  // stored in the device configuration, "" none stored
    QTest::addColumn<QString>("applied");

    QTest::newRow("session br without a configuration: pt-BR") << "br"
                                                               << ""
                                                               << "pt-BR";
    QTest::newRow("session PT without a configuration: pt-PT") << "PT"
                                                               << ""
                                                               << "pt-PT";
    QTest::newRow("session US without a configuration: en-US") << "US"
                                                               << ""
                                                               << "en-US";
    QTest::newRow("an unknown session language: en-GB") << "QQ"
                                                        << ""
                                                        << "en-GB";
    QTest::newRow("a configured language wins over the session's") << "br"
                                                                   << "en-GB"
                                                                   << "en-GB";
    QTest::newRow("a configured language wins over PT too") << "PT"
                                                            << "pt-BR"
                                                            << "pt-BR";
}

void TestEmbeddedPosScreen::language() {
    QFETCH(QString, session);
    QFETCH(QString, configured);
    QFETCH(QString, applied);

    if (!configured.isEmpty())
        storeConfig(std::nullopt, configured);
    // Storing a language does not apply it. With no code set at this point, the one compared below
    // can only have come from opening the page.
    QVERIFY(!PosLocaleController::configuredCode());
    // `this->` is needed in the call because QFETCH declared a local string named session, which
    // hides the method.
    EmbeddedPosScreen* page = open(
        this->session(QStringLiteral("u1"), session, Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    QVERIFY(page);
    QCOMPARE(page->view(), EmbeddedPosScreen::View::till);
    QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(applied));
    // Nothing stored is not an error: the page keeps an empty optional, still shows the till and
    // takes the language from the session.
    QCOMPARE(page->config().has_value(), !configured.isEmpty());
    // Without a configuration the till is the restaurant's.
    QCOMPARE(page->till()->terminal(), PosTerminal::restaurante);
    QVERIFY(waitForTill(page->till()));
}

// --- a configuration that cannot be read ---------------------------------------------

void TestEmbeddedPosScreen::failedLoadOffersRetry() {
    PreferencesStore::setFilePath(m_dir.path());  // a directory: the store cannot be read
    EmbeddedPosScreen* page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                                           Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    QVERIFY(page);
    QCOMPARE(page->view(), EmbeddedPosScreen::View::failed);
    auto* text = find<QLabel>(page, "posConfigError");
    auto* retry = find<QPushButton>(page, "posRetry");
    QVERIFY(text->isVisible());
    QCOMPARE(text->text(), QStringLiteral("Não foi possível ler a configuração do POS."));
    QVERIFY(retry->isVisible());
    QCOMPARE(retry->text(), QStringLiteral("Tentar novamente"));
    QVERIFY(!page->till());
    settle();
    QCOMPARE(mobRequests(), 0);

    // Retrying while the store still fails shows the same; once it reads, the till.
    QSignalSpy loaded(page, &EmbeddedPosScreen::configLoaded);
    QTest::mouseClick(retry, Qt::LeftButton);
    // configLoaded reports the end of a read, not its success: the first retry brings it with the
    // failed view, the second with the till. The count is tested before waiting because the signal
    // may already have come during the click, and wait() looks only for a new one.
    QVERIFY(loaded.count() == 1 || loaded.wait(3000));
    QCOMPARE(page->view(), EmbeddedPosScreen::View::failed);
    // No file of this name exists yet. A missing file reads as "no configuration" and leads to the
    // till, whereas the directory above is a failed read.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("readable.ini")));
    QTest::mouseClick(retry, Qt::LeftButton);
    QVERIFY(loaded.count() == 2 || loaded.wait(3000));
    QCOMPARE(page->view(), EmbeddedPosScreen::View::till);
    QVERIFY(page->till()->isVisible());
    QVERIFY(waitForTill(page->till()));
}

// --- the till -------------------------------------------------------------------------

void TestEmbeddedPosScreen::tillShowsLayoutTablesAndTicket() {
    EmbeddedPosScreen* page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                                           Row{{QStringLiteral("Nivel"), QStringLiteral("0")}}));
    QVERIFY(page);
    ClassicWorkspace* till = page->till();
    QVERIFY(waitForTill(till));
    QCOMPARE(till->errorText(), QString());
    QCOMPARE(till->data(), page->data());

    // The ordering screen shows the families of the layout and the first one's articles.
    QCOMPARE(find<ClassicButton>(till, "category-0")->label(), QStringLiteral("Bebidas quentes"));
    QCOMPARE(find<ClassicButton>(till, "category-3")->label(), QStringLiteral("Pastelaria"));
    // The demo layout has four families, on buttons 0 to 3. The next button exists but has nothing
    // to show and must not be clickable.
    QVERIFY(!find<ClassicButton>(till, "category-4")->isEnabled());
    QCOMPARE(till->till()->articles().size(), 2);
    // A restaurant till starts on table 0, which has no ticket.
    QCOMPARE(till->till()->activeMesa(), QStringLiteral("0"));
    QCOMPARE(till->till()->ticketId(), QString());

    // Picking table 1 in the selector shows its ticket's lines.
    QSignalSpy ticket(till->till(), &ClassicTill::ticketShown);
    QTest::mouseClick(find<ClassicButton>(till, "choose-position"), Qt::LeftButton);
    ClassicTerminalSelectorScreen* selector = nullptr;
    // The cast is repeated on each try because the selector is pushed only some time after the
    // click. It must also have stopped being busy before its captions are read.
    QTRY_VERIFY((selector = qobject_cast<ClassicTerminalSelectorScreen*>(currentPage())) && !selector->isBusy());
    // The caption is the sum of the ticket's lines checked below: 1,60 for the two coffees and
    // 3,50 for the toast make 5,10. The amount in a line's text is thus the line's total, not the
    // price of one.
    QCOMPARE(selector->tableCaption(QStringLiteral("1")), QStringLiteral("5,10 €"));
    QCOMPARE(selector->tableCaption(QStringLiteral("2")), QStringLiteral("Livre"));
    QTest::mouseClick(selector->tableButton(QStringLiteral("1")), Qt::LeftButton);
    QVERIFY(ticket.wait(5000));
    QTRY_VERIFY(!till->isLoading());
    QCOMPARE(till->errorText(), QString());
    QCOMPARE(till->till()->activeMesa(), QStringLiteral("1"));
    QCOMPARE(till->till()->ticketId(), QStringLiteral("1001"));
    QCOMPARE(till->screen()->ticketPanelView()->lineTexts(),
             QStringList({QStringLiteral("1. Café expresso 2 1,60"), QStringLiteral("2. Tosta mista 1 3,50")}));
    // The button pads the table to two digits, so table "1" reads "01" while activeMesa() keeps
    // the plain "1".
    QCOMPARE(find<ClassicButton>(till, "choose-position")->label(), QStringLiteral("01"));
}

void TestEmbeddedPosScreen::configurationReplacesTillOnlyForAnotherKind_data() {
    QTest::addColumn<QString>("how");  // "screen": chosen and saved on the configuration screen
    QTest::addColumn<bool>("replaced");

    QTest::newRow("balcão saved on the configuration screen") << "screen" << true;
    // Here the configuration is written behind the open page's back. It shows that the POS page
    // reads the store again on return and does not rely on what the configuration screen did.
    QTest::newRow("stored meanwhile, back through the arrow") << "stored" << true;
    QTest::newRow("the same kind keeps the till") << "same" << false;
}

// "Outros" → "Configuração" pushes the configuration page; when it closes the page reads
// the configuration again and builds a new till only for another terminal kind.
void TestEmbeddedPosScreen::configurationReplacesTillOnlyForAnotherKind() {
    QFETCH(QString, how);
    QFETCH(bool, replaced);

    EmbeddedPosScreen* page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                                           Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    QVERIFY(page);
    // Guarded, because a replaced till is destroyed during the test and its disappearance is one
    // of the things checked.
    QPointer<ClassicWorkspace> before = page->till();
    QVERIFY(waitForTill(before));
    QCOMPARE(before->key(), PosTerminal::restaurante);
    // The till keeps what the user picked; a new till starts without it.
    before->till()->choosePosition(QStringLiteral("5"));
    QTRY_COMPARE(before->till()->ticketId(), QStringLiteral("1005"));
    // The address and a copy are both kept: the first would show that the record was moved or made
    // anew, the second that its contents changed.
    const GlobalData* record = &page->data();
    const GlobalData data = page->data();

    QTest::mouseClick(find<ClassicButton>(before, "function-Outros"), Qt::LeftButton);
    QDialog* others = nullptr;
    QTRY_VERIFY((others = page->findChild<QDialog*>(QStringLiteral("tillOthersDialog"))) &&
                others->isVisible());
    QTest::mouseClick(find<QPushButton>(others, "othersConfigure"), Qt::LeftButton);
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("posConfigPage"));
    QWidget* configPage = currentPage();
    QCOMPARE(find<QLabel>(configPage, "configPageTitle")->text(), QStringLiteral("Configuração · POS"));
    auto* back = find<QToolButton>(configPage, "configPageBack");
    QCOMPARE(back->toolTip(), QStringLiteral("Voltar ao POS"));
    QVERIFY(find<QWidget>(configPage, "configScreen"));

    // Made after the first load, so it sees only the read that follows the closing of the
    // configuration page. That read is expected in the "same" row too, where the till stays.
    QSignalSpy loaded(page, &EmbeddedPosScreen::configLoaded);
    if (how == u"screen") {
        auto* screen = find<QWidget>(configPage, "configScreen");
        auto* terminal = find<QComboBox>(screen, "terminal");
        QTRY_VERIFY(terminal->isVisible() && terminal->isEnabled());
        const int wanted = terminal->findData(QStringLiteral("balcao"));
        QVERIFY(wanted >= 0);
        terminal->setFocus();
        // Arrow keys choose as a user would, which also emits the combo box's activated signal;
        // setCurrentIndex() does not. Each key press must move the index, since otherwise this
        // loop would never end.
        while (terminal->currentIndex() != wanted) {
            const int at = terminal->currentIndex();
            QTest::keyClick(terminal, wanted > at ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(terminal->currentIndex() != at);
        }
        // Saving has to close the configuration page by itself: this branch never clicks the
        // arrow, yet the POS page must be the current one again below.
        QTest::mouseClick(find<QPushButton>(screen, "saveButton"), Qt::LeftButton);
    } else {
        if (how == u"stored")
            storeConfig(PosTerminal::balcao, std::nullopt);
        QTest::mouseClick(back, Qt::LeftButton);
    }
    QVERIFY(loaded.wait(5000));
    QTRY_COMPARE(qobject_cast<EmbeddedPosScreen*>(currentPage()), page);
    QCOMPARE(page->view(), EmbeddedPosScreen::View::till);
    ClassicWorkspace* after = page->till();
    QVERIFY(after && after->isVisible());
    // The page's record is the same one throughout; every till gets it.
    QCOMPARE(&page->data(), record);
    QCOMPARE(page->data(), data);
    QCOMPARE(after->data(), data);
    if (replaced) {
        QVERIFY(after != before.data());
        QCOMPARE(after->key(), PosTerminal::balcao);
        QCOMPARE(after->terminal(), PosTerminal::balcao);
        // A new balcao till has no table at all, while a restaurante till starts on "0". The "5"
        // picked before must not have been carried over.
        QCOMPARE(after->till()->activeMesa(), QString());
        // The old till is deleted through the event loop and may still exist when the new one is
        // shown, so its end is waited for.
        QTRY_VERIFY(!before);
        QVERIFY(waitForTill(after));
    } else {
        // The very same object, still holding ticket 1005, which shows that neither a new till nor
        // a fresh start took place.
        QCOMPARE(after, before.data());
        QCOMPARE(after->key(), PosTerminal::restaurante);
        QCOMPARE(after->till()->ticketId(), QStringLiteral("1005"));
    }
}

// --- expiry ---------------------------------------------------------------------------

void TestEmbeddedPosScreen::configurationFromTheTillAsksForThePin() {
    ConfigurationPinService pins;
    // The PIN has to be stored before the configuration page opens, because the screen decides on
    // opening whether it shows the lock.
    TestSupport::waitFor(pins.setPin(QStringLiteral("4821")));
    EmbeddedPosScreen* page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                                           Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    QVERIFY(page);
    QPointer<ClassicWorkspace> till = page->till();
    QVERIFY(waitForTill(till));

    QTest::mouseClick(find<ClassicButton>(till, "function-Outros"), Qt::LeftButton);
    QDialog* others = nullptr;
    QTRY_VERIFY((others = page->findChild<QDialog*>(QStringLiteral("tillOthersDialog"))) && others->isVisible());
    QTest::mouseClick(find<QPushButton>(others, "othersConfigure"), Qt::LeftButton);
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("posConfigPage"));
    auto* screen = find<QWidget>(currentPage(), "configScreen");
    // Takes the first stacked widget inside the screen. The object name of its current page tells
    // the locked view from the form.
    auto* views = screen->findChild<QStackedWidget*>();
    // The settings stay behind the lock, and the PIN is asked for at once.
    QTRY_COMPARE(views->currentWidget()->objectName(), QStringLiteral("lockedView"));
    QLabel* pinTitle = nullptr;
    QTRY_VERIFY((pinTitle = screen->findChild<QLabel*>(QStringLiteral("pinTitle"))) && pinTitle->isVisible());
    QVERIFY(!find<QWidget>(screen, "formView")->isVisible());
    // Giving up on the PIN must not open the settings. After the pending events have run, the lock
    // is still shown and the arrow leads back to the POS page.
    QTest::mouseClick(find<QPushButton>(screen, "pinCancel"), Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(views->currentWidget()->objectName(), QStringLiteral("lockedView"));
    QTest::mouseClick(find<QToolButton>(currentPage(), "configPageBack"), Qt::LeftButton);
    QTRY_VERIFY(qobject_cast<EmbeddedPosScreen*>(currentPage()));
}

void TestEmbeddedPosScreen::expiryClosesEverythingOnce_data() {
    QTest::addColumn<QString>("above");  // what is open over the till when the session ends

    QTest::newRow("the till's Outros dialog, in the workspace") << "dialog";
    QTest::newRow("the configuration page") << "configuration";
}

// An expired session met by requests of the till closes what lies over the page, then the
// page with true, once; the workspace tells the user and returns to the login.
void TestEmbeddedPosScreen::expiryClosesEverythingOnce() {
    QFETCH(QString, above);
    // The row also picks the way in. The dialog row goes through the login, so the workspace's
    // reaction to the result can be checked; the other row has only the home page below, which
    // does nothing with it.
    const bool inWorkspace = above == u"dialog";

    std::optional<QString> language;
    QPointer<EmbeddedPosScreen> page;
    if (inWorkspace) {
        QVERIFY(enter(QStringLiteral("caixa")));
        language = PosLocaleController::configuredCode();
        QCOMPARE(language, std::optional<QString>(QStringLiteral("pt-PT")));
        page = openFromWorkspace();
    } else {
        page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                            Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    }
    QVERIFY(page);
    QCOMPARE(page->view(), EmbeddedPosScreen::View::till);
    QVERIFY(waitForTill(page->till()));
    // The page registers an expiry handler while it is open. It must have been given back once the
    // page is closed, which is checked further down.
    QVERIFY(PosSessionNavigation::expiredHandler());
    QSignalSpy finished(page.data(), &EmbeddedPosScreen::finished);
    int trueResults = 0;
    // The result has to be read while the signal is being delivered, because the page is destroyed
    // soon after. An optional without a value does not compare equal to true, so a plain close
    // would not be counted.
    connect(page.data(), &EmbeddedPosScreen::finished, this,
            [&trueResults, page] { trueResults += page && page->result() == true ? 1 : 0; });
    QPointer<ClassicWorkspace> till = page->till();

    QTest::mouseClick(find<ClassicButton>(till, "function-Outros"), Qt::LeftButton);
    QPointer<QDialog> others;
    QTRY_VERIFY((others = page->findChild<QDialog*>(QStringLiteral("tillOthersDialog"))) &&
                others->isVisible());
    QPointer<QWidget> configPage;
    if (above == u"configuration") {
        QTest::mouseClick(find<QPushButton>(others, "othersConfigure"), Qt::LeftButton);
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("posConfigPage"));
        configPage = currentPage();
    }

    // Two requests of the till meet the expired session at the same time.
    m_backOffice->expireSessions();
    // The event loop does not run between the two calls, so both requests are out before either
    // reply is handled. The second expired reply must not close the page or report the end again.
    till->choosePosition();
    till->till()->choosePosition(QStringLiteral("1"));

    QTRY_VERIFY_WITH_TIMEOUT(!page, 10000);
    QTRY_VERIFY(!others || !others->isVisible());
    QTRY_VERIFY(!configPage);
    // The spy keeps its count after the page it watched has been destroyed, so this can still be
    // read here.
    QCOMPARE(finished.count(), 1);
    QCOMPARE(trueResults, 1);
    QVERIFY(!PosSessionNavigation::expiredHandler());
    if (!inWorkspace) {
        // A full exchange leaves time for a late second expiry to act. Had it closed one page too
        // many, home would no longer be the current page.
        settle();
        QCOMPARE(currentPage()->objectName(), QStringLiteral("home"));
        QCOMPARE(finished.count(), 1);
        return;
    }

    QDialog* ended = nullptr;
    QTRY_VERIFY((ended = m_window->findChild<QDialog*>(QStringLiteral("sessionEndedDialog"))) &&
                ended->isVisible());
    // While the message is open the workspace is still the current page; the login returns only
    // after the user confirms.
    QCOMPARE(qobject_cast<WorkspaceScreen*>(currentPage()), m_workspace.data());
    QCOMPARE(ended->findChild<QLabel*>(QStringLiteral("sessionEndedText"))->text(),
             QStringLiteral("A sessão terminou. Volte a entrar."));
    QCOMPARE(PosLocaleController::configuredCode(), language);

    QSignalSpy loginFinished(m_login, &LoginScreen::loginFinished);
    QTest::mouseClick(ended->findChild<QPushButton*>(QStringLiteral("sessionEndedOk")), Qt::LeftButton);
    QVERIFY(loginFinished.wait(3000));
    QCOMPARE(currentPage(), m_login);
    QTRY_VERIFY(!m_workspace);
    // With the pending events done no such dialog may be left, neither the confirmed one nor a
    // second one from the other expired request.
    TestSupport::settleEvents();
    QCOMPARE(m_window->findChildren<QDialog*>(QStringLiteral("sessionEndedDialog")).size(), 0);
}

// --- the workspace's side -------------------------------------------------------------

void TestEmbeddedPosScreen::workspaceRestoresLanguage_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("configuredBefore");

    QTest::newRow("the till, back to the login's language") << "caixa" << true;
    QTest::newRow("the till, back to the device's language") << "caixa" << false;
    QTest::newRow("the refusal, back to the login's language") << "sempos" << true;
}

void TestEmbeddedPosScreen::workspaceRestoresLanguage() {
    QFETCH(QString, user);
    QFETCH(bool, configuredBefore);

    // Stores a language for the POS, so that opening the page changes the configured code and
    // there is something to restore on the way back.
    storeConfig(std::nullopt, QStringLiteral("en-GB"));
    QVERIFY(enter(user));
    // Drops the code the login had set. The workspace must then bring back "no code, follow the
    // device" and not some fixed language.
    if (!configuredBefore)
        PosLocaleController::followDevice();
    const std::optional<QString> language = PosLocaleController::configuredCode();
    QCOMPARE(language.has_value(), configuredBefore);

    QPointer<EmbeddedPosScreen> page = openFromWorkspace();
    QVERIFY(page);
    QCOMPARE(page->view(),
             user == u"caixa" ? EmbeddedPosScreen::View::till : EmbeddedPosScreen::View::denied);
    // Holds for both users: the stored language is applied on the refusal as well, not only with a
    // till.
    QCOMPARE(PosLocaleController::configuredCode(), std::optional<QString>(QStringLiteral("en-GB")));
    if (user == u"sempos")
        QCOMPARE(find<QLabel>(page, "posAccessDenied")->text(),
                 QStringLiteral("This user does not have access to POS."));

    QTest::mouseClick(find<QToolButton>(page, "pageBack"), Qt::LeftButton);
    QTRY_COMPARE(qobject_cast<WorkspaceScreen*>(currentPage()), m_workspace.data());
    // Tried repeatedly because the language may be put back only after the workspace has become
    // the current page.
    QTRY_COMPARE(PosLocaleController::configuredCode(), language);
    settle();
    // Leaving in the normal way must not be taken for an ended session, which would bring up this
    // dialog.
    QVERIFY(!m_window->findChild<QDialog*>(QStringLiteral("sessionEndedDialog")));
}

void TestEmbeddedPosScreen::leavingGivesNoResult_data() {
    QTest::addColumn<QString>("how");

    QTest::newRow("the top bar's arrow") << "arrow";
    QTest::newRow("the till's Sair") << "exit";
}

// A normal way out closes the page without a result and gives the expiry slot back.
void TestEmbeddedPosScreen::leavingGivesNoResult() {
    QFETCH(QString, how);

    QPointer<EmbeddedPosScreen> page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                                                    Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    QVERIFY(page);
    QVERIFY(waitForTill(page->till()));
    QVERIFY(PosSessionNavigation::expiredHandler());
    QSignalSpy finished(page.data(), &EmbeddedPosScreen::finished);
    // Starts with a value on purpose. `!result` asks whether the optional is empty, so the check
    // below holds only if the handler ran and the page had no result; an untouched false would
    // fail it.
    std::optional<bool> result = false;
    connect(page.data(), &EmbeddedPosScreen::finished, this, [&result, page] { result = page->result(); });
    if (how == u"arrow") {
        QTest::mouseClick(find<QToolButton>(page, "pageBack"), Qt::LeftButton);
    } else {
        QTest::mouseClick(find<ClassicButton>(page->till(), "function-Outros"), Qt::LeftButton);
        QDialog* others = nullptr;
        QTRY_VERIFY((others = page->findChild<QDialog*>(QStringLiteral("tillOthersDialog"))) &&
                    others->isVisible());
        QTest::mouseClick(find<QPushButton>(others, "othersExit"), Qt::LeftButton);
    }
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!result);
    QTRY_VERIFY(!page);
    QVERIFY(!PosSessionNavigation::expiredHandler());
    QCOMPARE(currentPage()->objectName(), QStringLiteral("home"));

    // A page that has gone is not closed by a later expiry, and nothing breaks.
    m_backOffice->expireSessions();
    // Reports an expiry directly while no page has a handler registered. The call must still
    // finish, and it must leave the home page alone.
    TestSupport::waitFor(PosSessionNavigation::warnAndReturnToLogin());
    QCOMPARE(currentPage()->objectName(), QStringLiteral("home"));
}

void TestEmbeddedPosScreen::leavingDuringALayoutRead_data() {
    QTest::addColumn<QString>("held");  // the read whose reply waits while the till goes
    QTest::addColumn<QString>("how");

    QTest::newRow("the arrow while the layout is read") << "POS.XML"
                                                        << "arrow";
    QTest::newRow("the arrow while the catalogue is read") << "POS.Catalog"
                                                           << "arrow";
    QTest::newRow("Sair while the layout is read") << "POS.XML"
                                                   << "exit";
    QTest::newRow("Sair while the catalogue is read") << "POS.Catalog"
                                                      << "exit";
    QTest::newRow("another terminal kind while the layout is read") << "POS.XML"
                                                                    << "kind";
    QTest::newRow("another terminal kind while the catalogue is read") << "POS.Catalog"
                                                                       << "kind";
}

// The till goes while its layout read waits for the back office; the reply that comes
// afterwards finds nothing to fill in and breaks nothing.
void TestEmbeddedPosScreen::leavingDuringALayoutRead() {
    QFETCH(QString, held);
    QFETCH(QString, how);

    // Has to be set up before the page opens, because the till starts reading as soon as it is
    // built.
    m_backOffice->script(held, ScriptedReply::holdBack());
    QPointer<EmbeddedPosScreen> page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                                                    Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    QVERIFY(page);
    // A copy, because in most rows the page and its record no longer exist when the data is used
    // for the last layout read.
    const GlobalData data = page->data();
    QPointer<ClassicWorkspace> till = page->till();
    QVERIFY(till);
    // Waits until the back office really holds the reply. Leaving any earlier would test a till
    // whose read had not yet got that far.
    QTRY_COMPARE(m_backOffice->heldCount(), 1);
    QVERIFY(till->isLoading());

    if (how == u"arrow") {
        QTest::mouseClick(find<QToolButton>(page, "pageBack"), Qt::LeftButton);
    } else {
        // The function buttons wait for the start-up; the till's menu is still there.
        till->openOthers();
        QDialog* others = nullptr;
        QTRY_VERIFY((others = page->findChild<QDialog*>(QStringLiteral("tillOthersDialog"))) &&
                    others->isVisible());
        QTest::mouseClick(find<QPushButton>(others, how == u"exit" ? "othersExit" : "othersConfigure"),
                          Qt::LeftButton);
    }
    QPointer<ClassicWorkspace> replacement;
    if (how == u"kind") {
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("posConfigPage"));
        // Stored before the arrow is clicked, since the POS page reads the configuration when the
        // configuration page closes.
        storeConfig(PosTerminal::balcao, std::nullopt);
        QSignalSpy loaded(page.data(), &EmbeddedPosScreen::configLoaded);
        QTest::mouseClick(find<QToolButton>(currentPage(), "configPageBack"), Qt::LeftButton);
        QVERIFY(loaded.wait(5000));
        replacement = page->till();
        QVERIFY(replacement && replacement != till.data());
        QCOMPARE(replacement->key(), PosTerminal::balcao);
        // Only one reply is held back. The new till's own reads are answered, so it finishes
        // loading while the old till's reply is still waiting.
        QVERIFY(waitForTill(replacement));
    } else {
        QTRY_VERIFY(!page);
    }
    QTRY_VERIFY(!till);
    // Both counts are taken after the old till has gone and a new one has settled, so requests
    // made by the new till are already in them. The catalogue count is compared before
    // loadLayout() below, which reads the catalogue itself and would raise it.
    const int tableReads = TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.Get"));
    const int catalogueReads = TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.Catalog"));

    m_backOffice->releaseHeld();
    // A layout read goes on to the catalogue without its till.
    if (held == u"POS.XML")
        QTRY_COMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.Catalog")), catalogueReads + 1);
    // A whole read of the same session after the release: by its end the released reply
    // has been taken in.
    const ClassicLayout layout = TestSupport::waitFor(ClassicPosRepository::loadLayout(data));
    QCOMPARE(layout.categories.size(), 4);
    TestSupport::settleEvents();
    // The load of the till that went stopped there: it asked for no tables.
    QCOMPARE(TestSupport::requestsOf(*m_backOffice, QStringLiteral("POS.Get")), tableReads);
    if (replacement) {
        // The late reply belonged to the old till. The new one must show neither an error from it
        // nor doubled families: still four.
        QCOMPARE(replacement->errorText(), QString());
        QCOMPARE(replacement->till()->categories().size(), 4);
        QCOMPARE(page->view(), EmbeddedPosScreen::View::till);
    } else {
        QCOMPARE(currentPage()->objectName(), QStringLiteral("home"));
    }
}

// --- what the user sees ----------------------------------------------------------------

// The top bar over the whole width, the till filling the body below it with its three
// lists side by side, and the refusal centred in the body. (With NORVANE_SCREENSHOT_DIR
// set, the two views are also saved as pictures.)
void TestEmbeddedPosScreen::pageLaysOutTheTillAndTheRefusal() {
    EmbeddedPosScreen* page = open(session(QStringLiteral("u1"), QStringLiteral("PT"),
                                           Row{{QStringLiteral("Nivel"), QStringLiteral("1")}}));
    QVERIFY(page);
    ClassicWorkspace* till = page->till();
    QVERIFY(waitForTill(till));
    QSignalSpy ticket(till->till(), &ClassicTill::ticketShown);
    till->till()->choosePosition(QStringLiteral("1"));
    QVERIFY(ticket.wait(5000));
    TestSupport::settleEvents();

    auto* title = find<QLabel>(page, "pageTitle");
    auto* body = find<QWidget>(page, "posBody");
    QVERIFY(title->isVisible());
    QCOMPARE(title->text(), QStringLiteral("POS · Empresa de Teste X"));
    QCOMPARE(page->width(), m_window->width());
    // Maps the title's lower edge into the page's coordinates; it may touch the top of the body
    // but not reach into it.
    QVERIFY(title->mapTo(page, QPoint(0, title->height())).y() <= body->y());
    QCOMPARE(till->parentWidget(), body);
    QCOMPARE(till->geometry(), body->rect());
    // The canvas fills the body, its 970 by 600 units as large as the body allows.
    ClassicCanvas* canvas = till->screen()->canvas();
    QCOMPARE(canvas->size(), body->size());
    // The smaller ratio wins, so that the whole canvas fits. For a body 1100 wide the width allows
    // 1100 / 970, about 1.134. The height decides as soon as the body is lower than about 680,
    // where 680 / 600 is the same ratio.
    QVERIFY(qAbs(canvas->scale() - qMin(body->width() / 970.0, body->height() / 600.0)) < 1e-9);
    QVERIFY(till->screen()->ticketPanelView()->isVisible());
    QCOMPARE(till->screen()->ticketPanelView()->lineTexts().size(), 2);
    QVERIFY(!find<QWidget>(till, "errorLine")->isVisible());
    saveScreenshot(QStringLiteral("pos_page_till"));

    // Closing deletes the page, so its end is watched through a guarded pointer and not through
    // `page`.
    QPointer<EmbeddedPosScreen> gone(page);
    PageStack::closePage(page);
    QTRY_VERIFY(!gone);
    // The stack goes back to the page below (on the next turn of the event loop) first.
    TestSupport::settleEvents();
    QCOMPARE(currentPage()->objectName(), QStringLiteral("home"));
    // The second page goes onto the same stack, where open() first adds another home page below
    // it.
    EmbeddedPosScreen* denied = open(session(
        QStringLiteral("u2"), QStringLiteral("PT"),
        Row{{QStringLiteral("Nivel"), QStringLiteral("3")}, {QStringLiteral("POS"), QStringLiteral("0")}}));
    QVERIFY(denied);
    QCOMPARE(denied->view(), EmbeddedPosScreen::View::denied);
    TestSupport::settleEvents();
    auto* refusal = find<QLabel>(denied, "posAccessDenied");
    auto* deniedBody = find<QWidget>(denied, "posBody");
    QTRY_VERIFY(refusal->isVisible());
    QCOMPARE(refusal->alignment(), Qt::AlignCenter);
    // The label's centre must fall exactly on the body's centre, both in the page's coordinates.
    // Together with the centred alignment this puts the text itself in the middle.
    QCOMPARE(refusal->mapTo(denied, refusal->rect().center()), deniedBody->geometry().center());
    // Looks for any till below the page, so one that was built but kept hidden would fail here
    // too.
    QVERIFY(!denied->findChild<ClassicWorkspace*>());
    saveScreenshot(QStringLiteral("pos_page_denied"));
}

// Makes the application object before the tests run, which initTestCase() needs for the theme. The
// moc file is included because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestEmbeddedPosScreen)
#include "tst_embedded_pos_screen.moc"
