/*
 * Runs the debt receipt against the back office, from the customer list to the prepared selection.
 * Rows fetched by debts() are filtered and sorted by listedDebts(), then summed by summary() and
 * runningDebts(). Once processRefusal() returns an empty refusal, selectionsXml() writes the
 * chosen rows as the text that prepare() sends. Requests go through call(), and the writes count
 * as done only when the reply confirms them. Nothing is stored here: the filter, rows and
 * selection belong to the caller.
 */
#include "services/finance/debt_receipt.h"

#include <QDate>
#include <algorithm>

#include "services/erp/erp_records.h"
#include "services/finance/finance_document.h"
#include "services/norvane_exception.h"
#include "services/norvane_service.h"

namespace DebtReceipt {

namespace {

// The customer travels as the query text of the execute; customers() passes an empty one.
QCoro::Task<QList<Row>> call(QPointer<NorvaneService> service, NorvaneSession session, QString customer,
                             QString action, Row fields = {}) {
    return ErpRecords::execute(service, std::move(session), std::move(action), std::move(customer), std::move(fields));
}

}  // namespace

QList<Row> listedDebts(const QList<Row>& reply) {
    QList<Row> rows;
    for (const Row& row : reply) {
        if (FinanceDocument::hasDocumentNumber(row.value(u"Documento")))
            rows.append(row);
    }
    // Dates are compared as text, which matches calendar order as long as they are written
    // yyyy-MM-dd. An absent date reads as empty and sorts first. The sort is stable, so rows equal
    // on both dates keep the order of the reply.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const int due = QString::compare(a.value(u"Data_Vencimento"), b.value(u"Data_Vencimento"));
        if (due != 0)
            return due < 0;
        return QString::compare(a.value(u"Data_Documento"), b.value(u"Data_Documento")) < 0;
    });
    return rows;
}

bool overdue(const QString& dueDate, const QDateTime& now) {
    const QDate due = QDate::fromString(dueDate.trimmed(), Qt::ISODate);
    // A text that is no ISO date gives an invalid QDate and is not overdue. Only the day of `now`
    // counts, not its time.
    return due.isValid() && due <= now.date();
}

Money documentValue(const Row& row) {
    // Presence decides, not content: a "Valor_Total" that is there but blank is still the one
    // read, with no fall back to the debt.
    if (row.contains(u"Valor_Total"))
        return debtCents(row.value(u"Valor_Total"));
    return debtCents(row.value(u"Valor_Divida"));
}

Summary summary(const QList<Row>& rows, const QDateTime& now) {
    Summary sums;
    for (const Row& row : rows) {
        // Read once, because an overdue row adds the same amount to two sums. A row with a total
        // of 100 and a debt of 40, past due, adds 100 to documents, 40 to debt and 40 to overdue.
        const Money debt = debtCents(row.value(u"Valor_Divida"));
        sums.documents += documentValue(row);
        sums.debt += debt;
        if (overdue(row.value(u"Data_Vencimento"), now))
            sums.overdue += debt;
    }
    return sums;
}

QList<Money> runningDebts(const QList<Row>& rows) {
    QList<Money> sums;
    sums.reserve(rows.size());
    Money running;
    for (const Row& row : rows) {
        // Debts of 10, 5 and 20 give 10, 15 and 35, so entry i is the sum up to and including row
        // i.
        running += debtCents(row.value(u"Valor_Divida"));
        sums.append(running);
    }
    return sums;
}

QString selectionsXml(const DebtSelection& selection) {
    QList<qsizetype> indexes = selection.selected();
    // Sorting the indexes puts the elements in row order, whatever order the selection reports
    // them in.
    std::sort(indexes.begin(), indexes.end());
    QString xml = QStringLiteral("<rows>");
    for (const qsizetype index : indexes) {
        const Row& row = selection.rows().at(index);
        const QString date = row.contains(u"Data") ? row.value(u"Data") : row.value(u"Data_Documento");
        // Texts taken from the row are escaped, since a quote or ampersand would break the
        // attribute. The amount is the one held by the selection for that row, which need not be
        // the full debt.
        xml += QStringLiteral("<row Documento=\"") + NorvaneService::xmlText(row.value(u"Documento")) +
               QStringLiteral("\" Sequencia=\"") + NorvaneService::xmlText(row.value(u"Sequencia", QStringLiteral("0"))) +
               QStringLiteral("\" Valor=\"") + debtDecimal(selection.amount(index)) + QStringLiteral("\" Data=\"") +
               NorvaneService::xmlText(date) + QStringLiteral("\"/>");
    }
    xml += QStringLiteral("</rows>");
    return xml;
}

Refusal processRefusal(const DebtSelection& selection, bool invalidRows) {
    // Invalid rows are reported first, even when nothing is selected.
    if (invalidRows)
        return {QStringLiteral("Corrija os valores assinalados antes de processar."), QStringLiteral("INVALID_REQUEST")};
    // Selected rows whose amounts add up to zero are refused just like an empty selection.
    if (selection.selected().isEmpty() || selection.total().isZero())
        return {QStringLiteral("Selecione pelo menos um documento com valor maior que zero."), QString()};
    return {};
}

