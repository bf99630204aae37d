/*
 * Signs a user in and opens the workspace over the login form. It reads the saved connections,
 * points the service's endpoint at the active one and, after a login that does not give exactly
 * one session, asks for the company. The state lives in a few members, such as m_connections,
 * m_loaded, m_busy and m_error, and refresh() writes it to the widgets, so a change to one of them
 * shows only after a refresh(). The long operations are coroutines that hold QPointers and test
 * them after waiting, because the screen may be destroyed meanwhile. The two factories are static,
 * so one setting serves every login screen.
 */
#include "screens/login_screen.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <utility>

#include "pos/models/locale/pos_locale_controller.h"
#include "screens/workspace_screen.h"
#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"
#include "widgets/widget_await.h"

namespace {

// A static inside a function is created at the first call, so the factory can be set early without
// depending on the order in which globals are initialised. It starts empty, which buildWorkspace()
// takes as a request for the WorkspaceScreen.
LoginScreen::WorkspaceFactory& workspaceFactoryHook() {
    static LoginScreen::WorkspaceFactory factory;
    return factory;
}

// Empty until set, and an empty one turns the configuration button off in refresh() and makes
// configure() return at once.
LoginScreen::ConfigScreenFactory& configScreenFactoryHook() {
    static LoginScreen::ConfigScreenFactory factory;
    return factory;
}

QWidget* buildWorkspace(NorvaneService* service, const NorvaneSession& session) {
    // Works on a copy, so a factory that is replaced while it runs stays valid to the end of the
    // call. A factory that returns null still yields an empty page, so the caller always has a
    // widget to show.
    const LoginScreen::WorkspaceFactory factory = workspaceFactoryHook();
    QWidget* page = factory ? factory(service, session) : new WorkspaceScreen(service, session);
    return page ? page : new QWidget;
}

// The height of one row of the opened connection list.
constexpr int connectionRowHeight = 32;

}  // namespace

