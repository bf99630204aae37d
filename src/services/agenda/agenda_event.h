#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "services/row.h"

// One appointment as the agenda's lists show it, read from a row of "Agenda.Query".
struct AgendaEvent {
    Row row;
    QString number;                  // "Agenda"
    QString name;                    // "Nome"
    std::optional<QDateTime> start;  // "Inicio"; none when unreadable
    std::optional<QDateTime> end;    // "Fim"
    QColor color;

    static AgendaEvent fromRow(const Row& row);
    // A date and time as the back office writes it: the first blank becomes "T" and the
    // text is read as ISO-8601 ("2024-05-10 14:30").
    static std::optional<QDateTime> readDateTime(const QString& text);
    // "Cor" without its first "#": six hexadecimal digits give that colour, anything
    // else the agenda's teal (08758A).
    static QColor colorOf(const QString& text);
    static QColor defaultColor();

    // "14:30" or "14:30–15:00"; empty without a readable start.
    QString timeText() const;
};

namespace AgendaEvents {

QList<AgendaEvent> fromRows(const QList<Row>& rows);
// The events starting on `date`, in their order.
QList<AgendaEvent> onDay(const QList<AgendaEvent>& events, const QDate& date);
// Those of `date` whose start hour is `hour`.
QList<AgendaEvent> inHour(const QList<AgendaEvent>& events, const QDate& date, int hour);

}  // namespace AgendaEvents
