#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <optional>

#include "pos/models/app_config.h"
#include "pos/models/global_data.h"
#include "services/norvane_session.h"

class ClassicWorkspace;
class PosSpeechEngine;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The point of sale as a page of the workspace: a top bar with the way back and the
// company, and below it the till of the device's terminal kind. The page makes the POS
// session record of the login session once, reads the device configuration and puts
// the whole program into the POS language (the configured one, else the session's), and
// lets in only the users the access rule admits.
//
// While it lives it is the page that an expired POS session closes: every dialog and page
// above it first, then itself with the result true. Any other way out ends it without a
// result. The workspace that opened it puts the language back.
class EmbeddedPosScreen : public QWidget {
    Q_OBJECT

public:
    // What the body shows.
    enum class View { loading, failed, denied, till };

    EmbeddedPosScreen(NorvaneSession session, QUrl address, QWidget* parent = nullptr);
    // With the speech engine that its configuration screen uses (tests pass a fake one;
    // none: the device's).
    EmbeddedPosScreen(NorvaneSession session, QUrl address, std::shared_ptr<PosSpeechEngine> speechEngine,
                      QWidget* parent = nullptr);
    ~EmbeddedPosScreen() override;

    QString title() const;
    const GlobalData& data() const { return m_data; }
    View view() const { return m_view; }
    // The configuration of the last completed load (none: nothing stored, or not loaded).
    const std::optional<AppConfig>& config() const { return m_config; }
    // The till on show or kept under the progress indicator, else nullptr.
    ClassicWorkspace* till() const;
    // The result the page closed with; none while open and after a normal way out.
    std::optional<bool> result() const { return m_result; }

    // Closes the page with `result` (PageStack::closePage); finished() comes first. A page
    // closes once.
    void finish(std::optional<bool> result = std::nullopt);

signals:
    // The page is closing; result() holds its result.
    void finished();
    // A configuration load has ended and the body shows its outcome.
    void configLoaded();

private:
    void reloadConfig();
    QCoro::Task<void> loadConfig(quint64 generation);
    void applyLanguage(const std::optional<AppConfig>& config) const;
    QCoro::Task<void> configure();
    // The expiry handler of this page: closes it, once, if it is still there.
    static QCoro::Task<void> expiredHandler(QPointer<EmbeddedPosScreen> page);
    // Closes the dialogs of this page and of the pages above it, the pages above it and
    // then this page with true.
    void closeForExpiry();
    void build();
    void retranslate();

    NorvaneSession m_session;
    QUrl m_address;
    std::shared_ptr<PosSpeechEngine> m_speechEngine;
    GlobalData m_data;
    std::optional<AppConfig> m_config;
    quint64 m_configGeneration = 0;
    quint64 m_handlerToken = 0;
    View m_view = View::loading;
    std::optional<bool> m_result;
    bool m_finished = false;

    QToolButton* m_back = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_failedView = nullptr;
    QLabel* m_failedText = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_deniedText = nullptr;
    QPointer<ClassicWorkspace> m_till;
};
