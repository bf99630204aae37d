#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPointer>
#include <QTemporaryDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "manual_clock.h"
#include "norvane_app.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/config/preferences_store.h"
#include "screen_test_support.h"
#include "services/base/norvane_config.h"
#include "services/clock_timer.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "startup/startup_splash.h"
#include "test_certificate.h"
#include "widgets/first_window_placement.h"
#include "widgets/norvane_theme.h"

namespace {

// The program's time in milliseconds (the test's clock while a test runs).
qint64 now() { return Clock::currentMicrosecondsSinceEpoch() / 1000; }

// Stands in for the translation files: finishes (or fails) `delayMs` later on the
// program's clock and notes when.
QCoro::Task<void> fakeLoad(int delayMs, bool fails, qint64* endedAt) {
    if (delayMs > 0) {
        ClockTimer loading;
        loading.setSingleShot(true);
        loading.start(std::chrono::milliseconds(delayMs));
        auto loaded = qCoro(&loading, &ClockTimer::timeout);
        co_await loaded;
    }
    *endedAt = now();
    if (fails) {
        throw NorvaneException(QStringLiteral("pos_translations.json is unreadable"),
                               QStringLiteral("SERVICE_ERROR"));
    }
}

NorvaneApp::TranslationLoader loaderFor(int delayMs, bool fails, qint64* endedAt) {
    // Not a coroutine itself: the coroutine gets its arguments by value.
    return [delayMs, fails, endedAt] { return fakeLoad(delayMs, fails, endedAt); };
}

// Notes when a widget receives its first paint event.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* widget) { widget->installEventFilter(this); }
    qint64 at = -1;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && at < 0) {
            at = now();
        }
        return false;
    }
};

// Keeps the warnings of the program while passing them on to QTest's own handler.
QStringList recordedWarnings;
QtMessageHandler previousHandler = nullptr;

void recordingHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg) {
        recordedWarnings.append(message);
    }
    previousHandler(type, context, message);
}

bool contains(const QStringList& messages, const QString& part) {
    return std::any_of(messages.begin(), messages.end(), [&](const QString& m) { return m.contains(part); });
}

const QString loadWarning = QStringLiteral("Translation files could not be loaded");

