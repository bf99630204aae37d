#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "services/row.h"

// The appointment the agenda editor edits: its fields as the form holds them, taken once
// from the record "Agenda.Read" gave (none for a new appointment) and the slot the user
// opened it at.
struct AgendaAppointment {
    std::optional<Row> record;
    QString date;  // "yyyy-MM-dd"
    QString name;
    QString phone;
    QString mobile;
    QString email;
    QString card;
    QString keyId;
    QString notes;
    QString time;  // "HH:mm"
    QString attendant;
    QString position;
    QString state;

    static AgendaAppointment from(const std::optional<Row>& record, const QDateTime& slot,
                                  const QList<Row>& lookups);
    // The time of a stored "Hora_Agenda" ("9:00" and "09:15:00" read as 09:00 and
    // 09:15); without one the slot's time, unless the slot is at midnight (a date
    // without a time); "08:00" when nothing readable is left.
    static QString timeOf(const std::optional<Row>& record, const QDateTime& slot);
    // The 48 half hours of a day, with `current` among them when it is not one.
    static QStringList timeChoices(const QString& current);

    bool isNew() const { return !record.has_value(); }
    QString number() const;  // "Agenda"; empty for a new appointment
    // "Indique o nome e uma data válida." when the name is blank or the date unreadable.
    QString validationError() const;
    // The fields of "Agenda.Create" / "Agenda.Update", in the back office's order; an
    // existing appointment also sends its "Data".
    Row fields() const;
};
