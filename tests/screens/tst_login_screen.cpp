#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QScrollBar>
#include <QDialog>
#include <QUuid>
#include <QVBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "models/connection_config.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/preferences_store.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "services/base/norvane_config.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

// Plain ASCII, because typeText() sends one Latin-1 key per character.
const QString kDemoPassword = QStringLiteral("segredo-demo");
const QString kSoloPassword = QStringLiteral("segredo-solo");

// Builds one row of an Access reply. Each call draws a new session id, so rows for several
// companies never share one.
Row accessRow(const QString& company, const QString& description,
              const QString& language = QStringLiteral("PT")) {
    return Row{{QStringLiteral("Sessao"), QUuid::createUuid().toString(QUuid::WithoutBraces)},
               {QStringLiteral("Empresa"), company},
               {QStringLiteral("Descricao"), description},
               {QStringLiteral("Codigo_Lingua"), language}};
}

// Counts the login attempts that reached this back office. Zero shows that the form refused the
// input itself, and one that repeated clicks did not start a second login.
int accessRequests(const StandInBackOffice& backOffice) {
    int count = 0;
    for (const auto& request : backOffice.requests())
        count += request.operation == u"Access" ? 1 : 0;
    return count;
}

// Sends key events instead of calling setText(), which would clear the field's undo history;
// passwordGoneAfterTheWorkspace() depends on that history existing. Empty text sends nothing, and
// a character outside Latin-1 would become a null key.
void typeText(QWidget* field, const QString& text) {
    for (const QChar ch : text)
        QTest::keyClick(field, ch.toLatin1());
}

}  // namespace

class TestLoginScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void oneCompanyEntersAtOnce();
    void companyChoice_data();
    void companyChoice();
    void refusedLogins_data();
    void refusedLogins();
    void backOfficeDown();
    void twoClicksStartOneLogin();
    void demoButton_data();
    void demoButton();
    void languageFromTheAccessRow_data();
    void languageFromTheAccessRow();
    void secretsAreNeitherStoredNorPrinted();
    void connectionChoice();
    void connectionChoiceThatCannotBeSaved();
    void unreadableConfiguration();
    void passwordToggle();
    void layout_data();
    void layout();
    void passwordGoneAfterTheWorkspace_data();
    void passwordGoneAfterTheWorkspace();
    void connectionPopupShowsEveryEntry();
    void connectionChangeClearsTheError();

private:
    // Builds the page inside a page stack, as the application shows it, and waits until
    // its connections have loaded.
    LoginScreen* showLogin(QSize size = QSize(1280, 800));
    void signIn(const QString& user, const QString& password);
    template <typename T>
    T* find(const char* name) const {
        // Searches the whole window, not just the login page, so it also finds workspace widgets
        // such as companyName and leaveButton. The result is null when name or type doesn't match,
        // and there is no window to search before showLogin().
        return m_window->findChild<T*>(QString::fromLatin1(name));
    }
    QWidget* currentPage() const { return m_stack->currentWidget(); }

    // Lives as long as the test object, so files and folders made here by one function are still
    // there for the next. Each function therefore uses its own names in it.
    QTemporaryDir m_dir;
    // Shared by every back office of the run: initTestCase() hands it over once to be trusted, and
    // each listen() call presents it.
    TestCertificate m_certificate;
    // These three are rebuilt for each function. The login page keeps a plain pointer to the
    // service, so the window has to go before the service does.
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    std::unique_ptr<QWidget> m_window;
    // Both pointers refer to widgets inside m_window's tree and own nothing. They dangle as soon
    // as the window is reset, which is why cleanup() clears them right after.
    PageStack* m_stack = nullptr;
    LoginScreen* m_login = nullptr;
};

void TestLoginScreen::initTestCase() {
    NorvaneTheme::apply(*qApp);
    TestSupport::trustTestCertificate(m_dir, m_certificate);
}

