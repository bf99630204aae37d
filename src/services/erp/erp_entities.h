#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>

#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The customers and suppliers module with the back office: its list fields, the read of
// a tapped entity, the new entity and the save of the entity form.
namespace ErpEntities {

// {"Limite": "50"}.
Row listFields();
// The code of a list row: the first present of "Codigo", "Entidade". A row whose code is
// empty opens as a new entity with the row's values.
QString code(const Row& row);
// The values of a new entity: a customer of Portugal, active, not private.
Row newEntity();
// "Entity.Read" of the row's code written over the row (the row alone when it answers
// nothing or fails in the back office).
QCoro::Task<Row> read(QPointer<NorvaneService> service, NorvaneSession session, Row row);
// Creates or changes the entity; the snack bar text after it succeeded.
QCoro::Task<void> save(QPointer<NorvaneService> service, NorvaneSession session, Row values, bool create);
QString savedText(bool create);

// After a create that got no reply: the entity it may have made, read back by its tax
// number ("Contribuinte", when given) or else by its name ("Nome"): the first
// "Entity.Query" row whose tax number, or name, is the one sent (trimmed, the name in any
// case). Nothing when no such entity exists.
QCoro::Task<std::optional<Row>> findCreated(QPointer<NorvaneService> service, NorvaneSession session, Row values);
// "A entidade <code> (<name>) já tinha sido criada pela gravação anterior; não foi criada outra."
QString foundText(const Row& entity);
// What to do after a write of the entity that got no reply.
QString createAdvice();
QString updateAdvice();

}  // namespace ErpEntities
