#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

#include "pos/models/locale/pos_locale_controller.h"
#include "screen_test_support.h"
#include "screens/login_screen.h"
#include "screens/workspace_screen.h"
#include "services/norvane_service.h"
#include "stand_in_back_office.h"
#include "stand_in_erp_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

// What the tests of the workspace's screens share: a stand-in back office with the demo
// company over HTTPS, a client service pointed at it, and a window that signs in through
// the login page as a user would. A test class derives from it and calls these from its
// initTestCase/init/cleanup; it installs the stand-in actions it needs between
// newBackOffice() and listenAsDefaultHost().
class WorkspaceTestCase : public QObject {
protected:
    // The theme and a test certificate the client trusts (once per test case).
    void trustCertificate() {
        NorvaneTheme::apply(*qApp);
        TestSupport::trustTestCertificate(m_dir, m_certificate);
    }

    // A new stand-in back office holding the demo company.
    StandInBackOffice& newBackOffice() {
        m_backOffice = std::make_unique<StandInBackOffice>();
        installErpDemoActions(*m_backOffice);
        return *m_backOffice;
    }

    // "solo" may sign in with `password`; the stand-in listens and is the default
    // connection of a preferences file with nothing stored; a new client service.
    [[nodiscard]] bool listenAsDefaultHost(const QString& password) {
        m_backOffice->setPassword(QStringLiteral("solo"), password);
        if (!m_backOffice->listen(m_certificate))
            return false;
        TestSupport::useAsDefaultHost(*m_backOffice);
        TestSupport::forgetStoredPreferences();
        m_service = std::make_unique<NorvaneService>();
        return true;
    }

    // A window of `size` with the login page, signed in as "solo"; the workspace may still
    // be loading. False when the login page or the workspace never came.
    [[nodiscard]] bool signIn(QSize size, const QString& password, LoginScreen* login = nullptr) {
        m_window = std::make_unique<QWidget>();
        m_stack = TestSupport::addPageStack(m_window.get());
        if (!TestSupport::showLoginPage(m_window.get(), m_stack, login ? login : new LoginScreen(m_service.get()),
                                        size))
            return false;
        m_workspace = TestSupport::signInToWorkspace(m_window.get(), m_stack, QStringLiteral("solo"), password);
        return m_workspace != nullptr;
    }

    // The window first, then the service; coroutines still waiting on either end end on
    // the next turns of the event loop, which run here (after the last test nothing else
    // would turn it); then the back office, and the texts follow the device again.
    void closeAll() {
        m_window.reset();
        m_stack = nullptr;
        m_service.reset();
        TestSupport::settleEvents();
        m_backOffice.reset();
        PosLocaleController::followDevice();
    }

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    std::unique_ptr<QWidget> m_window;
    PageStack* m_stack = nullptr;
    QPointer<WorkspaceScreen> m_workspace;
};
