/*
 * Drives the modal dialogs that ask for or create a configuration PIN, using simulated keys and
 * clicks, and checks both what they show and what they leave in the stores. Each data row starts
 * from a fresh window, an empty memory store, a preferences file in a new temporary directory and
 * a frozen clock. A test starts a dialog as a coroutine, finds the visible dialog under the test
 * window, works its named child widgets and then waits for the bool answer. That answer has to be
 * waited for or the dialog ended before the row finishes, since window, service and stores are
 * torn down after it. Two tests put a gate in front of the memory store to hold a check or save
 * halfway.
 */
#include <QApplication>
#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QVBoxLayout>
#include <chrono>
#include <memory>
#include <optional>

#include "configuration_pin_test_support.h"
#include "pos/models/locale/pos_locale.h"
#include "pos/screen/config/configuration_pin_dialog.h"
#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/texts/pos_text.h"
#include "screen_test_setup.h"
#include "services/clock.h"
#include "services/secure_store.h"
#include "wait_for.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_theme.h"

using namespace std::chrono_literals;

namespace {

// A whole number of seconds, given in microseconds, so turning it into milliseconds for the lock
// time loses nothing.
constexpr qint64 startMicroseconds = 1'772'355'600'000'000;

using TestSupport::kPinFailedKey;
using TestSupport::kPinHashKey;
using TestSupport::kPinLockKey;
using TestSupport::kPinSaltKey;
using TestSupport::kRightPin;

// A memory store whose calls wait until the test opens the gate, so that a dialog can be
// seen while its check or save runs.
class GatedSecureStore : public SecureStore {
public:
    // The inner store is shared with the test, so a PIN saved directly into it is also seen
    // through the gate.
    explicit GatedSecureStore(std::shared_ptr<MemorySecureStore> inner) : m_inner(std::move(inner)) {}

    // Starts shut. Once set to true it lets through the waiting calls and those that come later.
    bool open = false;
    // Counts reads and writes as they arrive, before the gate, so a call that is still waiting is
    // already included. Removals are not counted.
    int calls = 0;

    // Counts first, then waits, then asks the inner store. The value is therefore the one held
    // when the gate opens, not the one held when the call was made.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++calls;
        QCoro::Task<void> gate = waitForGate();
        co_await std::move(gate);
        QCoro::Task<std::optional<QString>> reading = m_inner->read(key);
        const std::optional<QString> value = co_await std::move(reading);
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override {
        ++calls;
        QCoro::Task<void> gate = waitForGate();
        co_await std::move(gate);
        QCoro::Task<void> writing = m_inner->write(key, value);
        co_await std::move(writing);
    }
    // Passes straight through: a removal neither waits for the gate nor adds to the count.
    QCoro::Task<void> remove(QString key) override {
        QCoro::Task<void> removing = m_inner->remove(key);
        co_await std::move(removing);
    }

private:
    // Polls the flag every 5 ms by way of a timer instead of blocking, so the event loop keeps
    // running and the dialog can still paint and take input. After the flag is set, a waiting call
    // goes on at its next poll, about 5 ms later at most.
    QCoro::Task<void> waitForGate() {
        while (!open) {
            QCoro::Task<> pause = QCoro::sleepFor(5ms);
            co_await std::move(pause);
        }
    }

    std::shared_ptr<MemorySecureStore> m_inner;
};

// Which of the two dialogs a row opens: the one that asks for the PIN or the one that sets a new
// one.
enum class Kind { verify, create };
// What verifyDialog puts in place before the dialog opens. All values but "nothing" store the
// right PIN; the last two add a preference on top of it.
enum class Stored { pin, nothing, fourFailures, lock };

}  // namespace

// Lets the enums serve as column types for addColumn and QFETCH. The macro has to stand outside
// any namespace, hence its place after the unnamed one.
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Stored)

class TestConfigurationPinDialog : public QObject {
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase runs once, init and cleanup run around every
    // data row, and a slot ending in _data fills the table for the test of the same name.
    void initTestCase();
    void init();
    void cleanup();

