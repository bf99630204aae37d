/*
 * Closes a till ticket into a document: it settles queued edits, rereads the ticket, asks for the
 * payment, sends the close, confirms it and hands over a printable invoice. close drives a loop
 * whose passes share one Run, and body does the sending under runClose. A snapshot of table,
 * ticket, total and rows ties them together: it is taken before the payment screen opens, renewed
 * by discount and compared by body before anything is sent. On a mismatch body sets Run::changed
 * and close starts again with the new ticket. Entry-only tills branch off to finishEntry and
 * commitEntry, which issue no document.
 */
#include "pos/services/till/classic_ticket_close.h"

#include <QCoro/QCoroSignal>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QtDebug>
#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "pos/services/config/config_service.h"
#include "pos/services/documents/customer_document_policy.h"
#include "pos/services/documents/pos_table_preview_contract.h"
#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/output/pos_invoice_builder.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/parsers/pos_iva_parser.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/classic_close_reply.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/tickets/pos_temporary_service.h"
#include "pos/services/till/classic_partial_close.h"
#include "pos/services/till/classic_terminal_rules.h"
#include "pos/services/till/classic_ticket_customer.h"
#include "pos/services/till/classic_ticket_reader.h"
#include "pos/services/till/classic_till.h"
#include "pos/services/till/classic_time_limit.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_log.h"
#include "services/clock_timer.h"
#include "services/entities/entity_tax_id_service.h"
#include "services/secure_store.h"

namespace {

const QString kDraining = QStringLiteral("A terminar pedidos pendentes...");
// Begins with a space because it is appended directly to another message.
const QString kUnclear = QStringLiteral(" Consulte o histórico antes de repetir.");
const QString kNoSecureStore = QStringLiteral(
    "O fecho parcial precisa do cofre de chaves do sistema, que não está disponível neste posto: sem ele não é "
    "possível garantir que o documento não sai duas vezes. Feche o talão completo ou peça ao técnico que ative o "
    "cofre de chaves (chaveiro) do sistema.");
const QString kPaymentsUnread = QStringLiteral(
    "Não foi possível confirmar os pagamentos no talão: o documento não foi emitido. Feche o talão de novo.");
// %1 is the amount read from the ticket and %2 the sum of the payments sent, both with a decimal
// comma.
const QString kPaymentsMissing = QStringLiteral(
    "O talão não mostra os pagamentos indicados (registado %1 de %2): o documento não foi emitido. Feche o talão "
    "de novo para os registar outra vez.");

// An amount of the panel (none counts as 0) with two decimals and a decimal point or comma.
QString pointAmount(std::optional<Money> value) { return value.value_or(Money()).toText(2, u'.'); }

// Used for amounts inside messages to the user; the snapshot and the amounts sent or printed use
// the point form.
QString commaAmount(std::optional<Money> value) { return value.value_or(Money()).toText(2, u','); }

// The code may come from the payment screen with spaces or in lower case, so " vm " counts as VM
// too.
bool isPreview(const QString& documentType) { return documentType.trimmed().toUpper() == u"VM"; }

// These types skip the payment step of body, so no payment is cleared, added or checked on their
// tickets.
bool takesNoPayment(const QString& documentType) {
    const QString type = documentType.trimmed().toUpper();
    return type == u"VM" || type == u"TL";
}

// The value comes back trimmed, the fallback exactly as given. A value of spaces counts as absent,
// so a series of "  " with fallback "A" gives "A".
QString nonBlank(const QString& value, const QString& fallback) {
    return value.trimmed().isEmpty() ? fallback : value.trimmed();
}

}  // namespace

// The values of one close run, kept for the run and its nested steps.
struct ClassicTicketClose::Run {
    QString position;
    bool quick = false;
    // What the ticket must still look like when body starts. It also goes into the tag of the
    // close and is compared again when a partial close gets no acknowledgement.
    QString snapshot;
    // Text for a close whose outcome stays unclear, taken from the till before the run starts.
    QString closeFailure;
    QString paymentCode = QStringLiteral("N");
    // Empty on a quick close; body then takes type, customer and tax id from the till and pays the
    // whole total with code N.
    std::optional<ClassicPaymentRequest> request;
    // Set by body when the snapshot no longer matches. It tells close to start over, as opposed to
    // a close that finished or failed.
    bool changed = false;
};

// Reduces the ticket to one text that can be compared for equality. A total of 12.5 is written as
// "12.50", and a missing total becomes JSON null, so it differs from a total of zero. A change of
// line number, reference, quantity, unit value or line total gives a different text; other row
// fields are not noticed.
QString ClassicTicketClose::ticketSnapshot(const QString& table, const QString& ticketId,
                                           std::optional<Money> total, const QList<LinhaPos>& rows) {
    QStringList keys;
    for (const LinhaPos& row : rows) {
        const QJsonArray key{row.lineNumber, row.reference, row.quantity, row.unitValue, row.lineTotal};
        keys.append(QString::fromUtf8(QJsonDocument(key).toJson(QJsonDocument::Compact)));
    }
    // Sorting makes the text independent of row order: the same rows returned in another order
    // must not look like a changed ticket.
    std::sort(keys.begin(), keys.end());
    const QJsonArray snapshot{table, ticketId, total ? QJsonValue(pointAmount(total)) : QJsonValue(),
                              QJsonArray::fromStringList(keys)};
    return QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
}

