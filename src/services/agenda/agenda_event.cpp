/*
 * Reads appointment rows into events and selects those that start on a day or in an hour. An
 * unreadable start or end leaves that field empty instead of dropping the event, so fromRows()
 * gives one event per row in the same order. onDay() and inHour() pass over events without a
 * start, which therefore appear in neither.
 */
#include "services/agenda/agenda_event.h"

#include <QRegularExpression>

AgendaEvent AgendaEvent::fromRow(const Row& row) {
    AgendaEvent event;
    event.row = row;
    event.number = row.value(u"Agenda");
    event.name = row.value(u"Nome");
    event.start = readDateTime(row.value(u"Inicio"));
    event.end = readDateTime(row.value(u"Fim"));
    event.color = colorOf(row.value(u"Cor"));
    return event;
}

std::optional<QDateTime> AgendaEvent::readDateTime(const QString& text) {
    QString iso = text;
    const qsizetype blank = iso.indexOf(u' ');
    // Text that already has its "T" and no blank goes through unchanged.
    if (blank >= 0)
        iso[blank] = u'T';
    const QDateTime value = QDateTime::fromString(iso, Qt::ISODate);
    if (!value.isValid())
        return std::nullopt;
    return value;
}

QColor AgendaEvent::defaultColor() { return QColor(0x08, 0x75, 0x8A); }

QColor AgendaEvent::colorOf(const QString& text) {
    QString hex = text;
    const qsizetype hash = hex.indexOf(u'#');
    if (hash >= 0)
        hex.remove(hash, 1);
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!sixDigits.match(hex).hasMatch())
        return defaultColor();
    // The pattern has already ensured six hexadecimal digits, so the conversion cannot fail;
    // QColor ignores the alpha of a QRgb and makes the colour opaque.
    return QColor(QRgb(hex.toUInt(nullptr, 16)));
}

QString AgendaEvent::timeText() const {
    if (!start)
        return {};
    QString text = start->toString(QStringLiteral("HH:mm"));
    // An unreadable end costs only the second half of the text.
    if (end)
        text += u'–' + end->toString(QStringLiteral("HH:mm"));
    return text;
}

namespace AgendaEvents {

QList<AgendaEvent> fromRows(const QList<Row>& rows) {
    QList<AgendaEvent> events;
    events.reserve(rows.size());
    for (const Row& row : rows)
        events.append(AgendaEvent::fromRow(row));
    return events;
}

QList<AgendaEvent> onDay(const QList<AgendaEvent>& events, const QDate& date) {
    QList<AgendaEvent> day;
    for (const AgendaEvent& event : events) {
        if (event.start && event.start->date() == date)
            day.append(event);
    }
    return day;
}

QList<AgendaEvent> inHour(const QList<AgendaEvent>& events, const QDate& date, int hour) {
    QList<AgendaEvent> slot;
    for (const AgendaEvent& event : events) {
        // Only the start counts: an appointment from 14:45 to 16:00 is in hour 14 and not in hour
        // 15.
        if (event.start && event.start->date() == date && event.start->time().hour() == hour)
            slot.append(event);
    }
    return slot;
}

}  // namespace AgendaEvents