// Runs before every function and data row. The order matters: the port is known after listen(),
// the environment must be filled before reload() reads it, and the service is created once the
// configuration is in place.
void TestLoginScreen::init() {
    m_backOffice = std::make_unique<StandInBackOffice>();
    m_backOffice->setPassword(QStringLiteral("demo"), kDemoPassword);
    m_backOffice->setPassword(QStringLiteral("solo"), kSoloPassword);
    m_backOffice->setPassword(QStringLiteral("ingles"), kSoloPassword);
    QVERIFY(m_backOffice->listen(m_certificate));
    // The default connection is the stand-in.
    qputenv("NORVANE_DEFAULT_HOST", QStringLiteral("127.0.0.1:%1").arg(m_backOffice->port()).toUtf8());
    // Set again each time because demoButton() overwrites both variables.
    qputenv("NORVANE_DEMO_USER", "demo");
    qputenv("NORVANE_DEMO_PASSWORD", kDemoPassword.toUtf8());
    NorvaneConfig::reload();
    TestSupport::forgetStoredPreferences();
    m_service = std::make_unique<NorvaneService>();
}

// Takes things down from the user inwards: the page first, since it uses the service, then the
// service, then pending events, and the back office last, so that coroutines which are still
// ending do so while it exists.
void TestLoginScreen::cleanup() {
    m_window.reset();
    m_login = nullptr;
    m_stack = nullptr;
    m_service.reset();
    // Coroutines still waiting on the window or on the closed service end on the next turns
    // of the event loop; after the last test function nothing else would turn it.
    TestSupport::settleEvents();
    m_backOffice.reset();
    // This and the next two calls undo process-wide settings that single tests change; left in
    // place, they would leak into the following function. The workspace factory in particular may
    // hold references to locals of a test that has returned.
    PreferencesStore::setFilePath({});
    LoginScreen::setWorkspaceFactory({});
    PosLocaleController::followDevice();
}

// Returns null if the window is not exposed or loading takes longer than five seconds, so callers
// wrap the call in QVERIFY and stop there. It must come before any find() or signIn().
LoginScreen* TestLoginScreen::showLogin(QSize size) {
    m_window = std::make_unique<QWidget>();
    m_stack = TestSupport::addPageStack(m_window.get());
    m_login = new LoginScreen(m_service.get());
    // Connected before the page joins the stack and is shown, so a load that finishes during
    // either step is still recorded.
    QSignalSpy loaded(m_login, &LoginScreen::configurationLoaded);
    m_stack->addWidget(m_login);
    m_window->resize(size);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        return nullptr;
    // The stored list may be read before the page is even shown.
    if (!m_login->isLoaded() && !m_login->errorText() && loaded.isEmpty() && !loaded.wait(5000))
        return nullptr;
    return m_login;
}

// Empties both fields and types the given values, then returns straight after the click. The
// request is normally still under way at that point, so callers have to wait for its outcome
// themselves.
void TestLoginScreen::signIn(const QString& user, const QString& password) {
    auto* userField = find<QLineEdit>("userName");
    auto* passwordField = find<QLineEdit>("password");
    userField->clear();
    passwordField->clear();
    typeText(userField, user);
    typeText(passwordField, password);
    QTest::mouseClick(find<QPushButton>("signIn"), Qt::LeftButton);
}

// A user with one company goes straight to its workspace; leaving it returns to an idle
// login with the name kept and the password gone.
void TestLoginScreen::oneCompanyEntersAtOnce() {
    QVERIFY(showLogin());
    // isVisibleTo() asks whether the field itself is hidden inside the page, whatever the state of
    // the window. With a single connection there is nothing to choose.
    QVERIFY(!find<QWidget>("connection")->isVisibleTo(m_login));
    QCOMPARE(m_service->endpoint, m_backOffice->endpoint());

    signIn(QStringLiteral("solo"), kSoloPassword);
    // Holds immediately, as the click handler marks the page busy before the event loop gets to
    // run the request.
    QVERIFY(m_login->isBusy());
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("workspaceScreen"));
    QCOMPARE(find<QLabel>("companyName")->text(), QStringLiteral("Empresa de Teste X"));
    QVERIFY(find<QLineEdit>("password")->text().isEmpty());
    // Still busy while the workspace is open: one login lasts from the click until the workspace
    // is left.
    QVERIFY(m_login->isBusy());

    // Early enough although the login began long ago, because loginFinished is emitted after the
    // workspace closes.
    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    QTest::mouseClick(find<QPushButton>("leaveButton"), Qt::LeftButton);
    QVERIFY(finished.wait(3000));
    QCOMPARE(currentPage(), m_login);
    QVERIFY(!m_login->isBusy());
    QCOMPARE(find<QLineEdit>("userName")->text(), QStringLiteral("solo"));
    QVERIFY(find<QLineEdit>("password")->text().isEmpty());
    QVERIFY(find<QPushButton>("signIn")->isEnabled());
    QCOMPARE(m_service->endpoint, m_backOffice->endpoint());
}