// A code without a name of its own is shown trimmed and in capitals, so " x " becomes "X"; a blank
// code gets the general payment label.
QString ClassicTicketClose::paymentLabel(const QString& code) {
    const PosText text = PosText::of();
    const QString normalized = code.trimmed().toUpper();
    if (normalized == u"N")
        return text.ui(QStringLiteral("cash"));
    if (normalized == u"M")
        return text.ui(QStringLiteral("multibanco"));
    if (normalized == u"V")
        return text.ui(QStringLiteral("visa"));
    if (normalized == u"C")
        return text.ui(QStringLiteral("cheque"));
    if (!normalized.isEmpty())
        return normalized;
    return text.ui(QStringLiteral("payment"));
}

// Adds the name of the failed step to a refusal, so the user sees which call was turned down.
// Exceptions of other types pass through unchanged.
QCoro::Task<void> ClassicTicketClose::saveVat(GlobalData data, bool orderCard, QString ticket, QString table,
                                              QString entity, QString vat) {
    try {
        QCoro::Task<void> saving = ClassicTicketCustomer::saveVat(std::move(data), orderCard, std::move(ticket),
                                                                  std::move(table), std::move(entity), std::move(vat));
        co_await saving;
    } catch (const PosStateError& refused) {
        throw PosStateError(QStringLiteral("Pos.Vat retornou erro: ") + refused.message());
    }
}

// Suspends the coroutine without blocking the event loop. The timer is a local of the coroutine,
// so it lives until the wait is over.
QCoro::Task<void> ClassicTicketClose::wait(std::chrono::milliseconds time) {
    ClockTimer timer;
    timer.setSingleShot(true);
    auto fired = qCoro(&timer, &ClockTimer::timeout);
    timer.start(time);
    co_await fired;
}

// Gives true when the close may go on. With nothing pending that depends on the till alone, and an
// older error text is not looked at; after a real wait, both a leftover request and an error text
// stop the close, since the ticket may lack an edit.
QCoro::Task<bool> ClassicTicketClose::drainForClose(QPointer<ClassicTill> till) {
    if (!till || till->queue()->pending() <= 0)
        co_return bool(till);
    QCoro::Task<void> draining = till->run([till] {
        till->setStatusText(kDraining);
        return till->queue()->whenIdle();
    });
    co_await draining;
    if (!till)
        co_return false;
    if (till->queue()->pending() > 0 || till->errorText())
        co_return false;
    // Removes the waiting message. finishEntry takes a status text as a reason to stay on the
    // position, so a leftover one would hold it there.
    till->setStatusText(QString());
    co_return true;
}

