#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;
struct AgendaAppointment;

// What the agenda asks for: the range as typed and the filters ("%" for all).
struct AgendaQuery {
    QString start;
    QString end;
    QString state = QStringLiteral("%");
    QString position = QStringLiteral("%");
    QString attendant = QStringLiteral("%");
    QString search;

    // "Data_Inicio", "Data_Fim", "Estado", "Posicao", "Atendente", "Pesquisa" (trimmed).
    Row fields() const;
};

// The agenda's steps with the back office. Each returns what it read; the screens keep
// the state.
namespace AgendaService {

// "Agenda.Lookup": the choice lists.
QCoro::Task<QList<Row>> lookups(QPointer<NorvaneService> service, NorvaneSession session);
// "Agenda.Query": the appointments of the range, in reply order.
QCoro::Task<QList<Row>> events(QPointer<NorvaneService> service, NorvaneSession session, AgendaQuery query);
// "Agenda.Read": the appointment numbered `number`; "Marcação não encontrada." when the
// reply has no row.
QCoro::Task<Row> read(QPointer<NorvaneService> service, NorvaneSession session, QString number);
// "Agenda.Create" or "Agenda.Update" with every field, the empty ones too (they clear
// stored values). Done only when the first reply row's "Confirmado" is exactly "1";
// otherwise "A marcação não foi confirmada. Consulte a Agenda antes de repetir.".
QCoro::Task<void> save(QPointer<NorvaneService> service, NorvaneSession session, AgendaAppointment appointment);

}  // namespace AgendaService
