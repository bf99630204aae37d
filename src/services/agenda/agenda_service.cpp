/*
 * Sends the agenda's requests through one shared coroutine, run(), and checks the replies that
 * need it. lookups() and events() return run()'s task as it is, while read() and save() await it
 * and refuse a reply that lacks the expected row. Failures thrown on the way reach the caller when
 * it awaits the task.
 */
#include "services/agenda/agenda_service.h"

#include "services/agenda/agenda_appointment.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"

namespace {

// What a step gives once the client is gone: the refusal any lost connection gives.
NorvaneException clientGone() {
    return NorvaneException(QStringLiteral("Não foi possível contactar o servidor. Verifique a ligação à Internet."),
                            QStringLiteral("CONNECTION"));
}

// The parameters are taken by value because the coroutine's frame must own them: a reference could
// dangle once the caller moves on while the request is pending.
QCoro::Task<QList<Row>> run(QPointer<NorvaneService> service, NorvaneSession session, QString action,
                            NorvaneService::ExecuteOptions options) {
    // A QPointer turns null when its object is destroyed, so a deleted service ends in an
    // exception here instead of a call through a dangling pointer.
    if (!service)
        throw clientGone();
    QCoro::Task<QList<Row>> request = service->execute(std::move(session), std::move(action), std::move(options));
    co_return co_await request;
}

}  // namespace

Row AgendaQuery::fields() const {
    return Row{{QStringLiteral("Data_Inicio"), start},  {QStringLiteral("Data_Fim"), end},
               {QStringLiteral("Estado"), state},       {QStringLiteral("Posicao"), position},
               {QStringLiteral("Atendente"), attendant}, {QStringLiteral("Pesquisa"), search.trimmed()}};
}

namespace AgendaService {

QCoro::Task<QList<Row>> lookups(QPointer<NorvaneService> service, NorvaneSession session) {
    // This is a plain function, not a coroutine: its arguments move into run()'s frame, so the
    // returned task depends on nothing local to it.
    return run(std::move(service), std::move(session), QStringLiteral("Agenda.Lookup"), {});
}

QCoro::Task<QList<Row>> events(QPointer<NorvaneService> service, NorvaneSession session, AgendaQuery query) {
    NorvaneService::ExecuteOptions options;
    options.fields = query.fields();
    return run(std::move(service), std::move(session), QStringLiteral("Agenda.Query"), std::move(options));
}

QCoro::Task<Row> read(QPointer<NorvaneService> service, NorvaneSession session, QString number) {
    NorvaneService::ExecuteOptions options;
    options.query = number;
    QCoro::Task<QList<Row>> request =
        run(std::move(service), std::move(session), QStringLiteral("Agenda.Read"), std::move(options));
    const QList<Row> rows = co_await request;
    if (rows.isEmpty())
        throw NorvaneException(QStringLiteral("Marcação não encontrada."));
    co_return rows.first();
}

QCoro::Task<void> save(QPointer<NorvaneService> service, NorvaneSession session, AgendaAppointment appointment) {
    NorvaneService::ExecuteOptions options;
    // Empty for a new appointment, so "Agenda.Create" goes out without a number and
    // "Agenda.Update" with the one it was read under.
    options.query = appointment.number();
    options.fields = appointment.fields();
    options.includeEmptyFields = true;
    const QString action = appointment.isNew() ? QStringLiteral("Agenda.Create") : QStringLiteral("Agenda.Update");
    QCoro::Task<QList<Row>> request = run(std::move(service), std::move(session), action, std::move(options));
    const QList<Row> rows = co_await request;
    // The emptiness test must come first, since first() requires a list with at least one row. A
    // missing confirmation does not prove that nothing was stored, hence the advice to look before
    // repeating.
    if (rows.isEmpty() || rows.first().value(u"Confirmado") != u"1")
        throw NorvaneException(
            QStringLiteral("A marcação não foi confirmada. Consulte a Agenda antes de repetir."));
}

}  // namespace AgendaService