// One pass of the loop is one attempt: drain, reload, payment screen, body. A second pass comes
// only when body found the ticket changed and the till still shows a ticket with lines; the other
// outcomes leave the loop.
QCoro::Task<void> ClassicTicketClose::close(QPointer<ClassicTill> till, Hooks hooks, QString position, bool quick) {
    for (;;) {
        QCoro::Task<bool> draining = drainForClose(till);
        if (!co_await draining || !till)
            co_return;
        if (till->entryOnly()) {
            // The entry-only kinds commit their entry instead ("Quick" does nothing).
            if (!quick) {
                QCoro::Task<void> finishing = finishEntry(till, hooks);
                co_await finishing;
            }
            co_return;
        }

        // The payment screen and the snapshot must start from the ticket as the service has it
        // now, not from what the till last showed.
        QCoro::Task<void> reloading = till->run([till] { return till->reloadTicket(); });
        co_await reloading;
        if (!till || till->errorText())
            co_return;
        const ClassicTicketPanelData panel = till->panel()->value();
        // A missing total is refused like an empty ticket, because the amount to pay would be
        // unknown.
        if (till->ticketId().isEmpty() || panel.lines.isEmpty() || !panel.total) {
            if (hooks.noticeDialog)
                hooks.noticeDialog(till->text().ui(QStringLiteral("document")),
                                   till->text().ui(QStringLiteral("selectTicketWithItems")));
            co_return;
        }

        // A new Run for each pass drops the payment parts chosen for the earlier state of the
        // ticket. It is shared because the discount callback and body both work on it and may run
        // after this scope is suspended.
        auto run = std::make_shared<Run>();
        run->position = position;
        run->quick = quick;
        // Must be taken before the payment screen opens, so that a change made elsewhere while the
        // user is choosing is noticed by body.
        run->snapshot = ticketSnapshot(till->activeMesa(), till->ticketId(), panel.total, till->ticketRows());
        run->closeFailure = till->text().ui(QStringLiteral("closeConfirmFailed"));

        if (!quick) {
            ClassicPaymentSetup setup;
            // The callback holds the same Run as the close, so a discount given on the payment
            // screen also renews the snapshot that body will compare.
            setup.onDiscount = [till, run](Percent percent, Money amount) {
                return discount(till, run, percent, amount);
            };
            setup.data = till->data();
            setup.total = panel.total.value_or(Money());
            setup.lines = till->ticketRows();
            setup.position = position;
            setup.positionLabel = ClassicTerminalRules::orderCard(till->terminal()) ? QStringLiteral("Comanda")
                                                                                      : QStringLiteral("Posição");
            // Captures a copy of the data, not the till, so a lookup still running does not depend
            // on the till being alive.
            setup.findEntityByVat = [data = till->data()](QString vat) {
                return ClassicTicketCustomer::findEntityByVat(data, std::move(vat));
            };
            setup.sellerCode = till->data().sellerCode;
            setup.documentType = till->documentType();
            setup.taxId = till->ticketTaxId();
            if (const std::optional<PosEntitySearchResult>& customer = till->ticketCustomer().customer) {
                setup.customerName = customer->name;
                setup.customerEmail = customer->email;
                setup.entityCode = customer->code;
                setup.hasCustomer = true;
            }
            setup.mesaZero = till->mesaZero();
            setup.userCode = till->data().userName;
            setup.companyCountry = till->data().companyCountry;
            QCoro::Task<std::optional<ClassicPaymentRequest>> choosing = hooks.choosePayment(setup);
            std::optional<ClassicPaymentRequest> request = co_await choosing;
            // No request means the payment screen was left without a choice. The pass ends before
            // body runs, so no close is sent.
            if (!request || !till)
                co_return;
            run->request = std::move(request);
            run->paymentCode = run->request->paymentCode;
        }

        QCoro::Task<void> closing = till->runClose([till, hooks, run] { return body(till, hooks, run); });
        co_await closing;
        // Without the changed flag the run is over, whether it closed or failed. With it, a new
        // attempt makes sense only if there is still something to close.
        if (!till || !run->changed || till->ticketId().isEmpty() || till->panel()->value().lines.isEmpty())
            co_return;
        // The ticket was changed elsewhere: a new close, always through the payment screen.
        quick = false;
    }
}

// Commits the entry and then asks for the next position. A till that is busy, has no lines or has
// no active table is left as it is.
QCoro::Task<void> ClassicTicketClose::finishEntry(QPointer<ClassicTill> till, Hooks hooks) {
    if (!till || till->isBusy() || till->panel()->value().lines.isEmpty() || till->activeMesa().isEmpty())
        co_return;
    QCoro::Task<bool> draining = drainForClose(till);
    if (!co_await draining || !till)
        co_return;
    QCoro::Task<void> committing = till->run([till, hooks] { return commitEntry(till, hooks); });
    co_await committing;
    // commitEntry ends by leaving the position, so an empty table with no status or error text is
    // taken as success. Otherwise the user stays where the failure happened and no new position is
    // offered.
    if (!till || !till->activeMesa().isEmpty() || !till->statusText().isEmpty() || till->errorText())
        co_return;
    if (hooks.choosePosition)
        hooks.choosePosition();
}

// Order matters here: the entry is cleared only after the service has confirmed it, and the
// position is left only after the entry has been shown.
QCoro::Task<void> ClassicTicketClose::commitEntry(QPointer<ClassicTill> till, Hooks hooks) {
    const QString table = till->activeMesa();
    QCoro::Task<PosTemporaryResult> committing = PosTemporaryService::commitTemporary(
        till->data(), table, ClassicTerminalRules::positionCode(till->terminal()));
    const PosTemporaryResult result = co_await committing;
    if (!till)
        co_return;
    // A reply for another operation is treated as not registered. Throwing at this point keeps the
    // entry on the till, so it can be committed again.
    if (result.operation() != u"Commit")
        throw PosStateError(QStringLiteral("A entrada ainda não foi registada."));
    // The lines to show come from the reply, not from the till, whose own entry is cleared next.
    const QList<ClassicTicketLine> lines = ClassicTicketReader::fromTemporaryLines(result.lines()).lines;
    till->clearEntry();
    if (hooks.showEntry) {
        QCoro::Task<void> showing = hooks.showEntry(lines);
        co_await showing;
        if (!till)
            co_return;
    }
    till->leavePosition();
}