    void verifyDialog_data();
    void verifyDialog();
    void createDialog_data();
    void createDialog();
    void returnInTheFirstNewPinFieldMovesOn();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void storeFailureKeepsTheDialogOpen_data();
    void storeFailureKeepsTheDialogOpen();
    void pinField_data();
    void pinField();
    void cancelShowsQtsOwnText();
    void busyWhileTheStoreWorks_data();
    void busyWhileTheStoreWorks();
    void ownerClosedWhileBusy();
    void dialogsAsShown_data();
    void dialogsAsShown();

private:
    QCoro::Task<bool> open(Kind kind, const PosText& texts);
    QDialog* shownDialog() const;
    // Searches the whole tree below the dialog. A child with the right name but another type also
    // counts as missing and gives null. The warning names the child, which a failed check on
    // several pointers at once would not.
    template <typename T>
    T* find(QDialog* dialog, const char* name) const {
        T* child = dialog->findChild<T*>(QString::fromLatin1(name));
        if (!child) {
            qWarning("no child %s", name);
        }
        return child;
    }
    void saveScreenshot(QWidget* widget, const QString& name);

    std::unique_ptr<QTemporaryDir> m_dir;
    // The same object is given to the service and set as the shared store, so the tests can read
    // its table and its read and write counts directly, and make it fail.
    std::shared_ptr<MemorySecureStore> m_secrets;
    std::unique_ptr<ConfigurationPinService> m_service;
    std::unique_ptr<QWidget> m_window;
    // Time stands still unless a test changes it. It is a member because Clock holds a pointer to
    // it from init until cleanup.
    TestSupport::FrozenClock m_clock{startMicroseconds};
    PosText m_pt = PosText::fromCode(QStringLiteral("pt-PT"));
    PosText m_en = PosText::fromCode(QStringLiteral("en"));
};

// The theme belongs to the application object, so applying it once before the first test covers
// every dialog.
void TestConfigurationPinDialog::initTestCase() { NorvaneTheme::apply(*qApp); }

// Puts every shared setting back to a known start, since the preferences path, the shared store
// and the clock are global. Without the new directory, a failure count or lock left by one row
// would change the answer in the next.
void TestConfigurationPinDialog::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    PreferencesStore::setFilePath(m_dir->filePath(QStringLiteral("Norvane.ini")));
    m_secrets = std::make_shared<MemorySecureStore>();
    SecureStore::setShared(m_secrets);
    m_service = std::make_unique<ConfigurationPinService>(m_secrets);
    m_clock.now = startMicroseconds;
    Clock::setInstance(&m_clock);
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_window->show();
    // The window has to be on screen first, as it is the parent of each dialog the tests open.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

// Goes in reverse order of use. The window goes first, taking any dialog a failed test left open
// with it, while the service that dialog works with still exists. The global settings are moved
// off this row's objects before those objects are destroyed.
void TestConfigurationPinDialog::cleanup() {
    m_window.reset();
    m_service.reset();
    Clock::setInstance(nullptr);
    SecureStore::setShared(std::make_shared<MemorySecureStore>());
    m_secrets.reset();
    PreferencesStore::setFilePath({});
    m_dir.reset();
}

// A QCoro task starts running at once and returns at its first suspension, so the dialog is
// already up when the caller goes on to shownDialog(). The caller keeps the task and waits on it
// later for the answer.
QCoro::Task<bool> TestConfigurationPinDialog::open(Kind kind, const PosText& texts) {
    return kind == Kind::verify ? ConfigurationPinDialog::verify(m_window.get(), *m_service, texts)
                                : ConfigurationPinDialog::create(m_window.get(), *m_service, texts);
}

