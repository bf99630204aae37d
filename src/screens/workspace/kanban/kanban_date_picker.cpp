/*
 * Delegates to the shared date dialog, falling back to the application clock's current date when
 * the start is invalid.
 */
#include "screens/workspace/kanban/kanban_date_picker.h"

#include "services/clock.h"
#include "widgets/date_picker_dialog.h"

QCoro::Task<std::optional<QDate>> pickKanbanDate(QWidget* context, QDate start) {
    return DatePickerDialog::pick(context, start.isValid() ? start : Clock::currentDateTime().date(), QDate(1900, 1, 1),
                                  QDate(2200, 1, 1));
}