int colourDistance(QColor a, QColor b) {
    return std::max(
        {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

}  // namespace

class TestNorvaneApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void splashThenHomePage_data();
    void splashThenHomePage();
    void takesOverADrawnSplash_data();
    void takesOverADrawnSplash();
    void loginIsTheHomePage();
    void homePageFactory_data();
    void homePageFactory();
    void deletedDuringStartup_data();
    void deletedDuringStartup();
    void loadsTheShippedTranslationFiles();
    void startsToTheLoginAndEntersACompany();
    void followsTheLocale_data();
    void followsTheLocale();
    void themeLooks_data();
    void themeLooks();
    void splashAsShown_data();
    void splashAsShown();
    void firstWindowFitsItsScreen_data();
    void firstWindowFitsItsScreen();
    void firstWindowRemembersItsSize();

private:
    // Waits until the splash's delay runs (the translations are in and the splash has
    // been drawn), then moves the clock past it; false when the home page did not come.
    bool passStartup(NorvaneApp& app);
    // Whether the clock's next timer is the splash's delay, due in full.
    bool delayRuns() const;

    // Every wait of the start-up runs on this clock, moved by the tests.
    std::unique_ptr<ManualClock> m_clock;
};

bool TestNorvaneApp::delayRuns() const { return m_clock->nextTimeout() == NorvaneApp::startupDelay; }

bool TestNorvaneApp::passStartup(NorvaneApp& app) {
    if (!QTest::qWaitFor([this] { return delayRuns(); }, 5000))
        return false;
    m_clock->advance(NorvaneApp::startupDelay);
    // The start-up resumes on the next turn of the event loop.
    return QTest::qWaitFor([&app] { return app.isReady(); }, 5000);
}

void TestNorvaneApp::initTestCase() {
    NorvaneTheme::apply(*qApp);
    previousHandler = qInstallMessageHandler(recordingHandler);
}

void TestNorvaneApp::init() {
    m_clock = std::make_unique<ManualClock>();
    recordedWarnings.clear();
}

void TestNorvaneApp::cleanup() {
    // Lets the start-up of an application destroyed at the end of the test finish.
    m_clock->advance(std::chrono::hours(25));
    QTRY_COMPARE(m_clock->runningTimers(), 0);
    m_clock.reset();
    NorvaneApp::setTranslationLoader({});
    NorvaneApp::setHomePageFactory({});
    PosLocaleController::followDevice();
    PosLocaleController::setDeviceLocale(std::nullopt);
    QLocale::setDefault(QLocale::system());
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestNorvaneApp::splashThenHomePage_data() {
    QTest::addColumn<int>("loaderDelay");
    QTest::addColumn<bool>("loaderFails");

    QTest::newRow("translations load at once") << 0 << false;
    QTest::newRow("translations fail at once") << 0 << true;
    QTest::newRow("translations load after the first frame") << 1200 << false;
    QTest::newRow("translations fail after the first frame") << 1200 << true;
}

// The splash stays up for the whole delay after both the first frame and the load, and a
// failed load changes nothing of that; its error is reported only after the home page.
void TestNorvaneApp::splashThenHomePage() {
    QFETCH(int, loaderDelay);
    QFETCH(bool, loaderFails);

    qint64 loadedAt = -1;
    NorvaneApp::setTranslationLoader(loaderFor(loaderDelay, loaderFails, &loadedAt));
    if (loaderFails) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(loadWarning + ".*unreadable"));
    }

    NorvaneApp app;
    app.resize(1280, 800);
    auto* splash = app.findChild<QWidget*>(QStringLiteral("startupSplash"));
    QVERIFY(splash);
    FirstPaint firstPaint(splash);
    qint64 readyAt = -1;
    QStringList warningsAtReady;
    connect(&app, &NorvaneApp::readyChanged, this, [&] {
        readyAt = now();
        warningsAtReady = recordedWarnings;
    });

    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    QTRY_VERIFY(firstPaint.at >= 0);
    QVERIFY(splash->isVisible());
    QVERIFY(!app.isReady());

    // The translations take their time on the clock; the splash waits for them.
    m_clock->advance(std::chrono::milliseconds(loaderDelay));
    QTRY_VERIFY(loadedAt >= 0);
    QVERIFY(!app.isReady());
    QTRY_VERIFY(delayRuns());
    const qint64 waitFrom = std::max(firstPaint.at, loadedAt);
    QCOMPARE(now(), waitFrom);

    m_clock->advance(NorvaneApp::startupDelay - std::chrono::milliseconds(1));
    QVERIFY(!app.isReady());
    QVERIFY(splash->isVisible());
    QVERIFY(!contains(recordedWarnings, loadWarning));

    m_clock->advance(std::chrono::milliseconds(1));
    QTRY_VERIFY(app.isReady());
    QCOMPARE(readyAt - waitFrom, qint64(NorvaneApp::startupDelay.count()));
    auto* pages = app.findChild<QStackedWidget*>();
    QVERIFY(pages);
    QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("loginScreen"));
    QVERIFY(pages->currentWidget()->isVisible());
    QVERIFY(!app.findChild<QWidget*>(QStringLiteral("startupSplash")) || !splash->isVisible());

    QVERIFY(!contains(warningsAtReady, loadWarning));
    QCOMPARE(contains(recordedWarnings, loadWarning), loaderFails);
}

void TestNorvaneApp::takesOverADrawnSplash_data() {
    QTest::addColumn<int>("loaderDelay");

    QTest::newRow("translations load at once") << 0;
    QTest::newRow("translations load later") << 1200;
}