QString classOf(const Row& row) {
    const QString value = row.value(u"Classe");
    static const QStringList classes = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                        QStringLiteral("D")};
    // The match is exact, so "a" or an empty class also opens on "D".
    return classes.contains(value) ? value : QStringLiteral("D");
}

QString dueDate(const Row& row) { return row.value(u"Data_Vencimento"); }

QString shownDate(const Row& row, const QString& viewMode) {
    return row.value(viewMode == u"duplicatas" ? u"Data_Protesto" : u"Data_Documento");
}

QString description(const Row& row) { return row.value(u"Descricao"); }

QString sentValue(const Row& row) { return row.value(u"Valor_Total"); }

QString classText(const Row& row) { return row.value(u"Classe"); }

// Only the exact text "1" counts here; FinanceDocument::flag() also takes "true" and surrounding
// blanks.
bool systemDocument(const Row& row) { return row.value(u"Sistema") == u"1"; }

LookupValue currencyChoice(const Row& row) {
    // Code and label are picked independently, each from the first field in its list that is not
    // blank.
    return {row.firstNonBlank({u"Moeda", u"Codigo", u"Code"}), row.firstNonBlank({u"Descricao", u"Description", u"Nome"})};
}

LookupValue addressChoice(const Row& row) {
    return {row.firstNonBlank({u"Codigo_Morada", u"Codigo"}), row.firstNonBlank({u"Morada1", u"Morada", u"Descricao"})};
}

LookupValue customerChoice(const Row& row) {
    return {row.firstNonBlank({u"Entidade", u"Codigo"}), row.firstNonBlank({u"Nome", u"Descricao"})};
}

bool succeeded(const QList<Row>& reply) {
    // One confirming row is enough, and an empty reply is no success.
    return std::any_of(reply.begin(), reply.end(), [](const Row& row) { return row.value(u"Success") == u"1"; });
}

QCoro::Task<QList<Row>> customers(QPointer<NorvaneService> service, NorvaneSession session) {
    return call(service, std::move(session), QString(), QStringLiteral("DebtReceipt.Entity.Query"));
}

QCoro::Task<QList<Row>> debts(QPointer<NorvaneService> service, NorvaneSession session, Filter filter) {
    // The customer goes out twice, as the query text and as the "Entidade" field.
    return call(service, std::move(session), filter.customer, QStringLiteral("DebtReceipt.Query"),
                Row{{QStringLiteral("Entidade"), filter.customer},
                    {QStringLiteral("Morada"), filter.address},
                    {QStringLiteral("Moeda"), filter.currency},
                    {QStringLiteral("Ver"), filter.viewMode},
                    {QStringLiteral("Data_Inicio"), filter.start},
                    {QStringLiteral("Data_Fim"), filter.end}});
}

// The parameters are taken by value because a coroutine outlives its call: `chosen` is still
// needed after the reply arrives.
QCoro::Task<void> saveClass(QPointer<NorvaneService> service, NorvaneSession session, QString customer, Row row,
                            QString chosen, QString viewMode) {
    QCoro::Task<QList<Row>> request =
        call(service, std::move(session), customer, QStringLiteral("DebtReceipt.Class.Save"),
             Row{{QStringLiteral("Documento"), row.value(u"Documento")},
                 {QStringLiteral("Sequencia"), row.value(u"Sequencia", QStringLiteral("0"))},
                 {QStringLiteral("Classe"), chosen},
                 {QStringLiteral("Ver"), viewMode}});
    const QList<Row> reply = co_await request;
    // The echo is compared exactly with what was sent, and an empty reply fails too.
    if (!std::any_of(reply.begin(), reply.end(), [&](const Row& r) { return r.value(u"Classe") == chosen; }))
        throw NorvaneException(QStringLiteral("Não foi possível confirmar a alteração."));
}

QCoro::Task<Row> statementRow(QPointer<NorvaneService> service, NorvaneSession session, Filter filter) {
    QCoro::Task<QList<Row>> request =
        call(service, std::move(session), filter.customer, QStringLiteral("DebtReceipt.Print.Query"),
             Row{{QStringLiteral("Entidade"), filter.customer},
                 {QStringLiteral("Moeda"), filter.currency},
                 {QStringLiteral("Morada"), filter.address},
                 {QStringLiteral("Data_Inicio"), filter.start},
                 {QStringLiteral("Data_Fim"), filter.end}});
    const QList<Row> reply = co_await request;
    // Tested before first(), which needs a non-empty list; later rows are ignored.
    if (reply.isEmpty())
        throw NorvaneException(QStringLiteral("O servidor não confirmou os dados de impressão."));
    co_return reply.first();
}

QCoro::Task<void> prepare(QPointer<NorvaneService> service, NorvaneSession session, Filter filter,
                          QString selections) {
    // `selections` is the finished text of selectionsXml(), sent on unchanged as one field.
    QCoro::Task<QList<Row>> request =
        call(service, std::move(session), filter.customer, QStringLiteral("DebtReceipt.Prepare"),
             Row{{QStringLiteral("Entidade"), filter.customer},
                 {QStringLiteral("Ver"), filter.viewMode},
                 {QStringLiteral("Selections"), selections}});
    const QList<Row> reply = co_await request;
    if (!succeeded(reply))
        throw NorvaneException(QStringLiteral("Não foi possível confirmar a preparação dos documentos."));
}

}  // namespace DebtReceipt
