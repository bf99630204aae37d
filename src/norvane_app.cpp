#include "norvane_app.h"

#include <QCoro/QCoroSignal>
#include <QGuiApplication>
#include <QPointer>
#include <QTranslator>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <utility>

#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/config/config_screen.h"
#include "pos/services/texts/pos_translation_assets.h"
#include "screens/config_page.h"
#include "screens/login_screen.h"
#include "services/base/norvane_config.h"
#include "services/base/norvane_log.h"
#include "services/clock_timer.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "startup/startup_splash.h"
#include "widgets/page_stack.h"

namespace {

NorvaneApp::TranslationLoader& translationLoaderHook() {
    static NorvaneApp::TranslationLoader loader;
    return loader;
}

NorvaneApp::HomePageFactory& homePageFactoryHook() {
    static NorvaneApp::HomePageFactory factory;
    return factory;
}

// The text of the exception being handled, for the console.
QString currentExceptionText() {
    try {
        throw;
    } catch (const NorvaneException& e) {
        return QStringLiteral("%1 (%2)").arg(e.rawMessage(), e.code());
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

NorvaneApp::NorvaneApp(QWidget* parent) : NorvaneApp(parent, nullptr) {}

NorvaneApp::NorvaneApp(QWidget* parent, QWidget* drawnSplash)
    : QWidget(parent), m_service(new NorvaneService(this)) {
    setWindowTitle(QStringLiteral("Norvane"));
    m_service->endpoint = NorvaneConfig::api();

    // "Configuração" on the login opens the device settings as a full page; the login
    // reads the saved connections again once it closes.
    // A back arrow above it leaves without saving.
    LoginScreen::setConfigScreenFactory([]() -> QWidget* {
        return ConfigPage::build(QStringLiteral("loginConfigPage"), QStringLiteral("Voltar"),
                                 QStringLiteral("Configuração"), new ConfigScreen);
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new PageStack(this);
    layout->addWidget(m_pages);
    if (drawnSplash) {
        m_splash = drawnSplash;
    } else {
        m_ownSplash = new StartupSplash(m_pages);
        m_splash = m_ownSplash;
    }
    m_pages->addWidget(m_splash);

    connect(PosLocaleController::instance(), &PosLocaleController::currentChanged, this,
            &NorvaneApp::followLocale);
    followLocale();
    start();
}

NorvaneApp::~NorvaneApp() {
    m_service->close();
    if (m_toolkitTranslator)
        QCoreApplication::removeTranslator(m_toolkitTranslator.get());
}

void NorvaneApp::setTranslationLoader(TranslationLoader loader) {
    translationLoaderHook() = std::move(loader);
}

void NorvaneApp::setHomePageFactory(HomePageFactory factory) { homePageFactoryHook() = std::move(factory); }

void NorvaneApp::followLocale() {
    const std::optional<LocaleId> current = PosLocaleController::current();
    const LocaleId effective = current ? *current : PosLocaleController::deviceLocale();
    const PosLocaleDefinition& definition = PosLocaleCatalog::resolveLocale(effective);

    const QLocale locale = effective.toQLocale();
    QLocale::setDefault(locale);
    setLocale(locale);

    // Qt's own dialogs, pickers and text fields speak the nearest language Qt has.
    if (m_toolkitTranslator) {
        QCoreApplication::removeTranslator(m_toolkitTranslator.get());
        m_toolkitTranslator.reset();
    }
    const LocaleId material = PosLocaleCatalog::materialLocale(effective.toLanguageTag());
    if (material.language != u"en") {
        auto translator = std::make_unique<QTranslator>();
        if (translator->load(material.toQLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                             PosLocaleCatalog::toolkitTranslationsPath())) {
            QCoreApplication::installTranslator(translator.get());
            m_toolkitTranslator = std::move(translator);
        }
    }

    QGuiApplication::setLayoutDirection(definition.rtl ? Qt::RightToLeft : Qt::LeftToRight);
}

QString NorvaneApp::toolkitTranslationFile() const {
    return m_toolkitTranslator ? m_toolkitTranslator->filePath() : QString();
}

QCoro::Task<void> NorvaneApp::start() {
    QPointer<NorvaneApp> self(this);
    try {
        bool loadFailed = false;
        QString loadError;
        try {
            // A copy, so that the loader outlives a replacement of the hook while it runs.
            const TranslationLoader loader = translationLoaderHook();
            if (loader) {
                co_await loader();
            } else {
                co_await PosTranslationAssets::load();
            }
        } catch (...) {
            loadFailed = true;
            loadError = currentExceptionText();
        }

        if (self) {
            // Every wait below also ends when this widget goes away; the timer belongs to
            // this frame, so nothing is left waiting on a destroyed object.
            // The wait runs on the program's clock, which a test moves by hand.
            ClockTimer wake;
            wake.setSingleShot(true);
            // A coarse timer may fire up to 5 % early; the splash stays the whole delay.
            wake.setTimerType(Qt::PreciseTimer);
            connect(this, &QObject::destroyed, &wake, [&wake] { wake.start(std::chrono::milliseconds(0)); });

            // (A splash taken over has been drawn already.)
            if (m_ownSplash && !m_ownSplash->hasPainted()) {
                connect(m_ownSplash, &StartupSplash::firstFramePainted, &wake,
                        [&wake] { wake.start(std::chrono::milliseconds(0)); });
                wake.start(std::chrono::hours(24));
                auto painted = qCoro(&wake, &ClockTimer::timeout);
                co_await painted;
            }
            if (self) {
                wake.start(startupDelay);
                auto waited = qCoro(&wake, &ClockTimer::timeout);
                co_await waited;
            }
            if (self) {
                showHomePage();
            }
        }

        // A failed load is reported only now, once the home page is up. It is not thrown
        // again: nothing above the event loop would catch it and the program would end.
        if (loadFailed) {
            qCWarning(lcApp, "Translation files could not be loaded: %s", qUtf8Printable(loadError));
        }
    } catch (...) {
        qCWarning(lcApp, "Start-up failed: %s", qUtf8Printable(currentExceptionText()));
    }
}

void NorvaneApp::showHomePage() {
    const HomePageFactory factory = homePageFactoryHook();
    QWidget* page = factory ? factory(m_service) : new LoginScreen(m_service);
    if (!page) {
        page = new QWidget;  // a missing page becomes an empty box
    }
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    m_pages->removeWidget(m_splash);
    m_splash->deleteLater();
    m_splash = nullptr;
    m_ownSplash = nullptr;
    m_ready = true;
    emit readyChanged();
}

