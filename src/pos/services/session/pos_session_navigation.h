#pragma once

#include <QCoro/QCoroTask>
#include <QtGlobal>
#include <functional>

// Where an expired session leads: the open POS page registers a handler that closes it,
// and the POS transport calls warnAndReturnToLogin() when a reply reports an expired
// session. However many replies report it at the same time, the handler runs once; every
// one of them waits for that same run. After the run has ended, a new expiry runs the
// handler again (a POS page opened later is closed again when its session expires).
//
// Everything here lives on the user-interface thread.
class PosSessionNavigation {
public:
    // The handler of the open POS page: an asynchronous step without arguments.
    using Handler = std::function<QCoro::Task<void>()>;

    // Puts the handler into the slot, replacing an earlier page's handler, and returns a
    // token for clearExpiredHandler(). An empty handler empties the slot.
    static quint64 setExpiredHandler(Handler handler);
    // Empties the slot, but only while it still holds the handler that `token` was given
    // for: a page that ends after another page took the slot leaves the newer handler.
    static void clearExpiredHandler(quint64 token);
    // The handler in the slot (empty when no POS page is open).
    static Handler expiredHandler();

    // Completes when the expiry has been handled: joins the warning under way, or starts
    // one that runs the registered handler (nothing when none is registered). A failing
    // handler ends the warning like a succeeding one; this never throws.
    static QCoro::Task<void> warnAndReturnToLogin();
    // True from the first detected expiry until its handler has finished.
    static bool warningPending();

private:
    PosSessionNavigation() = delete;

    static QCoro::Task<void> showWarning();
};
