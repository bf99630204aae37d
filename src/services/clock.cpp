/*
 * Serves the time through one replaceable pointer, which starts at a built-in system clock. The
 * static functions go through it on each call, so a clock given to setInstance() counts from the
 * next reading on.
 */
#include "services/clock.h"

#include <chrono>

#include "services/clock_timer.h"

namespace {

class SystemClock final : public Clock {
protected:
    qint64 microsecondsSinceEpoch() const override {
        using namespace std::chrono;
        return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    }
};

SystemClock g_systemClock;
Clock* g_clock = &g_systemClock;

}  // namespace

qint64 Clock::currentMicrosecondsSinceEpoch() { return g_clock->microsecondsSinceEpoch(); }

QDateTime Clock::currentDateTimeUtc() {
    // The division drops the part below a millisecond: 1999 microseconds give 1.
    return QDateTime::fromMSecsSinceEpoch(currentMicrosecondsSinceEpoch() / 1000, Qt::UTC);
}

QDateTime Clock::currentDateTime() { return currentDateTimeUtc().toLocalTime(); }

void Clock::setInstance(Clock* clock) { g_clock = clock ? clock : &g_systemClock; }

Clock& Clock::instance() { return *g_clock; }

// The empty defaults suit a clock that leaves drivesTimers() false.
void Clock::timerStarted(ClockTimer*, qint64) {}

void Clock::timerStopped(ClockTimer*) {}

// ClockTimer befriends Clock but not its subclasses, so they fire a timer through here.
void Clock::expire(ClockTimer* timer) { timer->expire(); }

void Clock::abandon(ClockTimer* timer) {
    // With the pointer cleared, a later stop() or the timer's destructor does not call the
    // departing clock.
    timer->m_clock = nullptr;
    timer->m_active = false;
}
