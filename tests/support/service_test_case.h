#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <memory>

#include "screen_test_setup.h"
#include "services/norvane_service.h"
#include "services/norvane_session.h"
#include "stand_in_back_office.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"

// What the tests of the back-office steps share: a test certificate the client trusts, a
// stand-in back office over HTTPS, a client service pointed at it and the session of
// "solo". A test class derives from it and calls these from its initTestCase / init /
// cleanup; it installs the stand-in actions it needs between newBackOffice() and listen().
class ServiceTestCase : public QObject {
protected:
    // A test certificate the client trusts (once per test case). A failure fails the test.
    void trustCertificate() { TestSupport::trustTestCertificate(m_dir, m_certificate); }

    // A new stand-in back office with no action installed.
    StandInBackOffice& newBackOffice() {
        m_backOffice = std::make_unique<StandInBackOffice>();
        return *m_backOffice;
    }

    // The stand-in listens; a new client service is pointed at it and "solo" is signed
    // in. False when the stand-in cannot listen.
    [[nodiscard]] bool listen() {
        if (!m_backOffice->listen(m_certificate))
            return false;
        m_service = std::make_unique<NorvaneService>();
        m_service->endpoint = m_backOffice->endpoint();
        m_session = TestSupport::soloSession(*m_backOffice);
        return true;
    }

    // The service first, then the back office.
    void closeAll() {
        m_service.reset();
        m_backOffice.reset();
    }

    QTemporaryDir m_dir;
    TestCertificate m_certificate;
    std::unique_ptr<StandInBackOffice> m_backOffice;
    std::unique_ptr<NorvaneService> m_service;
    NorvaneSession m_session;
};
