#pragma once

#include <QDate>
#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// The four ways the agenda shows its appointments.
enum class AgendaView { Month, Week, Day, Agenda };

// A range of whole days, both ends included.
struct AgendaRange {
    QDate start;
    QDate end;
};

// The date arithmetic of the agenda: where a navigation step lands, which days a view
// covers and how its period is titled. Dates travel as "yyyy-MM-dd".
namespace AgendaCalendar {

QString dateText(const QDate& date);
// An ISO-8601 date read exactly as typed (no trimming); none when unreadable.
std::optional<QDate> readDate(const QString& text);
// The range typed in "De" and "A"; none when either is unreadable or the start lies
// after the end.
std::optional<AgendaRange> readRange(const QString& start, const QString& end);

// The focus `n` periods of `view` away: months keep the day number, or the last day of
// a shorter month (31 January + 1 is 28 or 29 February, never 2 March); weeks and the
// agenda move 7 days a period, the day view one day.
QDate shifted(AgendaView view, const QDate& focus, int n);
// The days a view shows around its focus: the whole month, Monday to Sunday, or the day.
AgendaRange rangeFor(AgendaView view, const QDate& focus);
QDate mondayOf(const QDate& date);
// The 42 days of the month grid: six weeks from the Monday on or before the first of
// the focus month.
QList<QDate> monthGrid(const QDate& focus);
// Monday to Sunday of the focus week.
QList<QDate> weekDays(const QDate& focus);

// "março" ... the month names in lower case.
QString monthName(int month);
// The title of the period a view shows: the month and year in `locale`'s words, "Semana
// de " and the Monday, "10 de maio de 2024", or the range as typed.
QString periodTitle(AgendaView view, const QDate& focus, const QString& rangeStart, const QString& rangeEnd,
                    const QLocale& locale = QLocale());

}  // namespace AgendaCalendar
