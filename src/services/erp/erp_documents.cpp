/*
 * Turns document rows into what the list and the form show, and the form's fields into a save. For
 * the list, listFields makes the request and listPage describes and filters the answer. For the
 * form, open reads a tapped row and mergeHeader lays the read over it. After save, the header
 * comes from readSaved, or from savedHeader when it could not be read.
 */
#include "services/erp/erp_documents.h"

#include <utility>

#include "services/base/norvane_log.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"

namespace ErpDocuments {

namespace {

// typeCode compares this text exactly, case included, after trimming the choice.
const QString kAll = QStringLiteral("<Todos>");

}  // namespace

QString number(const Row& row) { return row.firstPresent({u"Documento", u"Numero", u"Codigo"}); }

QString typeCode(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == kAll)
        return {};
    // Lower case is used for this comparison alone: "FATURA" gives "Fac", while " NC " gives "NC"
    // with its own case.
    const QString lower = trimmed.toLower();
    if (lower == u"factura" || lower == u"fatura")
        return QStringLiteral("Fac");
    return trimmed;
}

QString typeDescription(const Row& row, const QList<LookupValue>& typeOptions) {
    const QString description = row.firstNonBlank({u"Descricao_Tipo_Documento", u"Tipo_Documento_Descricao",
                                                   u"Descricao_Documento", u"Documento_Descricao"});
    if (!description.isEmpty())
        return description;
    // With type "NC" and an option ("nc", "Nota de crédito") the result is "Nota de crédito"; with
    // no such option it is "NC".
    const QString type = row.firstNonBlank({u"Tipo", u"Tipo_Documento", u"Codigo_Tipo_Documento"});
    for (const LookupValue& option : typeOptions) {
        if (option.code.compare(type, Qt::CaseInsensitive) == 0)
            return option.description;
    }
    return type;
}

bool rowMatchesType(const Row& row, const QString& typeText) {
    const QString wanted = typeCode(typeText).trimmed().toLower();
    if (wanted.isEmpty())
        return true;
    // The row's type goes through typeCode like the chosen one, so a row with "Fatura" matches the
    // choice "Factura": both end as "fac". A row with no type at all matches no chosen type.
    const QString type =
        typeCode(row.firstNonBlank({u"Tipo_Documento", u"Codigo_Tipo_Documento", u"Tipo", u"Codigo"}));
    return type.trimmed().toLower() == wanted;
}

// The type is sent under both keys, and with no type chosen both hold an empty text.
Row listFields(const QString& entity, const QString& view, const QString& typeText) {
    const QString type = typeCode(typeText);
    return Row{{QStringLiteral("Entidade"), entity},
               {QStringLiteral("Ver"), view},
               {QStringLiteral("Tipo_Documento"), type},
               {QStringLiteral("Tipo"), type}};
}

QList<Row> listPage(const QList<Row>& answer, const QString& typeText, const QList<LookupValue>& typeOptions) {
    QList<Row> page;
    for (const Row& row : answer) {
        // The description is written into a copy, so the answer stays as it came;
        // ErpModuleList::apply reads the reported total from the unfiltered answer.
        Row copy = row;
        copy.insert(QStringLiteral("Descricao_Tipo_Documento"), typeDescription(row, typeOptions));
        if (rowMatchesType(copy, typeText))
            page.append(copy);
    }
    return page;
}

Row mergeHeader(const Row& row, const Row& read) {
    // Falls back to "Cliente" and "Entidade" when the row has no name field, whereas the test
    // below looks at the three name fields of the read alone. A row with "Nome" = "Silva" and a
    // read with just "Entidade" = "C1" therefore keep "Silva".
    const QString customer =
        row.firstNonBlank({u"Nome", u"Nome_Entidade", u"Nome_Cliente", u"Cliente", u"Entidade"});
    Row merged = ErpRecords::overlaid(row, read);
    if (read.firstNonBlank({u"Nome", u"Nome_Entidade", u"Nome_Cliente"}).isEmpty() && !customer.isEmpty())
        merged.insert(QStringLiteral("Nome"), customer);
    return merged;
}

