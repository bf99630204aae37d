/*
 * Keeps simulated time as a microsecond count and holds started timers in a pending list until the
 * clock is moved past their due times. Each expiry takes its entry off that list first, so a
 * timeout may start or stop timers freely. A timer that is already due when started waits for a
 * queued call, which needs a turn of the event loop, or for the next advance().
 */
#include "manual_clock.h"

#include <QMetaObject>
#include <algorithm>
#include <limits>

ManualClock::ManualClock(QDateTime start) : m_now(start.toMSecsSinceEpoch() * 1000) { Clock::setInstance(this); }

ManualClock::~ManualClock() {
    Clock::setInstance(nullptr);
    for (const Pending& pending : std::as_const(m_pending)) {
        if (pending.timer)
            abandon(pending.timer);
    }
}

void ManualClock::advance(std::chrono::milliseconds step) {
    const qint64 until = m_now + std::chrono::duration_cast<std::chrono::microseconds>(step).count();
    // Searched afresh after each expiry: in a 300 ms step, a timeout at 100 ms that starts a timer
    // due at 200 ms has it fired too.
    for (int next = nextDue(until); next >= 0; next = nextDue(until)) {
        const Pending pending = m_pending.takeAt(next);
        // An overdue entry must not turn time back.
        m_now = std::max(m_now, pending.due);
        if (pending.timer)
            expire(pending.timer);
    }
    m_now = std::max(m_now, until);
}

int ManualClock::runningTimers() const {
    return int(std::count_if(m_pending.cbegin(), m_pending.cend(),
                             [](const Pending& pending) { return !pending.timer.isNull(); }));
}

std::optional<std::chrono::milliseconds> ManualClock::nextTimeout() const {
    const int next = nextDue(std::numeric_limits<qint64>::max());
    if (next < 0)
        return std::nullopt;
    return std::chrono::milliseconds(std::max<qint64>(0, (m_pending.at(next).due - m_now) / 1000));
}

void ManualClock::timerStarted(ClockTimer* timer, qint64 dueMicroseconds) {
    m_pending.append(Pending{timer, dueMicroseconds, ++m_order});
    if (dueMicroseconds <= m_now)
        QMetaObject::invokeMethod(&m_context, [this] { fireDue(); }, Qt::QueuedConnection);
}

void ManualClock::timerStopped(ClockTimer* timer) {
    m_pending.removeIf([timer](const Pending& pending) { return pending.timer == timer; });
}

void ManualClock::fireDue() { advance(std::chrono::milliseconds(0)); }

int ManualClock::nextDue(qint64 until) const {
    int best = -1;
    for (int i = 0; i < m_pending.size(); ++i) {
        const Pending& pending = m_pending.at(i);
        if (!pending.timer || pending.due > until)
            continue;
        // Equal due times go by start order.
        if (best < 0 || pending.due < m_pending.at(best).due ||
            (pending.due == m_pending.at(best).due && pending.order < m_pending.at(best).order))
            best = i;
    }
    return best;
}