LoginScreen::LoginScreen(NorvaneService* service, QWidget* parent) : QWidget(parent), m_service(service) {
    setObjectName(QStringLiteral("loginScreen"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow with the viewport, which keeps the card centred in a large window;
    // when the window is smaller than the card, the area scrolls.
    scroll->setWidgetResizable(true);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* centred = new QGridLayout(content);
    centred->setContentsMargins(24, 24, 24, 24);
    scroll->setWidget(content);

    auto* card = new QFrame(content);
    card->setObjectName(QStringLiteral("loginCard"));
    // The selector names the card, so its border and background do not spread to the widgets
    // inside. darker(108) divides the colour's brightness by 1.08, which makes the border about 7
    // percent darker than the surface variant.
    card->setStyleSheet(
        QStringLiteral("#loginCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(NorvaneTheme::surface().name(), NorvaneTheme::surfaceVariant().darker(108).name()));
    centred->addWidget(card, 0, 0, Qt::AlignCenter);

    // A plain QBoxLayout, because its direction can be switched later. The direction given here is
    // provisional: updateLayoutDirection() sets the one that fits the width.
    m_cardLayout = new QBoxLayout(QBoxLayout::LeftToRight, card);
    m_cardLayout->setContentsMargins(32, 32, 32, 32);
    m_cardLayout->setSpacing(32);

    m_logo = new QLabel(card);
    m_logo->setObjectName(QStringLiteral("logo"));
    m_logo->setAccessibleName(QStringLiteral("Norvane"));
    // Read as the PNG it is, without guessing its format: guessing loads every image
    // format plugin before the first window shows.
    QImageReader logo(QStringLiteral(":/assets/logo-nv.png"), "png");
    logo.setAutoDetectImageFormat(false);
    // The image is fitted into 160 by 160 with its proportions kept: one of 320 by 200 would
    // become 160 by 100.
    m_logo->setPixmap(QPixmap::fromImage(logo.read()).scaled(160, 160, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_logo->setAlignment(Qt::AlignCenter);
    m_cardLayout->addWidget(m_logo, 0, Qt::AlignCenter);

    auto* form = new QWidget(card);
    form->setObjectName(QStringLiteral("loginForm"));
    form->setFixedWidth(360);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_cardLayout->addWidget(form, 0, Qt::AlignCenter);

    auto* title = NorvaneTheme::heading(QStringLiteral("Norvane"), 1.8, form);
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(8);

    // A widget of its own for label and list, so refresh() can hide both with one call.
    m_connectionRow = new QWidget(form);
    auto* connectionLayout = new QVBoxLayout(m_connectionRow);
    connectionLayout->setContentsMargins(0, 0, 0, 0);
    connectionLayout->setSpacing(4);
    auto* connectionLabel = new QLabel(QStringLiteral("Configuração"), m_connectionRow);
    connectionLabel->setTextFormat(Qt::PlainText);
    connectionLayout->addWidget(connectionLabel);
    m_connection = new QComboBox(m_connectionRow);
    m_connection->setObjectName(QStringLiteral("connection"));
    // A list that opens below the field, with rows as tall as the field, showing every
    // saved connection at once (the style's own popup covers the field with short rows).
    m_connection->setItemDelegate(new QStyledItemDelegate(m_connection));
    // The item rule takes effect through the QStyledItemDelegate set above; a combo box's default
    // delegate does not apply it. The %1 becomes 32, giving rows at least 32 pixels high.
    m_connection->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"
                                               "QComboBox QAbstractItemView::item { min-height: %1px; "
                                               "padding: 0px 8px; }")
                                    .arg(connectionRowHeight));
    // Up to 12 connections show without scrolling. The limit counts because the style sheet turns
    // off the style's own popup, for which Qt ignores it.
    m_connection->setMaxVisibleItems(12);
    connectionLabel->setBuddy(m_connection);
    connectionLayout->addWidget(m_connection);
    column->addWidget(m_connectionRow);
    // activated comes only from a choice by the user, not from the refilling in refresh(). Picking
    // the connection that is already active saves nothing.
    connect(m_connection, &QComboBox::activated, this, [this](int index) {
        const QString id = m_connection->itemData(index).toString();
        if (id != m_connections.active().id)
            changeConnection(id);
    });

    m_user = new QLineEdit(form);
    m_user->setObjectName(QStringLiteral("userName"));
    m_user->setPlaceholderText(QStringLiteral("E-mail"));
    m_user->setAccessibleName(QStringLiteral("E-mail"));
    m_user->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase |
                                Qt::ImhNoPredictiveText);
    m_user->addAction(NorvaneIcons::mail(NorvaneTheme::outline()), QLineEdit::LeadingPosition);
    column->addWidget(m_user);
    m_userError = NorvaneTheme::errorLine(form, QStringLiteral("userNameError"));
    column->addWidget(m_userError);
    // m_password is created further down; the lambda reads the member only when Enter is pressed,
    // so the order does not matter.
    connect(m_user, &QLineEdit::returnPressed, this, [this] { m_password->setFocus(); });

    m_password = new QLineEdit(form);
    m_password->setObjectName(QStringLiteral("password"));
    m_password->setPlaceholderText(QStringLiteral("Palavra passe"));
    m_password->setAccessibleName(QStringLiteral("Palavra passe"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText |
                                    Qt::ImhSensitiveData);
    m_password->addAction(NorvaneIcons::lock(NorvaneTheme::outline()), QLineEdit::LeadingPosition);
    m_togglePassword =
        m_password->addAction(NorvaneIcons::eye(NorvaneTheme::outline()), QLineEdit::TrailingPosition);
    m_togglePassword->setObjectName(QStringLiteral("togglePassword"));
    // Only flips the flag; refresh() derives the echo mode, the icon and the tooltip from it, so
    // the three can't disagree.
    connect(m_togglePassword, &QAction::triggered, this, [this] {
        m_hidePassword = !m_hidePassword;
        refresh();
    });
    column->addWidget(m_password);
    m_passwordError = NorvaneTheme::errorLine(form, QStringLiteral("passwordError"));
    column->addWidget(m_passwordError);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. Nobody receives its exceptions then, which is why login() turns failures into
    // m_error itself.
    connect(m_password, &QLineEdit::returnPressed, this, [this] { login(); });

    m_errorLabel = NorvaneTheme::errorLine(form, QStringLiteral("loginError"));
    column->addWidget(m_errorLabel);
    column->addSpacing(8);

    m_signIn = new QPushButton(QStringLiteral("Entrar"), form);
    m_signIn->setObjectName(QStringLiteral("signIn"));
    m_signIn->setMinimumHeight(40);
    // A layout inside the button centres the busy indicator on it; refresh() empties the button's
    // text while the indicator shows.
    auto* signInLayout = new QHBoxLayout(m_signIn);
    signInLayout->setContentsMargins(0, 0, 0, 0);
    m_signInBusy = new BusyIndicator(m_signIn);
    m_signInBusy->setColour(NorvaneTheme::onPrimary());
    m_signInBusy->hide();
    signInLayout->addWidget(m_signInBusy, 0, Qt::AlignCenter);
    column->addWidget(m_signIn);
    connect(m_signIn, &QPushButton::clicked, this, [this] { login(); });

    m_demo = new QPushButton(QStringLiteral("Teste"), form);
    m_demo->setObjectName(QStringLiteral("demo"));
    m_demo->setProperty("variant", QStringLiteral("outlined"));
    m_demo->setMinimumHeight(40);
    column->addWidget(m_demo);
    connect(m_demo, &QPushButton::clicked, this, [this] { login(true); });

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_configure = new QPushButton(NorvaneIcons::settings(NorvaneTheme::primary()),
                                  QStringLiteral("Configuração"), form);
    m_configure->setObjectName(QStringLiteral("configure"));
    m_configure->setProperty("variant", QStringLiteral("text"));
    connect(m_configure, &QPushButton::clicked, this, [this] { configure(); });
    actions->addWidget(m_configure);
    actions->addStretch(1);
    m_exit = new QPushButton(NorvaneIcons::logout(NorvaneTheme::primary()), QStringLiteral("Sair"), form);
    m_exit->setObjectName(QStringLiteral("exit"));
    m_exit->setProperty("variant", QStringLiteral("text"));
    connect(m_exit, &QPushButton::clicked, this, [this] { window()->close(); });
    actions->addWidget(m_exit);
    column->addLayout(actions);

    setTabOrder(m_connection, m_user);
    setTabOrder(m_user, m_password);
    setTabOrder(m_password, m_signIn);
    setTabOrder(m_signIn, m_demo);

    // Puts the widgets into a consistent state before anything is loaded. Sign-in and demo need
    // m_loaded, which loadConfiguration() sets when it succeeds.
    refresh();
    updateLayoutDirection();
    m_user->setFocus();
    loadConfiguration();
}

void LoginScreen::setWorkspaceFactory(WorkspaceFactory factory) {
    workspaceFactoryHook() = std::move(factory);
}

void LoginScreen::setConfigScreenFactory(ConfigScreenFactory factory) {
    // A screen that already exists takes notice of the change at its next refresh(), so the
    // factory is best set before the screen is created.
    configScreenFactoryHook() = std::move(factory);
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateLayoutDirection();
}

void LoginScreen::updateLayoutDirection() {
    // The screen's own width decides, not the card's, so turning the card does not change the
    // answer. A width of exactly sideBySideWidth still stacks the logo above the form.
    const QBoxLayout::Direction direction =
        width() > sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_cardLayout->direction() != direction)
        m_cardLayout->setDirection(direction);
}

void LoginScreen::forgetPassword() {
    // setText, unlike clear, also drops the field's undo history, which would otherwise
    // bring the password back.
    m_password->setText(QString());
    // The next password typed is masked again, even if the last user had chosen to see theirs.
    m_hidePassword = true;
    refresh();
}

void LoginScreen::pointClientAtActiveConnection() { m_service->endpoint = m_connections.active().uri(); }

void LoginScreen::refresh() {
    const bool idle = !m_busy;

    // With one connection or none there is nothing to choose, so the row disappears.
    m_connectionRow->setVisible(m_connections.connections.size() > 1);
    {
        // Clearing and refilling the list moves the current index several times; the blocker keeps
        // those signals from listeners until the block ends.
        const QSignalBlocker blocker(m_connection);
        m_connection->clear();
        for (const ApiConnection& connection : m_connections.connections)
            m_connection->addItem(connection.description, connection.id);
        // findData gives -1 for an id that is not in the list, which leaves the field without a
        // selection.
        m_connection->setCurrentIndex(m_connection->findData(m_connections.active().id));
    }
    m_connection->setEnabled(idle);
    m_user->setEnabled(idle);
    m_password->setEnabled(idle);

    m_password->setEchoMode(m_hidePassword ? QLineEdit::Password : QLineEdit::Normal);
    m_togglePassword->setIcon(m_hidePassword ? NorvaneIcons::eye(NorvaneTheme::outline())
                                             : NorvaneIcons::eyeOff(NorvaneTheme::outline()));
    m_togglePassword->setToolTip(m_hidePassword ? QStringLiteral("Mostrar palavra-passe")
                                                : QStringLiteral("Ocultar palavra-passe"));

    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error ? NorvaneErrorText::localize(*m_error) : QString());

    // Both logins need a loaded configuration, since the endpoint comes from it. The exit and the
    // fields wait only for a running login to end.
    m_signIn->setEnabled(idle && m_loaded);
    m_signIn->setText(m_busy ? QString() : QStringLiteral("Entrar"));
    m_signInBusy->setVisible(m_busy);
    m_demo->setEnabled(idle && m_loaded);
    m_configure->setEnabled(idle && bool(configScreenFactoryHook()));
    m_configure->setToolTip(
        configScreenFactoryHook() ? QString() : QStringLiteral("A configuração não está disponível."));
    m_exit->setEnabled(idle);
}

// Runs both checks without stopping at the first failure, so both messages can show together. With
// both fields empty, the first check takes the focus and makes `valid` false; the second shows its
// message but leaves the focus on the e-mail.
bool LoginScreen::validate() {
    bool valid = true;
    const auto check = [&](QLineEdit* field, QLabel* error, bool ok, const QString& message) {
        error->setVisible(!ok);
        error->setText(ok ? QString()
                          : NorvaneErrorText::localize(message, QStringLiteral("INVALID_REQUEST")));
        if (!ok && valid)
            field->setFocus();
        valid = valid && ok;
    };
    check(m_user, m_userError, !m_user->text().trimmed().isEmpty(), QStringLiteral("Indique o utilizador."));
    // A password is tested untrimmed, because blanks may belong to it, while an e-mail of only
    // blanks counts as missing.
    check(m_password, m_passwordError, !m_password->text().isEmpty(),
          QStringLiteral("Indique a palavra-passe."));
    return valid;
}

QCoro::Task<void> LoginScreen::loadConfiguration() {
    QPointer<LoginScreen> self(this);
    try {
        ConnectionConfig loaded = co_await ConnectionConfig::load();
        if (!self)
            co_return;
        // Replaced only after a successful read: if a later reload fails, the connections and
        // m_loaded of the earlier one stay in force. m_error is left alone here, so an error that
        // configure() has just set is shown by the refresh() below.
        m_connections = std::move(loaded);
        pointClientAtActiveConnection();
        m_loaded = true;
        refresh();
    } catch (...) {
        if (!self)
            co_return;
        m_error = NorvaneErrorText::localize(QStringLiteral("Não foi possível ler a configuração."));
        refresh();
    }
    // Sent after success and failure alike, but not when the screen was destroyed during the wait.
    emit configurationLoaded();
}

// Takes the id by value, as the coroutine outlives the caller's string.
QCoro::Task<void> LoginScreen::changeConnection(QString id) {
    QPointer<LoginScreen> self(this);
    // The change is made on a copy and saved first. m_connections takes it over only once the save
    // has succeeded, so a failed save leaves the screen and the endpoint on the previous
    // connection.
    const ConnectionConfig next = m_connections.withActiveId(id);
    try {
        co_await next.save();
        if (!self)
            co_return;
        m_connections = next;
        pointClientAtActiveConnection();
        // The error belonged to the previous connection.
        m_error.reset();
        refresh();
    } catch (...) {
        if (!self)
            co_return;
        m_error = NorvaneErrorText::localize(QStringLiteral("Não foi possível guardar a configuração."));
        refresh();  // shows the previous connection again
    }
}

QCoro::Task<void> LoginScreen::login(bool demo) {
    // The disabled buttons are not enough: Enter in the password field also arrives here, and that
    // field is enabled before the configuration has loaded.
    if (m_busy || !m_loaded)
        co_return;
    if (!demo && !validate())
        co_return;
    // The demo login skips validate(), so messages left by an earlier attempt are hidden here.
    if (demo) {
        m_userError->hide();
        m_passwordError->hide();
    }

    QPointer<LoginScreen> self(this);
    // The service is not owned by this coroutine and may go away during a wait, so it is watched
    // separately from the screen.
    QPointer<NorvaneService> service(m_service);
    // Set before the first wait, so a second call stops at the test above. It stays set while the
    // workspace is shown, which keeps the form disabled until that wait ends.
    m_busy = true;
    m_error.reset();
    refresh();

    try {
        std::optional<NorvaneSession> session;
        pointClientAtActiveConnection();
        if (demo) {
            session = co_await service->login();
        } else {
            // Copies that live in the coroutine for the whole request, whatever happens to the
            // fields.
            const QString user = m_user->text();
            const QString password = m_password->text();
            const QList<NorvaneSession> sessions = co_await service->loginSessions(user, password);
            // The password leaves the field as soon as the service has answered, before the
            // company choice and the workspace. If the call throws, this is skipped and the text
            // stays for another try.
            if (self)
                forgetPassword();
            // A single session is taken without asking. For any other number the dialog decides,
            // and cancelling it leaves `session` empty, so no workspace opens and no error
            // appears.
            if (self && sessions.size() == 1)
                session = sessions.first();
            else if (self)
                session = co_await chooseCompany(sessions);
        }
        if (self && session && service) {
            // Comes before the workspace is built, so that its texts can be made in the session's
            // language.
            PosLocaleController::useAccessLanguageCode(session->languageCode());
            QWidget* workspace = buildWorkspace(service, *session);
            QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(this), workspace);
            co_await shown;
            // Whatever was typed before entering (the demo login sends none) does not
            // wait here for the next user.
            if (self)
                forgetPassword();
        }
    } catch (const NorvaneException& error) {
        if (self)
            m_error = error.message();
    } catch (...) {
        // Not a back-office error: show it as the generic text rather than lose it.
        if (self)
            m_error = NorvaneErrorText::forDisplay(std::current_exception());
    }

    // The endpoint is a public member of a shared service and may have been changed while the
    // workspace was open, so it is set back for the next login. This also runs after a failure.
    if (self && service)
        pointClientAtActiveConnection();
    if (self) {
        // Reached after success, cancellation and error alike. The early returns at the top do not
        // get here, so a refused call sends no loginFinished().
        m_busy = false;
        refresh();
        emit loginFinished();
    }
}

QCoro::Task<std::optional<NorvaneSession>> LoginScreen::chooseCompany(QList<NorvaneSession> sessions) {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("companyChoice"));
    dialog->setWindowTitle(QStringLiteral("Escolha a empresa"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(NorvaneTheme::heading(QStringLiteral("Escolha a empresa"), 1.2, dialog));

    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("companies"));
    // The rows are in the order of `sessions`, and the chosen row is later used as an index into
    // it. Sorting the list would open the wrong company.
    for (const NorvaneSession& session : sessions)
        list->addItem(session.companyDescription());
    layout->addWidget(list);
    int chosen = -1;
    // Captures `chosen` by reference, which holds because the variable lives in the coroutine and
    // the dialog is deleted before the coroutine returns.
    const auto choose = [dialog, list, &chosen](QListWidgetItem* item) {
        chosen = list->row(item);
        dialog->accept();
    };
    // itemClicked serves the mouse and itemActivated the Enter key.
    connect(list, &QListWidget::itemClicked, dialog, choose);
    connect(list, &QListWidget::itemActivated, dialog, choose);

    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog->resize(420, 360);

    // The dialog is a child of the screen and dies with it if that is destroyed during the wait.
    // The guard is then null and the delete does nothing, where deleting through `dialog` would
    // free it twice.
    QPointer<QDialog> guard(dialog);
    const std::optional<int> result = co_await WidgetAwait::finished(dialog);
    delete guard.data();
    // Clicking the second of three companies gives row 1, and 1 < 3, so sessions.at(1) is
    // returned. Cancel and Escape reject the dialog and end in nullopt, as does a wait without a
    // result. No member is touched after the wait, so this holds without the screen.
    if (result == QDialog::Accepted && chosen >= 0 && chosen < sessions.size())
        co_return sessions.at(chosen);
    co_return std::nullopt;
}

QCoro::Task<void> LoginScreen::configure() {
    const ConfigScreenFactory factory = configScreenFactoryHook();
    if (!factory || m_busy)
        co_return;
    QPointer<LoginScreen> self(this);
    try {
        // The factory is called inside the try, so an exception while the page is being built is
        // caught like one from showing it.
        QCoro::Task<void> shown = PageStack::show(QPointer<QWidget>(this), factory());
        co_await shown;
    } catch (...) {
        // The configuration page could not be shown: the login says why.
        if (self)
            m_error = NorvaneErrorText::forDisplay(std::current_exception());
    }
    // Reads the connections again, since they may have been edited, and its refresh() also brings
    // out an error set above.
    if (self)
        loadConfiguration();
}
