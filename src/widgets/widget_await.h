#pragma once

#include <QCoro/QCoroTask>
#include <optional>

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

}  // namespace WidgetAwait
