/*
 * Builds the request that closes chosen quantities of a ticket's lines into a document, and reads
 * the reply that confirms it. The builder checks the lines, their quantities and a credit note's
 * reference before it writes anything, so bad input throws and no envelope comes out. In the other
 * direction the reply becomes a field map, each wanted value is looked up under its accepted
 * names, and an acknowledgement is made only after every check has passed. The request id ties
 * both halves together: the one written into the envelope must be given again when the reply is
 * read.
 */
#include "pos/services/tickets/pos_partial_close_contract.h"

#include "pos/models/pos_money.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/transport/pos_envelope.h"
#include "services/base/format_exception.h"
#include "services/transport/soap_envelope.h"

namespace {

const QList<QStringView> kStatus = {u"Status"};
const QList<QStringView> kComId = {u"ComId", u"CommandId"};
// Normalising makes "Talao_Emitido" and "TalaoEmitido" the same name. The order of this list gives
// no spelling precedence; the order of the reply's fields does.
const QList<QStringView> kIssuedTicket = {u"Talao_Emitido", u"TalaoEmitido", u"Novo_Talao", u"NovoTalao"};
const QList<QStringView> kRemainingTicket = {u"Talao_Restante", u"TalaoRestante"};

// A null, an empty and a whitespace-only text all count as blank.
bool isBlank(const QString& text) { return QStringView(text).trimmed().isEmpty(); }

// Shared by the blank-number checks and the quantity check. The error carries the document line
// number, which may itself be the blank value.
[[noreturn]] void invalidLine(const PosPartialCloseLine& line) {
    throw PosArgumentError(
        QStringLiteral("Numero_Linha_Documento"), line.documentLineNumber,
        QStringLiteral(
            "Cada linha parcial exige Numero_Linha, Numero_Linha_Documento e quantidade positiva."));
}

// The quantity as sent: three decimals and a decimal point. It must be above zero, or the
// back office would be asked to close nothing; a missing quantity is refused too.
QString quantityOf(const PosPartialCloseLine& line) {
    // The presence test must come first, and invalidLine never returns, so the quantity read below
    // is there.
    if (!line.selectedQuantity || !line.selectedQuantity->isPositive()) {
        invalidLine(line);
    }
    return PosMoney::quantityText(*line.selectedQuantity);
}

// A payment's amount with a decimal point, read as the till reads amounts: a grouped
// amount ("1.234,5") is written anew in cents ("1234.50"), where turning its comma into a
// point would send "1.234.5"; any other keeps the decimals it was written with ("-0,75"
// is "-0.75"). A text that is no amount goes as it is.
QString paymentAmount(const QString& amount) {
    if (amount.contains(u',') && amount.contains(u'.')) {
        if (const std::optional<Money> value = Money::readExact(amount, DecimalText::Convention::Pos))
            return value->toText(2, u'.');
    }
    // A text with both separators that readExact refused also ends up here, and goes unchanged if
    // this reading fails too.
    const std::optional<DecimalText::Literal> value = DecimalText::read(amount, DecimalText::Convention::Pos);
    return value ? DecimalText::write(*value, value->writtenDecimals, u'.') : amount;
}

}  // namespace

QString PosPartialCloseContract::normalize(QStringView name) {
    const QString lower = name.toString().toLower();
    QString normalized;
    normalized.reserve(lower.size());
    for (QChar c : lower) {
        // Lower-casing has to come first, or capitals would be dropped here. "Talao_Emitido"
        // becomes "talaoemitido"; an accented letter is removed, not replaced by its plain form.
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            normalized.append(c);
        }
    }
    return normalized;
}

QString PosPartialCloseContract::first(const PosFieldMap& fields, const QList<QStringView>& names) {
    QStringList wanted;
    wanted.reserve(names.size());
    for (QStringView name : names) {
        wanted.append(normalize(name));
    }
    for (const auto& [name, value] : fields) {
        // Skipping blank values lets a later field with another accepted name supply the value. It
        // also means that an empty result always stands for "not found", which parseAck relies on.
        if (!isBlank(value) && wanted.contains(normalize(name))) {
            return value.trimmed();
        }
    }
    return {};
}

// For other types, such as "FS" or an empty text, buildSoapEnvelope neither checks nor sends the
// original document's values.
bool PosPartialCloseContract::isCreditNote(const QString& documentType) {
    const QString type = documentType.trimmed().toUpper();
    return type == u"DB" || type == u"NC";
}

void PosPartialCloseContract::requireCreditNoteReference(const QString& originalType,
                                                         const QString& originalSeries,
                                                         const QString& originalNumber,
                                                         const QString& reason) {
    const QString type = originalType.trimmed().toUpper();
    if ((type != u"VB" && type != u"RC") || isBlank(originalSeries) || isBlank(originalNumber) ||
        isBlank(reason)) {
        throw FormatException(QStringLiteral("CREDIT_NOTE_REFERENCE_REQUIRED"));
    }
}