// Looks at visibility because a closed dialog stays a child of the window until it is deleted, and
// a test may open several in turn. Gives null when none is showing.
QDialog* TestConfigurationPinDialog::shownDialog() const {
    for (QDialog* dialog : m_window->findChildren<QDialog*>()) {
        if (dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// Does nothing unless the environment variable names a directory, which is created if needed. A
// failed save marks the test as failed, but the check returns only from this helper, so the
// calling test runs on.
void TestConfigurationPinDialog::saveScreenshot(QWidget* widget, const QString& name) {
    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (directory.isEmpty()) {
        return;
    }
    QDir().mkpath(directory);
    QVERIFY(widget->grab().save(QDir(directory).filePath(name)));
}

// Each row gives the stored state, the input and the expected outcome. A malformed PIN keeps its
// text in the field, while a refusal by the service clears it.
void TestConfigurationPinDialog::verifyDialog_data() {
    QTest::addColumn<Stored>("stored");
    QTest::addColumn<qint64>("lockLeftMs");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("error");  // empty: the dialog closes with true
    QTest::addColumn<QString>("fieldAfter");

    const QString fourDigits = QStringLiteral("O PIN deve ter exatamente 4 dígitos.");
    const QString invalid = QStringLiteral("PIN incorreto.");
    // Builds the expected waiting text, so a row only has to state its number of seconds.
    const auto locked = [](int seconds) {
        return QStringLiteral("Aguarde %1 segundos antes de tentar novamente.").arg(seconds);
    };
    QTest::newRow("right PIN, confirm button")
        << Stored::pin << qint64(0) << kRightPin << false << QString() << QString();
    QTest::newRow("right PIN, Return")
        << Stored::pin << qint64(0) << kRightPin << true << QString() << QString();
    QTest::newRow("three digits: four digits asked, text kept")
        << Stored::pin << qint64(0) << QStringLiteral("482") << false << fourDigits << QStringLiteral("482");
    QTest::newRow("empty field by Return")
        << Stored::pin << qint64(0) << QString() << true << fourDigits << QString();
    QTest::newRow("wrong PIN: incorrect, field cleared")
        << Stored::pin << qint64(0) << QStringLiteral("1111") << false << invalid << QString();
    QTest::newRow("nothing stored: incorrect")
        << Stored::nothing << qint64(0) << kRightPin << false << invalid << QString();
    // Four failures are already recorded, so this one wrong entry is the fifth and starts the full
    // wait of 30 seconds.
    QTest::newRow("fifth wrong PIN: wait 30 seconds")
        << Stored::fourFailures << qint64(0) << QStringLiteral("1111") << false << locked(30) << QString();
    // The lock rows type the right PIN and are still refused. They fix how the time left is shown:
    // 12,900 ms becomes 12 because part seconds are dropped.
    QTest::newRow("lock with 12.9 s left shows 12")
        << Stored::lock << qint64(12'900) << kRightPin << false << locked(12) << QString();
    // 400 ms would round down to 0, so the text is held at a minimum of 1 second.
    QTest::newRow("lock with 0.4 s left shows 1")
        << Stored::lock << qint64(400) << kRightPin << false << locked(1) << QString();
    // 600,000 ms is 600 seconds, but the text stops at 30, so a lock time far in the future does
    // not announce a longer wait.
    QTest::newRow("lock ten minutes away shows 30")
        << Stored::lock << qint64(600'000) << kRightPin << true << locked(30) << QString();
}

// The verify dialog as the user meets it: type, confirm, read the answer.
void TestConfigurationPinDialog::verifyDialog() {
    QFETCH(Stored, stored);
    QFETCH(qint64, lockLeftMs);
    QFETCH(QString, typed);
    QFETCH(bool, byReturn);
    QFETCH(QString, error);
    QFETCH(QString, fieldAfter);

    if (stored != Stored::nothing) {
        TestSupport::waitFor(m_service->setPin(kRightPin));
    }
    if (stored == Stored::fourFailures) {
        PreferencesStore::setInteger(kPinFailedKey, 4);
    }
    if (stored == Stored::lock) {
        // The lock is stored as the moment it ends, not as a duration. With the clock frozen, the
        // time left stays exactly lockLeftMs however long the row takes to run.
        PreferencesStore::setInteger(kPinLockKey, m_clock.nowMilliseconds() + lockLeftMs);
    }
    // Taken after the set-up, so only reads caused by the dialog can change the count.
    const int readsBefore = m_secrets->readCount();

    QCoro::Task<bool> answer = open(Kind::verify, m_pt);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("PIN da configuração"));
    QVERIFY(dialog->isModal());
    auto* field = find<QLineEdit>(dialog, "pinField");
    auto* errorLabel = find<QLabel>(dialog, "pinError");
    QVERIFY(field && errorLabel);
    QVERIFY(!errorLabel->isVisible());

    // For an empty string this sends no keys, which leaves the field untouched for the empty-field
    // row.
    QTest::keyClicks(field, typed);
    if (byReturn) {
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        QTest::mouseClick(find<QPushButton>(dialog, "pinConfirm"), Qt::LeftButton);
    }

    // On success the task itself ends with true, and no failure count may be left behind in the
    // preferences.
    if (error.isEmpty()) {
        QVERIFY(TestSupport::waitFor(std::move(answer)));
        QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::nullopt);
        return;
    }
    // The check runs as a coroutine, so the label may appear only after the event loop has turned.
    // The macro keeps processing events until it does or the time runs out.
    QTRY_VERIFY(errorLabel->isVisible());
    QCOMPARE(errorLabel->text(), error);
    QCOMPARE(errorLabel->textFormat(), Qt::PlainText);
    QCOMPARE(field->text(), fieldAfter);
    QVERIFY(dialog->isVisible());
    QVERIFY(find<QPushButton>(dialog, "pinConfirm")->isEnabled());
    // Picks the rows with the four-digit message; the other two messages begin differently.
    if (error.startsWith(QStringLiteral("O PIN deve"))) {
        // A malformed PIN never reaches the service.
        QCOMPARE(m_secrets->readCount(), readsBefore);
    }
    // An error does not end the dialog, so it is cancelled here to let the task finish, and that
    // must give false.
    QTest::mouseClick(find<QPushButton>(dialog, "pinCancel"), Qt::LeftButton);
    QVERIFY(!TestSupport::waitFor(std::move(answer)));
}

// The rows also fix the order of the checks: the length of the first field comes before the
// comparison of the two.
void TestConfigurationPinDialog::createDialog_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("byReturn");
    QTest::addColumn<QString>("error");  // empty: the PIN is stored and the dialog closes with true

    const QString fourDigits = QStringLiteral("O PIN deve ter exatamente 4 dígitos.");
    const QString mismatch = QStringLiteral("Os PIN não coincidem.");
    QTest::newRow("same PIN twice, confirm button") << kRightPin << kRightPin << false << QString();
    QTest::newRow("same PIN twice, Return in the second field")
        << kRightPin << kRightPin << true << QString();
    QTest::newRow("two different PINs") << kRightPin << QStringLiteral("4822") << false << mismatch;
    // The empty second field is reported as a mismatch, not as a PIN of the wrong length, because
    // the first field is already valid.
    QTest::newRow("second field empty") << kRightPin << QString() << true << mismatch;
    QTest::newRow("two digits first, a valid PIN second")
        << QStringLiteral("48") << kRightPin << false << fourDigits;
    // The two entries are equal, so a comparison alone would accept them; the length check has to
    // stop them.
    QTest::newRow("two digits in both fields")
        << QStringLiteral("48") << QStringLiteral("48") << false << fourDigits;
    QTest::newRow("both empty") << QString() << QString() << false << fourDigits;
}

void TestConfigurationPinDialog::createDialog() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, byReturn);
    QFETCH(QString, error);

    QCoro::Task<bool> answer = open(Kind::create, m_pt);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Criar PIN da configuração"));
    auto* newPin = find<QLineEdit>(dialog, "newPinField");
    auto* confirmPin = find<QLineEdit>(dialog, "confirmPinField");
    auto* errorLabel = find<QLabel>(dialog, "pinError");
    QVERIFY(newPin && confirmPin && errorLabel);

    QTest::keyClicks(newPin, first);
    QTest::keyClicks(confirmPin, second);
    if (byReturn) {
        QTest::keyClick(confirmPin, Qt::Key_Return);
    } else {
        QTest::mouseClick(find<QPushButton>(dialog, "pinConfirm"), Qt::LeftButton);
    }

    if (error.isEmpty()) {
        QVERIFY(TestSupport::waitFor(std::move(answer)));
        // Asks the service instead of looking into the store, which shows that the saved PIN can
        // really be used afterwards.
        QCOMPARE(TestSupport::waitFor(m_service->verify(first)).status, ConfigurationPinStatus::valid);
        return;
    }
    QTRY_VERIFY(errorLabel->isVisible());
    QCOMPARE(errorLabel->text(), error);
    // The fields are never cleared by the dialog.
    QCOMPARE(newPin->text(), first);
    QCOMPARE(confirmPin->text(), second);
    // Comparing with zero works because init made a new store and this test writes nothing to it
    // before the dialog opens.
    QCOMPARE(m_secrets->writeCount(), 0);
    QTest::mouseClick(find<QPushButton>(dialog, "pinCancel"), Qt::LeftButton);
    QVERIFY(!TestSupport::waitFor(std::move(answer)));
    QVERIFY(m_secrets->table()->isEmpty());
}

