/*
 * Reads, creates and changes entities, and words the messages that go with it. A list row is
 * completed by read, and save passes the form's values to the service. When a create got no reply,
 * findCreated looks for the entity it may have made, so that a repeated save need not make a
 * second one, and foundText tells the user.
 */
#include "services/erp/erp_entities.h"

#include <utility>

#include "services/erp/erp_records.h"
#include "services/norvane_service.h"

namespace ErpEntities {

// findCreated sends these fields too, so changing the limit also changes how many rows its search
// asks for.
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
    // A QPointer becomes null when its object is destroyed. throwNoClient leaves by an exception,
    // which keeps the call below from using a null service.
    if (!service)
        ErpRecords::throwNoClient();
    QCoro::Task<void> saving = service->saveEntity(std::move(session), std::move(values), create);
    co_await saving;
}

QString savedText(bool create) {
    return create ? QStringLiteral("Entidade criada.") : QStringLiteral("Entidade alterada.");
}

QCoro::Task<std::optional<Row>> findCreated(QPointer<NorvaneService> service, NorvaneSession session, Row values) {
    const QString taxId = values.value(u"Contribuinte").trimmed();
    const QString name = values.value(u"Nome").trimmed();
    // The tax number wins over the name, and the same choice decides how the rows are compared
    // below.
    const QString text = taxId.isEmpty() ? name : taxId;
    if (text.isEmpty())
        co_return std::nullopt;
    QCoro::Task<QList<Row>> searching =
        ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Entity.Query"), text, listFields());
    const QList<Row> rows = co_await searching;
    for (const Row& row : rows) {
        // Rows are checked again because the search text alone does not prove a match: for the
        // name "Silva", a row "Silva & Filhos" is passed over and "SILVA" is accepted.
        const bool same = taxId.isEmpty() ? row.value(u"Nome").trimmed().compare(name, Qt::CaseInsensitive) == 0
                                          : row.value(u"Contribuinte").trimmed() == taxId;
        // A match without a code is passed over, since foundText names the entity by its code.
        if (same && !code(row).isEmpty())
            co_return row;
    }
    co_return std::nullopt;
}

QString foundText(const Row& entity) {
    return QStringLiteral("A entidade ") + code(entity) + QStringLiteral(" (") + entity.value(u"Nome").trimmed() +
           QStringLiteral(") já tinha sido criada pela gravação anterior; não foi criada outra.");
}

// This text promises the search that findCreated makes, tax number first and then name, so the two
// must change together.
QString createAdvice() {
    return QStringLiteral("Ao gravar de novo, a entidade é procurada primeiro pelo contribuinte ou pelo nome.");
}

QString updateAdvice() { return QStringLiteral("Consulte a entidade antes de repetir."); }

}  // namespace ErpEntities