QString PosPartialCloseContract::buildSoapEnvelope(const GlobalData& data,
                                                   const PosPartialCloseValues& values,
                                                   const QString& requestId) {
    if (values.lines.isEmpty()) {
        throw PosArgumentError(QStringLiteral("lines"), QString(),
                               QStringLiteral("POS.PartialClose exige pelo menos uma linha."));
    }
    // The quantity texts are made while the lines are checked, one per line and in the same order,
    // so that quantities[i] belongs to values.lines[i] when the lines are written below.
    QStringList quantities;
    quantities.reserve(values.lines.size());
    for (const PosPartialCloseLine& line : values.lines) {
        if (isBlank(line.lineNumber) || isBlank(line.documentLineNumber)) {
            invalidLine(line);
        }
        quantities.append(quantityOf(line));
    }
    const bool creditNote = isCreditNote(values.documentType);
    if (creditNote) {
        requireCreditNoteReference(values.originalType, values.originalSeries, values.originalNumber,
                                   values.reason);
    }
    QList<PosInvoicePaymentPart> payments = values.payments;
    // The copy lets the close's own type and amount stand in as a single payment. The fallback
    // then passes through paymentAmount as well: an amount of "12,5" goes out as "12,5" in the
    // outer Amount and as "12.5" in Pagamento.
    if (payments.isEmpty()) {
        payments.append(PosInvoicePaymentPart{values.paymentType, QString(), values.amount});
    }

    QString content;
    // Only a size estimate to save reallocations: three lines and two payments reserve 1024 + 480
    // + 160 = 1664 characters. A longer text still fits, as the string grows.
    content.reserve(1024 + values.lines.size() * 160 + payments.size() * 80);
    // Appends to the same string as the direct additions below, so the order of the calls is the
    // order of the elements.
    const auto element = [&content](QStringView name, QStringView value) {
        PosEnvelope::appendElement(content, name, value);
    };
    element(u"Session", data.sessionId);
    content += u"<job><xml ComId=\"";
    content += SoapEnvelope::escape(SoapEnvelope::Escape::xmlText, requestId);
    content += u"\">";
    element(u"Action", u"POS.PartialClose");
    element(u"Version", u"1.0");
    element(u"Query", values.ticket);
    element(u"Table", values.table);
    element(u"Talao", values.ticket);
    element(u"Doc_Type", values.documentType);
    element(u"Serie", values.series);
    element(u"Payment_Type", values.paymentType);
    element(u"Amount", values.amount);
    element(u"Contribuinte", values.taxId);
    element(u"Nome", values.name);
    element(u"Telefone", u"");
    element(u"Email", values.email);
    if (creditNote) {
        element(u"Original_Doc_Type", values.originalType.trimmed().toUpper());
        element(u"Serial", values.originalSeries);
        element(u"Number", values.originalNumber);
        element(u"Raison", values.reason);
    }
    content += u"<Linhas>";
    for (qsizetype i = 0; i < values.lines.size(); ++i) {
        const PosPartialCloseLine& line = values.lines[i];
        content += u"<Linha>";
        element(u"Numero_Linha", line.lineNumber);
        element(u"Numero_Linha_Documento", line.documentLineNumber);
        element(u"Reference", line.reference);
        element(u"Quantity", quantities[i]);
        content += u"</Linha>";
    }
    content += u"</Linhas><Pagamentos>";
    for (const PosInvoicePaymentPart& payment : payments) {
        content += u"<Pagamento>";
        element(u"Payment_Type", payment.type);
        element(u"Amount", paymentAmount(payment.amount));
        content += u"</Pagamento>";
    }
    content += u"</Pagamentos></xml></job>";
    return PosEnvelope::wrap(PosEnvelope::Form::full, u"Mob", content);
}

PosPartialCloseAck PosPartialCloseContract::parseAck(const QString& reply, const QString& requestId) {
    if (isBlank(reply)) {
        throw FormatException(QStringLiteral("POS.PartialClose sem resposta."));
    }
    PosFieldMap fields;
    try {
        fields = PosFiscalParser::parseFields(reply);
    } catch (const FormatException&) {
        // Replaces the parser's own message with one that names the operation; exceptions of other
        // types pass through.
        throw FormatException(QStringLiteral("Resposta POS.PartialClose inválida."));
    }
    // Upper case makes "ok" pass, and the error below shows the status in that form. The status is
    // checked before the request id, so a refused close reports its status first.
    const QString status = first(fields, kStatus).toUpper();
    if (status != u"OK") {
        throw FormatException(status.isEmpty()
                                  ? QStringLiteral("POS.PartialClose sem Status=OK.")
                                  : QStringLiteral("POS.PartialClose retornou ") + status + u'.');
    }
    // An echo must name the request: no request id is matched by a reply without one.
    const QString comId = first(fields, kComId);
    // The comparison is exact, including case. Only the reply's side has been trimmed.
    if (comId.isEmpty() || comId != requestId) {
        throw FormatException(
            QStringLiteral("ComId da resposta POS.PartialClose não corresponde ao pedido."));
    }
    const QString issued = first(fields, kIssuedTicket);
    if (issued.isEmpty()) {
        throw FormatException(QStringLiteral("Resposta POS.PartialClose sem Talao_Emitido."));
    }
    // The remaining ticket must be named but is not stored on its own; a caller finds it in the
    // whole reply kept by the acknowledgement.
    if (first(fields, kRemainingTicket).isEmpty()) {
        throw FormatException(QStringLiteral("Resposta POS.PartialClose sem Talao_Restante."));
    }
    return PosPartialCloseAck(issued, reply);
}
