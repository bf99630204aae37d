#include "clock_pump.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "manual_clock.h"
#include "services/transport/http_poster.h"
#include "stand_in_back_office.h"

namespace TestSupport {

bool pumpClockUntil(ManualClock& clock, const StandInBackOffice& backOffice, const std::function<bool()>& done,
                    const std::function<bool(std::chrono::milliseconds next)>& mayMove,
                    std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    // Wakes the loop at the limit, should nothing else happen.
    QTimer limitReached;
    limitReached.setSingleShot(true);
    limitReached.start(limit);
    for (;;) {
        // What the last move or event set going (queued calls, replies in, objects to
        // delete) runs first.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (done())
            return true;
        if (deadline.hasExpired())
            return false;
        const bool movable = clock.runningTimers() > 0 &&
                             HttpPoster::postsUnderWay() <= backOffice.heldCount() &&
                             (!mayMove || mayMove(*clock.nextTimeout()));
        if (movable)
            clock.advance(*clock.nextTimeout());
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace TestSupport