void TestLoginScreen::companyChoice_data() {
    QTest::addColumn<QList<Row>>("reply");  // empty: the fixture's own answer
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("pick");  // -1: "Cancelar"
    QTest::addColumn<QString>("entered");

    QTest::newRow("the second of two companies")
        << QList<Row>() << QStringList{"Empresa de Teste X", "Empresa de Teste Y"} << 1
        << "Empresa de Teste Y";
    // The order c, a, b differs from the alphabetical one, so a sorted list would show Alfa first
    // and fail both the comparison and the pick of row 0.
    QTest::newRow("three companies in reply order")
        << QList<Row>{accessRow("c", "Charlie"), accessRow("a", "Alfa"), accessRow("b", "Bravo")}
        << QStringList{"Charlie", "Alfa", "Bravo"} << 0 << "Charlie";
    QTest::newRow("cancelled") << QList<Row>() << QStringList{"Empresa de Teste X", "Empresa de Teste Y"}
                               << -1 << "";
}

void TestLoginScreen::companyChoice() {
    QFETCH(QList<Row>, reply);
    QFETCH(QStringList, listed);
    QFETCH(int, pick);
    QFETCH(QString, entered);

    // Without a script the back office gives its own answer for the demo user, which holds two
    // companies and so brings up the choice.
    if (!reply.isEmpty())
        m_backOffice->script(QStringLiteral("Access"),
                             ScriptedReply::withRows(reply, QStringLiteral("Session")));
    QVERIFY(showLogin());
    signIn(QStringLiteral("demo"), kDemoPassword);

    QDialog* dialog = nullptr;
    // The macro evaluates the expression again on each poll, so dialog is looked up anew until the
    // reply has arrived and the dialog is on screen.
    QTRY_VERIFY((dialog = m_login->findChild<QDialog*>(QStringLiteral("companyChoice"))) &&
                dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Escolha a empresa"));
    // The password is already gone while the user is still choosing, not just once the workspace
    // opens.
    QVERIFY(find<QLineEdit>("password")->text().isEmpty());
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("companies"));
    QStringList shown;
    for (int i = 0; i < list->count(); ++i)
        shown << list->item(i)->text();
    QCOMPARE(shown, listed);

    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    if (pick < 0) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        QVERIFY(finished.wait(3000));
        QCOMPARE(currentPage(), m_login);
        // Cancelling is not a failure: the login ends without an error text, and the label stays
        // hidden.
        QCOMPARE(m_login->errorText(), std::nullopt);
        QVERIFY(!find<QLabel>("loginError")->isVisible());
        return;
    }
    // visualItemRect() gives viewport coordinates, so the click has to go to viewport(); sent to
    // the list itself it would be off by the frame. A single click is enough to enter.
    const QRect row = list->visualItemRect(list->item(pick));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("workspaceScreen"));
    QCOMPARE(find<QLabel>("companyName")->text(), entered);
}

void TestLoginScreen::refusedLogins_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    // Whether an Access request is expected. When false, the form has to answer on its own with
    // the two field errors.
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("userError");
    QTest::addColumn<QString>("passwordError");
    QTest::addColumn<QString>("loginError");

    QTest::newRow("wrong password")
        << "solo"
        << "errada" << true << ""
        << ""
        << "Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe.";
    // A user name of blanks counts as missing, but a password of blanks, in the last row, is
    // passed on unchanged and judged by the back office.
    QTest::newRow("a user name of blanks is not sent") << "   "
                                                       << "x" << false << "Indique o utilizador."
                                                       << ""
                                                       << "";
    QTest::newRow("no password is not sent") << "solo"
                                             << "" << false << ""
                                             << "Indique a palavra-passe."
                                             << "";
    QTest::newRow("nothing typed") << ""
                                   << "" << false << "Indique o utilizador."
                                   << "Indique a palavra-passe."
                                   << "";
    QTest::newRow("a password of blanks is sent")
        << "solo"
        << "   " << true << ""
        << ""
        << "Acesso inválido ou sem sessão. Verifique o utilizador e a "
           "palavra-passe.";
}

