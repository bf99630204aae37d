/*
 * Settles a close whose result the till never learned. The stored record, the ticket now on the
 * position and, where needed, a repeated request decide whether a document was issued and under
 * which ticket. That ticket is then read back to rebuild the invoice for the cashier. The record
 * is forgotten only after a definite answer, so an unknown outcome is looked at again the next
 * time.
 */
#include "pos/services/till/classic_close_recovery.h"

#include <QtDebug>
#include <exception>
#include <utility>

#include "pos/models/pos_history_document.h"
#include "pos/models/pos_money.h"
#include "pos/services/config/config_service.h"
#include "pos/services/output/pos_history_service.h"
#include "pos/services/output/pos_invoice_builder.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/till/classic_ticket_close.h"
#include "pos/services/till/classic_ticket_reader.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"
#include "services/decimal.h"

namespace {

// The argument may also be "do talão 57", which makes the sentence read "O documento do talão 57
// foi emitido."
QString issuedText(const QString& number) { return QStringLiteral("O documento %1 foi emitido.").arg(number); }

}  // namespace

// Only the first read decides between a document and none. Line rows that cannot be read or a
// missing configuration still give an invoice, with less on it. An exception from a read goes up
// to check(), which logs it and goes on without a document.
QCoro::Task<std::optional<ClassicCloseRecovery::Issued>> ClassicCloseRecovery::issuedDocument(
    GlobalData data, QString ticket, QString position) {
    QCoro::Task<PosService::Reply> reading = PosService::getTalaoCompleto(data, ticket, QStringLiteral("2.0"));
    const PosService::Reply reply = co_await reading;
    // None from here leaves a full close unknown, while a partial close whose issued ticket is
    // named still counts as issued.
    if (!reply || !reply->isOk() || reply->body.trimmed().isEmpty()) {
        qCWarning(lcPos).noquote() << "issued document not read:" << SharedFunctions::replyState(reply);
        co_return std::nullopt;
    }
    const PosFiscalData fiscal = PosFiscalParser::parse(reply->body);
    if (!fiscal.hasFiscalIdentity())
        co_return std::nullopt;
    // The lines of the document: those of its whole read, else its line rows.
    QList<LinhaPos> lines = PosHistoryService::parseLines(reply->body);
    if (lines.isEmpty()) {
        // The same request without the "2.0"; its reply is read as line rows instead of as a whole
        // document.
        QCoro::Task<PosService::Reply> lineRead = PosService::getTalaoCompleto(data, ticket);
        const PosService::Reply lineReply = co_await lineRead;
        if (lineReply && lineReply->isOk())
            lines = ClassicTicketReader::fromLineRows(ClassicPosRepository::rows(lineReply->body), ticket).rows;
        else
            qCWarning(lcPos).noquote()
                << "issued document's lines not read:" << SharedFunctions::replyState(lineReply);
    }
    QCoro::Task<QList<PosIvaSummary>> summing = ClassicTicketClose::readVatSummary(data, ticket);
    const QList<PosIvaSummary> vat = co_await summing;
    QCoro::Task<std::optional<AppConfig>> configuring = ConfigService::load();
    const std::optional<AppConfig> config = co_await configuring;

    // This sum counts only when the reply gives no total: lines of 2.50 and 1.20 then make "3.70".
    Money sum;
    for (const LinhaPos& line : lines)
        sum = sum + PosMoney::readMoney(line.lineTotal);
    const QString total = fiscal.totalAmount.value_or(sum.toText(2, u'.'));
    PosInvoiceBuildOptions options;
    if (!fiscal.customerName.trimmed().isEmpty())
        options.clienteNome = fiscal.customerName;
    if (config)
        options.softwareCertificate = config->softwareCertificateNumber;
    const QString documentType = fiscal.documentType.value_or(QString());
    // Discount, tax and net amounts that the reply lacks go in as "0". Several neighbouring
    // arguments are plain strings, so two swapped ones would still compile.
    PosInvoice invoice = PosInvoiceBuilder::fromPedido(
        fiscal.customerVat, data, fiscal.discountAmount.value_or(QStringLiteral("0")), documentType, fiscal,
        fiscal.taxAmount.value_or(QStringLiteral("0")), vat, lines, position, total, QString(),
        fiscal.netAmount.value_or(QStringLiteral("0")), ticket, QStringLiteral("0"), total, options);

    // Filled in only so that displayNumber() can word a number that has no slash of its own.
    PosHistoryDocument document;
    document.documentType = documentType;
    document.series = fiscal.series.value_or(QString());
    document.number = fiscal.documentNumber.value_or(QString()).trimmed();
    // A number that is whole already ("FS A/12") is told as it stands.
    const QString number = document.number.isEmpty()           ? QStringLiteral("do talão ") + ticket
                           : document.number.contains(u'/') ? document.number
                                                            : document.displayNumber();
    co_return Issued{std::move(invoice), number};
}