// The splash that the window was opened with, drawn already, goes on inside the application,
// which makes no splash of its own and waits for no other frame: the delay runs from the
// load; then the login takes the splash's place.
void TestNorvaneApp::takesOverADrawnSplash() {
    QFETCH(int, loaderDelay);

    qint64 loadedAt = -1;
    NorvaneApp::setTranslationLoader(loaderFor(loaderDelay, false, &loadedAt));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<StartupSplash> splash = new StartupSplash(&window);
    layout->addWidget(splash);
    window.resize(1000, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(splash->hasPainted());

    auto* app = new NorvaneApp(&window, splash);
    layout->addWidget(app);
    app->show();
    QVERIFY(app->isAncestorOf(splash));
    QCOMPARE(app->findChildren<StartupSplash*>().size(), 1);
    QTRY_VERIFY(splash->isVisible());
    QCOMPARE(splash->size(), window.size());

    m_clock->advance(std::chrono::milliseconds(loaderDelay));
    QTRY_VERIFY(loadedAt >= 0);
    QTRY_VERIFY(delayRuns());
    QCOMPARE(now(), loadedAt);
    m_clock->advance(NorvaneApp::startupDelay - std::chrono::milliseconds(1));
    QVERIFY(!app->isReady());
    QVERIFY(splash->isVisible());
    m_clock->advance(std::chrono::milliseconds(1));
    QTRY_VERIFY(app->isReady());
    auto* login = app->findChild<QWidget*>(QStringLiteral("loginScreen"));
    QVERIFY(login);
    QTRY_VERIFY(login->isVisible());
    QTRY_VERIFY(!splash);
}

void TestNorvaneApp::loginIsTheHomePage() {
    NorvaneApp app;
    QCOMPARE(app.windowTitle(), QStringLiteral("Norvane"));
    QCOMPARE(app.service()->endpoint, NorvaneConfig::api());
    app.show();
    QVERIFY(passStartup(app));

    auto* page = app.findChild<QWidget*>(QStringLiteral("loginScreen"));
    QVERIFY(page);
    QVERIFY(page->isVisible());
}

void TestNorvaneApp::homePageFactory_data() {
    QTest::addColumn<bool>("givesPage");

    QTest::newRow("the factory's page is shown") << true;
    QTest::newRow("no page from the factory gives an empty page") << false;
}

// The home page is built once, with the one client of the application.
void TestNorvaneApp::homePageFactory() {
    QFETCH(bool, givesPage);

    QList<NorvaneService*> calls;
    QPointer<QWidget> built;
    NorvaneApp::setHomePageFactory([&](NorvaneService* service) -> QWidget* {
        calls.append(service);
        if (!givesPage) {
            return nullptr;
        }
        built = new QLabel(QStringLiteral("Entrar"));
        return built;
    });

    NorvaneApp app;
    QSignalSpy ready(&app, &NorvaneApp::readyChanged);
    app.show();
    QVERIFY(passStartup(app));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(calls, QList<NorvaneService*>{app.service()});

    auto* pages = app.findChild<QStackedWidget*>();
    QVERIFY(pages->currentWidget());
    QVERIFY(pages->currentWidget()->isVisible());
    QCOMPARE(pages->currentWidget()->objectName() == QStringLiteral("startupSplash"), false);
    if (givesPage) {
        QCOMPARE(pages->currentWidget(), built.data());
    }
    // Nothing of the start-up is left to run.
    QCOMPARE(m_clock->runningTimers(), 0);
    m_clock->advance(NorvaneApp::startupDelay);
    QCOMPARE(ready.count(), 1);
}

void TestNorvaneApp::deletedDuringStartup_data() {
    QTest::addColumn<bool>("shown");
    QTest::addColumn<int>("loaderDelay");
    QTest::addColumn<bool>("loaderFails");
    QTest::addColumn<int>("deleteAfter");

    QTest::newRow("while the translations load") << true << 1500 << false << 300;
    QTest::newRow("while failing translations load") << true << 800 << true << 300;
    QTest::newRow("before the first frame") << false << 0 << false << 100;
    QTest::newRow("during the wait after the first frame") << true << 0 << false << 1000;
}

// Once the application is gone, the rest of the start-up does nothing, touches nothing and
// builds no page; a failed load is still reported.
void TestNorvaneApp::deletedDuringStartup() {
    QFETCH(bool, shown);
    QFETCH(int, loaderDelay);
    QFETCH(bool, loaderFails);
    QFETCH(int, deleteAfter);

    qint64 loadedAt = -1;
    NorvaneApp::setTranslationLoader(loaderFor(loaderDelay, loaderFails, &loadedAt));
    int pagesBuilt = 0;
    NorvaneApp::setHomePageFactory([&](NorvaneService*) {
        ++pagesBuilt;
        return new QWidget;
    });
    if (loaderFails) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(loadWarning));
    }

    auto app = std::make_unique<NorvaneApp>();
    QPointer<NorvaneService> service = app->service();
    if (shown) {
        app->show();
        QVERIFY(QTest::qWaitForWindowExposed(app.get()));
        // Without a load to wait for, the delay begins with the first frame.
        if (loaderDelay == 0)
            QTRY_VERIFY(delayRuns());
    }
    m_clock->advance(std::chrono::milliseconds(deleteAfter));
    QVERIFY(!app->isReady());
    app.reset();
    QVERIFY(!service);

    // Past the moment the home page would have come, and every wait of the start-up over.
    m_clock->advance(std::chrono::milliseconds(loaderDelay) + NorvaneApp::startupDelay +
                     std::chrono::milliseconds(500));
    QTRY_VERIFY(loadedAt >= 0);
    QTRY_COMPARE(m_clock->runningTimers(), 0);
    QCOMPARE(pagesBuilt, 0);
    QCOMPARE(contains(recordedWarnings, loadWarning), loaderFails);
}

