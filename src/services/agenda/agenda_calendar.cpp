/*
 * Computes the days and ranges around a focus date and the titles that go with them. The week
 * range, the week's days and the month grid share mondayOf(), so they agree on where a week
 * begins. Typed text becomes a date through readDate(), and dateText() writes the same form back.
 * Nothing is remembered between calls: the caller holds the focus and passes it in.
 */
#include "services/agenda/agenda_calendar.h"

#include <array>

namespace AgendaCalendar {

QString dateText(const QDate& date) { return date.toString(QStringLiteral("yyyy-MM-dd")); }

std::optional<QDate> readDate(const QString& text) {
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // A well-formed date that is not in the calendar, such as 2024-02-30, is invalid as well.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<AgendaRange> readRange(const QString& start, const QString& end) {
    const std::optional<QDate> from = readDate(start);
    const std::optional<QDate> to = readDate(end);
    // Equal ends pass, so a range of one day is allowed.
    if (!from || !to || *from > *to)
        return std::nullopt;
    return AgendaRange{*from, *to};
}

QDate shifted(AgendaView view, const QDate& focus, int n) {
    switch (view) {
    case AgendaView::Month:
        return focus.addMonths(n);  // clamps the day to the end of a shorter month
    case AgendaView::Week:
    case AgendaView::Agenda:
        // Widened before multiplying, so a large step count cannot overflow an int.
        return focus.addDays(qint64(n) * 7);
    case AgendaView::Day:
        break;
    }
    return focus.addDays(n);
}

// dayOfWeek() counts Monday as 1 and Sunday as 7: Sunday 12 May 2024 moves by 1 - 7 = -6 days to 6
// May, and a Monday stays put.
QDate mondayOf(const QDate& date) { return date.addDays(1 - date.dayOfWeek()); }

AgendaRange rangeFor(AgendaView view, const QDate& focus) {
    switch (view) {
    case AgendaView::Month: {
        const QDate first(focus.year(), focus.month(), 1);
        // One day less than the month's length, because the end is included: February 2024 has 29
        // days and ends 28 days after the 1st.
        return {first, first.addDays(focus.daysInMonth() - 1)};
    }
    case AgendaView::Week:
    case AgendaView::Agenda: {
        const QDate monday = mondayOf(focus);
        return {monday, monday.addDays(6)};
    }
    case AgendaView::Day:
        break;
    }
    return {focus, focus};
}

QList<QDate> monthGrid(const QDate& focus) {
    // Six weeks hold any month, since at most 6 days come before the first and 6 + 31 is below 42.
    // May 2024 begins on a Wednesday, so its grid runs from 29 April to 9 June.
    const QDate first = mondayOf(QDate(focus.year(), focus.month(), 1));
    QList<QDate> days;
    days.reserve(42);
    for (int i = 0; i < 42; ++i)
        days.append(first.addDays(i));
    return days;
}

QList<QDate> weekDays(const QDate& focus) {
    const QDate monday = mondayOf(focus);
    QList<QDate> days;
    for (int i = 0; i < 7; ++i)
        days.append(monday.addDays(i));
    return days;
}

QString monthName(int month) {
    static const std::array<const char16_t*, 12> names{u"janeiro", u"fevereiro", u"março",    u"abril",
                                                       u"maio",    u"junho",     u"julho",    u"agosto",
                                                       u"setembro", u"outubro",  u"novembro", u"dezembro"};
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16(names[std::size_t(month - 1)]);
}

QString periodTitle(AgendaView view, const QDate& focus, const QString& rangeStart, const QString& rangeEnd,
                    const QLocale& locale) {
    switch (view) {
    case AgendaView::Month:
        // The standalone form is the one for a month without a day before it, which some languages
        // spell differently.
        return locale.standaloneMonthName(focus.month(), QLocale::LongFormat) + u' ' + QString::number(focus.year());
    case AgendaView::Week:
        return QStringLiteral("Semana de ") + dateText(mondayOf(focus));
    case AgendaView::Day:
        return QStringLiteral("%1 de %2 de %3").arg(focus.day()).arg(monthName(focus.month())).arg(focus.year());
    case AgendaView::Agenda:
        break;
    }
    // Only the agenda view gets here; its texts are shown unparsed, so the focus plays no part.
    return rangeStart + QStringLiteral(" – ") + rangeEnd;
}

}  // namespace AgendaCalendar