// Return in the first field only moves on to the confirmation; nothing is checked yet.
void TestConfigurationPinDialog::returnInTheFirstNewPinFieldMovesOn() {
    QCoro::Task<bool> answer = open(Kind::create, m_pt);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    // Keyboard focus is only reported for the active window, so the focus checks below would fail
    // if they ran before the dialog is activated.
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* newPin = find<QLineEdit>(dialog, "newPinField");
    auto* confirmPin = find<QLineEdit>(dialog, "confirmPinField");
    QTRY_COMPARE(QApplication::focusWidget(), newPin);
    QTest::keyClicks(newPin, kRightPin);
    QTest::keyClick(newPin, Qt::Key_Return);
    QTRY_COMPARE(QApplication::focusWidget(), confirmPin);
    QVERIFY(!find<QLabel>(dialog, "pinError")->isVisible());
    QVERIFY(dialog->isVisible());
    QCOMPARE(m_secrets->writeCount(), 0);
    QTest::keyClicks(confirmPin, kRightPin);
    // Uses the keypad's Enter key, where createDialog uses Return, so both keys are covered for
    // confirming in the second field.
    QTest::keyClick(confirmPin, Qt::Key_Enter);
    QVERIFY(TestSupport::waitFor(std::move(answer)));
}

void TestConfigurationPinDialog::cancelChangesNothing_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("byEscape");

    QTest::newRow("verify, cancel button") << Kind::verify << false;
    QTest::newRow("verify, Escape") << Kind::verify << true;
    QTest::newRow("create, cancel button") << Kind::create << false;
    QTest::newRow("create, Escape") << Kind::create << true;
}