QCoro::Task<std::optional<Opened>> open(QPointer<NorvaneService> service, NorvaneSession session, Row row) {
    const QString documentNumber = number(row);
    if (documentNumber.isEmpty())
        co_return std::nullopt;
    QList<Row> rows;
    // Only a NorvaneException is turned into the list row alone; another exception passes through
    // to whoever awaits the task.
    try {
        QCoro::Task<QList<Row>> reading = ErpRecords::query(std::move(service), std::move(session),
                                                            QStringLiteral("Document.Read"), documentNumber);
        rows = co_await reading;
    } catch (const NorvaneException&) {
        qCWarning(lcErp).noquote() << "document read failed, the list row stands:"
                                   << NorvaneLog::currentFailure();
        // The form opens on the list row alone.
        co_return Opened{row, false};
    }
    // An answer without rows still counts as read, since the back office did reply.
    co_return Opened{rows.isEmpty() ? row : mergeHeader(row, rows.first()), true};
}

// Drops the flag that tells whether the read answered, so a caller that must know if the record
// may be saved has to use open. An empty result means the row had no number.
QCoro::Task<std::optional<Row>> read(QPointer<NorvaneService> service, NorvaneSession session, Row row) {
    QCoro::Task<std::optional<Opened>> opening = open(std::move(service), std::move(session), std::move(row));
    const std::optional<Opened> opened = co_await opening;
    co_return opened ? std::optional<Row>(opened->record) : std::nullopt;
}

QCoro::Task<Row> readSearchRow(QPointer<NorvaneService> service, NorvaneSession session, Row row) {
    const QString identifier = row.firstPresent({u"Documento", u"Numero", u"Codigo", u"Pedido", u"Recibo"});
    // Without an identifier no request is sent.
    if (identifier.trimmed().isEmpty())
        co_return row;
    QCoro::Task<Row> reading = ErpRecords::overlay(
        row, ErpRecords::query(std::move(service), std::move(session), QStringLiteral("Document.Search.Read"),
                               identifier));
    co_return co_await reading;
}

QCoro::Task<SaveReply> save(QPointer<NorvaneService> service, NorvaneSession session, Row fields, bool isNew) {
    SaveReply reply;
    // The number to fall back on; for a new document whose fields have none it is empty.
    reply.number = fields.firstPresent({u"Documento", u"Numero"});
    QCoro::Task<QList<Row>> saving =
        ErpRecords::execute(std::move(service), std::move(session),
                            isNew ? QStringLiteral("Document.Create") : QStringLiteral("Document.Update"),
                            reply.number, fields, !isNew);
    reply.rows = co_await saving;
    if (!reply.rows.isEmpty()) {
        const Row& first = reply.rows.first();
        // Tested first because number() on a row without these keys would wipe out the known
        // number: an update of "12" answered by a row with just "Estado" keeps "12".
        if (first.contains(u"Documento") || first.contains(u"Numero") || first.contains(u"Codigo"))
            reply.number = number(first);
    }
    reply.saved = reply.rows.isEmpty() ? fields : reply.rows.first();
    co_return reply;
}

Row savedHeader(const Row& fields, const SaveReply& reply) {
    Row header = mergeHeader(fields, reply.saved);
    // Written after the merge so that the reply's number wins. A create answered with just
    // "Numero" = "57" thus has "57" in "Documento" too, whatever the fields held there.
    header.insert(QStringLiteral("Documento"), reply.number);
    return header;
}

// Unlike open, this does not catch a failed read: the exception reaches the caller, and an empty
// result means that the read answered no row. Inside this function the parameter hides the
// function number().
QCoro::Task<std::optional<Row>> readSaved(QPointer<NorvaneService> service, NorvaneSession session,
                                          Row fields, QString number) {
    QCoro::Task<QList<Row>> reading =
        ErpRecords::query(std::move(service), std::move(session), QStringLiteral("Document.Read"), number);
    const QList<Row> rows = co_await reading;
    if (rows.isEmpty())
        co_return std::nullopt;
    co_return mergeHeader(fields, rows.first());
}

}  // namespace ErpDocuments
