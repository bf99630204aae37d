#include "stand_in_agenda_actions.h"

#include <QDateTime>
#include <QTime>
#include <algorithm>

#include "stand_in_back_office.h"

namespace {

Row lookup(const QString& kind, const QString& code, const QString& description) {
    return Row{{QStringLiteral("Kind"), kind}, {QStringLiteral("Code"), code}, {QStringLiteral("Description"), description}};
}

QList<Row> lookups() {
    return {lookup(QStringLiteral("Estado"), QStringLiteral("M"), QStringLiteral("Marcada")),
            lookup(QStringLiteral("Estado"), QStringLiteral("C"), QStringLiteral("Confirmada")),
            lookup(QStringLiteral("Estado"), QStringLiteral("A"), QStringLiteral("Anulada")),
            lookup(QStringLiteral("Estado"), QStringLiteral("F"), QStringLiteral("Concluída")),
            lookup(QStringLiteral("Posicao"), QStringLiteral("1"), QStringLiteral("Sala 1")),
            lookup(QStringLiteral("Posicao"), QStringLiteral("2"), QStringLiteral("Sala 2")),
            lookup(QStringLiteral("Posicao"), QStringLiteral("3"), QStringLiteral("Balcão")),
            lookup(QStringLiteral("Atendente"), QStringLiteral("3"), QStringLiteral("Ana Costa")),
            lookup(QStringLiteral("Atendente"), QStringLiteral("5"), QStringLiteral("Bruno Reis")),
            lookup(QStringLiteral("Atendente"), QStringLiteral("7"), QStringLiteral("Carla Melo"))};
}

// The last colour serves the state "M" and also a state outside the four known ones, so a list row
// has a colour whatever was written.
QString colorOfState(const QString& state) {
    if (state == u"C")
        return QStringLiteral("#2E7D32");
    if (state == u"A")
        return QStringLiteral("#C62828");
    if (state == u"F")
        return QStringLiteral("#6A1B9A");
    return QStringLiteral("#08758A");
}

// The argument order is number, day, time, name, state, position, attendant. "Data" is set three
// days before the appointment's day, and the contact fields without an argument are present but
// empty, so a read gives the same set of fields for each of these rows.
Row appointment(int number, const QDate& day, const QString& time, const QString& name, const QString& state,
                const QString& position, const QString& attendant, const QString& phone = {},
                const QString& notes = {}) {
    return Row{{QStringLiteral("Agenda"), QString::number(number)},
               {QStringLiteral("Data_Agenda"), day.toString(Qt::ISODate)},
               {QStringLiteral("Hora_Agenda"), time},
               {QStringLiteral("Atendente"), attendant},
               {QStringLiteral("Posicao"), position},
               {QStringLiteral("Nome"), name},
               {QStringLiteral("Telefone"), phone},
               {QStringLiteral("Telemovel"), QString()},
               {QStringLiteral("eMail"), QString()},
               {QStringLiteral("Cartao_Cliente"), QString()},
               {QStringLiteral("Chave"), QString()},
               {QStringLiteral("Estado"), state},
               {QStringLiteral("Observacoes"), notes},
               {QStringLiteral("Data"), day.addDays(-3).toString(Qt::ISODate)}};
}

// Takes both forms the store holds: "14:30:00" is cut to "14:30" for the first format, and "9:00"
// is left to the second, which needs no leading zero. Text that fits neither counts as 08:00, so
// an appointment with an unreadable time still gets a place in the list.
QTime timeOf(const Row& row) {
    const QString text = row.value(u"Hora_Agenda");
    QTime time = QTime::fromString(text.left(5), QStringLiteral("HH:mm"));
    if (!time.isValid())
        time = QTime::fromString(text, QStringLiteral("H:mm"));
    return time.isValid() ? time : QTime(8, 0);
}

// The row "Agenda.Query" gives for an appointment.
Row listRow(const Row& stored) {
    const QDate day = QDate::fromString(stored.value(u"Data_Agenda"), Qt::ISODate);
    // The end is not stored: each appointment lasts 30 minutes, so one at 09:00 ends at 09:30.
    // Both texts carry the date as well as the time.
    const QDateTime start(day, timeOf(stored));
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    return Row{{QStringLiteral("Agenda"), stored.value(u"Agenda")},
               {QStringLiteral("Nome"), stored.value(u"Nome")},
               {QStringLiteral("Inicio"), start.toString(format)},
               {QStringLiteral("Fim"), start.addSecs(30 * 60).toString(format)},
               {QStringLiteral("Cor"), colorOfState(stored.value(u"Estado"))},
               {QStringLiteral("Estado"), stored.value(u"Estado")},
               {QStringLiteral("Posicao"), stored.value(u"Posicao")},
               {QStringLiteral("Atendente"), stored.value(u"Atendente")}};
}

// An empty filter or "%" lets each value through; otherwise the whole value must be equal, letter
// case aside. A field missing from the request is handled like an empty one, so it does not narrow
// the query.
bool matches(const QString& filter, const QString& value) {
    return filter.isEmpty() || filter == u"%" || filter.compare(value, Qt::CaseInsensitive) == 0;
}

// The fields a client may set. "Agenda" and "Data" are left out on purpose of the writes: a
// request that sends them changes neither the number nor the creation date.
const QStringList writtenFields{QStringLiteral("Data_Agenda"), QStringLiteral("Hora_Agenda"),
                                QStringLiteral("Atendente"),   QStringLiteral("Posicao"),
                                QStringLiteral("Nome"),        QStringLiteral("Telefone"),
                                QStringLiteral("Telemovel"),   QStringLiteral("eMail"),
                                QStringLiteral("Cartao_Cliente"), QStringLiteral("Chave"),
                                QStringLiteral("Estado"),      QStringLiteral("Observacoes")};

}  // namespace

