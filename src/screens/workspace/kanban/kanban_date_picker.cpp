#include "screens/workspace/kanban/kanban_date_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QVBoxLayout>

#include "services/clock.h"
#include "widgets/widget_await.h"

QCoro::Task<std::optional<QDate>> pickKanbanDate(QWidget* context, QDate start) {
    auto* dialog = new QDialog(context);
    dialog->setObjectName(QStringLiteral("kanbanDatePicker"));
    dialog->setWindowTitle(QStringLiteral("Escolher data"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("kanbanCalendar"));
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2200, 1, 1));
    calendar->setSelectedDate(start.isValid() ? start : Clock::currentDateTime().date());
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QPointer<QCalendarWidget> chosen(calendar);
    QDate picked;
    QObject::connect(dialog, &QDialog::accepted, dialog, [chosen, &picked] {
        if (chosen)
            picked = chosen->selectedDate();
    });
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    if (!result || *result != QDialog::Accepted || !picked.isValid())
        co_return std::nullopt;
    co_return picked;
}
