#pragma once

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class NorvaneService;
class PageStack;
class QTranslator;
class StartupSplash;

// The content of the main window. It owns the one back-office client of the run, shows
// the start-up splash while the translations load and for a short while after, and then
// the home page, to which it hands the client.
class NorvaneApp : public QWidget {
    Q_OBJECT

public:
    // Loads the translation files; throws when they cannot be read.
    using TranslationLoader = std::function<QCoro::Task<void>()>;
    // Builds the page shown once start-up is over. The page may keep the client.
    using HomePageFactory = std::function<QWidget*(NorvaneService*)>;

    // How long the splash stays after the translations have loaded and it has been drawn.
    static constexpr std::chrono::milliseconds startupDelay{3000};

    explicit NorvaneApp(QWidget* parent = nullptr);
    // Takes over `drawnSplash`, a start-up splash that has drawn its first frame (the one
    // the executable opens the window with), instead of making its own; the splash's wait
    // then starts at once.
    NorvaneApp(QWidget* parent, QWidget* drawnSplash);
    ~NorvaneApp() override;

    // An empty function restores the default (the translation files of the program's
    // assets; the login screen).
    static void setTranslationLoader(TranslationLoader loader);
    static void setHomePageFactory(HomePageFactory factory);

    // True once the home page has replaced the splash; it never turns false again.
    bool isReady() const { return m_ready; }
    NorvaneService* service() const { return m_service; }

    // The Qt translation file loaded for the standard dialogs (empty for English, Qt's
    // own language).
    QString toolkitTranslationFile() const;

signals:
    void readyChanged();

private:
    QCoro::Task<void> start();
    void showHomePage();
    // Follows the program's locale: its language, the Qt translations of the standard
    // dialogs and the text direction of every page.
    void followLocale();

    NorvaneService* m_service = nullptr;
    PageStack* m_pages = nullptr;
    QWidget* m_splash = nullptr;
    StartupSplash* m_ownSplash = nullptr;  // the splash this object made, while it is shown
    bool m_ready = false;
    std::unique_ptr<QTranslator> m_toolkitTranslator;
};