// Without a loader of its own the start-up reads the two translation files shipped in
// the program's assets, and they decode.
void TestNorvaneApp::loadsTheShippedTranslationFiles() {
    QVERIFY(QFile::exists(QStringLiteral(":/assets/pos_translations.json")));
    QVERIFY(QFile::exists(QStringLiteral(":/assets/pos_language_names.json")));

    NorvaneApp app;
    app.resize(700, 500);
    app.show();
    QVERIFY(passStartup(app));
    QVERIFY(!contains(recordedWarnings, loadWarning));
}

// The whole start: the splash, the login on the default connection, a user with two
// companies choosing the second, and the workspace of that company.
void TestNorvaneApp::startsToTheLoginAndEntersACompany() {
    QTemporaryDir dir;
    const TestCertificate certificate = TestCertificate::create(dir.path());
    QVERIFY(certificate.isValid());
    NorvaneConfig::installCaCertificates(certificate.certificatePath);
    StandInBackOffice backOffice;
    backOffice.setPassword(QStringLiteral("demo"), QStringLiteral("segredo"));
    QVERIFY(backOffice.listen(certificate));
    qputenv("NORVANE_DEFAULT_HOST", QStringLiteral("127.0.0.1:%1").arg(backOffice.port()).toUtf8());
    NorvaneConfig::reload();
    PreferencesStore::remove(QStringLiteral("app_config"));

    NorvaneApp app;
    app.resize(1280, 800);
    app.show();
    QVERIFY(app.findChild<QWidget*>(QStringLiteral("startupSplash"))->isVisible());
    QVERIFY(passStartup(app));
    auto* signIn = app.findChild<QPushButton*>(QStringLiteral("signIn"));
    QVERIFY(signIn);
    QTRY_VERIFY(signIn->isEnabled());
    QCOMPARE(app.service()->endpoint, backOffice.endpoint());

    QTest::keyClicks(app.findChild<QLineEdit*>(QStringLiteral("userName")), QStringLiteral("demo"));
    QTest::keyClicks(app.findChild<QLineEdit*>(QStringLiteral("password")), QStringLiteral("segredo"));
    QTest::mouseClick(signIn, Qt::LeftButton);
    QListWidget* companies = nullptr;
    QTRY_VERIFY((companies = app.findChild<QListWidget*>(QStringLiteral("companies"))) &&
                companies->isVisible());
    QCOMPARE(companies->count(), 2);
    QTest::mouseClick(companies->viewport(), Qt::LeftButton, {},
                      companies->visualItemRect(companies->item(1)).center());

    auto* pages = app.findChild<QStackedWidget*>(QStringLiteral("pageStack"));
    QTRY_COMPARE(pages->currentWidget()->objectName(), QStringLiteral("workspaceScreen"));
    QCOMPARE(pages->currentWidget()->findChild<QLabel*>(QStringLiteral("companyName"))->text(),
             QStringLiteral("Empresa de Teste Y"));

    qunsetenv("NORVANE_DEFAULT_HOST");
    NorvaneConfig::reload();
}

