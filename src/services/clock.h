#pragma once

#include <QDateTime>
#include <QtGlobal>

class ClockTimer;

// The one clock of the program. Tests replace it to freeze time; everything that reads
// the time of day (request ids, lock times, dates) asks it, and every wait on a timer
// (the splash, search debounces) runs through a ClockTimer, which a clock of a test can
// drive itself.
class Clock {
public:
    virtual ~Clock() = default;

    // Microseconds since 1 January 1970 UTC.
    static qint64 currentMicrosecondsSinceEpoch();
    static QDateTime currentDateTimeUtc();
    static QDateTime currentDateTime();

    // Installs a clock for the whole process (nullptr restores the system clock). The
    // caller keeps ownership and must reset it before destroying it.
    static void setInstance(Clock* clock);
    // The clock installed now.
    static Clock& instance();

protected:
    virtual qint64 microsecondsSinceEpoch() const = 0;

    // Whether this clock fires the timers started while it is installed. The system clock
    // leaves them to Qt's timers; a clock of a test that moves time by hand takes them,
    // is told of each start and stop, and calls expire() when a timer's time has come.
    virtual bool drivesTimers() const { return false; }
    virtual void timerStarted(ClockTimer* timer, qint64 dueMicroseconds);
    virtual void timerStopped(ClockTimer* timer);
    static void expire(ClockTimer* timer);
    // Lets go of a running timer that this clock will never fire (the clock is going):
    // the timer stops without telling it.
    static void abandon(ClockTimer* timer);

    friend class ClockTimer;
};
