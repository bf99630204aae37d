#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;

// A month calendar in a small dialog that gives one chosen day within a range.
class DatePickerDialog : public QDialog {
    Q_OBJECT

public:
    DatePickerDialog(const QDate& initial, const QDate& minimum, const QDate& maximum, QWidget* parent = nullptr);

    QCalendarWidget* calendar() const { return m_calendar; }
    QDate selectedDate() const;

    // Opens the dialog over `parent` and returns the chosen day, or none when it was
    // cancelled or went away. An initial day outside the range starts at its nearest end.
    static QCoro::Task<std::optional<QDate>> pick(QWidget* parent, QDate initial, QDate minimum, QDate maximum);

private:
    QCalendarWidget* m_calendar = nullptr;
};