void TestNorvaneApp::followsTheLocale_data() {
    // Applied in turn: a catalogue code, "device:<locale>" to set the device's locale, or
    // "" to follow the device again.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("defaultLocale");
    // The Qt translation file loaded for the standard dialogs, by its name.
    QTest::addColumn<QString>("toolkitFile");

    QTest::newRow("Arabic turns the pages right to left")
        << QStringList{QStringLiteral("ar")} << Qt::RightToLeft << QLocale(QLocale::Arabic).name()
        << QStringLiteral("qtbase_ar.qm");
    QTest::newRow("Yiddish turns them right to left without Qt translations")
        << QStringList{QStringLiteral("yi")} << Qt::RightToLeft << QLocale(QLocale::Yiddish).name()
        << QString();
    QTest::newRow("Portuguese after Arabic turns them back")
        << QStringList{QStringLiteral("ar"), QStringLiteral("pt-PT")} << Qt::LeftToRight
        << QStringLiteral("pt_PT") << QStringLiteral("qtbase_pt_BR.qm");
    QTest::newRow("Latin-American Spanish runs as Spanish of Mexico")
        << QStringList{QStringLiteral("es-419")} << Qt::LeftToRight << QStringLiteral("es_MX")
        << QStringLiteral("qtbase_es.qm");
    QTest::newRow("English needs no Qt translations")
        << QStringList{QStringLiteral("en-GB")} << Qt::LeftToRight << QStringLiteral("en_GB") << QString();
    QTest::newRow("following an Arabic device after German")
        << QStringList{QStringLiteral("device:ar_SA"), QStringLiteral("de-AT"), QString()} << Qt::RightToLeft
        << QStringLiteral("ar_SA") << QStringLiteral("qtbase_ar.qm");
    QTest::newRow("a device language outside the catalogue runs as Portuguese")
        << QStringList{QStringLiteral("device:zu_ZA")} << Qt::LeftToRight << QStringLiteral("zu_ZA")
        << QStringLiteral("qtbase_pt_BR.qm");
}

// The whole interface follows the program's language state: the default locale, the Qt
// translations of its dialogs and the text direction of every page, the splash and the
// page built after the change alike.
void TestNorvaneApp::followsTheLocale() {
    QFETCH(QStringList, steps);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, defaultLocale);
    QFETCH(QString, toolkitFile);

    NorvaneApp app;
    app.resize(700, 500);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    auto* splash = app.findChild<QWidget*>(QStringLiteral("startupSplash"));
    QVERIFY(splash);

    for (const QString& step : steps) {
        if (step.startsWith(u"device:"))
            PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(step.mid(7))));
        else if (step.isEmpty())
            PosLocaleController::followDevice();
        else
            PosLocaleController::useConfiguredCode(step);
    }
    QCOMPARE(QGuiApplication::layoutDirection(), direction);
    QCOMPARE(QLocale().name(), defaultLocale);
    QCOMPARE(app.locale().name(), defaultLocale);
    QCOMPARE(QFileInfo(app.toolkitTranslationFile()).fileName(), toolkitFile);
    QTRY_COMPARE(app.layoutDirection(), direction);
    QCOMPARE(splash->layoutDirection(), direction);

    QVERIFY(passStartup(app));
    auto* home = app.findChild<QWidget*>(QStringLiteral("loginScreen"));
    QVERIFY(home);
    QCOMPARE(home->layoutDirection(), direction);
    QCOMPARE(home->locale().name(), defaultLocale);
}

