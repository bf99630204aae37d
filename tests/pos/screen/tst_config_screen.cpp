/*
 * Drives the configuration screen with mouse and key events, as a user would, and checks what it
 * shows, what it stores and when it locks. init() gives each run a preferences file of its own, a
 * new in-memory secret store and a fake speech engine; a test that needs stored data writes it
 * before openScreen(), because the screen reads it while opening. Outcomes arrive as signals, so a
 * QSignalSpy is made before the action that triggers them. What was stored is then read back
 * through ConfigService or a second PIN service, not from the screen. cleanup() destroys the
 * screen first and then resets the process-wide path, locale and factory.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>
#include <functional>
#include <memory>

#include "fake_speech_engine.h"
#include "models/connection_config.h"
#include "pos/models/app_config.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/config/config_screen.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/speech/pos_tts_service.h"
#include "pos/services/texts/pos_text.h"
#include "screen_test_setup.h"
#include "screens/login_screen.h"
#include "services/base/norvane_config.h"
#include "services/norvane_service.h"
#include "services/secure_store.h"
#include "wait_for.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

// The PIN that storePin() puts in the store and unlock() types. Tests that need a different one
// use 9999 as the wrong PIN and 4321 or 5678 as new ones, so those must stay different from this.
const QString kPin = QStringLiteral("1234");

// Looks an expected text up by key in the Portuguese texts, so a reworded text does not break the
// tests. Parameters fill its placeholders, for example count = 2 for savedApis.
QString pt(const QString& key, const PosText::Parameters& parameters = {}) {
    return PosText::fromCode(QStringLiteral("pt-PT")).config(key, parameters);
}

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data supplies
// the rows for the slot of the same name without the ending, so the two must be renamed together.
class TestConfigScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstStartDefaults_data();
    void firstStartDefaults();
    void savingKeepsWhatHasNoControl();
    void lockedUntilThePinIsGiven();
    void pinSwitch_data();
    void pinSwitch();
    void changePin_data();
    void changePin();
    void backgroundLocksAgain_data();
    void backgroundLocksAgain();
    void languageChangesEveryText();
    void addAndDeleteAddresses();
    void addSkipsTakenIds();
    void addressValidators_data();
    void addressValidators();
    void descriptionIsCutAt15();
    void httpsTurnsOnForTheSelectedEntry();
    void httpsBoxSaysWhyItIsFixed_data();
    void httpsBoxSaysWhyItIsFixed();
    void previewWithoutSoundSaysWhy();
    void failedSaveCanBeRetried();
    void unreadableStoreStillOpens();
    void loginUsesTheSavedConnection();
    void viewsAsShown();
    void documentOutputIsStored_data();
    void documentOutputIsStored();
    void pairedPrintersWithoutAdapter();

private:
    // Shows a screen and waits until it has read the stored configuration.
    ConfigScreen* openScreen(QSize size = QSize(720, 900));
    // Writes to the preferences file that is set at the time of the call, and returns only when
    // the save has ended. Call it before openScreen(), or the screen will have loaded without it.
    void storeRecord(const AppConfig& config);
    // Has to run before openScreen() when the test wants the screen to start locked.
    void storePin(const QString& pin);
    // The PIN dialog the screen shows now (waits for it), or nullptr.
    QDialog* waitForDialog();
    QDialog* visibleDialog() const;
    // Types the PIN into the shown verify dialog and confirms it.
    void answerVerify(QDialog* dialog, const QString& pin);
    // Fills both fields of the create dialog with the same PIN, so the confirmation matches.
    void answerCreate(QDialog* dialog, const QString& pin);
    void cancel(QDialog* dialog);
    // Expects the verify dialog to be open or about to open, and kPin to be the stored PIN. It
    // does not open the dialog itself: either the screen has just been opened or the caller has
    // clicked unlockButton.
    void unlock();
    // Selects by the item's data, not by its text, so the same call works in each language of the
    // screen.
    void chooseComboData(QComboBox* box, const QString& data);
    // Replaces what the field holds; with an empty text it leaves the field empty.
    void typeInto(QLineEdit* field, const QString& text);
    // Returns once saveFinished has come, which the screen also emits for a save that was refused
    // or failed. The caller therefore has to check the outcome itself.
    void clickSave();
    // Clicks a switch on its box, as a user does.
    static void clickSwitch(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    }
    void saveScreenshot(const QString& name);
    // Looks a widget up by object name among all descendants of m_screen. A wrong name gives a
    // warning with that name and nullptr, so the log shows which look-up failed. It needs an open
    // m_screen.
    template <typename T>
    T* find(const QString& name) const {
        T* widget = m_screen->findChild<T*>(name);
        if (!widget) {
            qWarning("No widget named %s", qPrintable(name));
        }
        return widget;
    }
    // Reads a label whether it is visible or not, which lets a test check the texts of the locked
    // view while the form is showing. The label must exist.
    QString text(const QString& name) const { return find<QLabel>(name)->text(); }
    // The object name of the page on top, formView or lockedView; this is how the tests tell
    // whether the settings are hidden.
    QString viewName() const;

    // Holds the preferences files of the whole run and the obstacles that two tests put in the way
    // of the store. QTemporaryDir removes it with its content when the test object is destroyed.
    QTemporaryDir m_dir;
    // The same store is set as the shared one and handed to the PIN services the tests create, so
    // both sides see one PIN. It outlives each screen, which lets a test close the screen and find
    // it locked when it opens again.
    std::shared_ptr<MemorySecureStore> m_secrets;
    // Kept here as well as given to the screen, so a test can hold and release speech while the
    // screen is using the engine.
    std::shared_ptr<FakeSpeechEngine> m_speech;
    // Owns the screen under test. It stays empty in loginUsesTheSavedConnection(), where the page
    // stack holds the screen, so the helpers that go through m_screen cannot be used there.
    std::unique_ptr<ConfigScreen> m_screen;
};

// Runs once before all tests. When the check for the temporary folder fails, Qt Test runs none of
// them, as there would be nowhere to put the preferences.
void TestConfigScreen::initTestCase() {
    NorvaneTheme::apply(*qApp);
    QVERIFY(m_dir.isValid());
}

// Runs before each test function and again before each data row, so a row never sees what an
// earlier row saved.
void TestConfigScreen::init() {
    // Static, so the number goes on counting across calls: the first run uses prefs-1.ini, the
    // next prefs-2.ini. Nothing has been written under the new name, which is what makes a first
    // start possible in each run.
    static int run = 0;
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++run)));
    m_secrets = std::make_shared<MemorySecureStore>();
    SecureStore::setShared(m_secrets);
    m_speech = std::make_shared<FakeSpeechEngine>();
    // There are voices for pt-PT and en-GB only. The es-ES row of the HTTPS tooltip test therefore
    // runs in a language that has no installed voice.
    m_speech->installedVoices = {FakeSpeechEngine::voice(QStringLiteral("Joana"), QStringLiteral("pt-PT")),
                                 FakeSpeechEngine::voice(QStringLiteral("Daniel"), QStringLiteral("en-GB"))};
    // Fixes the device locale, so the defaults do not depend on the computer that runs the tests.
    // firstStartDefaults() replaces it with the locale of its row.
    PosLocaleController::setDeviceLocale(LocaleId(QStringLiteral("pt"), {}, QStringLiteral("PT")));
    // Drops a language configured by an earlier test. failedSaveCanBeRetried() needs this, because
    // it checks that no code is configured after a save that failed.
    PosLocaleController::followDevice();
}

void TestConfigScreen::cleanup() {
    // Has to come first: the screen and its children go while the file path, the secret store and
    // the locale they were opened with are still in place.
    m_screen.reset();
    TestSupport::settleEvents();  // dialogs and pages deleted later
    PreferencesStore::setFilePath({});
    PosLocaleController::setDeviceLocale(std::nullopt);
    PosLocaleController::followDevice();
    // The factory set by the login test captures the test object. An empty function removes it, so
    // it cannot be called from a later test.
    LoginScreen::setConfigScreenFactory({});
}

// The window is shown for real, since isVisible() and the mouse clicks in the tests depend on it.
// Problems are only warned about, because QVERIFY returns without a value and so cannot be used in
// a function that returns a pointer.
ConfigScreen* TestConfigScreen::openScreen(QSize size) {
    // The new screen is built before the assignment destroys the old one. Tests that open the
    // screen a second time call m_screen.reset() first, so that two screens never exist side by
    // side.
    m_screen = std::make_unique<ConfigScreen>(m_speech);
    QSignalSpy loaded(m_screen.get(), &ConfigScreen::loaded);
    m_screen->resize(size);
    m_screen->show();
    if (!QTest::qWaitForWindowExposed(m_screen.get())) {
        qWarning("The screen was not exposed");
    }
    // Loading may already have ended while the window was being exposed. QSignalSpy::wait() waits
    // for a further signal, so without the isEmpty() check it would then run the full 5 seconds
    // and warn for nothing.
    if (loaded.isEmpty() && !loaded.wait(5000)) {
        qWarning("The screen did not load");
    }
    return m_screen.get();
}

void TestConfigScreen::storeRecord(const AppConfig& config) {
    TestSupport::waitFor(ConfigService::save(config));
}

void TestConfigScreen::storePin(const QString& pin) {
    // The service lives only for this call. The PIN stays behind in m_secrets, where the screen
    // finds it.
    ConfigurationPinService service(m_secrets);
    TestSupport::waitFor(service.setPin(pin));
}

QDialog* TestConfigScreen::visibleDialog() const {
    // A dialog that has been closed can remain a child of the screen until its deferred deletion
    // runs. Being visible is therefore the test, not merely being there.
    for (QDialog* dialog : m_screen->findChildren<QDialog*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

QDialog* TestConfigScreen::waitForDialog() {
    (void)QTest::qWaitFor([this] { return visibleDialog() != nullptr; }, 3000);
    // The result of the wait above is dropped because this second look gives the same answer: the
    // dialog, or nullptr when none appeared within 3 seconds.
    return visibleDialog();
}

void TestConfigScreen::answerVerify(QDialog* dialog, const QString& pin) {
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("pinField"));
    QVERIFY(field);
    // One dialog can be answered twice, as in lockedUntilThePinIsGiven(). If the dialog kept the
    // first try, typing 9999 and then 1234 without clearing would leave 99991234.
    field->clear();
    QTest::keyClicks(field, pin);
    // The click only starts the check. Callers wait for pinOperationFinished, for isUnlocked() or
    // for the error label before they go on.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pinConfirm")), Qt::LeftButton);
}

void TestConfigScreen::answerCreate(QDialog* dialog, const QString& pin) {
    // Nothing is cleared first, because the tests answer a create dialog once, just after it has
    // opened.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("newPinField")), pin);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("confirmPinField")), pin);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pinConfirm")), Qt::LeftButton);
}

void TestConfigScreen::cancel(QDialog* dialog) {
    // Cancelling ends the operation too: the screen emits pinOperationFinished for it, which
    // several tests wait for.
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pinCancel")), Qt::LeftButton);
}

void TestConfigScreen::unlock() {
    QDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    // Made before the PIN is typed, so a quick answer is recorded. A spy made after the click
    // could miss the only signal.
    QSignalSpy finished(m_screen.get(), &ConfigScreen::pinOperationFinished);
    answerVerify(dialog, kPin);
    QVERIFY(finished.wait(3000));
    QVERIFY(m_screen->isUnlocked());
}

void TestConfigScreen::chooseComboData(QComboBox* box, const QString& data) {
    // findData() gives -1 when no item carries the data. The message then names the missing value
    // instead of failing later on an invalid index.
    const int index = box->findData(data);
    QVERIFY2(index >= 0, qPrintable(data));
    // Opens the list and clicks the entry, as a user does.
    box->showPopup();
    QAbstractItemView* view = box->view();
    QTRY_VERIFY(view->isVisible());
    const QModelIndex item = view->model()->index(index, box->modelColumn());
    // In a long list the entry may lie outside the visible part, and its rectangle with it.
    // visualRect() is given in viewport coordinates, which is why the click goes to the viewport
    // and not to the view.
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    // The list closes when the choice has been taken, so the current data is compared only after
    // that.
    QTRY_VERIFY(!view->isVisible());
    QCOMPARE(box->currentData().toString(), data);
}

void TestConfigScreen::typeInto(QLineEdit* field, const QString& text) {
    // Goes through key events rather than setText(), so the field's length limit applies and it
    // emits textEdited, as with a real user.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    for (const QChar c : text) {
        // The char form of keyClick() covers ASCII. In "Armazém" six letters take this way, while
        // é (U+00E9, above 0x7F) is sent as a key event that carries the letter as its text.
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void TestConfigScreen::clickSave() {
    auto* save = find<QPushButton>(QStringLiteral("saveButton"));
    // The form can be taller than the window, so the button is scrolled into view before the
    // click, as a user would have to do.
    m_screen->findChild<QScrollArea*>(QStringLiteral("formView"))->ensureWidgetVisible(save);
    QSignalSpy finished(m_screen.get(), &ConfigScreen::saveFinished);
    QTest::mouseClick(save, Qt::LeftButton);
    // The signal may come during the click itself. Waiting then would be waiting for a second one
    // that does not come, and the check would fail after 3 seconds.
    if (finished.isEmpty()) {
        QVERIFY(finished.wait(3000));
    }
}

QString TestConfigScreen::viewName() const {
    auto* views = m_screen->findChild<QStackedWidget*>();
    // Gives an empty name when there is no stack or no current page, so a comparison fails with a
    // readable message instead of crashing.
    return views && views->currentWidget() ? views->currentWidget()->objectName() : QString();
}

void TestConfigScreen::saveScreenshot(const QString& name) {
    // Without this variable the function does nothing, and normal runs write no pictures. With it,
    // a picture that cannot be written fails the test.
    const QString dir = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (dir.isEmpty()) {
        return;
    }
    // Creates missing parent folders as well, and succeeds if the folder is already there.
    QDir().mkpath(dir);
    QVERIFY(m_screen->grab().save(QDir(dir).filePath(name + QStringLiteral(".png"))));
}

// Only the region decides the expected country: BR gives Brazil, while PT, ES and no region at all
// give Portugal. The language column varies too, yet the test expects the screen to start in pt-PT
// for each row.
void TestConfigScreen::firstStartDefaults_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("country");
    QTest::addColumn<TestCountry>("expected");
    QTest::newRow("device region BR: Brazil") << "pt"
                                              << "BR" << TestCountry::brazil;
    QTest::newRow("device region PT: Portugal") << "pt"
                                                << "PT" << TestCountry::portugal;
    QTest::newRow("device region ES: Portugal") << "es"
                                                << "ES" << TestCountry::portugal;
    QTest::newRow("device without region: Portugal") << "en"
                                                     << "" << TestCountry::portugal;
}

void TestConfigScreen::firstStartDefaults() {
    QFETCH(QString, language);
    QFETCH(QString, country);
    QFETCH(TestCountry, expected);
    // Must come before openScreen(), as the default country is taken from the device locale when
    // no record is stored.
    PosLocaleController::setDeviceLocale(LocaleId(language, {}, country));

    openScreen();
    QCOMPARE(viewName(), QStringLiteral("formView"));
    QVERIFY(!m_screen->isPinEnabled());
    // With a single entry there is nothing to choose and nothing that may be deleted: the note
    // takes the place of the drop-down and the delete button is off. addAndDeleteAddresses()
    // follows this state in both directions.
    QCOMPARE(text(QStringLiteral("savedApis")),
             pt(QStringLiteral("savedApis"), {{QStringLiteral("count"), 1}}));
    QVERIFY(find<QLabel>(QStringLiteral("singleApiNote"))->isVisible());
    QVERIFY(!find<QComboBox>(QStringLiteral("activeApi"))->isVisible());
    QVERIFY(!find<QToolButton>(QStringLiteral("deleteApi"))->isEnabled());
    QCOMPARE(find<QLineEdit>(QStringLiteral("apiDescription"))->text(), QStringLiteral("POS"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("apiServer"))->text(), NorvaneConfig::defaultHost());
    // The drop-downs hold the name of the enum value as item data, so the expected value goes
    // through nameOf() before it is compared.
    QCOMPARE(find<QComboBox>(QStringLiteral("testCountry"))->currentData().toString(), nameOf(expected));
    QVERIFY(find<QPushButton>(QStringLiteral("printerBluetooth"))->isChecked());
    QVERIFY(find<QPushButton>(QStringLiteral("paper58"))->isChecked());
    QVERIFY(find<QWidget>(QStringLiteral("bluetoothPicker"))->isVisible());
    QVERIFY(!find<QWidget>(QStringLiteral("ipPicker"))->isVisible());
    QCOMPARE(find<QComboBox>(QStringLiteral("pairedPrinter"))->count(), 0);
    QCOMPARE(find<QComboBox>(QStringLiteral("terminal"))->currentData().toString(),
             nameOf(PosTerminal::restaurante));
    QCOMPARE(m_screen->languageCode(), QStringLiteral("pt-PT"));
    QVERIFY(find<QCheckBox>(QStringLiteral("biometricLogin"))->isChecked());
    QVERIFY(find<QCheckBox>(QStringLiteral("showUpdates"))->isChecked());
    QVERIFY(!find<QCheckBox>(QStringLiteral("protectSettings"))->isChecked());
    QVERIFY(!find<QPushButton>(QStringLiteral("changePin"))->isVisible());
    QVERIFY(find<QCheckBox>(QStringLiteral("useHttps"))->isChecked());

    // Saving the defaults writes them, the scale defaults included.
    QSignalSpy closing(m_screen.get(), &ConfigScreen::closeRequested);
    clickSave();
    QCOMPARE(closing.count(), 1);
    // load() gives an empty optional while nothing has been stored, so the check that follows also
    // proves that the save wrote a record.
    const std::optional<AppConfig> stored = TestSupport::waitFor(ConfigService::load());
    QVERIFY(stored);
    QCOMPARE(stored->apiConfigurations.size(), 1);
    QCOMPARE(stored->apiConfigurations.first(),
             (ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("POS"), NorvaneConfig::defaultHost(),
                               true}));
    QCOMPARE(stored->activeApiId, QStringLiteral("api_1"));
    QCOMPARE(stored->server, NorvaneConfig::defaultHost());
    QCOMPARE(stored->testCountry, expected);
    QCOMPARE(stored->printerType, PrinterType::bluetooth);
    QCOMPARE(stored->printerPaperSize, PrinterPaperSize::mm58);
    // No printer was picked, and that is stored as no value at all, not as an empty string.
    QCOMPARE(stored->bluetoothPrinterName, std::nullopt);
    QCOMPARE(stored->terminal, PosTerminal::restaurante);
    QCOMPARE(stored->aiMode, AiMode::app7);
    QCOMPARE(stored->speechLocale, QStringLiteral("pt-PT"));
    QCOMPARE(stored->scaleComPort, QString());
    QCOMPARE(stored->scaleBaudRate, 9600);
    QCOMPARE(stored->scaleParity, ScaleParity::none);
    QCOMPARE(stored->scaleProtocol, ScaleProtocol::genericAsciiStable);
    // A successful save also makes the screen's language the configured one.
    // failedSaveCanBeRetried() checks the opposite case.
    QCOMPARE(PosLocaleController::configuredCode(), QStringLiteral("pt-PT"));
}

// The screen has to write back the fields it shows no control for as it loaded them. The AI mode
// and the scale values here therefore differ from the first-start defaults, for example 19200
// instead of 9600, so a save that rebuilt the record from defaults would be noticed.
void TestConfigScreen::savingKeepsWhatHasNoControl() {
    AppConfig config;
    config.apiConfigurations = {
        {QStringLiteral("api_1"), QStringLiteral("Loja"), QStringLiteral("loja.example.com"), true}};
    config.activeApiId = QStringLiteral("api_1");
    config.aiMode = AiMode::disabled;
    // The blanks are there on purpose: the port comes back as "COM3", so this field is trimmed on
    // its way through although the user never touches it.
    config.scaleComPort = QStringLiteral("  COM3 ");
    config.scaleBaudRate = 19200;
    config.scaleParity = ScaleParity::even;
    config.scaleProtocol = ScaleProtocol::toledoPrix;
    config.printerType = PrinterType::bluetooth;
    config.bluetoothPrinterName = QStringLiteral("Old printer");
    config.bluetoothPrinterMac = QStringLiteral("00:11:22:33:44:55");
    config.terminal = PosTerminal::balcao;
    config.testCountry = TestCountry::brazil;
    config.showUpdates = false;
    config.allowBiometricLogin = false;
    // Stored while the printer type is Bluetooth. The address has to survive a save made with the
    // other type, so that it is still there when the user switches to the network printer.
    config.printerIp = QStringLiteral("10.0.0.9");
    storeRecord(config);

    openScreen();
    QCOMPARE(find<QLineEdit>(QStringLiteral("apiDescription"))->text(), QStringLiteral("Loja"));
    QCOMPARE(find<QComboBox>(QStringLiteral("terminal"))->currentData().toString(),
             nameOf(PosTerminal::balcao));
    QCOMPARE(find<QComboBox>(QStringLiteral("testCountry"))->currentData().toString(),
             nameOf(TestCountry::brazil));
    QVERIFY(!find<QCheckBox>(QStringLiteral("showUpdates"))->isChecked());
    QVERIFY(!find<QCheckBox>(QStringLiteral("biometricLogin"))->isChecked());
    QVERIFY(!find<QWidget>(QStringLiteral("biometricModeRow"))->isVisible());
    // The chosen printer is not listed, so the picker shows none.
    QCOMPARE(find<QComboBox>(QStringLiteral("pairedPrinter"))->currentIndex(), -1);

    // Edit the controls the user has.
    clickSwitch(find<QCheckBox>(QStringLiteral("biometricLogin")));
    // The mode row appears only once biometric login is on, so the switch has to be clicked before
    // a mode can be chosen from the list.
    QVERIFY(find<QWidget>(QStringLiteral("biometricModeRow"))->isVisible());
    chooseComboData(find<QComboBox>(QStringLiteral("biometricMode")), nameOf(BiometricLoginMode::automatic));
    clickSwitch(find<QCheckBox>(QStringLiteral("showUpdates")));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("paper80")), Qt::LeftButton);
    chooseComboData(find<QComboBox>(QStringLiteral("terminal")), nameOf(PosTerminal::varejo));
    chooseComboData(find<QComboBox>(QStringLiteral("testCountry")), nameOf(TestCountry::automatic));

    clickSave();
    const std::optional<AppConfig> stored = TestSupport::waitFor(ConfigService::load());
    QVERIFY(stored);
    QCOMPARE(stored->aiMode, AiMode::disabled);
    QCOMPARE(stored->scaleComPort, QStringLiteral("COM3"));
    QCOMPARE(stored->scaleBaudRate, 19200);
    QCOMPARE(stored->scaleParity, ScaleParity::even);
    QCOMPARE(stored->scaleProtocol, ScaleProtocol::toledoPrix);
    // The name comes from the picker, which has no current entry here, so it is dropped. The MAC
    // is kept from the loaded record, so the chosen printer is not lost just because it was not
    // listed.
    QCOMPARE(stored->bluetoothPrinterName, std::nullopt);
    QCOMPARE(stored->bluetoothPrinterMac, QStringLiteral("00:11:22:33:44:55"));
    QCOMPARE(stored->printerIp, QStringLiteral("10.0.0.9"));
    QCOMPARE(stored->printerPaperSize, PrinterPaperSize::mm80);
    QCOMPARE(stored->terminal, PosTerminal::varejo);
    QCOMPARE(stored->testCountry, TestCountry::automatic);
    QCOMPARE(stored->showUpdates, true);
    QCOMPARE(stored->allowBiometricLogin, true);
    QCOMPARE(stored->biometricLoginMode, BiometricLoginMode::automatic);
    // The test never sets this field in the record. The save fills it from the active entry, so
    // the two have to agree afterwards.
    QCOMPARE(stored->server, QStringLiteral("loja.example.com"));

    // The network printer keeps its address, trimmed.
    m_screen.reset();
    openScreen();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("printerNetwork")), Qt::LeftButton);
    QVERIFY(find<QWidget>(QStringLiteral("ipPicker"))->isVisible());
    QVERIFY(!find<QWidget>(QStringLiteral("bluetoothPicker"))->isVisible());
    QCOMPARE(find<QLineEdit>(QStringLiteral("printerIp"))->text(), QStringLiteral("10.0.0.9"));
    // The blanks around the address go in as typed and must be gone in the stored value.
    typeInto(find<QLineEdit>(QStringLiteral("printerIp")), QStringLiteral(" 192.168.1.50 "));
    clickSave();
    const std::optional<AppConfig> again = TestSupport::waitFor(ConfigService::load());
    QCOMPARE(again->printerType, PrinterType::ip);
    QCOMPARE(again->printerIp, QStringLiteral("192.168.1.50"));
}

void TestConfigScreen::lockedUntilThePinIsGiven() {
    storePin(kPin);
    openScreen();
    QVERIFY(m_screen->isPinEnabled());
    QCOMPARE(viewName(), QStringLiteral("lockedView"));
    QVERIFY(!find<QWidget>(QStringLiteral("formView"))->isVisible());
    QCOMPARE(text(QStringLiteral("lockedTitle")), pt(QStringLiteral("settingsLocked")));
    QCOMPARE(text(QStringLiteral("lockedHelp")), pt(QStringLiteral("enterPinHelp")));
    QCOMPARE(find<QPushButton>(QStringLiteral("unlockButton"))->text(), pt(QStringLiteral("unlockSettings")));

    // The verify dialog opens by itself, once.
    QDialog* first = waitForDialog();
    QVERIFY(first);
    // Made after the dialog has opened and before it is answered, so it records the end of this
    // operation and not something earlier.
    QSignalSpy finished(m_screen.get(), &ConfigScreen::pinOperationFinished);
    cancel(first);
    QVERIFY(finished.wait(3000));
    // Gives a dialog that might be opened again from the event loop the chance to appear. Without
    // it the next check could pass too early.
    TestSupport::settleEvents();
    QCOMPARE(visibleDialog(), nullptr);
    QCOMPARE(viewName(), QStringLiteral("lockedView"));

    // The button opens it again; a wrong PIN keeps it open.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("unlockButton")), Qt::LeftButton);
    QDialog* second = waitForDialog();
    QVERIFY(second);
    answerVerify(second, QStringLiteral("9999"));
    // The check ends some time after the click, so the error label is polled. The same dialog is
    // then used for the right PIN, which is why it must still be visible.
    QTRY_VERIFY(second->findChild<QLabel*>(QStringLiteral("pinError"))->isVisible());
    QVERIFY(second->isVisible());
    QVERIFY(!m_screen->isUnlocked());
    answerVerify(second, kPin);
    QTRY_VERIFY(m_screen->isUnlocked());
    QCOMPARE(viewName(), QStringLiteral("formView"));
    QVERIFY(find<QCheckBox>(QStringLiteral("protectSettings"))->isChecked());
    QVERIFY(find<QPushButton>(QStringLiteral("changePin"))->isVisible());

    // The back button of the locked view asks to leave the page.
    m_screen.reset();
    // The unlocked state belongs to the screen object and the PIN to the secret store. A new
    // screen on the same store therefore starts locked again and shows its own dialog.
    openScreen();
    QDialog* third = waitForDialog();
    QVERIFY(third);
    cancel(third);
    QTRY_COMPARE(visibleDialog(), nullptr);
    QSignalSpy closing(m_screen.get(), &ConfigScreen::closeRequested);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("lockedBack")), Qt::LeftButton);
    QCOMPARE(closing.count(), 1);
    QVERIFY(!find<QPushButton>(QStringLiteral("lockedBack"))->text().isEmpty());
}

// Crosses the two starting states with the two ways to end the dialog: a cancel leaves the stored
// state alone and an answer turns it round.
void TestConfigScreen::pinSwitch_data() {
    QTest::addColumn<bool>("pinSet");
    QTest::addColumn<QString>("answer");  // empty: cancel
    QTest::addColumn<bool>("enabledAfter");
    QTest::newRow("switch on, create cancelled: stays off") << false << "" << false;
    QTest::newRow("switch on, PIN created: on") << false << "4321" << true;
    QTest::newRow("switch off, check cancelled: stays on") << true << "" << true;
    QTest::newRow("switch off, PIN given: off") << true << kPin << false;
}

void TestConfigScreen::pinSwitch() {
    QFETCH(bool, pinSet);
    QFETCH(QString, answer);
    QFETCH(bool, enabledAfter);
    if (pinSet) {
        storePin(kPin);
    }
    openScreen();
    if (pinSet) {
        // With a PIN stored the form is hidden at first, so the switch can be reached only after
        // unlocking.
        unlock();
    }
    auto* toggle = find<QCheckBox>(QStringLiteral("protectSettings"));
    QCOMPARE(toggle->isChecked(), pinSet);

    QSignalSpy finished(m_screen.get(), &ConfigScreen::pinOperationFinished);
    clickSwitch(toggle);
    QDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    // While the dialog is open the switch shows the stored state and cannot be used.
    QCOMPARE(toggle->isChecked(), pinSet);
    QVERIFY(!toggle->isEnabled());
    // The stored state decides which dialog has opened. Switching off asks for the present PIN in
    // the verify dialog; switching on asks for a new one, twice, in the create dialog.
    if (answer.isEmpty()) {
        cancel(dialog);
    } else if (pinSet) {
        answerVerify(dialog, answer);
    } else {
        answerCreate(dialog, answer);
    }
    QVERIFY(finished.wait(3000));

    QCOMPARE(m_screen->isPinEnabled(), enabledAfter);
    QCOMPARE(toggle->isChecked(), enabledAfter);
    QVERIFY(toggle->isEnabled());
    // Creating a PIN does not lock the screen the user is working in; the form stays open in all
    // four rows.
    QVERIFY(m_screen->isUnlocked());
    QCOMPARE(viewName(), QStringLiteral("formView"));
    QCOMPARE(find<QPushButton>(QStringLiteral("changePin"))->isVisible(), enabledAfter);
    // A separate service on the same store reads the state afresh, so the test does not rely on
    // what the screen itself believes.
    ConfigurationPinService service(m_secrets);
    QCOMPARE(TestSupport::waitFor(service.isEnabled()), enabledAfter);
}

// A change takes two dialogs, the check of the old PIN and then the new one. The rows stop at the
// first, stop at the second, and go through both; the old PIN stays valid until the last step is
// done.
void TestConfigScreen::changePin_data() {
    QTest::addColumn<bool>("verified");
    QTest::addColumn<QString>("newPin");  // empty: the create dialog is cancelled
    QTest::addColumn<QString>("validAfter");
    QTest::newRow("check cancelled: old PIN") << false << "" << kPin;
    QTest::newRow("new PIN cancelled: old PIN") << true << "" << kPin;
    QTest::newRow("new PIN stored") << true << "5678"
                                    << "5678";
}

void TestConfigScreen::changePin() {
    QFETCH(bool, verified);
    QFETCH(QString, newPin);
    QFETCH(QString, validAfter);
    storePin(kPin);
    openScreen();
    unlock();

    QSignalSpy finished(m_screen.get(), &ConfigScreen::pinOperationFinished);
    QTest::mouseClick(find<QPushButton>(QStringLiteral("changePin")), Qt::LeftButton);
    QDialog* check = waitForDialog();
    QVERIFY(check);
    // The button is off while the operation runs, so a second change cannot be started over the
    // first. It has to be on again at the end, also after a cancel.
    QVERIFY(!find<QPushButton>(QStringLiteral("changePin"))->isEnabled());
    if (!verified) {
        cancel(check);
    } else {
        answerVerify(check, kPin);
        // The check dialog closes a little after the right PIN. Without this wait waitForDialog()
        // could return it again in place of the create dialog.
        QTRY_VERIFY(!check->isVisible() || check != visibleDialog());
        QDialog* create = waitForDialog();
        QVERIFY(create);
        // Tells the two dialogs apart: the create dialog has newPinField, while the verify dialog
        // is answered through pinField.
        QVERIFY(create->findChild<QLineEdit*>(QStringLiteral("newPinField")));
        if (newPin.isEmpty()) {
            cancel(create);
        } else {
            answerCreate(create, newPin);
        }
    }
    QVERIFY(finished.wait(3000));
    QVERIFY(find<QPushButton>(QStringLiteral("changePin"))->isEnabled());
    QVERIFY(m_screen->isPinEnabled());

    ConfigurationPinService service(m_secrets);
    // Asks the store which PIN counts now: 1234 after either cancel and 5678 after the full
    // change.
    QCOMPARE(TestSupport::waitFor(service.verify(validAfter)).status, ConfigurationPinStatus::valid);
}

// With a PIN, each of the three states other than active locks the screen. The last row shows that
// without a PIN nothing is locked, as there would be nothing to unlock it with.
void TestConfigScreen::backgroundLocksAgain_data() {
    QTest::addColumn<bool>("pinSet");
    QTest::addColumn<Qt::ApplicationState>("state");
    QTest::addColumn<bool>("locked");
    QTest::newRow("inactive with a PIN: locked") << true << Qt::ApplicationInactive << true;
    QTest::newRow("hidden with a PIN: locked") << true << Qt::ApplicationHidden << true;
    QTest::newRow("suspended with a PIN: locked") << true << Qt::ApplicationSuspended << true;
    QTest::newRow("active with a PIN: open") << true << Qt::ApplicationActive << false;
    QTest::newRow("inactive without a PIN: open") << false << Qt::ApplicationInactive << false;
}

void TestConfigScreen::backgroundLocksAgain() {
    QFETCH(bool, pinSet);
    QFETCH(Qt::ApplicationState, state);
    QFETCH(bool, locked);
    if (pinSet) {
        storePin(kPin);
    }
    openScreen();
    if (pinSet) {
        unlock();
    }
    // Left unsaved on purpose. Locking must hide the form without loading it again, so this edit
    // has to be there after unlocking.
    typeInto(find<QLineEdit>(QStringLiteral("apiDescription")), QStringLiteral("Loja"));

    // Emits the application's own signal instead of really moving the program to the background,
    // which a test cannot do reliably on each platform. The connected slot runs during the emit,
    // so the view can be compared on the next line.
    emit qGuiApp->applicationStateChanged(state);
    QCOMPARE(viewName(), locked ? QStringLiteral("lockedView") : QStringLiteral("formView"));
    QCOMPARE(m_screen->isUnlocked(), !locked);
    if (!locked) {
        return;
    }
    // No dialog opens by itself; the button opens it, and the edits are still there.
    TestSupport::settleEvents();
    QCOMPARE(visibleDialog(), nullptr);
    // After a lock from the background the user asks for the dialog, unlike at opening. The click
    // starts it, and unlock() then waits for it to appear.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("unlockButton")), Qt::LeftButton);
    unlock();
    QCOMPARE(viewName(), QStringLiteral("formView"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("apiDescription"))->text(), QStringLiteral("Loja"));
}

void TestConfigScreen::languageChangesEveryText() {
    // This list and the next are read side by side by index: the label at position i must show the
    // text of the key at position i. The names often differ, such as apiPreview and willUse, so an
    // entry has to be added to or removed from both at the same place.
    const QStringList labels = {QStringLiteral("configTitle"),         QStringLiteral("configSubtitle"),
                                QStringLiteral("apiSectionTitle"),     QStringLiteral("printerTitle"),
                                QStringLiteral("voiceAiTitle"),        QStringLiteral("terminalSectionTitle"),
                                QStringLiteral("securityTitle"),       QStringLiteral("updatesTitle"),
                                QStringLiteral("testCountryLabel"),    QStringLiteral("testCountryHelp"),
                                QStringLiteral("apiDescriptionLabel"), QStringLiteral("apiServerLabel"),
                                QStringLiteral("apiPreview"),          QStringLiteral("savedApis"),
                                QStringLiteral("singleApiNote"),       QStringLiteral("pairedPrinterLabel"),
                                QStringLiteral("terminalLabel"),       QStringLiteral("biometricLoginHelp"),
                                QStringLiteral("protectSettingsHelp"), QStringLiteral("updatesHelp"),
                                QStringLiteral("lockedTitle"),         QStringLiteral("lockedHelp")};
    const QStringList keys = {QStringLiteral("title"),
                              QStringLiteral("subtitle"),
                              QStringLiteral("apiSection"),
                              QStringLiteral("printer"),
                              QStringLiteral("voiceAi"),
                              QStringLiteral("terminalSection"),
                              QStringLiteral("security"),
                              QStringLiteral("updates"),
                              QStringLiteral("testCountry"),
                              QStringLiteral("testCountryHelp"),
                              QStringLiteral("apiName"),
                              QStringLiteral("apiServer"),
                              QStringLiteral("willUse"),
                              QStringLiteral("savedApis"),
                              QStringLiteral("singleApi"),
                              QStringLiteral("pairedPrinter"),
                              QStringLiteral("terminal"),
                              QStringLiteral("biometricLoginHelp"),
                              QStringLiteral("protectSettingsHelp"),
                              QStringLiteral("updatesOff"),
                              QStringLiteral("settingsLocked"),
                              QStringLiteral("enterPinHelp")};
    const QString url = QStringLiteral("https://%1/service.asmx").arg(NorvaneConfig::defaultHost());
    // Passes url and count for each key, which keeps the loops simple. They matter for willUse,
    // which shows the service address, and for savedApis, which shows the number of entries.
    const auto expected = [&](const QString& code, const QString& key) {
        return PosText::fromCode(code).config(key,
                                              {{QStringLiteral("url"), url}, {QStringLiteral("count"), 1}});
    };

    openScreen();
    for (qsizetype i = 0; i < labels.size(); ++i) {
        QCOMPARE(text(labels.at(i)), expected(QStringLiteral("pt-PT"), keys.at(i)));
    }
    QCOMPARE(find<QPushButton>(QStringLiteral("saveButton"))->text(), pt(QStringLiteral("saveEnter")));

    chooseComboData(m_screen->findChild<QComboBox*>(QStringLiteral("language")), QStringLiteral("en-GB"));
    // The choice takes effect at once, before any save: the open screen and the configured code
    // both change here, and the record follows only at the end of the test.
    QCOMPARE(m_screen->languageCode(), QStringLiteral("en-GB"));
    QCOMPARE(PosLocaleController::configuredCode(), QStringLiteral("en-GB"));
    for (qsizetype i = 0; i < labels.size(); ++i) {
        const QString english = expected(QStringLiteral("en-GB"), keys.at(i));
        QCOMPARE(text(labels.at(i)), english);
        // Except for these two, whose texts may read the same in both languages, the English text
        // must differ from the Portuguese one. Otherwise a missing translation could pass, since
        // the label and the expected text come from the same source.
        if (keys.at(i) != QStringLiteral("terminal") && keys.at(i) != QStringLiteral("terminalSection")) {
            QVERIFY2(english != expected(QStringLiteral("pt-PT"), keys.at(i)), qPrintable(keys.at(i)));
        }
    }
    const PosText english = PosText::fromCode(QStringLiteral("en-GB"));
    QCOMPARE(find<QPushButton>(QStringLiteral("saveButton"))->text(),
             english.config(QStringLiteral("saveEnter")));
    QCOMPARE(find<QPushButton>(QStringLiteral("addApi"))->text(), english.config(QStringLiteral("addApi")));
    QCOMPARE(find<QCheckBox>(QStringLiteral("protectSettings"))->text(),
             english.config(QStringLiteral("protectSettings")));
    // Items inside the drop-downs have to be translated as well as the labels; the first item
    // stands for its list.
    QCOMPARE(find<QComboBox>(QStringLiteral("terminal"))->itemText(0),
             english.config(QStringLiteral("terminal0")));
    QCOMPARE(find<QComboBox>(QStringLiteral("testCountry"))->itemText(0),
             english.config(QStringLiteral("testCountryAutomatic")));

    // The PIN dialogs follow the screen's language.
    QSignalSpy finished(m_screen.get(), &ConfigScreen::pinOperationFinished);
    // No PIN is stored in this test, so switching protection on opens the create dialog.
    clickSwitch(find<QCheckBox>(QStringLiteral("protectSettings")));
    QDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pinTitle"))->text(),
             english.config(QStringLiteral("createPinTitle")));
    cancel(dialog);
    QVERIFY(finished.wait(3000));

    // The language is saved with the record.
    clickSave();
    QCOMPARE(TestSupport::waitFor(ConfigService::load())->speechLocale, QStringLiteral("en-GB"));
}

void TestConfigScreen::addAndDeleteAddresses() {
    openScreen();
    // The two fields and the drop-down are the same widgets for each entry and always show the
    // selected one, so these pointers stay valid through adding, switching and deleting.
    auto* description = find<QLineEdit>(QStringLiteral("apiDescription"));
    auto* server = find<QLineEdit>(QStringLiteral("apiServer"));
    auto* active = find<QComboBox>(QStringLiteral("activeApi"));
    auto* remove = find<QToolButton>(QStringLiteral("deleteApi"));
    const QString host = NorvaneConfig::defaultHost();

    QTest::mouseClick(find<QPushButton>(QStringLiteral("addApi")), Qt::LeftButton);
    QCOMPARE(text(QStringLiteral("savedApis")),
             pt(QStringLiteral("savedApis"), {{QStringLiteral("count"), 2}}));
    QVERIFY(active->isVisible());
    QVERIFY(!find<QLabel>(QStringLiteral("singleApiNote"))->isVisible());
    QVERIFY(remove->isEnabled());
    QCOMPARE(active->count(), 2);
    // A new entry is selected at once, takes the next number for both its id and its name, and
    // starts with the default host.
    QCOMPARE(active->currentData().toString(), QStringLiteral("api_2"));
    QCOMPARE(description->text(), QStringLiteral("API 2"));
    QCOMPARE(server->text(), host);

    // The drop-down follows the fields as the user types; a switch keeps the edit.
    typeInto(description, QStringLiteral("Armazém"));
    // Index 1 is api_2. The item text is the description and the server joined by a middle dot.
    QCOMPARE(active->itemText(1), QStringLiteral("Armazém · %1").arg(host));
    chooseComboData(active, QStringLiteral("api_1"));
    QCOMPARE(description->text(), QStringLiteral("POS"));
    chooseComboData(active, QStringLiteral("api_2"));
    QCOMPARE(description->text(), QStringLiteral("Armazém"));

    QTest::mouseClick(find<QPushButton>(QStringLiteral("addApi")), Qt::LeftButton);
    QCOMPARE(active->currentData().toString(), QStringLiteral("api_3"));
    QCOMPARE(description->text(), QStringLiteral("API 3"));
    // This edit belongs to api_3 only. It must disappear with that entry and not show up in the
    // one selected next.
    typeInto(server, QStringLiteral("terceira.example.com"));

    // Deleting the selected entry selects the first one and keeps the others' edits.
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(active->count(), 2);
    // The first entry is selected, not the neighbour api_2 that stood just before the deleted one.
    QCOMPARE(active->currentData().toString(), QStringLiteral("api_1"));
    QCOMPARE(description->text(), QStringLiteral("POS"));
    QCOMPARE(server->text(), host);
    QCOMPARE(active->itemText(1), QStringLiteral("Armazém · %1").arg(host));

    // Down to one entry: the note is back and the button is off.
    chooseComboData(active, QStringLiteral("api_2"));
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(text(QStringLiteral("savedApis")),
             pt(QStringLiteral("savedApis"), {{QStringLiteral("count"), 1}}));
    QVERIFY(!remove->isEnabled());
    QVERIFY(!active->isVisible());
    QVERIFY(find<QLabel>(QStringLiteral("singleApiNote"))->isVisible());
    QCOMPARE(description->text(), QStringLiteral("POS"));

    // Two entries, the second active, saved.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("addApi")), Qt::LeftButton);
    typeInto(description, QStringLiteral("Sede"));
    typeInto(server, QStringLiteral("sede.example.com"));
    clickSave();
    const std::optional<AppConfig> stored = TestSupport::waitFor(ConfigService::load());
    QVERIFY(stored);
    QCOMPARE(stored->apiConfigurations,
             (QList<ApiConfiguration>{{QStringLiteral("api_1"), QStringLiteral("POS"), host, true},
                                      {QStringLiteral("api_2"), QStringLiteral("Sede"),
                                       QStringLiteral("sede.example.com"), true}}));
    QCOMPARE(stored->activeApiId, QStringLiteral("api_2"));
    // The top-level server is that of the active entry, which is the second one here and not the
    // first in the list.
    QCOMPARE(stored->server, QStringLiteral("sede.example.com"));
}

// Two entries exist, but with the ids 1 and 3. Counting entries would give 3 for the next one,
// which is taken, so the new entry becomes api_4 and "API 4". The gap at 2 is not filled.
void TestConfigScreen::addSkipsTakenIds() {
    AppConfig config;
    config.apiConfigurations = {
        {QStringLiteral("api_1"), QStringLiteral("Um"), QStringLiteral("um.example.com"), true},
        {QStringLiteral("api_3"), QStringLiteral("Três"), QStringLiteral("tres.example.com"), true}};
    config.activeApiId = QStringLiteral("api_3");
    storeRecord(config);
    openScreen();
    auto* active = find<QComboBox>(QStringLiteral("activeApi"));
    QCOMPARE(active->currentData().toString(), QStringLiteral("api_3"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("apiDescription"))->text(), QStringLiteral("Três"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("addApi")), Qt::LeftButton);
    QCOMPARE(active->currentData().toString(), QStringLiteral("api_4"));
    QCOMPARE(find<QLineEdit>(QStringLiteral("apiDescription"))->text(), QStringLiteral("API 4"));
    QCOMPARE(text(QStringLiteral("savedApis")),
             pt(QStringLiteral("savedApis"), {{QStringLiteral("count"), 3}}));
}

// Each row gives what is typed, the errors after the save, the preview shown while typing and what
// ends up in the store. The preview follows the typed text even when the save will refuse it, so
// the refused rows have one as well.
void TestConfigScreen::addressValidators_data() {
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("descriptionError");  // empty: none
    QTest::addColumn<QString>("serverError");
    QTest::addColumn<QString>("preview");
    QTest::addColumn<QString>("storedServer");  // empty: nothing is stored
    const QString host = NorvaneConfig::defaultHost();
    QTest::newRow("blank description refused") << "   "
                                               << "loja.example.com" << pt("descriptionRequired") << ""
                                               << "https://loja.example.com/service.asmx"
                                               << "";
    // A blank server still gives a preview, built on the default host, but that host is not stored
    // in its place.
    QTest::newRow("empty server refused, preview on the default host")
        << "Loja"
        << ""
        << "" << pt("serverRequired") << QStringLiteral("https://%1/service.asmx").arg(host) << "";
    QTest::newRow("both refused") << ""
                                  << "  " << pt("descriptionRequired") << pt("serverRequired")
                                  << QStringLiteral("https://%1/service.asmx").arg(host) << "";
    QTest::newRow("another scheme keeps its :// and is refused")
        << "Loja"
        << "ftp://loja.example.com"
        << "" << pt("serverOnly") << "https://ftp://loja.example.com/service.asmx"
        << "";
    QTest::newRow("https scheme and service path accepted, shown once")
        << "Loja"
        << "https://loja.example.com/service.asmx"
        << ""
        << ""
        << "https://loja.example.com/service.asmx"
        << "loja.example.com";
    // The outer blanks and the closing slash go and the port stays, so " loja.example.com:8443/ "
    // is stored as "loja.example.com:8443".
    QTest::newRow("host and port accepted") << "Loja"
                                            << " loja.example.com:8443/ "
                                            << ""
                                            << ""
                                            << "https://loja.example.com:8443/service.asmx"
                                            << "loja.example.com:8443";
    // The brackets keep the colons of the address apart from the one before the port, and they are
    // stored along with it.
    QTest::newRow("IPv6 address and port accepted") << "Loja"
                                                    << "[::1]:8443"
                                                    << ""
                                                    << ""
                                                    << "https://[::1]:8443/service.asmx"
                                                    << "[::1]:8443";
    // A server is a host and an optional port: whatever else is typed could steer the
    // service address, and nothing of it is saved.
    QTest::newRow("host with a path refused") << "Loja"
                                              << " loja.example.com/erp/ "
                                              << "" << pt("serverOnly")
                                              << "https://loja.example.com/erp/service.asmx"
                                              << "";
    // Puts the parts that do not belong in a host into one text. The other refused rows take such
    // parts singly, so a check that catches only some of them still fails a row.
    QTest::newRow("user, password, port, path, query and fragment refused")
        << "Loja"
        << "user:pw@evil.example:1/x?y#z"
        << "" << pt("serverOnly") << "https://user:pw@evil.example:1/x?y#z/service.asmx"
        << "";
    QTest::newRow("user information refused") << "Loja"
                                              << "ana@loja.example.com"
                                              << "" << pt("serverOnly")
                                              << "https://ana@loja.example.com/service.asmx"
                                              << "";
    QTest::newRow("query refused") << "Loja"
                                   << "loja.example.com?x=1"
                                   << "" << pt("serverOnly") << "https://loja.example.com?x=1/service.asmx"
                                   << "";
    QTest::newRow("fragment refused") << "Loja"
                                      << "loja.example.com#topo"
                                      << "" << pt("serverOnly") << "https://loja.example.com#topo/service.asmx"
                                      << "";
    QTest::newRow("a port that is no number refused")
        << "Loja"
        << "loja.example.com:porta"
        << "" << pt("serverOnly") << "https://loja.example.com:porta/service.asmx"
        << "";
    QTest::newRow("a blank inside the host refused") << "Loja"
                                                     << "loja example.com"
                                                     << "" << pt("serverOnly")
                                                     << "https://loja example.com/service.asmx"
                                                     << "";
}

void TestConfigScreen::addressValidators() {
    QFETCH(QString, description);
    QFETCH(QString, server);
    QFETCH(QString, descriptionError);
    QFETCH(QString, serverError);
    QFETCH(QString, preview);
    QFETCH(QString, storedServer);

    openScreen();
    // The field starts with the default description, and typeInto() clears it first. An empty
    // column therefore really tests an empty field.
    typeInto(find<QLineEdit>(QStringLiteral("apiDescription")), description);
    typeInto(find<QLineEdit>(QStringLiteral("apiServer")), server);
    QCOMPARE(text(QStringLiteral("apiPreview")),
             pt(QStringLiteral("willUse"), {{QStringLiteral("url"), preview}}));
    // The validators run only at the save.
    QVERIFY(!find<QLabel>(QStringLiteral("apiDescriptionError"))->isVisible());
    QVERIFY(!find<QLabel>(QStringLiteral("apiServerError"))->isVisible());

    QSignalSpy closing(m_screen.get(), &ConfigScreen::closeRequested);
    clickSave();
    auto* descriptionMessage = find<QLabel>(QStringLiteral("apiDescriptionError"));
    auto* serverMessage = find<QLabel>(QStringLiteral("apiServerError"));
    // A message is visible exactly when the row names an error, so a valid field next to a wrong
    // one must stay without a message.
    QCOMPARE(descriptionMessage->isVisible(), !descriptionError.isEmpty());
    QCOMPARE(serverMessage->isVisible(), !serverError.isEmpty());
    if (!descriptionError.isEmpty()) {
        QCOMPARE(descriptionMessage->text(), descriptionError);
    }
    if (!serverError.isEmpty()) {
        QCOMPARE(serverMessage->text(), serverError);
    }

    const std::optional<AppConfig> stored = TestSupport::waitFor(ConfigService::load());
    // A refused save keeps the page open, writes nothing at all and leaves the button on for
    // another try. Since each row has its own file, an empty result means that this save wrote no
    // record.
    if (storedServer.isEmpty()) {
        QCOMPARE(closing.count(), 0);
        QVERIFY(!stored);
        QVERIFY(find<QPushButton>(QStringLiteral("saveButton"))->isEnabled());
    } else {
        QCOMPARE(closing.count(), 1);
        QVERIFY(stored);
        QCOMPARE(stored->server, storedServer);
        QCOMPARE(stored->apiConfigurations.first().server, storedServer);
    }
}

// The counter starts at 3 for the default "POS". Of "Loja da Avenida Central" the field takes the
// first 15 characters, "Loja da Avenida" (4 + 1 + 2 + 1 + 7), and ignores the remaining keys.
void TestConfigScreen::descriptionIsCutAt15() {
    openScreen();
    auto* description = find<QLineEdit>(QStringLiteral("apiDescription"));
    QCOMPARE(text(QStringLiteral("apiDescriptionCounter")),
             pt(QStringLiteral("characters"), {{QStringLiteral("current"), 3}, {QStringLiteral("max"), 15}}));
    typeInto(description, QStringLiteral("Loja da Avenida Central"));
    QCOMPARE(description->text(), QStringLiteral("Loja da Avenida"));
    QCOMPARE(
        text(QStringLiteral("apiDescriptionCounter")),
        pt(QStringLiteral("characters"), {{QStringLiteral("current"), 15}, {QStringLiteral("max"), 15}}));
    clickSave();
    QCOMPARE(TestSupport::waitFor(ConfigService::load())->apiConfigurations.first().description,
             QStringLiteral("Loja da Avenida"));
}

// The record comes with HTTPS off everywhere. Saving turns it on for the selected api_1 and for
// the record as a whole, while api_2 keeps the stored value because it was not selected.
void TestConfigScreen::httpsTurnsOnForTheSelectedEntry() {
    AppConfig config;
    config.apiConfigurations = {
        {QStringLiteral("api_1"), QStringLiteral("Um"), QStringLiteral("um.example.com"), false},
        {QStringLiteral("api_2"), QStringLiteral("Dois"), QStringLiteral("dois.example.com"), false}};
    config.activeApiId = QStringLiteral("api_1");
    config.useHttps = false;
    storeRecord(config);
    openScreen();
    QVERIFY(find<QCheckBox>(QStringLiteral("useHttps"))->isChecked());
    // A click does not turn it off.
    clickSwitch(find<QCheckBox>(QStringLiteral("useHttps")));
    QVERIFY(find<QCheckBox>(QStringLiteral("useHttps"))->isChecked());
    clickSave();
    const std::optional<AppConfig> stored = TestSupport::waitFor(ConfigService::load());
    QVERIFY(stored);
    QCOMPARE(stored->apiConfigurations.size(), 2);
    QCOMPARE(stored->apiConfigurations.at(0).useHttps, true);
    QCOMPARE(stored->apiConfigurations.at(1).useHttps, false);
    QCOMPARE(stored->useHttps, true);
}

void TestConfigScreen::httpsBoxSaysWhyItIsFixed_data() {
    QTest::addColumn<QString>("language");
    QTest::newRow("Portuguese") << QStringLiteral("pt-PT");
    QTest::newRow("English") << QStringLiteral("en-GB");
    QTest::newRow("Spanish") << QStringLiteral("es-ES");
}

// Every request goes over HTTPS: the box shows it ticked and disabled, and its tooltip,
// in the screen's language, says that it cannot be turned off.
void TestConfigScreen::httpsBoxSaysWhyItIsFixed() {
    QFETCH(QString, language);
    openScreen();
    // Opening the screen already gives pt-PT, so the Portuguese row needs no choice; the others go
    // through the drop-down as a user would.
    if (language != m_screen->languageCode()) {
        chooseComboData(m_screen->findChild<QComboBox*>(QStringLiteral("language")), language);
    }
    auto* box = find<QCheckBox>(QStringLiteral("useHttps"));
    const PosText texts = PosText::fromCode(language);
    QCOMPARE(box->text(), texts.config(QStringLiteral("useHttps")));
    QVERIFY(box->isChecked());
    QVERIFY(!box->isEnabled());
    QCOMPARE(box->toolTip(), texts.config(QStringLiteral("useHttpsFixed")));
    // Makes sure the tooltip is an explanation of its own and not the box's caption repeated.
    QVERIFY(box->toolTip() != texts.config(QStringLiteral("useHttps")));

    // A pointer resting on the disabled box shows the tooltip; a click leaves it ticked.
    const QPoint inside(8, box->height() / 2);
    // Sent straight to the box, so the test does not have to wait for the platform's hover delay.
    // Qt delivers tooltip events to disabled widgets too, and the global position tells it where
    // to show the text.
    QHelpEvent hover(QEvent::ToolTip, inside, box->mapToGlobal(inside));
    QApplication::sendEvent(box, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), box->toolTip());
    // Takes the tooltip away so that it does not lie over the box during the click that follows.
    QToolTip::hideText();
    clickSwitch(box);
    QVERIFY(box->isChecked());
}

// Without an audio device the sample never ends: once its limit has passed, the screen
// says so in its snack bar and the button plays again.
void TestConfigScreen::previewWithoutSoundSaysWhy() {
    QList<std::function<void()>> limits;
    // Collects the callbacks instead of starting timers, so the test decides when a limit has
    // passed and need not wait for it.
    PosTtsService::setLimitTimer(
        [&limits](int, std::function<void()> expire) { limits.append(std::move(expire)); });
    // Declared after the list, so it runs before the list is destroyed, also when a failed check
    // leaves the test early. The replaced timer holds a reference to that list and must not
    // outlive it.
    const auto restore = qScopeGuard([] { PosTtsService::setLimitTimer({}); });
    m_speech->holdSpeech = true;
    openScreen();
    limits.clear();  // the voice list's, already ended
    auto* preview = find<QPushButton>(QStringLiteral("preview"));
    QTest::mouseClick(preview, Qt::LeftButton);
    QVERIFY(!preview->isEnabled());
    // The click has started exactly one limit, which also shows that the list held nothing left
    // over from opening.
    QCOMPARE(limits.size(), 1);

    // Taken out of the list before it is called. This stands for the limit running out, and the
    // checks that follow need no waiting.
    limits.takeFirst()();
    auto* snack = find<QLabel>(QStringLiteral("snackBar"));
    QVERIFY(snack->isVisible());
    QCOMPARE(snack->text(), pt(QStringLiteral("voiceTimeout")));
    QVERIFY(preview->isEnabled());
    QCOMPARE(preview->text(), pt(QStringLiteral("listenSample")));
    saveScreenshot(QStringLiteral("config_screen_voice_timeout_pt"));
    // Lets the held sample end while the screen still exists, before cleanup() destroys it.
    m_speech->releaseSpeech();
}

void TestConfigScreen::failedSaveCanBeRetried() {
    openScreen();
    typeInto(find<QLineEdit>(QStringLiteral("apiServer")), QStringLiteral("nova.example.com"));
    // Remembered so that the second try writes to the file this test began with.
    const QString goodPath = PreferencesStore::filePath();
    // A path under a regular file cannot be written.
    QFile blocker(m_dir.filePath(QStringLiteral("not-a-folder")));
    // Opening for writing creates the file. Its name is then used as a folder in the path, which
    // no file system can resolve.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Changed only after the screen has loaded, so the failure hits the save and not the opening.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("not-a-folder/prefs.ini")));

    QSignalSpy closing(m_screen.get(), &ConfigScreen::closeRequested);
    QSignalSpy snacks(m_screen.get(), &ConfigScreen::snackShown);
    clickSave();
    QCOMPARE(closing.count(), 0);
    QCOMPARE(snacks.count(), 1);
    QCOMPARE(m_screen->lastSnackText(),
             QStringLiteral("Não foi possível guardar a configuração. Tente novamente."));
    QVERIFY(find<QLabel>(QStringLiteral("snackBar"))->isVisible());
    QVERIFY(!m_screen->isSaving());
    auto* save = find<QPushButton>(QStringLiteral("saveButton"));
    QVERIFY(save->isEnabled());
    QCOMPARE(save->text(), pt(QStringLiteral("saveEnter")));
    // The language may become the configured one only when the record was really written.
    QCOMPARE(PosLocaleController::configuredCode(), std::nullopt);

    // Once the store works again the same edits are saved.
    PreferencesStore::setFilePath(goodPath);
    // Nothing is typed again: the server in the stored record has to come from the edit made
    // before the failed save.
    clickSave();
    QCOMPARE(closing.count(), 1);
    QCOMPARE(TestSupport::waitFor(ConfigService::load())->server, QStringLiteral("nova.example.com"));
}

void TestConfigScreen::unreadableStoreStillOpens() {
    // A folder cannot be read as the preferences file.
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("a-folder"))));
    // Set before opening, so this time it is the loading that fails. The screen must still emit
    // loaded, leave its loading state and show the defaults together with a message.
    PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("a-folder")));
    openScreen();
    QVERIFY(!m_screen->isLoading());
    QCOMPARE(viewName(), QStringLiteral("formView"));
    QCOMPARE(m_screen->lastSnackText(), QStringLiteral("Não foi possível ler a configuração guardada."));
    QCOMPARE(find<QLineEdit>(QStringLiteral("apiServer"))->text(), NorvaneConfig::defaultHost());
}

// Follows the whole way from the login to the configuration page and back. The widgets are looked
// up in the screen itself, since m_screen is empty here; of the helpers only answerVerify() and
// typeInto() are used, as they work on the widget they are given.
void TestConfigScreen::loginUsesTheSavedConnection() {
    storePin(kPin);
    // Declared before the window, so it is destroyed after it. The login screen inside the window
    // holds a pointer to this service.
    NorvaneService service;
    LoginScreen::setConfigScreenFactory([this]() -> QWidget* {
        auto* screen = new ConfigScreen(m_speech);
        // The page does not close itself; it only asks to be closed. With the screen as the
        // context object, the connection ends when the screen is destroyed.
        QObject::connect(screen, &ConfigScreen::closeRequested, screen,
                         [screen] { PageStack::closePage(screen); });
        return screen;
    });

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* stack = new PageStack(&window);
    layout->addWidget(stack);
    auto* login = new LoginScreen(&service);
    QSignalSpy loginLoaded(login, &LoginScreen::configurationLoaded);
    stack->addWidget(login);
    window.resize(900, 900);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(login->isLoaded());
    // No record exists yet, so the login starts with the default connection.
    QCOMPARE(login->connections().active().server, NorvaneConfig::defaultHost());

    QTest::mouseClick(login->findChild<QPushButton*>(QStringLiteral("configure")), Qt::LeftButton);
    QTRY_VERIFY(stack->findChild<ConfigScreen*>() != nullptr);
    auto* screen = stack->findChild<ConfigScreen*>();
    QCOMPARE(stack->currentWidget(), screen);
    QTRY_VERIFY(!screen->isLoading());

    // Unlock with the PIN.
    QDialog* dialog = nullptr;
    // The dialog is looked up inside the condition because the macro evaluates it again on each
    // round; a look-up made once beforehand could come too early and stay null.
    QTRY_VERIFY((dialog = screen->findChild<QDialog*>()) != nullptr && dialog->isVisible());
    answerVerify(dialog, kPin);
    QTRY_VERIFY(screen->isUnlocked());

    auto* description = screen->findChild<QLineEdit*>(QStringLiteral("apiDescription"));
    auto* server = screen->findChild<QLineEdit*>(QStringLiteral("apiServer"));
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("addApi")), Qt::LeftButton);
    typeInto(description, QStringLiteral("Nova"));
    typeInto(server, QStringLiteral("nova.example.com"));
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("printerNetwork")), Qt::LeftButton);
    typeInto(screen->findChild<QLineEdit*>(QStringLiteral("printerIp")), QStringLiteral("10.1.1.1"));
    // Turns null by itself when the screen is destroyed, which proves that the page was removed
    // and not merely hidden.
    QPointer<ConfigScreen> guard(screen);
    // Forgets the load from the start, so that only one caused by the save can satisfy the check
    // further down.
    loginLoaded.clear();
    auto* save = screen->findChild<QPushButton*>(QStringLiteral("saveButton"));
    screen->findChild<QScrollArea*>(QStringLiteral("formView"))->ensureWidgetVisible(save);
    QTest::mouseClick(save, Qt::LeftButton);

    // The page closes and the login reads the connections again.
    QTRY_VERIFY(guard.isNull());
    // The login may have loaded again while the page was being destroyed, so the count is looked
    // at before waiting for another signal.
    QVERIFY(loginLoaded.count() > 0 || loginLoaded.wait(3000));
    QCOMPARE(stack->currentWidget(), login);
    QCOMPARE(login->connections().connections.size(), 2);
    QCOMPARE(login->connections().active().server, QStringLiteral("nova.example.com"));
    QCOMPARE(login->connections().active().description, QStringLiteral("Nova"));
    // The login has handed the new server on to the service: the host was typed alone, and the
    // scheme and path were added to it.
    QCOMPARE(service.endpoint, QUrl(QStringLiteral("https://nova.example.com/service.asmx")));
    auto* connection = login->findChild<QComboBox*>();
    QVERIFY(connection);
    QCOMPARE(connection->count(), 2);
}

// What the user meets: the locked view on a short window, the unlocked form with a new
// address entry, the form turned to English with a refused server, and the lock coming
// back when the program goes to the background. (With NORVANE_SCREENSHOT_DIR set, each
// view is also saved as a picture.)
void TestConfigScreen::viewsAsShown() {
    const PosText en = PosText::fromCode(QStringLiteral("en-GB"));
    storePin(kPin);
    openScreen(QSize(720, 2700));
    QDialog* dialog = waitForDialog();
    QVERIFY(dialog);
    cancel(dialog);
    QTRY_COMPARE(visibleDialog(), nullptr);
    m_screen->resize(720, 700);
    TestSupport::settleEvents();
    QCOMPARE(viewName(), QStringLiteral("lockedView"));
    auto* unlockButton = find<QPushButton>(QStringLiteral("unlockButton"));
    QVERIFY(find<QLabel>(QStringLiteral("lockedTitle"))->isVisible());
    QVERIFY(unlockButton->isVisible());
    // Maps the button's corner into the screen's coordinates and asks for its whole rectangle to
    // lie inside. On a window only 700 high the way to unlock must be reachable without scrolling.
    QVERIFY(m_screen->rect().contains(QRect(unlockButton->mapTo(m_screen.get(), QPoint()), unlockButton->size())));
    saveScreenshot(QStringLiteral("config_screen_locked_pt"));

    m_screen->resize(720, 2700);
    QTest::mouseClick(unlockButton, Qt::LeftButton);
    unlock();
    const int entries = m_screen->findChildren<QLineEdit*>(QStringLiteral("apiDescription")).size();
    QTest::mouseClick(find<QPushButton>(QStringLiteral("addApi")), Qt::LeftButton);
    TestSupport::settleEvents();
    QCOMPARE(viewName(), QStringLiteral("formView"));
    QVERIFY(find<QWidget>(QStringLiteral("formView"))->isVisible());
    QVERIFY(find<QPushButton>(QStringLiteral("saveButton"))->isVisible());
    QVERIFY(m_screen->findChildren<QLineEdit*>(QStringLiteral("apiDescription")).size() >= entries);
    saveScreenshot(QStringLiteral("config_screen_pt"));

    chooseComboData(m_screen->findChild<QComboBox*>(QStringLiteral("language")), QStringLiteral("en-GB"));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("printerNetwork")), Qt::LeftButton);
    // A server the save refuses, so the error label is on show in the English view and in its
    // picture.
    typeInto(find<QLineEdit>(QStringLiteral("apiServer")), QStringLiteral("ftp://bad"));
    clickSave();
    TestSupport::settleEvents();
    auto* serverMessage = find<QLabel>(QStringLiteral("apiServerError"));
    QVERIFY(serverMessage->isVisible());
    QVERIFY(!serverMessage->text().isEmpty());
    // As plain text, a label shows characters that look like markup literally instead of
    // interpreting them.
    QCOMPARE(serverMessage->textFormat(), Qt::PlainText);
    // The locked view is hidden at this moment and must have been translated along with the form,
    // since it can come to the front at any time.
    QCOMPARE(text(QStringLiteral("lockedTitle")), en.config(QStringLiteral("settingsLocked")));
    saveScreenshot(QStringLiteral("config_screen_en"));

    // The refused save left the edits unsaved, and the lock must come all the same.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    m_screen->resize(720, 700);
    TestSupport::settleEvents();
    QCOMPARE(viewName(), QStringLiteral("lockedView"));
    QVERIFY(find<QLabel>(QStringLiteral("lockedTitle"))->isVisible());
    QCOMPARE(find<QPushButton>(QStringLiteral("unlockButton"))->text(), en.config(QStringLiteral("unlockSettings")));
    saveScreenshot(QStringLiteral("config_screen_locked_en"));
}

void TestConfigScreen::documentOutputIsStored_data() {
    QTest::addColumn<bool>("stored");           // a record with other values is stored first
    QTest::addColumn<QString>("certificate");   // typed; empty: left as shown
    QTest::addColumn<QString>("ticketLine");
    QTest::addColumn<QString>("documentLine");
    QTest::addColumn<QString>("footer");        // typed into the footer box
    QTest::addColumn<QString>("savedCertificate");
    QTest::addColumn<QStringList>("savedFooter");

    const QString byDefault = AppConfig::defaultSoftwareCertificateNumber();
    // Nothing is typed in this row, so the save must write the values the screen shows at a first
    // start.
    QTest::newRow("nothing stored: the default certificate and empty lines")
        << false << "" << "" << "" << "" << byDefault << QStringList();
    QTest::newRow("edited values replace the stored ones")
        << true << "2468/AT" << " Volte sempre! " << "Até breve" << "Siga-nos\n\nwww.loja.pt\n\n"
        << "2468/AT" << QStringList{"Siga-nos", "", "www.loja.pt"};
    // Typing blanks is how a row empties the certificate, as an empty column means that the field
    // is left alone. The footer column is empty, so the old footer has to survive the save.
    QTest::newRow("a blank certificate stores the default")
        << true << "   " << "x" << "y" << "" << byDefault << QStringList{"Old footer"};
}

void TestConfigScreen::documentOutputIsStored() {
    QFETCH(bool, stored);
    QFETCH(QString, certificate);
    QFETCH(QString, ticketLine);
    QFETCH(QString, documentLine);
    QFETCH(QString, footer);
    QFETCH(QString, savedCertificate);
    QFETCH(QStringList, savedFooter);

    // Built for each row, but written and used as the expected value only when the row asks for a
    // stored record.
    AppConfig old;
    old.softwareCertificateNumber = QStringLiteral("1111/AT");
    old.ticketClosingLine = QStringLiteral("Old ticket line");
    old.documentClosingLine = QStringLiteral("Old document line");
    old.documentEmailFooter = {QStringLiteral("Old footer")};
    if (stored) {
        storeRecord(old);
    }
    openScreen(QSize(720, 2700));
    auto* certificateField = find<QLineEdit>(QStringLiteral("softwareCertificate"));
    auto* ticketField = find<QLineEdit>(QStringLiteral("ticketClosingLine"));
    auto* documentField = find<QLineEdit>(QStringLiteral("documentClosingLine"));
    auto* footerBox = find<QPlainTextEdit>(QStringLiteral("emailFooter"));
    QVERIFY(certificateField && ticketField && documentField && footerBox);
    QVERIFY(certificateField->isVisible());
    QCOMPARE(text(QStringLiteral("documentOutputTitle")), pt(QStringLiteral("documentOutput")));
    QCOMPARE(text(QStringLiteral("softwareCertificateLabel")), pt(QStringLiteral("softwareCertificate")));
    QCOMPARE(text(QStringLiteral("emailFooterLabel")), pt(QStringLiteral("emailFooter")));
    QCOMPARE(certificateField->text(), stored ? old.softwareCertificateNumber
                                              : AppConfig::defaultSoftwareCertificateNumber());
    QCOMPARE(ticketField->text(), stored ? old.ticketClosingLine : QString());
    QCOMPARE(documentField->text(), stored ? old.documentClosingLine : QString());
    QCOMPARE(footerBox->toPlainText(), stored ? QStringLiteral("Old footer") : QString());

    if (!certificate.isEmpty()) {
        typeInto(certificateField, certificate);
    }
    if (!ticketLine.isEmpty()) {
        typeInto(ticketField, ticketLine);
    }
    if (!documentLine.isEmpty()) {
        typeInto(documentField, documentLine);
    }
    if (!footer.isEmpty()) {
        footerBox->setFocus();
        footerBox->selectAll();
        QTest::keyClick(footerBox, Qt::Key_Backspace);
        for (const QChar c : footer) {
            // Line breaks are sent as the Return key, as a user makes them. The other characters
            // are cast to char, so the footer texts of the rows must stay within ASCII.
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(footerBox, Qt::Key_Return);
            } else {
                QTest::keyClick(footerBox, char(c.unicode()));
            }
        }
    }
    clickSave();
    const std::optional<AppConfig> saved = TestSupport::waitFor(ConfigService::load());
    QVERIFY(saved);
    QCOMPARE(saved->softwareCertificateNumber, savedCertificate);
    // An untouched field keeps its earlier value, stored or empty, and a typed one is saved
    // without its outer blanks.
    QCOMPARE(saved->ticketClosingLine, ticketLine.isEmpty() ? (stored ? old.ticketClosingLine : QString())
                                                            : ticketLine.trimmed());
    QCOMPARE(saved->documentClosingLine,
             documentLine.isEmpty() ? (stored ? old.documentClosingLine : QString()) : documentLine.trimmed());
    QCOMPARE(saved->documentEmailFooter, savedFooter);

    // Opened again, the page shows what was saved.
    m_screen.reset();
    openScreen(QSize(720, 2700));
    QCOMPARE(find<QLineEdit>(QStringLiteral("softwareCertificate"))->text(), savedCertificate);
    // The stored lines joined by line breaks give the text of the box again, with the blank line
    // in the middle still in place.
    QCOMPARE(find<QPlainTextEdit>(QStringLiteral("emailFooter"))->toPlainText(), savedFooter.join(u'\n'));
}

void TestConfigScreen::pairedPrintersWithoutAdapter() {
    // This computer has no Bluetooth adapter: the list stays empty and says why, and a
    // refresh reads it again.
    AppConfig config;
    config.printerType = PrinterType::bluetooth;
    config.bluetoothPrinterMac = QStringLiteral("00:11:22:33:44:55");
    storeRecord(config);
    // Built by hand instead of through openScreen(), because the spy must exist before the screen
    // is shown; the first listing could otherwise be over when openScreen() returns.
    m_screen = std::make_unique<ConfigScreen>(m_speech);
    QSignalSpy listed(m_screen.get(), &ConfigScreen::pairedPrintersLoaded);
    m_screen->resize(720, 1400);
    m_screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_screen.get()));
    // Opening with the Bluetooth type lists the printers once. The counts 2 and 3 further down
    // each stand for one more listing, so an extra or a missing one fails the test.
    QTRY_COMPARE(listed.size(), 1);

    auto* picker = find<QComboBox>(QStringLiteral("pairedPrinter"));
    auto* note = find<QLabel>(QStringLiteral("pairedPrinterNote"));
    auto* refresh = find<QPushButton>(QStringLiteral("refreshPrinters"));
    QCOMPARE(picker->count(), 0);
    // An empty drop-down is disabled, while the refresh button stays usable so the user can try
    // again.
    QVERIFY(!picker->isEnabled());
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), pt(QStringLiteral("pluginMissing")));
    QCOMPARE(note->textFormat(), Qt::PlainText);
    QVERIFY(refresh->isVisible() && refresh->isEnabled());

    QTest::mouseClick(refresh, Qt::LeftButton);
    QTRY_COMPARE(listed.size(), 2);
    QVERIFY(note->isVisible());

    // Choosing the network printer hides the picker; choosing Bluetooth lists again.
    QTest::mouseClick(find<QPushButton>(QStringLiteral("printerNetwork")), Qt::LeftButton);
    QVERIFY(!picker->isVisible());
    QTest::mouseClick(find<QPushButton>(QStringLiteral("printerBluetooth")), Qt::LeftButton);
    QTRY_COMPARE(listed.size(), 3);
    QVERIFY(note->isVisible());
    QCOMPARE(picker->count(), 0);

    // Saved without a listed printer: no name, the loaded MAC kept.
    clickSave();
    const std::optional<AppConfig> saved = TestSupport::waitFor(ConfigService::load());
    QVERIFY(saved);
    QCOMPARE(saved->bluetoothPrinterName, std::nullopt);
    QCOMPARE(saved->bluetoothPrinterMac, config.bluetoothPrinterMac);
}

// Creates the QApplication that widgets need and runs the slots of the class. Because a class with
// Q_OBJECT is defined in this source file, the output of moc has to be included after it.
QTEST_MAIN(TestConfigScreen)
#include "tst_config_screen.moc"