// The first half ends in one of three states: notIssued, a documentTicket to read, or neither,
// which stays unknown. The first two never occur together. The second half reads the document,
// words the outcome and settles the record.
QCoro::Task<std::optional<ClassicCloseOutcome>> ClassicCloseRecovery::check(GlobalData data, QString position,
                                                                           QString openTicket, QString openState) {
    QCoro::Task<std::optional<PosPendingClose>> looking = PosCloseAttemptStore::pendingAt(data, position);
    const std::optional<PosPendingClose> pending = co_await looking;
    if (!pending)
        co_return std::nullopt;
    const QString ticket = pending->ticket;
    const bool stillOpen = openTicket == ticket;
    // A record without a snapshot proves nothing, so it never counts as unchanged and its partial
    // close is asked about again.
    const bool unchanged = stillOpen && !pending->state.isEmpty() && pending->state == openState;

    ClassicCloseOutcome outcome;
    QString documentTicket;
    if (!pending->partial) {
        if (stillOpen) {
            outcome.kind = ClassicCloseOutcome::Kind::notIssued;
        } else {
            // Having left the position is not proof enough: the close counts as issued only if
            // issuedDocument() finds a fiscal identity.
            documentTicket = ticket;
        }
    } else if (pending->response) {
        // A stored reply that cannot be read leaves the outcome unknown; the request is not
        // repeated in this branch.
        try {
            documentTicket = PosPartialCloseContract::parseAck(*pending->response, pending->comId).issuedTicket();
        } catch (const FormatException& unread) {
            qCWarning(lcPos).noquote()
                << "stored partial-close reply unreadable:" << NorvaneLog::failure(unread);
        }
    } else if (unchanged) {
        outcome.kind = ClassicCloseOutcome::Kind::notIssued;
    } else {
        // Only a FormatException is taken as a refusal. Another exception leaves check() before
        // the record is forgotten, and a missing acknowledgement leaves the outcome unknown, so in
        // both cases the record stays.
        try {
            QCoro::Task<std::optional<PosPartialCloseAck>> repeating = PosService::repeatPartialClose(data, *pending);
            const std::optional<PosPartialCloseAck> ack = co_await repeating;
            if (ack)
                documentTicket = ack->issuedTicket().trimmed();
        } catch (const FormatException& refused) {
            // The back office refuses the request: it did not carry it out.
            qCWarning(lcPos).noquote() << "pending partial close refused:" << NorvaneLog::failure(refused);
            outcome.kind = ClassicCloseOutcome::Kind::notIssued;
        }
    }

    if (!documentTicket.isEmpty()) {
        std::optional<Issued> document;
        // A failed read must not end the check, since a partial close is already known to be
        // issued by now.
        try {
            QCoro::Task<std::optional<Issued>> reading = issuedDocument(data, documentTicket, position);
            document = co_await reading;
        } catch (const std::exception& error) {
            qCWarning(lcPos).noquote() << "issued document not read:" << NorvaneLog::failure(error);
        }
        // For a partial close the acknowledgement is the proof, and a failed read costs only the
        // invoice. For a full close the document read back is the only proof, so without it the
        // kind stays unknown.
        if (document || pending->partial) {
            outcome.kind = ClassicCloseOutcome::Kind::issued;
            outcome.text = document ? issuedText(document->number)
                                    : QStringLiteral("O documento do talão %1 foi emitido. Consulte o histórico para "
                                                     "o ver e imprimir.")
                                          .arg(documentTicket);
            if (document)
                outcome.document = std::move(document->invoice);
        }
    }
    if (outcome.kind == ClassicCloseOutcome::Kind::notIssued) {
        outcome.text = QStringLiteral("O documento do talão %1 não foi emitido: o talão continua aberto e pode ser "
                                      "fechado de novo.")
                           .arg(ticket);
        // A refused repeat can concern a ticket that is no longer the one in hand; telling the
        // cashier that it is still open would then be unfounded.
        if (!stillOpen)
            outcome.text = QStringLiteral("O documento do talão %1 não foi emitido.").arg(ticket);
    }
    if (outcome.kind == ClassicCloseOutcome::Kind::unknown) {
        outcome.text = QStringLiteral("Não foi possível saber se o documento do talão %1 foi emitido. Consulte o "
                                      "histórico antes de o fechar de novo.")
                           .arg(ticket);
        // Returning here skips forget(), which keeps the record for the next look.
        co_return outcome;
    }
    // Last step, as data and position are moved away and must not be used after it.
    QCoro::Task<void> forgetting = PosCloseAttemptStore::forget(std::move(data), std::move(position), ticket);
    co_await forgetting;
    co_return outcome;
}
