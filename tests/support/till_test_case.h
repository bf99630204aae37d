#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>

#include "manual_clock.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/services/config/preferences_store.h"
#include "pos_test_support.h"
#include "screen_test_setup.h"
#include "screen_test_support.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "widgets/norvane_theme.h"
#include "widgets/page_stack.h"

// What the tests of the till's screens share: a stand-in back office over HTTPS, the
// program's clock standing at 2026-12-20 12:30, a preferences file of each test's own and
// a window of the canvas's size holding a page stack, where the till opens as it does on
// the POS page. A test class derives from it and calls these from its initTestCase / init /
// cleanup / cleanupTestCase; it installs the stand-in actions it needs between
// newBackOffice() and start().
class TillTestCase : public QObject {
protected:
    // The theme, a test certificate the client trusts, a Portuguese device.
    void trustCertificate() {
        NorvaneTheme::apply(*qApp);
        TestSupport::trustTestCertificate(m_dir, m_certificate);
        PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
    }

    // A new stand-in back office, with no actions yet, and a new preferences file.
    StandInBackOffice& newBackOffice() {
        PreferencesStore::setFilePath(m_dir.filePath(QStringLiteral("prefs-%1.ini").arg(++m_store)));
        m_backOffice = std::make_unique<StandInBackOffice>();
        return *m_backOffice;
    }

    // The stand-in listens; the clock and the window (not shown yet). False when the
    // stand-in could not listen.
    [[nodiscard]] bool start() {
        if (!m_backOffice->listen(m_certificate))
            return false;
        m_clock = std::make_unique<ManualClock>(QDateTime(QDate(2026, 12, 20), QTime(12, 30), Qt::LocalTime));
        m_window = std::make_unique<QWidget>();
        m_stack = TestSupport::addPageStack(m_window.get());
        m_window->resize(970, 600);
        return true;
    }

    // A till of `terminal` on the demo company, shown and started; nullptr when it did
    // not start in time.
    ClassicWorkspace* showTill(PosTerminal terminal, ClassicWorkspace::ExitCallback onExit = [] {},
                               ClassicWorkspace::ConfigureCallback onConfigure = [] { return configured(); }) {
        const GlobalData data = TestSupport::demoPosData(*m_backOffice);
        m_till = new ClassicWorkspace(terminal, data, terminal, std::move(onExit), std::move(onConfigure));
        m_stack->addWidget(m_till);
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return nullptr;
        if (!QTest::qWaitFor([this] { return m_till && m_till->isStarted() && !m_till->isLoading(); }, 10000))
            return nullptr;
        return m_till;
    }

    // The window with the till first; what its steps left for the event loop ends; then
    // the clock and the back office, and the texts follow the device again.
    void closeAll() {
        m_window.reset();
        m_stack = nullptr;
        TestSupport::settleEvents();
        m_clock.reset();
        m_backOffice.reset();
        PosLocaleController::followDevice();
    }

    // The defaults back for the next test case.
    void forgetDevice() {
        PreferencesStore::setFilePath({});
        PosLocaleController::setDeviceLocale(std::nullopt);
    }

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<QWidget> m_window;
    PageStack* m_stack = nullptr;
    QPointer<ClassicWorkspace> m_till;

private:
    static QCoro::Task<void> configured() { co_return; }
    int m_store = 0;
};