// Applies the discount to the ticket at the service, rereads it and returns the resulting total
// and rows to the payment screen. If it throws after the edit was sent, the Run keeps its old
// snapshot, so body will see a changed total as a changed ticket.
QCoro::Task<ClassicDiscountResult> ClassicTicketClose::discount(QPointer<ClassicTill> till, std::shared_ptr<Run> run,
                                                                Percent percent, Money amount) {
    if (!till)
        throw PosStateError(QStringLiteral("O talão mudou durante o desconto."));
    const GlobalData data = till->data();
    const QString before = till->ticketId();
    PosService::EditValues values;
    values.percent = percent;
    values.discountAmount = amount;
    // The returned fields are not used; the reload below supplies the new total and rows.
    QCoro::Task<PosFieldMap> editing = PosService::editTicket(QStringLiteral("POS.Discount"),
                                                              PosService::newComId(data), data, till->activeMesa(),
                                                              before, values);
    co_await editing;
    if (!till)
        throw PosStateError(QStringLiteral("O talão mudou durante o desconto."));
    QCoro::Task<void> reloading = till->reloadTicket();
    co_await reloading;
    // If another ticket is now loaded, or there is no total, the figures do not belong to the
    // discount that was asked for and must not reach the payment screen.
    if (!till || till->ticketId() != before || !till->panel()->value().total)
        throw PosStateError(QStringLiteral("O talão mudou durante o desconto."));
    const std::optional<Money> total = till->panel()->value().total;
    // Without this, the till's own discount would look to body like a change made at another till,
    // and the close would start over.
    run->snapshot = ticketSnapshot(till->activeMesa(), till->ticketId(), total, till->ticketRows());
    co_return ClassicDiscountResult{*total, till->ticketRows()};
}

// Clears the ticket's payments and then adds the parts in order, stopping at the first refusal.
// Clearing first makes a repeat possible: if 10.00 was added and the next part of 5.00 refused,
// the next attempt removes the 10.00 instead of counting it twice.
QCoro::Task<void> ClassicTicketClose::registerPayments(GlobalData data, QList<PosInvoicePaymentPart> parts,
                                                       QString ticket) {
    // With no parts the existing payments are not cleared either.
    if (parts.isEmpty())
        co_return;
    const PosText text = PosText::of();
    QCoro::Task<PosService::Reply> clearing = PosService::clearTalaoPaymentsPOS(data, ticket);
    const PosService::Reply cleared = co_await clearing;
    if (!ClassicCloseReply::stepAccepted(cleared)) {
        const auto reading = ClassicCloseReply::readClose(cleared);
        throw PosStateError(text.ui(QStringLiteral("clearTicketPaymentsFailed"), {{QStringLiteral("response"), reading.error}}).trimmed());
    }
    for (const PosInvoicePaymentPart& part : parts) {
        QCoro::Task<PosService::Reply> adding = PosService::addTalaoPaymentPOS(data, part, ticket);
        const PosService::Reply added = co_await adding;
        if (!ClassicCloseReply::stepAccepted(added)) {
            const auto reading = ClassicCloseReply::readClose(added);
            throw PosStateError(text.ui(QStringLiteral("addTicketPaymentFailed"),
                                        {{QStringLiteral("payment"), part.method}, {QStringLiteral("response"), reading.error}})
                                    .trimmed());
        }
    }
}

QCoro::Task<void> ClassicTicketClose::confirmPayments(GlobalData data, QList<PosInvoicePaymentPart> parts,
                                                      QString ticket) {
    // A part whose amount cannot be read counts as zero, and the addition saturates instead of
    // wrapping round.
    Money expected;
    for (const PosInvoicePaymentPart& part : parts)
        expected = expected.saturatingAdd(Money::read(part.amount, DecimalText::Convention::Till).value_or(Money()));
    PosFieldMap fields;
    try {
        QCoro::Task<PosService::Reply> reading = PosService::getTalaoCompleto(data, ticket, QStringLiteral("2.0"));
        const PosService::Reply reply = co_await reading;
        if (!reply || !reply->isOk() || reply->body.trimmed().isEmpty())
            throw PosStateError(kPaymentsUnread);
        fields = PosFiscalParser::parse(reply->body).fields;
    } catch (const PosSessionExpiredException&) {
        throw;
    } catch (const std::exception&) {
        // Nothing is issued on a ticket whose payments could not be seen.
        throw PosStateError(kPaymentsUnread);
    }
    std::optional<Money> paid;
    // Kept apart from the amount: a field that is present but unreadable leaves paid empty and is
    // refused below, while an absent field lets the close go on. The first of the two names with a
    // value wins.
    bool named = false;
    for (const QString& name : {QStringLiteral("Valor_Pago"), QStringLiteral("ValorPago")}) {
        if (!named && !fields.value(name).trimmed().isEmpty()) {
            named = true;
            paid = Money::read(fields.value(name), DecimalText::Convention::Till);
        }
    }
    if (!named) {
        // A back office that names the paid amount only on issued documents: the payments
        // cannot be checked here, and the close goes on as the payments' answers said.
        qCInfo(lcPos) << "payments not checked before the close: the ticket names no paid amount";
        co_return;
    }
    // The amounts must be equal, so paying too much is refused like paying too little. An
    // unreadable amount appears in the message as 0,00.
    if (paid == std::optional<Money>(expected))
        co_return;
    throw PosStateError(kPaymentsMissing.arg(commaAmount(paid), commaAmount(expected)));
}

