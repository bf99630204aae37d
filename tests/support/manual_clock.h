#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>

#include "services/clock.h"
#include "services/clock_timer.h"

// A clock that stands still until the test moves it, and fires the program's timers
// (ClockTimer) only as it is moved: a debounce of 300 ms runs when the test advances
// 300 ms, however loaded the machine is. Installs itself while it lives.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(10, 0), Qt::UTC));
    ~ManualClock() override;

    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Moves the clock on by `step`, firing every timer that falls due on the way at its
    // own time, earliest first (a timer started by another's timeout counts too).
    void advance(std::chrono::milliseconds step);
    // How many timers are running on this clock.
    int runningTimers() const;
    // The time until the next timer falls due; none when no timer runs.
    std::optional<std::chrono::milliseconds> nextTimeout() const;

protected:
    qint64 microsecondsSinceEpoch() const override { return m_now; }
    bool drivesTimers() const override { return true; }
    void timerStarted(ClockTimer* timer, qint64 dueMicroseconds) override;
    void timerStopped(ClockTimer* timer) override;

private:
    struct Pending {
        QPointer<ClockTimer> timer;
        qint64 due = 0;
        quint64 order = 0;
    };

    // Fires the timers that are due by now (a timer started without delay waits for the
    // next turn of the event loop, as a Qt timer of 0 ms does).
    void fireDue();
    int nextDue(qint64 until) const;

    qint64 m_now;
    quint64 m_order = 0;
    QList<Pending> m_pending;
    QObject m_context;  // queued calls end with the clock
};
