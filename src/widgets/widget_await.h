#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <optional>
#include <utility>

class QDialog;
class QObject;

// Waits that end when an object goes away. They resume on a later turn of the event
// loop, never inside the destructor that ended them.
namespace WidgetAwait {

// Returns once `object` has been destroyed (at once when it is already gone).
QCoro::Task<void> destroyed(QObject* object);

// Opens `dialog` (window-modal) and returns its result once it has finished, or none
// when it was destroyed first.
QCoro::Task<std::optional<int>> finished(QDialog* dialog);

// A step of a member coroutine of `owner`: the result of `task` while `owner` still exists,
// none once it has gone, so that the coroutine returns without touching its members. A
// failure of the task passes on either way (the catch checks the owner as ever).
//   QCoro::Task<std::optional<QList<Row>>> reading = WidgetAwait::whileAlive(this, read());
//   const std::optional<QList<Row>> rows = co_await reading;
//   if (!rows)
//       co_return;
template <typename T>
QCoro::Task<std::optional<T>> whileAlive(QPointer<QObject> owner, QCoro::Task<T> task) {
    T result = co_await task;
    if (!owner)
        co_return std::nullopt;
    co_return std::optional<T>(std::move(result));
}

// The same for a step without a result: true while `owner` still exists.
QCoro::Task<bool> whileAlive(QPointer<QObject> owner, QCoro::Task<void> task);

}  // namespace WidgetAwait