// A refused login shows why and keeps what was typed; the form refuses what it can
// without asking the back office.
void TestLoginScreen::refusedLogins() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, sent);
    QFETCH(QString, userError);
    QFETCH(QString, passwordError);
    QFETCH(QString, loginError);

    QVERIFY(showLogin());
    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    signIn(user, password);
    // Unsent logins are checked without any waiting, so their field errors must be in place by the
    // time the click returns.
    if (sent)
        QVERIFY(finished.wait(5000));
    QCOMPARE(accessRequests(*m_backOffice), sent ? 1 : 0);
    // Each label is checked for visibility as well as text, so a message that is set but hidden
    // fails, as does an empty label that takes up room.
    QCOMPARE(find<QLabel>("userNameError")->isVisible(), !userError.isEmpty());
    QCOMPARE(find<QLabel>("userNameError")->text(), userError);
    QCOMPARE(find<QLabel>("passwordError")->isVisible(), !passwordError.isEmpty());
    QCOMPARE(find<QLabel>("passwordError")->text(), passwordError);
    QCOMPARE(find<QLabel>("loginError")->isVisible(), !loginError.isEmpty());
    QCOMPARE(find<QLabel>("loginError")->text(), loginError);
    // Unlike a login that opens the company choice or workspace, a refused one leaves the typed
    // password for the user to correct.
    QCOMPARE(find<QLineEdit>("password")->text(), password);
    QCOMPARE(currentPage(), m_login);
    QVERIFY(!m_login->isBusy());
}

// With the back office down the user reads the connection error and may try again.
void TestLoginScreen::backOfficeDown() {
    QVERIFY(showLogin());
    // Closes the listening port after the page has loaded, so the login request itself is what
    // fails. cleanup() resets the pointer again, which does nothing on an empty one.
    m_backOffice.reset();
    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    signIn(QStringLiteral("solo"), kSoloPassword);
    QVERIFY(finished.wait(10000));
    QCOMPARE(find<QLabel>("loginError")->text(),
             QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet."));
    QCOMPARE(find<QLineEdit>("password")->text(), kSoloPassword);
    QVERIFY(find<QPushButton>("signIn")->isEnabled());
}

void TestLoginScreen::twoClicksStartOneLogin() {
    // Holds the first reply back for 300 ms so that the checks and the second attempt below fall
    // while the login is pending.
    m_backOffice->script(QStringLiteral("Access"), ScriptedReply::delayed(300));
    QVERIFY(showLogin());
    signIn(QStringLiteral("solo"), kSoloPassword);
    QVERIFY(!find<QPushButton>("signIn")->isEnabled());
    QVERIFY(find<QWidget>("busyIndicator")->isVisible());
    QVERIFY(find<QPushButton>("signIn")->text().isEmpty());
    // Tries both ways of submitting, the button and Return in the password field; neither may send
    // another request.
    QTest::mouseClick(find<QPushButton>("signIn"), Qt::LeftButton);
    QTest::keyClick(find<QLineEdit>("password"), Qt::Key_Return);
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("workspaceScreen"));
    // Counted after the workspace has opened, when a second request would have had time to arrive.
    QCOMPARE(accessRequests(*m_backOffice), 1);
}

void TestLoginScreen::demoButton_data() {
    QTest::addColumn<QString>("demoUser");
    QTest::addColumn<bool>("enters");

    QTest::newRow("with a demo account") << "demo" << true;
    QTest::newRow("without a demo account") << "" << false;
}