void TestNorvaneApp::themeLooks_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("variant");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<QPoint>("probe");
    QTest::addColumn<QColor>("expected");

    const QPoint insideButton(10, 20);
    QTest::newRow("a push button is filled with the primary colour")
        << "button"
        << "" << false << insideButton << NorvaneTheme::primary();
    QTest::newRow("an outlined button has no fill")
        << "button"
        << "outlined" << false << insideButton << NorvaneTheme::surface();
    QTest::newRow("a text button has no fill") << "button"
                                               << "text" << false << insideButton << NorvaneTheme::surface();
    QTest::newRow("a field has a thin neutral outline")
        << "field"
        << "" << false << QPoint(0, 18) << NorvaneTheme::outline();
    QTest::newRow("a focused field is outlined in the primary colour")
        << "field"
        << "" << true << QPoint(1, 18) << NorvaneTheme::primary();
    QTest::newRow("a field is white inside") << "field"
                                             << "" << false << QPoint(3, 18) << QColor(Qt::white);
}

// The style sheet's rules reach the widgets (Qt drops a rule it cannot read without a word).
void TestNorvaneApp::themeLooks() {
    QFETCH(QString, kind);
    QFETCH(QString, variant);
    QFETCH(bool, focused);
    QFETCH(QPoint, probe);
    QFETCH(QColor, expected);

    QWidget window;
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* widget = nullptr;
    if (kind == QStringLiteral("button")) {
        auto* button = new QPushButton(QStringLiteral("Guardar"), &window);
        button->setFocusPolicy(Qt::NoFocus);
        if (!variant.isEmpty()) {
            button->setProperty("variant", variant);
        }
        widget = button;
    } else {
        widget = new QLineEdit(&window);
    }
    widget->setFixedSize(160, 40);
    layout->addWidget(widget);
    auto* other = new QLineEdit(&window);
    layout->addWidget(other);
    other->setFocus();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    if (focused) {
        widget->setFocus();
        QTRY_VERIFY(widget->hasFocus());
    }

    // Through the window, so that a button without fill shows what lies behind it.
    const QColor seen = window.grab(widget->geometry()).toImage().pixelColor(probe);
    QVERIFY2(colourDistance(seen, expected) <= 24,
             qPrintable(QStringLiteral("%1 instead of %2").arg(seen.name(), expected.name())));
}

void TestNorvaneApp::splashAsShown_data() {
    QTest::addColumn<QSize>("size");

    QTest::newRow("1280x800") << QSize(1280, 800);
    QTest::newRow("700x800") << QSize(700, 800);
}

// The splash fills the window at any size. (With NORVANE_SCREENSHOT_DIR set, it is also
// saved as a picture.)
void TestNorvaneApp::splashAsShown() {
    QFETCH(QSize, size);

    NorvaneApp app;
    app.resize(size);
    app.show();
    QVERIFY(QTest::qWaitForWindowExposed(&app));
    auto* splash = app.findChild<QWidget*>(QStringLiteral("startupSplash"));
    QVERIFY(splash);
    QVERIFY(splash->isVisible());
    QCOMPARE(splash->size(), size);

    // Something is drawn in the middle (the mark and the title), whatever the size.
    const QImage picture = app.grab().toImage();
    const QRect middle(size.width() * 3 / 10, size.height() * 3 / 10, size.width() * 2 / 5, size.height() * 2 / 5);
    QSet<QRgb> colours;
    for (int y = middle.top(); y <= middle.bottom() && colours.size() < 2; y += 4) {
        for (int x = middle.left(); x <= middle.right() && colours.size() < 2; x += 4)
            colours.insert(picture.pixel(x, y));
    }
    QCOMPARE(colours.size(), 2);
    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return;
    QVERIFY(QDir().mkpath(directory));
    const QString file = QDir(directory).filePath(
        QStringLiteral("startup_splash_%1x%2.png").arg(size.width()).arg(size.height()));
    QVERIFY(app.grab().save(file));
}