// Cancelling answers false and leaves both stores as they were, typed digits and all.
void TestConfigurationPinDialog::cancelChangesNothing() {
    QFETCH(Kind, kind);
    QFETCH(bool, byEscape);

    TestSupport::waitFor(m_service->setPin(kRightPin));
    // A count of 2 shows a change either way: a reset would remove it and a counted failure would
    // make it 3.
    PreferencesStore::setInteger(kPinFailedKey, 2);
    const MemorySecureStore::Table before = *m_secrets->table();
    // The table alone would not reveal a write that puts back the same values, so the number of
    // writes is compared too.
    const int writes = m_secrets->writeCount();

    QCoro::Task<bool> answer = open(kind, m_pt);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    // Covers both dialogs: one field for verify, two for create. In the create dialog the same
    // four digits in both fields make a PIN that could be saved, so only the cancelling keeps it
    // out of the store.
    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    QVERIFY(!fields.isEmpty());
    for (QLineEdit* field : fields) {
        QTest::keyClicks(field, QStringLiteral("7305"));
    }
    if (byEscape) {
        QTest::keyClick(fields.first(), Qt::Key_Escape);
    } else {
        QTest::mouseClick(find<QPushButton>(dialog, "pinCancel"), Qt::LeftButton);
    }
    QVERIFY(!TestSupport::waitFor(std::move(answer)));
    QCOMPARE(*m_secrets->table(), before);
    QCOMPARE(m_secrets->writeCount(), writes);
    QCOMPARE(PreferencesStore::integer(kPinFailedKey), std::optional<qint64>(2));
    QCOMPARE(PreferencesStore::integer(kPinLockKey), std::nullopt);
    // Looks for any dialog object, visible or not, so a closed dialog must also be deleted. That
    // may take another turn of the event loop, hence the waiting macro.
    QTRY_VERIFY(m_window->findChildren<QDialog*>().isEmpty());
}

void TestConfigurationPinDialog::storeFailureKeepsTheDialogOpen_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("preferences");  // else the secure store fails

    QTest::newRow("verify, secure store fails") << Kind::verify << false;
    QTest::newRow("verify, preferences cannot be written") << Kind::verify << true;
    QTest::newRow("create, secure store fails") << Kind::create << false;
    QTest::newRow("create, preferences cannot be written") << Kind::create << true;
}

