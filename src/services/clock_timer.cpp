/*
 * Runs a timer on its own QTimer or on the installed Clock, a choice made anew at each start().
 * Both routes end in expire(), which restarts or deactivates the timer and then signals.
 */
#include "services/clock_timer.h"

#include <utility>

#include "services/clock.h"

ClockTimer::ClockTimer(QObject* parent) : QObject(parent) {
    // Single-shot even for a repeating timer: expire() starts each round itself, so a clock
    // installed meanwhile takes over from the next one.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &ClockTimer::expire);
}

ClockTimer::~ClockTimer() { stop(); }

void ClockTimer::start() { start(m_interval); }

void ClockTimer::start(std::chrono::milliseconds interval) {
    // Withdraws a running timer from the clock it was started on, which may not be the one
    // installed now.
    stop();
    m_interval = interval;
    m_active = true;
    Clock& clock = Clock::instance();
    if (clock.drivesTimers()) {
        m_clock = &clock;
        const qint64 due = Clock::currentMicrosecondsSinceEpoch() +
                           std::chrono::duration_cast<std::chrono::microseconds>(interval).count();
        clock.timerStarted(this, due);
    } else {
        m_timer.start(interval);
    }
}

void ClockTimer::stop() {
    m_active = false;
    m_timer.stop();
    if (Clock* const clock = std::exchange(m_clock, nullptr))
        clock->timerStopped(this);
}

void ClockTimer::expire() {
    if (!m_active)
        return;
    // The clock has forgotten the timer when it fired it.
    m_clock = nullptr;
    // The new state is set before the signal, so a slot that calls stop() or start() has the last
    // word.
    if (m_singleShot)
        m_active = false;
    else
        start(m_interval);
    emit timeout();
}
