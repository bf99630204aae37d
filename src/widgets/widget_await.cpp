/*
 * Turns Qt signals into waits by means of a local single-shot timer: the coroutine sleeps on the
 * timer, and the signal restarts it with 0 ms, so that it resumes from the event loop and not
 * inside the signal.
 */
#include "widgets/widget_await.h"

#include <QCoro/QCoroTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <chrono>

namespace WidgetAwait {

QCoro::Task<void> destroyed(QObject* object) {
    QPointer<QObject> guard(object);
    if (!guard)
        co_return;
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(object, &QObject::destroyed, &wake, [&wake] { wake.start(0); });
    // The 24 hours are no limit: if they run out while the object lives, the loop arms the timer
    // again.
    while (guard) {
        wake.start(std::chrono::hours(24));
        co_await wake;
    }
}

QCoro::Task<std::optional<int>> finished(QDialog* dialog) {
    QPointer<QDialog> guard(dialog);
    std::optional<int> result;
    QTimer wake;
    wake.setSingleShot(true);
    QObject::connect(dialog, &QDialog::finished, &wake, [&](int code) {
        // Stored at once, so the result survives a dialog deleted before the coroutine resumes.
        result = code;
        wake.start(0);
    });
    QObject::connect(dialog, &QObject::destroyed, &wake, [&wake] { wake.start(0); });
    dialog->open();
    while (!result && guard) {
        wake.start(std::chrono::hours(24));
        co_await wake;
    }
    co_return result;
}

QCoro::Task<bool> whileAlive(QPointer<QObject> owner, QCoro::Task<void> task) {
    co_await task;
    co_return !owner.isNull();
}

}  // namespace WidgetAwait