// A failing store shows the server-error text; the dialog stays open and usable.
void TestConfigurationPinDialog::storeFailureKeepsTheDialogOpen() {
    QFETCH(Kind, kind);
    QFETCH(bool, preferences);

    // Saved while both stores still work, so the verify rows have a PIN to check against later.
    TestSupport::waitFor(m_service->setPin(kRightPin));
    if (preferences) {
        // A plain file is created and then used as if it were a directory. No file can exist below
        // it, so writing the preferences fails without any change to permissions.
        QFile blocker(m_dir->filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        PreferencesStore::setFilePath(blocker.fileName() + QStringLiteral("/Norvane.ini"));
    } else {
        // Reads and writes both fail, so one set-up serves the checking and the saving dialog
        // alike.
        m_secrets->setFailReads(true);
        m_secrets->setFailWrites(true);
    }

    QCoro::Task<bool> answer = open(kind, m_pt);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    // Each field gets the right PIN, so the failing store is the only possible cause of the error.
    for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
        QTest::keyClicks(field, kRightPin);
    }
    auto* confirm = find<QPushButton>(dialog, "pinConfirm");
    QTest::mouseClick(confirm, Qt::LeftButton);
    auto* errorLabel = find<QLabel>(dialog, "pinError");
    QTRY_VERIFY(errorLabel->isVisible());
    // The literal pins the wording itself, and the next comparison ties it to the text accessor.
    QCOMPARE(errorLabel->text(), QStringLiteral("Erro ao processar resposta do servidor"));
    QCOMPARE(errorLabel->text(), m_pt.serverError());
    QVERIFY(dialog->isVisible());
    QVERIFY(confirm->isEnabled());
    // The button text is taken away while the store works, so its return shows that the busy state
    // has ended after the failure as well.
    QCOMPARE(confirm->text(), QStringLiteral("Confirmar"));
    QVERIFY(find<QPushButton>(dialog, "pinCancel")->isEnabled());

    // Once the store works again, the same dialog goes through.
    m_secrets->setFailReads(false);
    m_secrets->setFailWrites(false);
    // This is the path init had set, so it changes nothing for the rows in which only the secure
    // store failed.
    PreferencesStore::setFilePath(m_dir->filePath(QStringLiteral("Norvane.ini")));
    if (kind == Kind::verify) {
        // (A failed verify may have cleared the field only on a real answer.)
        QLineEdit* field = find<QLineEdit>(dialog, "pinField");
        // Makes the field hold exactly the right PIN whether or not it was emptied after the
        // failure. The create fields need no retyping, as they keep their text.
        field->clear();
        QTest::keyClicks(field, kRightPin);
    }
    QTest::mouseClick(confirm, Qt::LeftButton);
    QVERIFY(TestSupport::waitFor(std::move(answer)));
}

void TestConfigurationPinDialog::pinField_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("four digits") << QStringLiteral("4821") << QStringLiteral("4821");
    QTest::newRow("longer input is cut at four") << QStringLiteral("482193") << QStringLiteral("4821");
    // Keys arrive one at a time, so each refused character is dropped by itself: from "4a8-2 b1"
    // the digits 4, 8, 2 and 1 remain.
    QTest::newRow("letters and signs are refused") << QStringLiteral("4a8-2 b1") << QStringLiteral("4821");
}

// The field accepts up to four digits, shows each as "●" in large centred text and has
// the focus when the dialog opens.
void TestConfigurationPinDialog::pinField() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    QCoro::Task<bool> answer = open(Kind::verify, m_pt);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    auto* field = find<QLineEdit>(dialog, "pinField");
    QTRY_COMPARE(QApplication::focusWidget(), field);

    QTest::keyClicks(field, typed);
    // Digits of other scripts are refused too.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("\u0664"), Qt::NoModifier);
    QCOMPARE(field->text(), kept);
    QCOMPARE(field->echoMode(), QLineEdit::Password);
    QStyleOptionFrame option;
    // The style chooses the mask character and may look at the widget's state to do so, so the
    // option is filled from the real field.
    option.initFrom(field);
    QCOMPARE(field->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, &option, field), 0x25CF);
    // Four accepted digits must appear as four such characters and never as the digits themselves.
    QCOMPARE(field->displayText(), QString(kept.size(), QChar(0x25CF)));
    QVERIFY(field->alignment() & Qt::AlignHCenter);
    // With a dialog font of 10 points, for example, the field must be larger than 15.
    QVERIFY(field->font().pointSizeF() > dialog->font().pointSizeF() * 1.5);
    QCOMPARE(field->maxLength(), 4);

    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!TestSupport::waitFor(std::move(answer)));
}