std::shared_ptr<StandInAgenda> installAgendaActions(StandInBackOffice& backOffice, const QDate& today) {
    auto agenda = std::make_shared<StandInAgenda>();
    // Appointments 105 and 106 fall 7 and 9 days after `today`. The month steps further down stay
    // inside the target month: one month before 31 March is the last day of February.
    const QDate nextWeek = today.addDays(7);
    agenda->appointments = {
        appointment(101, today, QStringLiteral("09:00:00"), QStringLiteral("Corte e barba — João Pires"),
                    QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("912345678")),
        appointment(102, today, QStringLiteral("14:30:00"), QStringLiteral("Revisão de contrato"),
                    QStringLiteral("M"), QStringLiteral("2"), QStringLiteral("5"), {},
                    QStringLiteral("Trazer documentos")),
        appointment(103, today, QStringLiteral("16:00:00"), QStringLiteral("Entrega de encomenda"),
                    QStringLiteral("F"), QStringLiteral("3"), QStringLiteral("7")),
        appointment(104, today.addDays(1), QStringLiteral("9:00"), QStringLiteral("Reunião de equipa"),
                    QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("3")),
        appointment(105, nextWeek, QStringLiteral("10:00:00"), QStringLiteral("Visita técnica"),
                    QStringLiteral("M"), QStringLiteral("2"), QStringLiteral("5")),
        appointment(106, nextWeek.addDays(2), QStringLiteral("11:30:00"), QStringLiteral("Formação"),
                    QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("7")),
        appointment(107, today.addMonths(-1), QStringLiteral("15:00:00"), QStringLiteral("Inventário"),
                    QStringLiteral("F"), QStringLiteral("3"), QStringLiteral("3")),
        appointment(108, today.addMonths(1), QStringLiteral("09:30:00"), QStringLiteral("Auditoria"),
                    QStringLiteral("M"), QStringLiteral("2"), QStringLiteral("5")),
    };
    // The handlers hold the store: it lives as long as they do.
    const std::shared_ptr<StandInAgenda> store = agenda;

    backOffice.setActionHandler(QStringLiteral("Agenda.Lookup"), [](const StandInBackOffice::ActionCall&) {
        return ScriptedReply::withRows(lookups());
    });
    backOffice.setActionHandler(QStringLiteral("Agenda.Query"), [store](const StandInBackOffice::ActionCall& call) {
        const auto& agenda = store;
        // The dates arrive as ISO text, like those in the store, and both ends of the range count:
        // with the same day as start and end, the appointments of that day are found.
        const QDate from = QDate::fromString(call.content.value(u"Data_Inicio"), Qt::ISODate);
        const QDate to = QDate::fromString(call.content.value(u"Data_Fim"), Qt::ISODate);
        const QString search = call.content.value(u"Pesquisa");
        QList<Row> found;
        for (const Row& stored : agenda->appointments) {
            const QDate day = QDate::fromString(stored.value(u"Data_Agenda"), Qt::ISODate);
            if (!day.isValid() || day < from || day > to)
                continue;
            if (!matches(call.content.value(u"Estado"), stored.value(u"Estado")) ||
                !matches(call.content.value(u"Posicao"), stored.value(u"Posicao")) ||
                !matches(call.content.value(u"Atendente"), stored.value(u"Atendente")))
                continue;
            // The search text may stand anywhere in the name, telephone or notes, and one hit is
            // enough. The filters above are joined the other way: state, position and attendant
            // must all fit.
            if (!search.isEmpty() && !stored.value(u"Nome").contains(search, Qt::CaseInsensitive) &&
                !stored.value(u"Telefone").contains(search, Qt::CaseInsensitive) &&
                !stored.value(u"Observacoes").contains(search, Qt::CaseInsensitive))
                continue;
            found.append(stored);
        }
        // ISO dates sort correctly as text, but the times are parsed first: as text "9:00" would
        // come after "14:30". The sort is stable, so appointments with the same start keep their
        // order in the store.
        std::stable_sort(found.begin(), found.end(), [](const Row& a, const Row& b) {
            return std::pair(a.value(u"Data_Agenda"), timeOf(a)) < std::pair(b.value(u"Data_Agenda"), timeOf(b));
        });
        // The rows are shortened only after the sort, which reads "Data_Agenda" and "Hora_Agenda";
        // list rows no longer have these fields.
        QList<Row> rows;
        for (const Row& stored : found)
            rows.append(listRow(stored));
        return ScriptedReply::withRows(rows);
    });
    backOffice.setActionHandler(QStringLiteral("Agenda.Read"), [store](const StandInBackOffice::ActionCall& call) {
        const auto& agenda = store;
        {
            for (const Row& stored : agenda->appointments) {
                // The number is compared as text, with blanks around the query ignored: " 101 "
                // finds appointment 101.
                if (stored.value(u"Agenda") == call.query.trimmed())
                    return ScriptedReply::withRows({stored});
            }
        }
        return ScriptedReply::withRows({});
    });
    // Serves both writes: it picks the row to change, copies the fields sent into it and answers
    // with its number. Only the choice of the row differs between the two.
    const auto write = [store](const StandInBackOffice::ActionCall& call, bool create) {
        const auto& agenda = store;
        Row* target = nullptr;
        if (create) {
            // Numbers are handed out from the store's counter, so the first new appointment is 500
            // and the next 501, clear of the 101 to 108 installed above.
            Row fresh{{QStringLiteral("Agenda"), QString::number(agenda->nextNumber++)}};
            // Each writable field starts out empty, so a later read shows the ones the client left
            // out too. "Data" comes from the system's date, not from `today`.
            for (const QString& field : writtenFields)
                fresh.insert(field, QString());
            fresh.insert(QStringLiteral("Data"), QDate::currentDate().toString(Qt::ISODate));
            agenda->appointments.append(fresh);
            // The pointer is taken after the append, which may move the list's elements in memory.
            target = &agenda->appointments.last();
        } else {
            for (Row& stored : agenda->appointments) {
                if (stored.value(u"Agenda") == call.query.trimmed())
                    target = &stored;
            }
            // An unknown number changes nothing, and the answer has no "Agenda" field.
            if (!target)
                return ScriptedReply::withRows({Row{{QStringLiteral("Confirmado"), QStringLiteral("0")}}});
        }
        // Only fields present in the request are copied: one sent empty clears the stored value,
        // one not sent keeps it.
        for (const QString& field : writtenFields) {
            if (call.content.contains(field))
                target->insert(field, call.content.value(field));
        }
        // `confirms` is read after the fields are stored, so with it off a test sees a write that
        // took effect but was reported as unconfirmed.
        return ScriptedReply::withRows({Row{{QStringLiteral("Confirmado"), agenda->confirms ? QStringLiteral("1") : QStringLiteral("0")},
                                            {QStringLiteral("Agenda"), target->value(u"Agenda")}}});
    };
    // Both handlers hold a copy of `write`, and the copies point to the same store, so an
    // appointment created by one can be updated by the other.
    backOffice.setActionHandler(QStringLiteral("Agenda.Create"),
                                [write](const StandInBackOffice::ActionCall& call) { return write(call, true); });
    backOffice.setActionHandler(QStringLiteral("Agenda.Update"),
                                [write](const StandInBackOffice::ActionCall& call) { return write(call, false); });
    return agenda;
}
