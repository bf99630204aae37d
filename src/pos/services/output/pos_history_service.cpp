/*
 * Reads the recent documents from the back office, filters them for a search text and rebuilds one
 * of them as a second copy. Replies are split into rows, and each value is looked up under several
 * alternative field names. A listed document keeps its raw row, because secondCopy later takes
 * amounts and payment data from there, while the lines and fiscal data come from a fresh request
 * for the ticket. Blank replies end in an exception, except the VAT summary, which has a fallback.
 */
#include "pos/services/output/pos_history_service.h"

#include <QRegularExpression>
#include <QSet>
#include <stdexcept>

#include "pos/services/output/pos_document_text_rules.h"
#include "pos/services/output/pos_invoice_builder.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/parsers/pos_iva_parser.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "pos/services/requests/pos_service.h"

namespace {

// A reply with only white space counts as none, so callers can treat both cases alike.
bool blank(const std::optional<PosReply>& reply) { return !reply || reply->body.trimmed().isEmpty(); }

}  // namespace

// A field that is not found becomes an empty string, which lets the row checks below use isEmpty
// alone.
QString PosHistoryService::first(const Row& row, const QList<QStringView>& names) {
    return PosFiscalParser::first(row, names).value_or(QString());
}

QList<PosHistoryDocument> PosHistoryService::parseHistory(const QString& reply) {
    QList<PosHistoryDocument> documents;
    QSet<QString> keys;
    for (const Row& row : readPosSoapRows(reply)) {
        PosHistoryDocument d;
        d.ticket = first(row, {u"Talao", u"Documento", u"Query"});
        d.documentType = first(row, {u"Tipo_Documento", u"TipoDocumento", u"Doc_Type", u"DocumentType"});
        d.series = first(row, {u"Serie", u"Series", u"Serial", u"Serie_Documento", u"SerieDocumento",
                               u"DocumentSerie", u"DocumentSeries"});
        d.number = first(row, {u"Numero_Documento", u"NumeroDocumento", u"Number", u"Numero", u"Num_Documento",
                               u"Documento_Numero", u"DocumentoNumero", u"DocumentNumber", u"InvoiceNumber",
                               u"InvoiceNo"});
        d.date = first(row, {u"Data_Talao", u"DataDocumento", u"Data", u"Date"});
        d.total = first(row, {u"Valor_Total", u"ValorTotal", u"Total", u"GrossTotal"});
        // A row with only a date or a series does not identify a document and is left out.
        if (d.ticket.isEmpty() && d.number.isEmpty() && d.documentType.isEmpty() && d.total.isEmpty())
            continue;
        // The separators keep neighbouring fields apart: series "A1" with number "2" differs from
        // series "A" with number "12". The total is not part of the key, so rows that differ only
        // there count as one document and the first is kept.
        const QString key = d.ticket + u'|' + d.documentType + u'|' + d.series + u'|' + d.number + u'|' + d.date;
        if (keys.contains(key))
            continue;
        keys.insert(key);
        d.customerName = PosFiscalParser::customerNameFromFields(row);
        d.customerVat = PosFiscalParser::customerVatFromFields(row);
        d.table = first(row, {u"Mesa", u"Table"});
        // secondCopy reads this row again for values that have no field of their own here. A
        // document made without it would give a copy with those values empty.
        d.raw = row;
        documents.append(d);
    }
    return documents;
}

QList<LinhaPos> PosHistoryService::parseLines(const QString& reply) {
    QList<LinhaPos> lines;
    for (const Row& row : readPosSoapRows(reply)) {
        LinhaPos line;
        line.reference = first(row, {u"Referencia", u"Reference"});
        line.description = first(row, {u"Descricao", u"Description"});
        line.quantity = first(row, {u"Quantidade", u"Quantity"});
        // Rows without a reference, a description and a quantity are not item lines. One of the
        // three is enough to keep a row, so a line with only a description survives.
        if (line.reference.isEmpty() && line.description.isEmpty() && line.quantity.isEmpty())
            continue;
        line.lineNumber = first(row, {u"Numero_Linha", u"LineNumber"});
        line.documentLineNumber = first(row, {u"Numero_Linha_Documento", u"NumeroLinhaDocumento",
                                              u"LineDocumentNumber", u"DocumentLineNumber"});
        line.unitValue = first(row, {u"Valor", u"Preco_Venda", u"UnitPrice"});
        line.lineTotal = first(row, {u"Valor_Linha_Total", u"Valor_Total", u"Total", u"CreditAmount"});
        line.taxRate = first(row, {u"Taxa_Imposto", u"IVA", u"TaxPercentage"});
        line.flavours = first(row, {u"Flavours", u"Flavor", u"Flavour"});
        line.law = first(row, {u"Lei", u"Law"});
        lines.append(line);
    }
    return lines;
}

// Must be applied to both the search text and the searched text, since it changes separators: "FS
// A/12" becomes "fs a 12", "12,50" becomes "12.50" and "2024-03-05" becomes "2024 03 05".
QString PosHistoryService::normalizeSearch(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString out = text.toLower();
    out.replace(u'/', u' ').replace(u'-', u' ').replace(u',', u'.');
    return out.replace(blanks, QStringLiteral(" ")).trimmed();
}