void TestNorvaneApp::firstWindowFitsItsScreen_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<std::optional<QSize>>("remembered");
    QTest::addColumn<QRect>("geometry");

    QTest::newRow("1024x768: the preferred size does not fit, the screen less its margin")
        << QRect(0, 0, 1024, 768) << std::optional<QSize>() << QRect(16, 16, 992, 736);
    QTest::newRow("1920x1080 under a top panel: the preferred size, centred")
        << QRect(0, 32, 1920, 1048) << std::optional<QSize>() << QRect(320, 156, 1280, 800);
    QTest::newRow("a second screen to the right: centred on it")
        << QRect(1920, 0, 1280, 1024) << std::optional<QSize>() << QRect(1936, 112, 1248, 800);
    QTest::newRow("the size it was left at")
        << QRect(0, 0, 1920, 1080) << std::optional(QSize(1100, 700)) << QRect(410, 190, 1100, 700);
    QTest::newRow("left larger on a larger screen: within this one")
        << QRect(0, 0, 1024, 768) << std::optional(QSize(3000, 2000)) << QRect(16, 16, 992, 736);
    QTest::newRow("an empty size kept: the preferred one")
        << QRect(0, 0, 1920, 1080) << std::optional(QSize(0, 0)) << QRect(320, 140, 1280, 800);
}

// The first window opens within the screen it opens on, whatever size it prefers or was
// left at.
void TestNorvaneApp::firstWindowFitsItsScreen() {
    QFETCH(QRect, available);
    QFETCH(std::optional<QSize>, remembered);
    QFETCH(QRect, geometry);
    QCOMPARE(FirstWindowPlacement::geometryFor(QSize(1280, 800), available, remembered), geometry);
    QVERIFY(available.contains(geometry));
}

// The window placed at start fits its screen, with the login card in its middle; closed at
// another size, it opens at that size the next time.
void TestNorvaneApp::firstWindowRemembersItsSize() {
    QTemporaryDir dir;
    PreferencesStore::setFilePath(dir.filePath(QStringLiteral("prefs.ini")));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    {
        NorvaneApp app;
        FirstWindowPlacement::place(&app, QSize(1280, 800));
        QVERIFY(screen.contains(app.geometry()));
        QCOMPARE(app.size(), FirstWindowPlacement::geometryFor(QSize(1280, 800), screen, std::nullopt).size());
        // The login as a 1024x768 screen shows it: the card in the middle, no sideways scroll.
        app.resize(FirstWindowPlacement::geometryFor(QSize(1280, 800), QRect(0, 0, 1024, 768), std::nullopt).size());
        app.show();
        QVERIFY(QTest::qWaitForWindowExposed(&app));
        QVERIFY(passStartup(app));
        auto* card = app.findChild<QWidget*>(QStringLiteral("loginCard"));
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        TestSupport::settleEvents();
        const QPoint centre = card->mapTo(&app, card->rect().center());
        QVERIFY2(qAbs(centre.x() - app.width() / 2) <= 2, qPrintable(QString::number(centre.x())));
        QVERIFY2(qAbs(centre.y() - app.height() / 2) <= 2, qPrintable(QString::number(centre.y())));
        for (const QScrollBar* bar : app.findChildren<QScrollBar*>()) {
            if (bar->orientation() == Qt::Horizontal)
                QVERIFY(!bar->isVisible());
        }
        QVERIFY(TestSupport::saveScreenshot(&app, QStringLiteral("first_window_1024x768.png")));
        app.resize(700, 520);
        app.close();
    }
    QCOMPARE(FirstWindowPlacement::rememberedSize(), std::optional(QSize(700, 520)));
    {
        NorvaneApp again;
        FirstWindowPlacement::place(&again, QSize(1280, 800));
        QCOMPARE(again.size(), QSize(700, 520).boundedTo(screen.size() - QSize(32, 32)));
    }
    PreferencesStore::setFilePath({});
}

QTEST_MAIN(TestNorvaneApp)
#include "tst_norvane_app.moc"
