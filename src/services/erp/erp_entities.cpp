#include "services/erp/erp_entities.h"

#include <utility>

#include "services/erp/erp_records.h"
#include "services/norvane_service.h"

namespace ErpEntities {

Row listFields() { return Row{{QStringLiteral("Limite"), QStringLiteral("50")}}; }

QString code(const Row& row) { return row.firstPresent({u"Codigo", u"Entidade"}); }

Row newEntity() {
    return Row{{QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
               {QStringLiteral("Activo"), QStringLiteral("1")},
               {QStringLiteral("Privado"), QStringLiteral("0")},
               {QStringLiteral("Pais"), QStringLiteral("PT")},
               {QStringLiteral("Actividade"), QStringLiteral("00")}};
}

QCoro::Task<Row> read(QPointer<NorvaneService> service, NorvaneSession session, Row row) {
    const QString entity = code(row);
    return ErpRecords::overlay(
        row, ErpRecords::query(std::move(service), std::move(session), QStringLiteral("Entity.Read"), entity));
}

QCoro::Task<void> save(QPointer<NorvaneService> service, NorvaneSession session, Row values, bool create) {
    if (!service)
        ErpRecords::throwNoClient();
    QCoro::Task<void> saving = service->saveEntity(std::move(session), std::move(values), create);
    co_await saving;
}

QString savedText(bool create) {
    return create ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada.");
}

}  // namespace ErpEntities