// "Teste" enters the demo company without typing; a build without a demo account
// answers with the login error.
void TestLoginScreen::demoButton() {
    QFETCH(QString, demoUser);
    QFETCH(bool, enters);

    // init() has already loaded the normal demo account, so the changed variables take effect
    // through another reload(), made before the page is built.
    qputenv("NORVANE_DEMO_USER", demoUser.toUtf8());
    if (demoUser.isEmpty())
        qputenv("NORVANE_DEMO_PASSWORD", "");
    NorvaneConfig::reload();
    QVERIFY(showLogin());
    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    QTest::mouseClick(find<QPushButton>("demo"), Qt::LeftButton);
    if (enters) {
        QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("workspaceScreen"));
        QCOMPARE(find<QLabel>("companyName")->text(), QStringLiteral("Empresa de Teste X"));
        return;
    }
    // Without an account the login can end inside the click itself. Waiting alone would then time
    // out, so signals already recorded are checked first.
    QVERIFY(!finished.isEmpty() || finished.wait(5000));
    QCOMPARE(currentPage(), m_login);
    QCOMPARE(find<QLabel>("loginError")->text(),
             QStringLiteral("Acesso inválido ou sem sessão. Verifique o utilizador e a palavra-passe."));
}

void TestLoginScreen::languageFromTheAccessRow_data() {
    QTest::addColumn<QString>("languageCode");
    QTest::addColumn<QString>("configuredCode");

    QTest::newRow("Spanish") << "ES"
                             << "es";
    QTest::newRow("Brazil") << "BR"
                            << "pt-BR";
    QTest::newRow("Portugal") << "PT"
                              << "pt-PT";
    // An unknown code and an empty one both end up as en-GB, not as the device language or
    // Portuguese.
    QTest::newRow("unknown") << "XX"
                             << "en-GB";
    QTest::newRow("empty") << ""
                           << "en-GB";
}

// The language of the access row runs the whole program before the workspace opens, and
// stays after it has closed.
void TestLoginScreen::languageFromTheAccessRow() {
    QFETCH(QString, languageCode);
    QFETCH(QString, configuredCode);

    m_backOffice->script(
        QStringLiteral("Access"),
        ScriptedReply::withRows({accessRow("x", "Empresa X", languageCode)}, QStringLiteral("Session")));
    // Optional, so that a factory that never ran can be told from one that ran and found an empty
    // code.
    std::optional<QString> codeWhenShown;
    // The factory runs just before the workspace page is shown, so the code it records proves that
    // the language was switched by then and not afterwards. It captures locals by reference, which
    // holds because the login ends within this function.
    LoginScreen::setWorkspaceFactory([&](NorvaneService*, const NorvaneSession&) {
        codeWhenShown = PosLocaleController::configuredCode();
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("languageProbe"));
        return page;
    });
    QVERIFY(showLogin());
    signIn(QStringLiteral("solo"), kSoloPassword);
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("languageProbe"));
    QCOMPARE(codeWhenShown, configuredCode);
    // The probe page has no leave button, so the test closes it directly; that is what lets the
    // waiting login finish.
    PageStack::closePage(currentPage());
    QTRY_VERIFY(!m_login->isBusy());
    QCOMPARE(PosLocaleController::configuredCode(), configuredCode);
}

namespace {
// At namespace scope because a Qt message handler is a plain function pointer and cannot carry
// captured state.
QStringList printedMessages;
void recordMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    printedMessages.append(message);
}
}  // namespace

