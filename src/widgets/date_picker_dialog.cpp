/*
 * A modal question built from a calendar and two buttons: the constructor wires OK, Cancel and a
 * day's activation to the dialog's result, and pick() shows the dialog, waits for that result and
 * turns it into an optional day.
 */
#include "widgets/date_picker_dialog.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/widget_await.h"

DatePickerDialog::DatePickerDialog(const QDate& initial, const QDate& minimum, const QDate& maximum, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("datePicker"));
    setWindowTitle(QStringLiteral("Escolher data"));
    auto* layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setDateRange(minimum, maximum);
    m_calendar->setGridVisible(true);
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    // std::clamp needs minimum to be no later than maximum. With a range of 10 to 20 May, an
    // initial 3 May becomes 10 May.
    m_calendar->setSelectedDate(std::clamp(initial, minimum, maximum));
    layout->addWidget(m_calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    buttons->button(QDialogButtonBox::Cancel)->setProperty("variant", QStringLiteral("text"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click or Enter on a day accepts at once, without the OK button.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    layout->addWidget(buttons);
}

QDate DatePickerDialog::selectedDate() const { return m_calendar->selectedDate(); }

QCoro::Task<std::optional<QDate>> DatePickerDialog::pick(QWidget* parent, QDate initial, QDate minimum, QDate maximum) {
    QPointer<DatePickerDialog> dialog = new DatePickerDialog(initial, minimum, maximum, parent);
    const std::optional<int> result = co_await WidgetAwait::finished(dialog.data());
    // The dialog may be destroyed with its parent during the wait; the QPointer is then null and
    // must not be read.
    if (!dialog)
        co_return std::nullopt;
    const QDate chosen = dialog->selectedDate();
    dialog->deleteLater();
    // An empty result also differs from Accepted, so it gives no day either.
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return chosen;
}