QList<PosHistoryDocument> PosHistoryService::filter(const QList<PosHistoryDocument>& documents,
                                                    const QString& search) {
    const QString q = normalizeSearch(search);
    // A search made only of blanks, "/" or "-" also ends up empty and returns the whole list.
    if (q.isEmpty())
        return documents;
    QList<PosHistoryDocument> found;
    for (const PosHistoryDocument& d : documents) {
        // The fields are joined by single spaces in this order, so a search can run across
        // neighbours: "A/12" finds series "A" with number "12". The words must be adjacent, as the
        // match is one continuous piece of text.
        const QString haystack = normalizeSearch(QStringList{d.ticket, d.documentType, d.series, d.number,
                                                             d.displayNumber(), d.date, d.total, d.customerName,
                                                             d.customerVat, d.table}
                                                     .join(u' '));
        if (haystack.contains(q))
            found.append(d);
    }
    return found;
}

// Returns an invalid date when nothing fits, so callers must check isValid. A text with a date
// alone gives midnight.
QDateTime PosHistoryService::parseRowDate(const QString& text) {
    const QString t = text.trimmed();
    // Each format has to match the whole text, so a value with seconds is not cut short by a
    // format without them. Day comes before month in the slashed forms: "05/03/2024" is 5 March.
    for (const QString& format :
         {QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
          QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("dd/MM/yyyy HH:mm"),
          QStringLiteral("dd/MM/yyyy"), QStringLiteral("dd-MM-yyyy")}) {
        const QDateTime parsed = QDateTime::fromString(t, format);
        if (parsed.isValid())
            return parsed;
    }
    // The first 19 characters hold an ISO date and time to the second, so
    // "2024-03-05T10:20:30.123" is read without its fraction.
    return QDateTime::fromString(t.left(19), Qt::ISODate);
}

QCoro::Task<QList<PosHistoryDocument>> PosHistoryService::loadHistory(GlobalData data) {
    QCoro::Task<PosService::Reply> request = PosService::getHistoricoUltimos50(data);
    const PosService::Reply reply = co_await request;
    // Only a blank reply is an error. A reply whose rows are all unusable gives an empty list.
    if (blank(reply))
        throw std::runtime_error("Sem resposta em RezORE 0.2");
    co_return parseHistory(reply->body);
}

// Expects a document from parseHistory, with its ticket number and raw row. The two requests run
// one after the other, and the invoice is built only when both have answered.
QCoro::Task<PosInvoice> PosHistoryService::secondCopy(GlobalData data, PosHistoryDocument document,
                                                      QString softwareCertificate) {
    const QString ticket = document.ticket.trimmed();
    if (ticket.isEmpty())
        throw std::runtime_error("O historico nao retornou o numero do talao.");
    QCoro::Task<PosService::Reply> full = PosService::getTalaoCompleto(data, ticket, QStringLiteral("2.0"));
    const PosService::Reply reply = co_await full;
    if (blank(reply))
        throw std::runtime_error(QStringLiteral("Sem resposta ao buscar o talao %1").arg(ticket).toStdString());
    const QList<LinhaPos> lines = parseLines(reply->body);
    const PosFiscalData fiscal = PosFiscalParser::parse(reply->body);
    QCoro::Task<PosService::Reply> vatRequest = PosService::getIvaResumo(data, ticket);
    const PosService::Reply vat = co_await vatRequest;
    // When the separate VAT summary comes back blank, the ticket reply is parsed for it instead.
    // Only a blank answer leads here; an exception from that request ends the copy.
    const QList<PosIvaSummary> summaries = PosIvaParser::parse(blank(vat) ? reply->body : vat->body);

    // These values come from the history row, not from the ticket reply. One that the row lacks
    // reaches the builder as an empty string.
    const Row& f = document.raw;
    const QString net = first(f, {u"Valor_Liquido", u"Valor_Incidencia", u"Subtotal", u"Valor_Subtotal"});
    const QString taxes = first(f, {u"Valor_Impostos", u"Valor_Imposto", u"IVA"});
    const QString discount = first(f, {u"Valor_Descontos", u"Valor_Desconto", u"Descontos"});
    const QString serviceFee = first(f, {u"Taxa_Servico"});
    const QString creditReference = first(f, {u"Documento_Origem", u"DocumentoOrigem", u"Referencia_Documento",
                                              u"ReferenciaDocumento", u"uNike"});
    const QString creditReason = first(f, {u"Motivo", u"Raison", u"Reason"});
    const QString paymentType =
        first(f, {u"Payment_Type", u"Tipo_Pagamento", u"TipoPagamento", u"Forma_Pagamento", u"FormaPagamento"});
    const QString paid = first(f, {u"Valor_Pago", u"ValorPago", u"Pago", u"Amount", u"Payment_Amount",
                                   u"Valor_Recebido", u"ValorRecebido"});

    PosInvoiceBuildOptions options;
    options.clienteNome = document.customerName;
    options.creditReference = creditReference;
    options.creditReason = creditReason;
    options.softwareCertificate = softwareCertificate;
    // Many of these arguments are plain strings, so two swapped ones still compile. Check the
    // order against the builder's declaration when changing the call.
    PosInvoice invoice = PosInvoiceBuilder::fromPedido(document.customerVat, data, discount, document.documentType,
                                                       fiscal, taxes, summaries, lines, document.table, paid,
                                                       paymentType, net, ticket, serviceFee, document.total, options);
    // Set on the finished invoice; this mark is what tells the copy from the first issue when it
    // is rendered.
    invoice.copyMark = PosDocumentTextRules::secondCopyMark();
    // The builder's date takes precedence, and the row's date only fills the gap. It may be
    // unreadable too, in which case the invoice keeps an invalid date.
    if (!invoice.date.isValid())
        invoice.date = parseRowDate(document.date);
    co_return invoice;
}