// Neither the password nor the session id reaches the preferences store or the
// program's messages, through a login, a change of connection and a logout.
void TestLoginScreen::secretsAreNeitherStoredNorPrinted() {
    ConnectionConfig saved = ConnectionConfig::defaults();
    // Both entries lead to the same back office, so the login still succeeds after the switch and
    // the session id can be asked from it.
    saved.connections.append(ApiConnection{QStringLiteral("api_2"), QStringLiteral("Loja 2"),
                                           QStringLiteral("127.0.0.1:%1").arg(m_backOffice->port())});
    TestSupport::waitFor(saved.save());
    // Cleared before the handler goes in, so the list holds nothing but messages from the login
    // run itself.
    printedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordMessage);

    QVERIFY(showLogin());
    auto* connection = find<QComboBox>("connection");
    connection->setCurrentIndex(1);
    // setCurrentIndex() does not emit activated, which Qt reserves for a choice by the user. The
    // page reacts to that signal, so the test sends it by hand.
    emit connection->activated(1);
    // Saving runs in the background; the store is loaded afresh on each poll until the new id
    // appears.
    QTRY_COMPARE(TestSupport::waitFor(ConnectionConfig::load()).activeId, QStringLiteral("api_2"));
    signIn(QStringLiteral("solo"), kSoloPassword);
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("workspaceScreen"));
    const QString sessionId = m_backOffice->sessionId(QStringLiteral("solo"), QStringLiteral("x"));
    // Every string contains the empty string, so an empty id would make the searches below fail
    // for the wrong reason.
    QVERIFY(!sessionId.isEmpty());
    QTest::mouseClick(find<QPushButton>("leaveButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_login->isBusy());
    // Destroyed while the handler is still installed, so messages printed during teardown are
    // searched too.
    m_window.reset();
    qInstallMessageHandler(previous);

    QFile store(PreferencesStore::filePath());
    QVERIFY(store.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(store.readAll());
    // Shows that this is the store the page wrote to; without it, an empty or unrelated file would
    // pass the checks for secrets.
    QVERIFY(stored.contains(u"api_2"));
    for (const QString& secret : {kSoloPassword, sessionId}) {
        QVERIFY2(!stored.contains(secret), qPrintable(secret));
        for (const QString& message : printedMessages)
            QVERIFY2(!message.contains(secret), qPrintable(message));
    }
}

// With two saved connections the user picks one; the choice is saved and the login
// posts there, always over HTTPS.
void TestLoginScreen::connectionChoice() {
    // A second stand-in plays the other back office.
    StandInBackOffice other;
    other.setPassword(QStringLiteral("solo"), kSoloPassword);
    QVERIFY(other.listen(m_certificate));
    ConnectionConfig saved = ConnectionConfig::defaults();
    saved.connections.append(
        ApiConnection{QStringLiteral("api_2"), QStringLiteral("Loja 2"),
                      QStringLiteral("http://127.0.0.1:%1/service.asmx/").arg(other.port())});
    TestSupport::waitFor(saved.save());

    QVERIFY(showLogin());
    auto* connection = find<QComboBox>("connection");
    QVERIFY(connection->isVisible());
    QCOMPARE(connection->count(), 2);
    // The default connection comes first at index 0 and is the active one; the appended entry
    // follows at index 1.
    QCOMPARE(connection->currentText(), QStringLiteral("POS"));
    QCOMPARE(connection->itemText(1), QStringLiteral("Loja 2"));

    connection->setCurrentIndex(1);
    emit connection->activated(1);
    QTRY_COMPARE(m_service->endpoint, other.endpoint());
    QCOMPARE(TestSupport::waitFor(ConnectionConfig::load()).activeId, QStringLiteral("api_2"));

    signIn(QStringLiteral("solo"), kSoloPassword);
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("workspaceScreen"));
    // Both sides are counted: the chosen back office gets the single login and the default one
    // gets none.
    QCOMPARE(accessRequests(other), 1);
    QCOMPARE(accessRequests(*m_backOffice), 0);
}

// A choice that cannot be saved shows the error and keeps the previous connection.
void TestLoginScreen::connectionChoiceThatCannotBeSaved() {
    ConnectionConfig saved = ConnectionConfig::defaults();
    saved.connections.append(
        ApiConnection{QStringLiteral("api_2"), QStringLiteral("Loja 2"), QStringLiteral("loja2.invalid")});
    // Saved, and the page loaded, while the store still works. Were the path switched earlier,
    // loading would fail before there was a choice to make.
    TestSupport::waitFor(saved.save());
    QVERIFY(showLogin());

    // A store that cannot be written from now on: a file under a regular file.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferencesStore::setFilePath(blocker.fileName() + QStringLiteral("/norvane.ini"));

    auto* connection = find<QComboBox>("connection");
    connection->setCurrentIndex(1);
    emit connection->activated(1);
    QTRY_VERIFY(m_login->errorText().has_value());
    QCOMPARE(find<QLabel>("loginError")->text(), QStringLiteral("Não foi possível guardar a configuração."));
    // Neither the service nor the list may move on when saving fails: the box was put on index 1
    // above and has to return to POS.
    QCOMPARE(m_service->endpoint, m_backOffice->endpoint());
    QCOMPARE(connection->currentText(), QStringLiteral("POS"));
}

// A store that cannot be read leaves the login buttons off and says so.
void TestLoginScreen::unreadableConfiguration() {
    // A folder where the settings file should be cannot be read as one.
    const QString folder = m_dir.filePath(QStringLiteral("settings-folder"));
    QVERIFY(QDir().mkpath(folder));
    PreferencesStore::setFilePath(folder);
    // Succeeds although nothing was loaded, because showLogin() also accepts an error text as the
    // end of loading.
    QVERIFY(showLogin());
    QCOMPARE(find<QLabel>("loginError")->text(), QStringLiteral("Não foi possível ler a configuração."));
    QVERIFY(!find<QPushButton>("signIn")->isEnabled());
    QVERIFY(!find<QPushButton>("demo")->isEnabled());
    QVERIFY(!m_login->isLoaded());
}

void TestLoginScreen::passwordToggle() {
    QVERIFY(showLogin());
    auto* password = find<QLineEdit>("password");
    auto* toggle = password->findChild<QAction*>(QStringLiteral("togglePassword"));
    QVERIFY(toggle);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // The tooltip names what the next click will do, so it reads "Mostrar" while the password is
    // hidden and "Ocultar" while it shows.
    QCOMPARE(toggle->toolTip(), QStringLiteral("Mostrar palavra-passe"));
    toggle->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(toggle->toolTip(), QStringLiteral("Ocultar palavra-passe"));
    toggle->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
}

void TestLoginScreen::layout_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("logoBeside");

    QTest::newRow("1280x800") << QSize(1280, 800) << true;
    // This row and the next sit on either side of the limit: 757 still puts the logo beside the
    // form, 756 puts it above.
    QTest::newRow("757x800") << QSize(757, 800) << true;
    QTest::newRow("756x800") << QSize(756, 800) << false;
    QTest::newRow("700x800") << QSize(700, 800) << false;
}

