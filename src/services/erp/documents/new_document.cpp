/*
 * Collects the starting values of a new document and lays them out as its header. Three coroutines
 * read the customer, its addresses and the default series, and each turns a failed read into a
 * fallback, so one failure does not stop the document from being prepared. Plain functions then
 * pick the type, the address code and the due date from what was read. The type has to be settled
 * before the series is read, because the series query is made with it. header() comes last and
 * works only from the Parts it is given.
 */
#include "services/erp/documents/new_document.h"

#include <QRegularExpression>
#include <exception>
#include <utility>

#include "services/base/norvane_log.h"
#include "services/erp/documents/document_filter.h"
#include "services/erp/erp_documents.h"
#include "services/erp/erp_records.h"

namespace NewDocument {

namespace {

// Used both to write and to parse dates, so the text header() makes of today can be read back by
// addDays().
const QString kDate = QStringLiteral("yyyy-MM-dd");

}  // namespace

// The arguments are taken by value because a coroutine keeps them in its frame; a reference could
// dangle once the read suspends.
QCoro::Task<Row> entityDetails(QPointer<NorvaneService> service, NorvaneSession session, QString code) {
    try {
        QCoro::Task<QList<Row>> reading =
            ErpRecords::query(std::move(service), std::move(session), QStringLiteral("Entity.Read"), code);
        const QList<Row> rows = co_await reading;
        co_return rows.isEmpty() ? Row() : rows.first();
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "new document: customer record not read:"
                                   << NorvaneLog::currentFailure();
        // The chosen customer's own row stands for its record.
        co_return Row();
    }
}

// The code goes out twice, as the text of the query and as the "Entidade" field.
QCoro::Task<QList<Row>> entityAddresses(QPointer<NorvaneService> service, NorvaneSession session, QString code) {
    try {
        QCoro::Task<QList<Row>> reading =
            ErpRecords::execute(std::move(service), std::move(session), QStringLiteral("Entity.Address.Query"),
                                code, Row{{QStringLiteral("Entidade"), code}});
        co_return co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "new document: customer addresses not read:"
                                   << NorvaneLog::currentFailure();
        // The address then comes from the customer's record.
        co_return {};
    }
}

QCoro::Task<QString> defaultSeries(QPointer<NorvaneService> service, NorvaneSession session, QString type) {
    QList<Row> rows;
    try {
        QCoro::Task<QList<Row>> reading =
            ErpRecords::query(std::move(service), std::move(session), QStringLiteral("Lookup.DocumentSeries"), type);
        rows = co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "new document: default series not read:"
                                   << NorvaneLog::currentFailure();
        // The usual series of the back office.
        co_return QStringLiteral("B");
    }
    // Only the first row is consulted. A blank "Serie" with a "Codigo" of " A " gives "A".
    const QString series =
        rows.isEmpty() ? QString() : rows.first().firstNonBlank({u"Serie", u"Codigo", u"Descricao"}).trimmed();
    co_return series.isEmpty() ? QStringLiteral("B") : series;
}

// A key whose text is blank, negative or not a number does not end the search. With "Dias" as "-5"
// and "Prazo_Dias" as "30,5" the result is 30.
int paymentDays(const Row& details) {
    for (const QStringView key : {u"Dias", u"Prazo_Dias", u"Dias_Vencimento", u"Prazo_Pagamento_Dias"}) {
        const QString value = details.value(key).trimmed();
        if (value.isEmpty())
            continue;
        // The whole days before a decimal mark, comma or point ("45,5" is 45).
        const qsizetype mark = value.indexOf(QRegularExpression(QStringLiteral("[.,]")));
        bool ok = false;
        // A text that starts with the mark, such as ",5", leaves nothing before it; the conversion
        // fails and the next key is tried.
        const int days = (mark < 0 ? value : value.left(mark)).toInt(&ok);
        if (ok && days >= 0)
            return days;
    }
    return 0;
}

// Counts calendar days, so 31 January plus 30 in a common year is 2 March. Text that does not
// parse is replaced by today, not refused.
QString addDays(const QString& date, int days, QDate today) {
    QDate start = QDate::fromString(date, kDate);
    if (!start.isValid())
        start = today;
    return start.addDays(days).toString(kDate);
}

// As soon as there is an address row it decides alone: the details are not consulted, even when
// its three keys are blank.
QString addressCode(const QList<Row>& addresses, const Row& details) {
    if (!addresses.isEmpty())
        return addresses.first().firstNonBlank({u"Codigo_Morada", u"Codigo", u"Morada"}).trimmed();
    return details.firstNonBlank({u"Codigo_Morada", u"Morada", u"Codigo_Morada_Default", u"Morada_Default"})
        .trimmed();
}

QString typeCode(const QString& typeText, const QList<LookupValue>& options) {
    const QString chosen = ErpDocuments::typeCode(typeText);
    if (!chosen.isEmpty())
        return chosen;
    for (const LookupValue& option : options) {
        // The filter's entry for all types is no type a document can have, so it is passed over
        // along with blank codes.
        const QString code = option.code.trimmed();
        if (!code.isEmpty() && code != DocumentFilter::all())
            return code;
    }
    return {};
}

Row header(const Parts& parts) {
    // Trimmed before the comparison, so blanks around the filter's "all" text do not make it pass
    // for a customer's name.
    const QString chosenName = parts.chosenName.trimmed();
    const QString name = chosenName == DocumentFilter::all()
                             ? parts.details.firstNonBlank({u"Nome", u"Descricao", u"Cliente"}).trimmed()
                             : chosenName;
    // Both document dates and the due date start from this one text. Without payment days the due
    // date equals the document date.
    const QString today = parts.today.toString(kDate);
    return Row{{QStringLiteral("Estado"), QStringLiteral("Novo")},
               {QStringLiteral("Entidade"), parts.code},
               {QStringLiteral("Nome"), name},
               {QStringLiteral("Cliente"), name},
               {QStringLiteral("Contribuinte"),
                parts.details.firstNonBlank({u"Contribuinte", u"NIF", u"VatNumber"}).trimmed()},
               {QStringLiteral("Morada"), parts.address},
               {QStringLiteral("Codigo_Morada"), parts.address},
               {QStringLiteral("Tipo"), parts.type},
               {QStringLiteral("Tipo_Documento"), parts.type},
               {QStringLiteral("Serie"), parts.series},
               {QStringLiteral("Moeda"), QStringLiteral("EUR")},
               {QStringLiteral("DescontoGeral1"), QStringLiteral("0.00")},
               {QStringLiteral("DescontoGeral2"), QStringLiteral("0.00")},
               {QStringLiteral("Data"), today},
               {QStringLiteral("Data_Documento"), today},
               {QStringLiteral("Data_Vencimento"), addDays(today, paymentDays(parts.details), parts.today)}};
}

}  // namespace NewDocument
