/*
 * Turns a stored appointment record, or the slot chosen for a new one, into the form's text
 * fields, and those fields back into the row sent for saving. from() fills the fields, taking
 * defaults from the slot and the lookups; fields() writes them out under the back office's names.
 * The record stays in the struct because its presence alone marks an existing appointment, and
 * because number() and fields() still need "Agenda" and "Data" from it, which the form does not
 * hold.
 */
#include "services/agenda/agenda_appointment.h"

#include <QRegularExpression>
#include <QTime>
#include <algorithm>

#include "services/agenda/agenda_calendar.h"
#include "services/agenda/agenda_lookups.h"

namespace {

const QString defaultTime = QStringLiteral("08:00");

}  // namespace

AgendaAppointment AgendaAppointment::from(const std::optional<Row>& record, const QDateTime& slot,
                                          const QList<Row>& lookups) {
    // A new appointment runs through the same lines with an empty row, so the contains() tests
    // choose its defaults.
    const Row r = record.value_or(Row());
    AgendaAppointment a;
    a.record = record;
    // A stored date is kept as its text even when it is unreadable, so that validationError() can
    // refuse it instead of the slot's date silently taking its place.
    a.date = r.contains(u"Data_Agenda") ? r.value(u"Data_Agenda") : AgendaCalendar::dateText(slot.date());
    a.name = r.value(u"Nome");
    a.phone = r.value(u"Telefone");
    a.mobile = r.value(u"Telemovel");
    a.email = r.value(u"eMail");
    a.card = r.value(u"Cartao_Cliente");
    a.keyId = r.value(u"Chave");
    a.notes = r.value(u"Observacoes");
    a.time = timeOf(record, slot);
    // Codes are normalised here because choiceOptions() lists normal codes: a stored "01" has to
    // become "1" to match its option.
    a.attendant = AgendaLookups::code(r.value(u"Atendente"), AgendaLookups::firstCode(lookups, QStringLiteral("Atendente")));
    a.position = AgendaLookups::code(r.value(u"Posicao"), AgendaLookups::firstCode(lookups, QStringLiteral("Posicao")));
    a.state = r.contains(u"Estado") ? r.value(u"Estado") : QStringLiteral("M");
    return a;
}

QString AgendaAppointment::timeOf(const std::optional<Row>& record, const QDateTime& slot) {
    QString text;
    if (record && record->contains(u"Hora_Agenda"))
        text = record->value(u"Hora_Agenda");
    else
        text = slot.time().hour() != 0 ? slot.time().toString(QStringLiteral("HH:mm")) : defaultTime;
    // An hour of one or two digits and two of minutes, seconds or more after them allowed.
    static const QRegularExpression clock(QStringLiteral("^\\s*(\\d{1,2}):(\\d{2})(?::\\d{2}(?:\\.\\d+)?)?\\s*$"));
    const QRegularExpressionMatch match = clock.match(text);
    if (!match.hasMatch())
        return defaultTime;
    // The pattern also accepts digits that are no time of day: "25:10" matches, gives an invalid
    // QTime and ends as 08:00.
    const QTime time(match.captured(1).toInt(), match.captured(2).toInt());
    return time.isValid() ? time.toString(QStringLiteral("HH:mm")) : defaultTime;
}

QStringList AgendaAppointment::timeChoices(const QString& current) {
    QStringList choices;
    for (int half = 0; half < 48; ++half)
        choices.append(QTime(half / 2, (half % 2) * 30).toString(QStringLiteral("HH:mm")));
    if (!choices.contains(current)) {
        choices.append(current);
        // Sorting as text gives the order of the day only because "HH:mm" has a fixed width:
        // "09:15" lands between "09:00" and "09:30".
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}

QString AgendaAppointment::number() const { return record ? record->value(u"Agenda") : QString(); }

QString AgendaAppointment::validationError() const {
    if (name.trimmed().isEmpty() || !AgendaCalendar::readDate(date))
        return QStringLiteral("Indique o nome e uma data válida.");
    return {};
}

Row AgendaAppointment::fields() const {
    Row fields{{QStringLiteral("Data_Agenda"), date},
               {QStringLiteral("Hora_Agenda"), time},
               {QStringLiteral("Atendente"), attendant},
               {QStringLiteral("Posicao"), position},
               {QStringLiteral("Nome"), name},
               {QStringLiteral("Telefone"), phone},
               {QStringLiteral("Telemovel"), mobile},
               {QStringLiteral("eMail"), email},
               {QStringLiteral("Cartao_Cliente"), card},
               {QStringLiteral("Chave"), keyId},
               {QStringLiteral("Estado"), state},
               {QStringLiteral("Observacoes"), notes}};
    // "Data" goes back as it was read; a date changed in the form travels in "Data_Agenda".
    if (record)
        fields.insert(QStringLiteral("Data"), record->value(u"Data"));
    return fields;
}