// The cancel button speaks the toolkit's own language, not the accessor's.
void TestConfigurationPinDialog::cancelShowsQtsOwnText() {
    // Opens a dialog, reads its cancel text and closes it again, waiting for the answer so that
    // one dialog has finished before the next is opened.
    const auto cancelText = [this](const PosText& texts) {
        QCoro::Task<bool> answer = open(Kind::create, texts);
        QDialog* dialog = shownDialog();
        const QString text = dialog ? find<QPushButton>(dialog, "pinCancel")->text() : QString();
        if (dialog) {
            dialog->reject();
        }
        TestSupport::waitFor(std::move(answer));
        return text;
    };
    // Qt's own button supplies the expected text, because wording and shortcut mark can depend on
    // the platform and on loaded translations.
    QDialogButtonBox reference(QDialogButtonBox::Cancel);
    const QString qtCancel = reference.button(QDialogButtonBox::Cancel)->text();
    QCOMPARE(cancelText(m_pt), qtCancel);
    QCOMPARE(cancelText(m_en), qtCancel);

    QTranslator translator;
    // When there is no file for the exact locale, the loader falls back to the plain language, so
    // a general Portuguese file will do. Without any, this part is skipped.
    if (!translator.load(QLocale(QStringLiteral("pt_BR")), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QSKIP("Qt's Portuguese translation is not installed");
    }
    QCoreApplication::installTranslator(&translator);
    // The English accessor is used on purpose: a Portuguese text can then only come from Qt's
    // translator.
    const QString translated = cancelText(m_en);
    // Removed before the comparison, since a failing comparison returns at once and would skip
    // this line.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(translated, QStringLiteral("Cancelar"));
}

void TestConfigurationPinDialog::busyWhileTheStoreWorks_data() {
    QTest::addColumn<Kind>("kind");

    QTest::newRow("verify") << Kind::verify;
    QTest::newRow("create") << Kind::create;
}

// While the store works, confirm shows the busy indicator instead of its text, neither
// button, Escape nor a second confirm does anything, and the dialog ends as the store
// answers.
void TestConfigurationPinDialog::busyWhileTheStoreWorks() {
    QFETCH(Kind, kind);

    // Must happen before the gated service is put in place, as with the gate shut this call could
    // wait without end.
    TestSupport::waitFor(m_service->setPin(kRightPin));
    auto gated = std::make_shared<GatedSecureStore>(m_secrets);
    m_service = std::make_unique<ConfigurationPinService>(gated);

    QCoro::Task<bool> answer = open(kind, m_en);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    for (QLineEdit* field : fields) {
        QTest::keyClicks(field, kRightPin);
    }
    auto* confirm = find<QPushButton>(dialog, "pinConfirm");
    auto* cancel = find<QPushButton>(dialog, "pinCancel");
    auto* busy = find<BusyIndicator>(dialog, "pinBusy");
    QCOMPARE(confirm->text(), QStringLiteral("Confirm"));
    QVERIFY(!busy->isVisible());

    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(busy->isVisible());
    QVERIFY(confirm->text().isEmpty());
    QVERIFY(!confirm->isEnabled());
    QVERIFY(!cancel->isEnabled());
    // With the gate shut, the running work cannot get past its waiting store call, so a higher
    // count later would mean that a second check or save had started.
    const int calls = gated->calls;
    // Sent to the last field because Return in the first of two fields only moves the focus and
    // would prove nothing here.
    QTest::keyClick(fields.last(), Qt::Key_Return);
    QTest::keyClick(fields.last(), Qt::Key_Escape);
    dialog->close();
    // Lets pending events take effect first; otherwise a dialog about to close could still look
    // open.
    TestSupport::settleEvents();
    QVERIFY(dialog->isVisible());
    QCOMPARE(gated->calls, calls);
    saveScreenshot(dialog, kind == Kind::verify ? QStringLiteral("pin-verify-busy-en.png")
                                                : QStringLiteral("pin-create-busy-en.png"));

    // The held store call now continues, and both kinds must end with true because the right PIN
    // was entered.
    gated->open = true;
    QVERIFY(TestSupport::waitFor(std::move(answer)));
}

// The owner going away while a check runs closes the dialog with false; the late answer
// touches nothing that is gone.
void TestConfigurationPinDialog::ownerClosedWhileBusy() {
    TestSupport::waitFor(m_service->setPin(kRightPin));
    auto gated = std::make_shared<GatedSecureStore>(m_secrets);
    m_service = std::make_unique<ConfigurationPinService>(gated);

    QCoro::Task<bool> answer = open(Kind::verify, m_pt);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    // A wrong PIN is used because its failure count is the trace that later shows the check ran to
    // its end.
    QTest::keyClicks(find<QLineEdit>(dialog, "pinField"), QStringLiteral("1111"));
    QTest::mouseClick(find<QPushButton>(dialog, "pinConfirm"), Qt::LeftButton);
    QTRY_VERIFY(find<BusyIndicator>(dialog, "pinBusy")->isVisible());

    // Destroys the dialog along with its parent, so the dialog pointer must not be used from here
    // on.
    m_window.reset();
    // The gate is still shut, so this false can only come from the dialog going away, not from the
    // check.
    QVERIFY(!TestSupport::waitFor(std::move(answer)));
    gated->open = true;
    // The service outlives the window, so the released check completes and records the failure as
    // 1. The events processed after it give any late use of the destroyed dialog the chance to
    // show itself.
    QTRY_COMPARE(PreferencesStore::integer(kPinFailedKey), std::optional<qint64>(1));
    TestSupport::settleEvents();
}

void TestConfigurationPinDialog::dialogsAsShown_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("language");

    QTest::newRow("verify pt") << Kind::verify << QStringLiteral("pt-PT");
    QTest::newRow("verify en") << Kind::verify << QStringLiteral("en");
    QTest::newRow("create pt") << Kind::create << QStringLiteral("pt-PT");
    QTest::newRow("create en") << Kind::create << QStringLiteral("en");
}