// Polls the till until the ticket is gone: another ticket id, or a panel without lines. It waits
// before each reading, the first included. False can mean that the till itself is gone, so the
// caller checks the till before judging the result.
QCoro::Task<bool> ClassicTicketClose::confirmLeft(QPointer<ClassicTill> till, QString ticket) {
    for (int round = 0; round < kConfirmRounds; ++round) {
        QCoro::Task<void> waiting = wait(kConfirmWait);
        co_await waiting;
        if (!till)
            co_return false;
        // A read-back that fails confirms nothing: the close was sent, so its outcome is
        // unclear, never a plain failure.
        bool read = true;
        try {
            QCoro::Task<void> reloading = till->reloadTicket();
            co_await reloading;
        } catch (const std::exception&) {
            qCWarning(lcPos).noquote() << "ticket not read back:" << NorvaneLog::currentFailure();
            read = false;
        }
        if (!till)
            co_return false;
        // A failed reading is not judged, because the till may still hold its earlier state. It
        // uses up one round.
        if (read && (till->ticketId() != ticket || till->panel()->value().lines.isEmpty()))
            co_return true;
    }
    co_return false;
}

// Returns the first reply that carries a fiscal identity, waiting between attempts but not before
// the first. Blank and incomplete replies both use up an attempt. When none is complete it throws,
// and the message says the document is closed, so the user looks in the history instead of closing
// again.
QCoro::Task<PosFiscalData> ClassicTicketClose::readFiscalData(GlobalData data, QString ticket) {
    std::optional<PosFiscalData> kept;
    for (int read = 0; read < kFiscalReads; ++read) {
        if (read > 0) {
            QCoro::Task<void> waiting = wait(kFiscalWait);
            co_await waiting;
        }
        QCoro::Task<PosService::Reply> reading = PosService::getTalaoCompleto(data, ticket, QStringLiteral("2.0"));
        const PosService::Reply reply = co_await reading;
        if (!reply || reply->body.trimmed().isEmpty())
            continue;
        PosFiscalData fiscal = PosFiscalParser::parse(reply->body);
        if (fiscal.hasFiscalIdentity())
            co_return fiscal;
        if (!fiscal.fields.isEmpty())
            kept = std::move(fiscal);
    }
    const PosFiscalData result = kept.value_or(PosFiscalData{});
    if (!result.hasFiscalIdentity())
        throw PosStateError(QStringLiteral("Documento fechado, mas os dados fiscais definitivos ainda não estão "
                                           "disponíveis. Consulte o histórico antes de imprimir."));
    co_return result;
}

// A missing or blank reply gives an empty list instead of an error: the document is already issued
// by now, and it can be built without the summary.
QCoro::Task<QList<PosIvaSummary>> ClassicTicketClose::readVatSummary(GlobalData data, QString ticket) {
    QCoro::Task<PosService::Reply> reading = PosService::getIvaResumo(data, ticket);
    const PosService::Reply reply = co_await reading;
    if (!reply || reply->body.trimmed().isEmpty()) {
        qCWarning(lcPos).noquote() << "VAT summary not read, none given:"
                                   << SharedFunctions::replyState(reply);
        co_return QList<PosIvaSummary>{};
    }
    co_return PosIvaParser::parse(reply->body);
}

