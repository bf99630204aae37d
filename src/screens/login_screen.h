#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/connection_config.h"
#include "services/norvane_session.h"

class BusyIndicator;
class NorvaneService;
class QBoxLayout;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The first page after the splash: the user picks a saved connection, types a user name
// and a password and enters; with several companies a dialog asks which one. The chosen
// session and the client go to the workspace, pushed over this page, which returns here
// when it is closed. Its labels are fixed Portuguese texts; only its errors follow the
// interface language.
class LoginScreen : public QWidget {
    Q_OBJECT

public:
    // Builds the page shown once the user has entered a company.
    using WorkspaceFactory = std::function<QWidget*(NorvaneService*, const NorvaneSession&)>;
    // Builds the configuration page (nullptr: none in this program).
    using ConfigScreenFactory = std::function<QWidget*()>;

    // Above this width the logo stands to the left of the form, else above it.
    static constexpr int sideBySideWidth = 756;

    explicit LoginScreen(NorvaneService* service, QWidget* parent = nullptr);

    // An empty function restores the default.
    static void setWorkspaceFactory(WorkspaceFactory factory);
    static void setConfigScreenFactory(ConfigScreenFactory factory);

    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    const ConnectionConfig& connections() const { return m_connections; }
    std::optional<QString> errorText() const { return m_error; }

signals:
    // The connection list has been loaded (or failed to load) and the page redrawn.
    void configurationLoaded();
    // A login has ended and the page is idle again.
    void loginFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<void> loadConfiguration();
    QCoro::Task<void> changeConnection(QString id);
    QCoro::Task<void> login(bool demo = false);
    QCoro::Task<void> configure();
    QCoro::Task<std::optional<NorvaneSession>> chooseCompany(QList<NorvaneSession> sessions);

    bool validate();
    // Empties the password field for good and hides its text again.
    void forgetPassword();
    void pointClientAtActiveConnection();
    void refresh();
    void updateLayoutDirection();

    NorvaneService* m_service;
    ConnectionConfig m_connections = ConnectionConfig::defaults();
    bool m_busy = false;
    bool m_loaded = false;
    bool m_hidePassword = true;
    std::optional<QString> m_error;

    QBoxLayout* m_cardLayout = nullptr;
    QLabel* m_logo = nullptr;
    QWidget* m_connectionRow = nullptr;
    QComboBox* m_connection = nullptr;
    QLineEdit* m_user = nullptr;
    QLabel* m_userError = nullptr;
    QLineEdit* m_password = nullptr;
    QAction* m_togglePassword = nullptr;
    QLabel* m_passwordError = nullptr;
    QLabel* m_errorLabel = nullptr;
    QPushButton* m_signIn = nullptr;
    BusyIndicator* m_signInBusy = nullptr;
    QPushButton* m_demo = nullptr;
    QPushButton* m_configure = nullptr;
    QPushButton* m_exit = nullptr;
};