// Each dialog with digits typed and an error shown, in Portuguese and in English. (With
// NORVANE_SCREENSHOT_DIR set, each is also saved as a picture.)
void TestConfigurationPinDialog::dialogsAsShown() {
    QFETCH(Kind, kind);
    QFETCH(QString, language);

    const PosText texts = PosText::fromCode(language);
    // Qt's own texts (the cancel button) as the application would load them.
    QTranslator toolkit;
    const LocaleId material = PosLocaleCatalog::materialLocale(language);
    // Qt's source texts are English, so no file is loaded for that language. If loading fails for
    // another language, the test simply goes on with the untranslated button.
    const bool translated = material.language != u"en" &&
                            toolkit.load(material.toQLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                                         PosLocaleCatalog::toolkitTranslationsPath());
    if (translated) {
        QCoreApplication::installTranslator(&toolkit);
    }
    // Runs on every way out, including the early return of a failed check. It is declared after
    // the translator, so it acts before the translator is destroyed.
    const auto removeTranslator = qScopeGuard([&] {
        if (translated) {
            QCoreApplication::removeTranslator(&toolkit);
        }
    });
    TestSupport::waitFor(m_service->setPin(kRightPin));
    QCoro::Task<bool> answer = open(kind, texts);
    QDialog* dialog = shownDialog();
    QVERIFY(dialog);
    const QString name =
        QStringLiteral("pin-%1-%2")
            .arg(kind == Kind::verify ? QStringLiteral("verify") : QStringLiteral("create"), language);
    // Taken before any typing, so this picture shows the dialog as it first opens.
    saveScreenshot(dialog, name + QStringLiteral(".png"));

    const QList<QLineEdit*> fields = dialog->findChildren<QLineEdit*>();
    QCOMPARE(fields.size(), kind == Kind::verify ? 1 : 2);
    for (QLineEdit* field : fields)
        QVERIFY(field->isVisible());
    QCOMPARE(fields.first()->echoMode(), QLineEdit::Password);
    // Verify ends up with "1234", which is well formed but wrong. Create gets "12" and "1299", so
    // the length error must win over the mismatch.
    QTest::keyClicks(fields.first(), QStringLiteral("12"));
    if (kind == Kind::verify) {
        QTest::keyClicks(fields.first(), QStringLiteral("34"));
    } else {
        QTest::keyClicks(fields.last(), QStringLiteral("1299"));
    }
    QTest::mouseClick(find<QPushButton>(dialog, "pinConfirm"), Qt::LeftButton);
    auto* errorLabel = find<QLabel>(dialog, "pinError");
    QTRY_VERIFY(errorLabel->isVisible());
    QCOMPARE(errorLabel->text(), texts.config(kind == Kind::verify ? QStringLiteral("pinInvalid")
                                                                   : QStringLiteral("pinFourDigits")));
    if (kind == Kind::create) {
        // The second field still holds "1299", so with "1234" in the first the length is right and
        // only the comparison fails.
        fields.first()->setText(QStringLiteral("1234"));
        QTest::mouseClick(find<QPushButton>(dialog, "pinConfirm"), Qt::LeftButton);
        // The label is already visible from the first error, so waiting for visibility would prove
        // nothing. The text is compared straight after the click, which means the dialog has to
        // report a mismatch without waiting for the store.
        QCOMPARE(errorLabel->text(), texts.config(QStringLiteral("pinMismatch")));
    }
    TestSupport::settleEvents();
    // The label's rectangle is moved into dialog coordinates and must lie fully inside, so an
    // error text in either language cannot be pushed past the dialog's edge. Events are settled
    // first so that the layout has taken in the new text.
    QVERIFY(dialog->rect().contains(QRect(errorLabel->mapTo(dialog, QPoint()), errorLabel->size())));
    saveScreenshot(dialog, name + QStringLiteral("-error.png"));
    dialog->reject();
    QVERIFY(!TestSupport::waitFor(std::move(answer)));
}

// Supplies main() along with the application object that initTestCase needs. The .moc include
// after it is required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestConfigurationPinDialog)
#include "tst_configuration_pin_dialog.moc"
