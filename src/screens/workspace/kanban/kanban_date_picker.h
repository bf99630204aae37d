#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <optional>

class QWidget;

// The date picker of the kanban screens: a calendar from 1 January 1900 to 1 January
// 2200 that starts on `start` (today when it is not a date). None when closed without a
// choice or when `context` went away.
QCoro::Task<std::optional<QDate>> pickKanbanDate(QWidget* context, QDate start);