// The till is held by a QPointer, which becomes null if the till is destroyed while the coroutine
// is suspended; hence the checks after waits, before it is used again. Refusals are thrown, while
// a changed ticket returns normally with a flag.
QCoro::Task<void> ClassicTicketClose::body(QPointer<ClassicTill> till, Hooks hooks, std::shared_ptr<Run> run) {
    // 1. Nobody changed the ticket since the payment screen opened.
    till->setBusyStep(QStringLiteral("A confirmar o talão antes do fecho…"));
    QCoro::Task<void> reloading = till->reloadTicket();
    co_await reloading;
    if (!till)
        co_return;
    const ClassicTicketPanelData panel = till->panel()->value();
    // A discount from the payment screen passes this test because discount renewed the snapshot.
    // Nothing has been written to the service by this run of body yet.
    if (ticketSnapshot(till->activeMesa(), till->ticketId(), panel.total, till->ticketRows()) != run->snapshot) {
        run->changed = true;
        emit till->notice(QStringLiteral("O talão foi alterado noutro posto. As parcelas indicadas foram limpas. "
                                         "Novo total: ") +
                          commaAmount(panel.total) + u'.');
        co_return;
    }

    // 2. The values of the close.
    const GlobalData data = till->data();
    const QString table = till->activeMesa();
    const QString ticket = till->ticketId();
    const QString companyType = till->documentType().trimmed().toUpper();
    const std::optional<ClassicPaymentRequest>& request = run->request;
    const std::optional<PosEntitySearchResult> customer = till->ticketCustomer().customer;
    const QString ticketCustomer = customer ? customer->code.trimmed() : QString();
    const QString customerOfTicket = customer ? customer->name : QString();
    // What the payment screen gave comes first and the ticket's own value fills a blank. A quick
    // close has no request and uses the till's type, series A and the ticket's customer.
    const QString documentType = request ? nonBlank(request->documentType, companyType) : companyType;
    const QString series = request ? nonBlank(request->series, QStringLiteral("A")) : QStringLiteral("A");
    const QString taxId = request ? nonBlank(request->taxId, till->ticketTaxId()) : till->ticketTaxId();
    const QString entity = request ? nonBlank(request->entityCode, ticketCustomer) : ticketCustomer;
    const QString totalText = pointAmount(panel.total);
    const QString amount = request ? nonBlank(request->amount, totalText) : totalText;
    const QString customerName = request ? nonBlank(request->customerName, customerOfTicket) : customerOfTicket;
    QString paymentCode = request ? request->paymentCode : QStringLiteral("N");
    const QList<PosInvoicePaymentPart> parts = request ? request->paymentParts : QList<PosInvoicePaymentPart>{};
    const QList<PosPartialCloseLine> partialLines = request ? request->partialLines : QList<PosPartialCloseLine>{};
    const bool preview = isPreview(documentType);
    const bool partial = !partialLines.isEmpty();
    // A preview is not sent as VM: the close carries a source type derived from the till's own
    // document type.
    const QString sourceType = preview ? PosTablePreviewContract::sourceDocumentType(companyType) : QString();

    // 3. The customer rules of the document.
    if (!CustomerDocumentPolicy::canIssue(documentType, taxId))
        throw PosStateError(QStringLiteral("O documento requer contribuinte válido."));
    if (CustomerDocumentPolicy::requiresCustomer(documentType) && !CustomerDocumentPolicy::hasCustomer(entity)) {
        const QString type = documentType.trimmed().toUpper();
        throw PosStateError(type == u"DB" || type == u"NC" ? QStringLiteral("Nota de crédito requer cliente associado.")
                                                           : QStringLiteral("Fatura/Recibo requer cliente associado."));
    }
    if (preview && partial)
        throw PosStateError(QStringLiteral("A visualização de mesa requer o talão completo."));

    // 4. The document lines and sums.
    QList<LinhaPos> lines;
    if (partial) {
        for (const PosPartialCloseLine& line : partialLines)
            lines.append(line.toLinhaPos());
    } else {
        lines = till->ticketRows();
    }
    // These sums describe the whole ticket as it was before the close. Step 9 replaces them for a
    // partial close.
    const std::optional<Money> net = panel.subtotal;
    const std::optional<Money> tax = panel.tax;
    const std::optional<Money> total = panel.total;

    // 5. The customer on the ticket, read back.
    if (!preview && (!taxId.isEmpty() || !ticketCustomer.isEmpty())) {
        auto saving = [data, orderCard = till->orderCard(), ticket, table, entity, taxId]() -> QCoro::Task<void> {
            return saveVat(data, orderCard, ticket, table, entity, taxId);
        };
        till->setBusyStep(QStringLiteral("A registar o cliente no talão…"));
        QCoro::Task<void> setting = ClassicTimeLimit::run(saving, kVatLimit, QStringLiteral("Pos.Vat sem resposta em 15 s."));
        co_await setting;
        if (!till)
            co_return;
        QCoro::Task<void> rereading = till->reloadTicket();
        co_await rereading;
        if (!till)
            co_return;
        // Compares the freshly reread customer with what was sent, not the copies of step 2, so a
        // customer that did not take stops the close before payments are touched.
        ClassicTicketCustomer::requireSelectedTicketIdentity(till->ticketCustomer(), entity, taxId,
                                                             ClassicTicketCustomer::companyCountry(data));
    }

    // 6. The payments.
    QString amountSent = amount;
    QList<PosInvoicePaymentPart> registered = parts;
    // A partial close carries its payments in its own request, so nothing is registered on the
    // ticket for it.
    if (!partial && !takesNoPayment(documentType)) {
        // With no parts chosen, one payment covers the full amount: a quick close of 12.50
        // registers a single part with code N and 12.50.
        if (registered.isEmpty())
            registered = {PosInvoicePaymentPart{paymentCode, paymentLabel(paymentCode), amount}};
        till->setBusyStep(QStringLiteral("A registar os pagamentos…"));
        QCoro::Task<void> paying = registerPayments(data, registered, ticket);
        co_await paying;
        if (!till)
            co_return;
        // An OK of a payment is read back on the ticket before anything is issued.
        QCoro::Task<void> confirming = confirmPayments(data, registered, ticket);
        co_await confirming;
        if (!till)
            co_return;
        // With several parts the close can name just one type, and the first part's is used. The
        // amount becomes 0 because the ticket already holds the payments; amount itself keeps the
        // real value for the invoice.
        paymentCode = registered.first().type;
        amountSent = QStringLiteral("0");
    }

    // 7. The close, repeat-safe.
    till->setBusyStep(QStringLiteral("A fechar o documento…"));
    // The tag depends on the snapshot alone, so repeating the close of an unchanged ticket gives
    // the same tag and a changed ticket gives another. The prefixes keep a partial close apart
    // from a full one with the same snapshot.
    const QString tag = (partial ? QStringLiteral("classic-partial|") : QStringLiteral("classic-close|")) + run->snapshot;
    // A partial close may issue its document under a ticket of its own; fiscal data and VAT are
    // then read from that one, while the close record stays under the original ticket.
    QString documentTicket = ticket;
    // Partial lines come only from a request, so request can be dereferenced in this branch
    // without a test.
    if (partial) {
        ClassicPartialCloseChoice choice;
        choice.documentType = documentType;
        choice.series = series;
        choice.paymentType = request->paymentCode;  // as chosen, not the first part's
        choice.payments = parts;
        choice.lines = partialLines;
        choice.taxId = taxId;
        choice.name = customerName;
        choice.email = request->customerEmail;
        choice.originalType = request->originalDocumentType;
        choice.originalSeries = request->originalSeries;
        choice.originalNumber = request->originalNumber;
        choice.reason = request->creditReason;
        choice.amount = amount;
        choice.tag = tag;
        const PosPartialCloseValues values = ClassicPartialClose::values(ticket, table, choice);
        // If the try block ends without rethrowing, exactly one of the two is set. The refusal
        // branch below ends in a throw or a return, so ack is present when it is read.
        std::optional<PosPartialCloseAck> ack;
        std::optional<QString> refusal;
        try {
            QCoro::Task<PosPartialCloseAck> sending = ClassicPartialClose::send(data, values, run->snapshot);
            ack = co_await sending;
        } catch (const FormatException& unread) {
            // A reply that acknowledges nothing: only the ticket tells what happened.
            refusal = unread.message();
        } catch (const SecureStoreError& store) {
            // Nothing was posted: without its record a partial close could not be repeated
            // safely.
            qCWarning(lcPos).noquote() << "partial close without secure store:" << NorvaneLog::failure(store);
            throw PosStateError(kNoSecureStore);
        }
        if (!till)
            co_return;
        if (refusal) {
            QCoro::Task<void> rereading = till->reloadTicket();
            co_await rereading;
            if (!till)
                co_return;
            const ClassicTicketPanelData now = till->panel()->value();
            // A changed ticket may mean that the lines did leave it, so the document may exist.
            // The record is kept and the user is sent to the history before repeating.
            if (ticketSnapshot(till->activeMesa(), till->ticketId(), now.total, till->ticketRows()) != run->snapshot)
                throw PosStateError(*refusal + kUnclear);
            // Nothing left the ticket, so nothing was issued: the record goes, or no other
            // close of this ticket could ever be sent.
            QCoro::Task<void> forgetting = PosCloseAttemptStore::confirm(data, ticket);
            co_await forgetting;
            throw PosStateError(*refusal);
        }
        if (!ack->issuedTicket().trimmed().isEmpty())
            documentTicket = ack->issuedTicket().trimmed();
    } else {
        PosCloseValues values;
        // A preview sends fixed values for amount, payment type and series, whatever the payment
        // screen held.
        values.amount = preview ? QStringLiteral("0") : amountSent;
        values.taxId = taxId;
        values.documentType = preview ? sourceType : documentType;
        values.email = request ? request->customerEmail : QString();
        values.name = customerName;
        values.originalNumber = request ? request->originalNumber : QString();
        values.originalType = request ? request->originalDocumentType : QString();
        values.paymentType = preview ? QStringLiteral("CC") : paymentCode;
        values.reason = request ? request->creditReason : QString();
        values.originalSeries = request ? request->originalSeries : QString();
        values.series = preview ? QStringLiteral("A") : series;
        values.ticket = ticket;
        // Shared with the sending call and read after it, so that the reply is judged together
        // with the id of its request.
        auto requestId = std::make_shared<QString>();
        ClassicCloseReply::Reading reading;
        bool storeUncertain = false;
        try {
            QCoro::Task<PosReply> sending =
                PosService::closePOSRepeatSafe(data, values, tag, requestId, run->snapshot, table);
            const PosReply reply = co_await sending;
            reading = ClassicCloseReply::readClose(reply, *requestId);
        } catch (const PosCloseUncertainException&) {
            // Not a failure yet: the read-back below decides. The exception is raised again only
            // if the ticket did not leave the table.
            storeUncertain = true;
        }
        if (!till)
            co_return;
        // Only a clear refusal stops here. An accepted and an unclear reply both go on to the
        // read-back.
        if (reading.verdict == ClassicCloseReply::Verdict::refused) {
            qCWarning(lcPos).noquote() << QStringLiteral("Classic POS.Close erro: ") + ClassicCloseReply::consoleExcerpt(reading);
            // Nothing was issued: the record goes, so that a corrected close can be sent.
            QCoro::Task<void> forgetting = PosCloseAttemptStore::confirm(data, ticket, true);
            co_await forgetting;
            throw PosStateError(ClassicCloseReply::refusalText(reading));
        }
        if (reading.verdict == ClassicCloseReply::Verdict::unclear && !storeUncertain)
            qCWarning(lcPos).noquote() << QStringLiteral("Classic POS.Close erro: ") + ClassicCloseReply::consoleExcerpt(reading);

        // 8. The read-back: the ticket must leave the table (a preview reopens a copy).
        till->setBusyStep(QStringLiteral("A confirmar o fecho…"));
        QCoro::Task<bool> confirming = confirmLeft(till, ticket);
        const bool left = co_await confirming;
        if (!till)
            co_return;
        // The reply now only chooses the message. If the ticket did leave, the close counts as
        // done even after an unclear reply; if it stayed, an accepted reply is reported as pending
        // and an unclear one as a failure to check in the history.
        if (!left) {
            if (storeUncertain)
                throw PosCloseUncertainException();
            if (reading.verdict == ClassicCloseReply::Verdict::accepted)
                throw PosStateError(QStringLiteral("Fecho pendente de confirmação. Consulte o histórico."));
            throw PosStateError(run->closeFailure + kUnclear);
        }
        // For an ordinary close an empty table is the expected result, but a preview must leave an
        // open copy with lines on it.
        if (preview && (till->ticketId().isEmpty() || till->panel()->value().lines.isEmpty()))
            throw PosStateError(QStringLiteral("A visualização foi emitida, mas não foi possível confirmar a cópia "
                                               "aberta na mesa. Consulte o histórico antes de repetir."));
    }

    // 9. The issued document: fiscal data, VAT summary and the printable model.
    till->setBusyStep(QStringLiteral("A ler os dados fiscais do documento…"));
    QCoro::Task<PosFiscalData> reading = readFiscalData(data, documentTicket);
    const PosFiscalData fiscal = co_await reading;
    if (!till)
        co_return;
    QCoro::Task<QList<PosIvaSummary>> summing = readVatSummary(data, documentTicket);
    const QList<PosIvaSummary> vat = co_await summing;
    if (!till)
        co_return;
    PosInvoiceBuildOptions options;
    QCoro::Task<std::optional<AppConfig>> configuring = ConfigService::load();
    const std::optional<AppConfig> config = co_await configuring;
    if (!till)
        co_return;
    // Without a stored configuration the invoice is still built, just with the default certificate
    // option.
    if (config)
        options.softwareCertificate = config->softwareCertificateNumber;
    // These are the parts the user chose, not the single part filled in by step 6. On a quick
    // close the list stays empty and the invoice gets the payment from paymentCode and amount.
    options.paymentParts = parts;
    QString netText = pointAmount(net);
    QString taxText = pointAmount(tax);
    QString totalSent = pointAmount(total);
    // The panel's sums cover the whole ticket, so they do not fit a partial document. Net and tax
    // come from its fiscal data, and the total is added up from the closed lines: 4.00 and 2.50
    // taken from a ticket of 20.00 give "6.50".
    if (partial) {
        netText = fiscal.netAmount.value_or(QStringLiteral("0"));
        taxText = fiscal.taxAmount.value_or(QStringLiteral("0"));
        Money sum;
        for (const LinhaPos& line : lines)
            sum = sum.saturatingAdd(Money::read(line.lineTotal, DecimalText::Convention::Till).value_or(Money()));
        totalSent = pointAmount(sum);
    }
    const PosInvoice invoice = PosInvoiceBuilder::fromPedido(
        taxId, data, QStringLiteral("0"), documentType, fiscal, taxText, vat, lines, table, amount, paymentCode,
        netText, documentTicket, QStringLiteral("0"), totalSent, options);

    // 10. The till after the close.
    if (partial) {
        // A partial close needs its record: a failure to remove it is shown.
        QCoro::Task<void> confirming = PosCloseAttemptStore::confirm(data, ticket);
        co_await confirming;
    }
    // Works from copies alone, so the record is dropped even if the till has gone meanwhile; the
    // till is checked only afterwards.
    QCoro::Task<void> forgetting = PosCloseAttemptStore::forget(data, table, ticket);
    co_await forgetting;
    if (!till)
        co_return;
    // A partial close reloads to show the lines still to be paid, and a full close empties the
    // till. A preview does neither, because the read-back has already loaded the copy left open on
    // the table.
    if (partial) {
        QCoro::Task<void> remainder = till->reloadTicket();
        co_await remainder;
        if (!till)
            co_return;
    } else if (!preview) {
        till->clearTicket();
    }

    // 11. The document, with the till busy until its preview closes.
    till->setBusyStep(QStringLiteral("A mostrar o documento…"));
    // Comes last so that the record and the till are already settled while the document is on
    // screen. The invoice is a local of this coroutine and stays alive until the hook has
    // finished.
    if (hooks.showDocument) {
        QCoro::Task<void> showing = hooks.showDocument(invoice);
        co_await showing;
    }
}
