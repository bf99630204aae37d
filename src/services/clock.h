#pragma once

#include <QDateTime>
#include <QtGlobal>

// The one clock of the program. Tests replace it to freeze time; everything that reads
// the time of day (request ids, lock times, dates) asks it.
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

protected:
    virtual qint64 microsecondsSinceEpoch() const = 0;
};