// Wider than 756 the logo stands left of the form, else above it.
void TestLoginScreen::layout() {
    QFETCH(QSize, size);
    QFETCH(bool, logoBeside);

    QVERIFY(showLogin(size));
    auto* logo = find<QLabel>("logo");
    auto* form = find<QWidget>("loginForm");
    QCOMPARE(logo->accessibleName(), QStringLiteral("Norvane"));
    QVERIFY(!logo->pixmap().isNull());
    // Logo and form may have different parents, so both boxes are mapped to window coordinates
    // before they are compared.
    const QRect logoBox(logo->mapTo(m_window.get(), QPoint()), logo->size());
    const QRect formBox(form->mapTo(m_window.get(), QPoint()), form->size());
    if (logoBeside)
        QVERIFY(logoBox.right() < formBox.left());
    else
        QVERIFY(logoBox.bottom() < formBox.top());

    // Pictures are saved when this variable names a folder, for example as login-757x800.png;
    // otherwise the step is skipped.
    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (!directory.isEmpty()) {
        QDir().mkpath(directory);
        QVERIFY(m_window->grab().save(QDir(directory).filePath(
            QStringLiteral("login-%1x%2.png").arg(size.width()).arg(size.height()))));
    }
}

void TestLoginScreen::passwordGoneAfterTheWorkspace_data() {
    QTest::addColumn<bool>("demo");
    QTest::addColumn<bool>("shown");  // the eye button showed the password before entering

    QTest::newRow("Entrar") << false << false;
    QTest::newRow("Entrar with the password shown") << false << true;
    // In the demo rows the typed password plays no part in the login, but it has to vanish from
    // the field all the same.
    QTest::newRow("Teste after typing a password") << true << false;
    QTest::newRow("Teste after typing a password, shown") << true << true;
}

