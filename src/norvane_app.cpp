#include "norvane_app.h"

#include <QCoro/QCoroSignal>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRadialGradient>
#include <QStackedWidget>
#include <QTranslator>
#include <QVBoxLayout>
#include <chrono>
#include <exception>
#include <numbers>
#include <utility>

#include "pos/models/pos_locale.h"
#include "pos/models/pos_locale_controller.h"
#include "pos/screen/config/config_screen.h"
#include "pos/services/texts/pos_translation_assets.h"
#include "screens/config_page.h"
#include "screens/login_screen.h"
#include "services/clock_timer.h"
#include "services/norvane_config.h"
#include "services/norvane_exception.h"
#include "services/norvane_log.h"
#include "services/norvane_service.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

namespace {

// One decorative "loading" word of the splash: its left edge and vertical centre sit at the
// given fractions of the splash's width and height, and it is turned by `angle` (radians,
// clockwise on screen) about that point.
struct LoadingWord {
    const char16_t* text;
    double x;
    double y;
    double angle;
    double pointSize;
    double opacity;
};

// Drawn in this order, later words over earlier ones. They stay in the bands above and
// below the mark, which keeps the middle of the page clear at every window size.
constexpr LoadingWord loadingWords[] = {
    {u"Loading...", 0.06, 0.09, -0.06, 20, 0.20},
    {u"Cargando...", 0.56, 0.07, 0.05, 16, 0.16},
    {u"Carregant...", 0.30, 0.19, -0.03, 18, 0.14},
    {u"Chargement...", 0.63, 0.23, -0.07, 17, 0.18},
    {u"Caricamento...", 0.05, 0.29, 0.04, 15, 0.14},
    {u"A carregar...", 0.33, 0.79, -0.04, 34, 1.00},
    {u"Laden...", 0.74, 0.70, 0.06, 18, 0.18},
    {u"Wird geladen...", 0.06, 0.91, 0.03, 16, 0.16},
    {u"Kargatzen...", 0.63, 0.92, -0.05, 19, 0.20},
    {u"\u00C1 l\u00F3d\u00E1il...", 0.76, 0.14, 0.05, 16, 0.16},
};

// The product's mark: a capital "N" on a rounded square of the primary colour.
struct StartupMark {
    static void paint(QPainter& painter, const QRectF& square, const QFont& baseFont) {
        painter.save();
        painter.setPen(Qt::NoPen);

        QColor shadow = NorvaneTheme::primary().darker(160);
        shadow.setAlpha(40);
        painter.setBrush(shadow);
        const qreal radius = square.width() * 0.24;
        painter.drawRoundedRect(square.translated(0, square.height() * 0.04), radius, radius);

        QLinearGradient fill(square.topLeft(), square.bottomRight());
        fill.setColorAt(0, NorvaneTheme::primary().lighter(118));
        fill.setColorAt(1, NorvaneTheme::primary());
        painter.setBrush(fill);
        painter.drawRoundedRect(square, radius, radius);

        QFont letter = baseFont;
        letter.setPixelSize(qRound(square.height() * 0.62));
        letter.setWeight(QFont::Bold);
        painter.setFont(letter);
        painter.setPen(NorvaneTheme::onPrimary());
        const QFontMetricsF metrics(letter);
        const QRectF ink = metrics.tightBoundingRect(QStringLiteral("N"));
        // Centre the letter's ink, not its line box, inside the square.
        const QPointF baseline(square.center().x() - ink.center().x(),
                               square.center().y() - ink.center().y());
        painter.drawText(baseline, QStringLiteral("N"));
        painter.restore();
    }
};

// The page shown while the program starts: the mark, the name below it and the loading
// words around them. It has no controls and takes no input.
class StartupSplash : public QWidget {
    Q_OBJECT

public:
    explicit StartupSplash(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("startupSplash"));
        setAccessibleName(QStringLiteral("Norvane"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    bool hasPainted() const { return m_painted; }

signals:
    // Emitted once, when the first frame of the splash has been drawn.
    void firstFramePainted();

protected:
    void paintEvent(QPaintEvent*) override {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            paintBackground(painter);
            const QRectF mark = markSquare();
            StartupMark::paint(painter, mark, font());
            paintTitle(painter, mark);
            for (const LoadingWord& word : loadingWords) {
                paintWord(painter, word);
            }
        }
        if (!m_painted) {
            m_painted = true;
            emit firstFramePainted();
        }
    }

private:
    QRectF markSquare() const {
        const qreal side = qBound(88.0, std::min(width(), height()) * 0.2, 168.0);
        const qreal titleHeight = side * 0.42;
        const qreal blockHeight = side + side * 0.16 + titleHeight;
        const qreal top = height() * 0.48 - blockHeight / 2;
        return QRectF(width() / 2.0 - side / 2, top, side, side);
    }

    void paintBackground(QPainter& painter) const {
        painter.fillRect(rect(), NorvaneTheme::surface());
        const QPointF centre = markSquare().center();
        QRadialGradient glow(centre, std::max(width(), height()) * 0.55);
        QColor tint = NorvaneTheme::primaryContainer();
        tint.setAlpha(60);
        glow.setColorAt(0, tint);
        tint.setAlpha(0);
        glow.setColorAt(1, tint);
        painter.fillRect(rect(), glow);
    }

    void paintTitle(QPainter& painter, const QRectF& mark) const {
        QFont title = font();
        title.setPixelSize(qRound(mark.height() * 0.26));
        title.setWeight(QFont::DemiBold);
        title.setLetterSpacing(QFont::PercentageSpacing, 104);
        painter.setFont(title);
        painter.setPen(NorvaneTheme::onSurface());
        const QRectF area(0, mark.bottom() + mark.height() * 0.16, width(), mark.height() * 0.42);
        painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Norvane"));
    }

    void paintWord(QPainter& painter, const LoadingWord& word) const {
        QFont wordFont = font();
        wordFont.setPointSizeF(word.pointSize);
        if (word.opacity >= 1.0) {
            wordFont.setWeight(QFont::DemiBold);
        }
        const QFontMetricsF metrics(wordFont);
        painter.save();
        painter.translate(width() * word.x, height() * word.y);
        painter.rotate(word.angle * 180.0 / std::numbers::pi);
        painter.setOpacity(word.opacity);
        painter.setFont(wordFont);
        painter.setPen(NorvaneTheme::primary());
        // The baseline that puts the middle of the line box on the turning point.
        painter.drawText(QPointF(0, (metrics.ascent() - metrics.descent()) / 2),
                         QString::fromUtf16(word.text));
        painter.restore();
    }

    bool m_painted = false;
};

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

NorvaneApp::NorvaneApp(QWidget* parent) : QWidget(parent), m_service(new NorvaneService(this)) {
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
    m_splash = new StartupSplash(m_pages);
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

            auto* splash = static_cast<StartupSplash*>(m_splash);
            if (!splash->hasPainted()) {
                connect(splash, &StartupSplash::firstFramePainted, &wake,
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
    m_ready = true;
    emit readyChanged();
}

#include "norvane_app.moc"
