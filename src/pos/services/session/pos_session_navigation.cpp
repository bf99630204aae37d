#include "pos/services/session/pos_session_navigation.h"

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

#include "services/base/norvane_log.h"

namespace {

// One run of the handler, awaited by every request that met the expiry meanwhile.
class PendingWarning {
public:
    bool finished() const { return m_finished; }
    void addWaiter(std::coroutine_handle<> waiter) { m_waiters.push_back(waiter); }

    void finish() {
        m_finished = true;
        const std::vector<std::coroutine_handle<>> waiters = std::exchange(m_waiters, {});
        for (const std::coroutine_handle<> waiter : waiters) {
            waiter.resume();
        }
    }

private:
    bool m_finished = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

class PendingWarningAwaiter {
public:
    explicit PendingWarningAwaiter(std::shared_ptr<PendingWarning> pending) : m_pending(std::move(pending)) {}

    bool await_ready() const noexcept { return m_pending->finished(); }
    void await_suspend(std::coroutine_handle<> waiter) { m_pending->addWaiter(waiter); }
    void await_resume() const noexcept {}

private:
    std::shared_ptr<PendingWarning> m_pending;
};

PosSessionNavigation::Handler g_handler;
quint64 g_handlerToken = 0;
quint64 g_lastToken = 0;
std::shared_ptr<PendingWarning> g_pending;

}  // namespace

quint64 PosSessionNavigation::setExpiredHandler(Handler handler) {
    g_handler = std::move(handler);
    g_handlerToken = g_handler ? ++g_lastToken : 0;
    return g_handlerToken;
}

void PosSessionNavigation::clearExpiredHandler(quint64 token) {
    if (token != 0 && token == g_handlerToken) {
        g_handler = nullptr;
        g_handlerToken = 0;
    }
}

PosSessionNavigation::Handler PosSessionNavigation::expiredHandler() { return g_handler; }

bool PosSessionNavigation::warningPending() { return g_pending != nullptr; }

QCoro::Task<void> PosSessionNavigation::showWarning() {
    // A copy: the page may clear the slot while its handler runs.
    const Handler handler = g_handler;
    if (!handler) {
        co_return;
    }
    QCoro::Task<void> handled = handler();
    co_await handled;
}

namespace {

QCoro::Task<void> runWarning(std::shared_ptr<PendingWarning> pending, QCoro::Task<void> shown) {
    try {
        co_await shown;
    } catch (...) {
        qCWarning(lcPos).noquote() << "return to the login failed:" << NorvaneLog::currentFailure();
        // The expiry has been handled as far as it could be; the requests still fail.
    }
    if (g_pending == pending) {
        g_pending.reset();
    }
    pending->finish();
}

}  // namespace

QCoro::Task<void> PosSessionNavigation::warnAndReturnToLogin() {
    std::shared_ptr<PendingWarning> pending = g_pending;
    if (!pending) {
        pending = std::make_shared<PendingWarning>();
        g_pending = pending;
        // Runs on its own; it may even have finished when this returns.
        runWarning(pending, showWarning());
    }
    PendingWarningAwaiter waiting(pending);
    co_await waiting;
}