// However the workspace was entered, once it has closed the password field is empty, and
// neither the eye button nor undo brings the typed password back.
void TestLoginScreen::passwordGoneAfterTheWorkspace() {
    QFETCH(bool, demo);
    QFETCH(bool, shown);

    QVERIFY(showLogin());
    auto* password = find<QLineEdit>("password");
    auto* toggle = password->findChild<QAction*>(QStringLiteral("togglePassword"));
    typeText(find<QLineEdit>("userName"), QStringLiteral("solo"));
    typeText(password, kSoloPassword);
    if (shown)
        toggle->trigger();
    QTest::mouseClick(find<QPushButton>(demo ? "demo" : "signIn"), Qt::LeftButton);
    QTRY_COMPARE(currentPage()->objectName(), QStringLiteral("workspaceScreen"));

    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    QTest::mouseClick(find<QPushButton>("leaveButton"), Qt::LeftButton);
    QVERIFY(finished.wait(3000));
    QCOMPARE(currentPage(), m_login);
    QCOMPARE(password->text(), QString());
    // The field is masked again even in the rows where the password had been shown before
    // entering.
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    // Shows the field's content again, now empty, so that neither the eye button nor Ctrl+Z can
    // reveal the old text.
    toggle->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    password->setFocus();
    QTest::keyClick(password, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(password->text(), QString());
    QVERIFY(!password->isUndoAvailable());
    // The typed name stays even when the demo account was used; it is not replaced by the demo
    // user's.
    QCOMPARE(find<QLineEdit>("userName")->text(), QStringLiteral("solo"));
}

// The connection list opens tall enough to show both saved connections at once.
void TestLoginScreen::connectionPopupShowsEveryEntry() {
    ConnectionConfig saved = ConnectionConfig::defaults();
    saved.connections.append(
        ApiConnection{QStringLiteral("api_2"), QStringLiteral("Loja 2"), QStringLiteral("loja2.invalid")});
    TestSupport::waitFor(saved.save());
    QVERIFY(showLogin());

    auto* connection = find<QComboBox>("connection");
    QCOMPARE(connection->count(), 2);
    connection->showPopup();
    QAbstractItemView* view = connection->view();
    // The popup is a window of its own, and its geometry is reliable once it has been exposed.
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    for (int row = 0; row < connection->count(); ++row) {
        const QRect item = view->visualRect(view->model()->index(row, 0));
        // Each row must lie fully inside the visible area and be at least as tall as the closed
        // field; the row number or height is printed on failure.
        QVERIFY2(view->viewport()->rect().contains(item), qPrintable(QString::number(row)));
        QVERIFY2(item.height() >= connection->height(), qPrintable(QString::number(item.height())));
    }
    // A maximum of 0 means that there is nothing to scroll.
    QCOMPARE(view->verticalScrollBar()->maximum(), 0);
    // It opens below the field rather than over it.
    QVERIFY(view->window()->geometry().top() >= connection->mapToGlobal(QPoint(0, connection->height() - 1)).y());

    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (!directory.isEmpty()) {
        QDir().mkpath(directory);
        QVERIFY(view->window()->grab().save(QDir(directory).filePath(QStringLiteral("login-connections.png"))));
    }
    connection->hidePopup();
}

// An error of the previous connection goes when the user switches to another one.
void TestLoginScreen::connectionChangeClearsTheError() {
    StandInBackOffice other;
    other.setPassword(QStringLiteral("solo"), kSoloPassword);
    QVERIFY(other.listen(m_certificate));
    ConnectionConfig saved = ConnectionConfig::defaults();
    saved.connections.append(ApiConnection{QStringLiteral("api_2"), QStringLiteral("Loja 2"),
                                           QStringLiteral("127.0.0.1:%1").arg(other.port())});
    TestSupport::waitFor(saved.save());
    QVERIFY(showLogin());

    QSignalSpy finished(m_login, &LoginScreen::loginFinished);
    // Fails on the default back office first, so that there is an error to clear.
    signIn(QStringLiteral("solo"), QStringLiteral("errada"));
    QVERIFY(finished.wait(5000));
    QVERIFY(find<QLabel>("loginError")->isVisible());

    auto* connection = find<QComboBox>("connection");
    connection->setCurrentIndex(1);
    emit connection->activated(1);
    QTRY_COMPARE(m_service->endpoint, other.endpoint());
    // Checked without further waiting: the error must be gone by the time the endpoint has
    // changed.
    QCOMPARE(m_login->errorText(), std::nullopt);
    QVERIFY(!find<QLabel>("loginError")->isVisible());
    // Switching connection keeps the typed password, so the user can try it against the other back
    // office.
    QCOMPARE(find<QLineEdit>("password")->text(), QStringLiteral("errada"));
}

// Provides main() with a QApplication, which initTestCase() needs for the theme. The moc include
// below is required because a class with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
