/*
 * Builds the till's SOAP requests for tables, tickets, products, customers, payments and closing,
 * and posts them through the shared transport. Most operations only choose action, version, query
 * and fields, then go through post() and return the reply unread. Two kinds take their own path:
 * editTicket() accepts nothing but an echo of its request, and the repeat-safe closes hand
 * PosCloseAttemptStore functions that build the body, judge the reply and post, and let it run the
 * attempt. Tables, document ids and tax data are checked before a request that needs them is
 * posted.
 */
#include "pos/services/requests/pos_service.h"

#include <memory>
#include <utility>

#include "pos/services/documents/customer_document_policy.h"
#include "pos/services/documents/pos_document_reference.h"
#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/tickets/classic_close_reply.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/transport/pos_com_id.h"
#include "pos/services/transport/pos_table_number.h"
#include "services/base/format_exception.h"
#include "services/decimal_text.h"

namespace {

using Field = PosEnvelope::Field;

const QString kCopy = QStringLiteral("POS.Copy");
const QString kDiscount = QStringLiteral("POS.Discount");

Field field(const char* name, QString value) { return {QString::fromLatin1(name), std::move(value)}; }

// A blank position is sent as "00"; another is only trimmed, not padded, so " 3 " goes as "3".
QString positionOf(const QString& position) {
    const QString trimmed = position.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("00") : trimmed;
}

}  // namespace

QString PosService::newComId(const GlobalData& data) { return PosComId::make(data); }

std::optional<QUrl> PosService::apiOverride(const GlobalData& data) {
    return SharedFunctions::apiOverride(data);
}

std::optional<QString> PosService::tableNumber(const QString& table) { return PosTableNumber::of(table); }

// Turns a missing table number into an exception. Callers run it before they build or post a
// request, so a refused table is not sent, and from then on they use the returned text, not the
// one they were given.
QString PosService::formatMesa(const QString& table) {
    std::optional<QString> number = tableNumber(table);
    if (!number)
        throw FormatException(QStringLiteral("Mesa/comanda inválida. Use um número entre 0 e 999999."));
    return *std::move(number);
}

// Asks for a new request id on each call, so calling twice gives two separate requests, not a
// repeat of one. A change sent through here therefore cannot be repeated under its old id after a
// lost reply.
QCoro::Task<PosService::Reply> PosService::post(GlobalData data, QString action, QString version,
                                                QString query, QList<Field> fields) {
    const QString envelope =
        PosEnvelope::full(data.sessionId, newComId(data), action, version, query, fields);
    QCoro::Task<Reply> posting =
        SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), envelope, apiOverride(data));
    Reply reply = co_await posting;
    co_return reply;
}

// "POS.Get" serves several reads, told apart by version and query: "0.1" with "%" here, "0.2" with
// "%" in getHistoricoUltimos50(), and "0.1" or "0.3" with a minus and a table in getMesaTalao().
// Changing a version changes what is asked.
QCoro::Task<PosService::Reply> PosService::getMesasAbertas(GlobalData data) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("POS.Get"), QStringLiteral("0.1"), QStringLiteral("%"));
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::rezOreTables(GlobalData data) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("POS.Tables"), QStringLiteral("1.0"), QStringLiteral("%"));
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::getMesaLinhas(GlobalData data, QString table) {
    const QString mesa = formatMesa(table);
    QCoro::Task<Reply> posting = post(std::move(data), QStringLiteral("POS.Lines"), QStringLiteral("1.0"),
                                      QString(), {field("Table", mesa)});
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::getTalaoCompleto(GlobalData data, QString ticket,
                                                            QString version) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("POS.Get"), std::move(version), std::move(ticket));
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::getMesaTalao(GlobalData data, QString table, bool orderCard) {
    const QString mesa = formatMesa(table);
    // The minus marks a table: for a table written "12" the query is "-12", whereas
    // getTalaoCompleto() sends its ticket bare under the same action.
    QCoro::Task<Reply> posting = post(std::move(data), QStringLiteral("POS.Get"),
                                      orderCard ? QStringLiteral("0.3") : QStringLiteral("0.1"), u'-' + mesa);
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::getHistoricoUltimos50(GlobalData data) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("POS.Get"), QStringLiteral("0.2"), QStringLiteral("%"));
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::rezOreConfig(GlobalData data) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("POS.Config"), QStringLiteral("1.0"), QString());
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::searchProdutos(GlobalData data, QString entityCode,
                                                          QString searchText) {
    const QString entity = entityCode.trimmed();
    // A blank entity code goes as "0", not as an empty element; the reference is sent but left
    // empty.
    QCoro::Task<Reply> posting = post(
        std::move(data), QStringLiteral("POS.ReadProduct"), QStringLiteral("2.0"), searchText.trimmed(),
        {field("Entity", entity.isEmpty() ? QStringLiteral("0") : entity), field("Reference", QString())});
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::getIvaResumo(GlobalData data, QString ticket) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("Pos.IVA"), QStringLiteral("1.0"), std::move(ticket));
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::rezOreReport(GlobalData data, QString reportId) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("Pos.Report"), QStringLiteral("1.0"), std::move(reportId));
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::readEntityAddresses(GlobalData data, QString entityCode) {
    QCoro::Task<Reply> posting = post(std::move(data), QStringLiteral("ReadAddress"), QStringLiteral("2.0"),
                                      QString(), {field("Entity", entityCode.trimmed())});
    Reply reply = co_await posting;
    co_return reply;
}

// Shares the action "ReadEntity" with readEntityDetail(); the version separates them, "2.0" for a
// search text here and "1.0" for a single code there.
QCoro::Task<PosService::Reply> PosService::searchParties(GlobalData data, QString searchText) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("ReadEntity"), QStringLiteral("2.0"), searchText.trimmed());
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::readEntityDetail(GlobalData data, QString entityCode) {
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("ReadEntity"), QStringLiteral("1.0"), entityCode.trimmed());
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::getDocumentEmailPayload(GlobalData data, QString documentId,
                                                                   QString languageCode) {
    // The normalised id is used from here on, both as query and as Document. A reference that
    // cannot be normalised is refused before sending, with the original text kept in the error.
    const std::optional<QString> id = PosDocumentReference::normalizeInternalId(documentId);
    if (!id) {
        throw PosArgumentError(QStringLiteral("documentId"), documentId,
                               QStringLiteral("O envio por email exige o ID interno numérico do talão."));
    }
    QString language = languageCode.trimmed();
    // The record's language has to be read now, because data is moved away in the call below.
    if (language.isEmpty()) {
        language = data.languageCode;
    }
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("ReadDocumentEmailPayload"), QStringLiteral("1.0"), *id,
             {field("Document", *id), field("Codigo_Lingua", language)});
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::searchDocumentEmailsByVat(GlobalData data, QString vatNumber) {
    const QString vat = vatNumber.trimmed();
    QCoro::Task<Reply> posting = post(std::move(data), QStringLiteral("POS.Email.Candidates"),
                                      QStringLiteral("1.0"), vat, {field("VatNumber", vat)});
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::insertPOS(QString command, GlobalData data, QString table,
                                                     QString position, int quantity, QString reference,
                                                     QString version, QString price, QString discount) {
    const QString mesa = formatMesa(table);
    // The quantity is a whole number written without digit grouping; zero and negative values go
    // as they are. Price and discount are text that is only trimmed, so the caller must already
    // have written them in the form the back office reads.
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("POS.Insert"), std::move(version), QString(),
             {field("Command", command.trimmed()), field("Reference", reference.trimmed()),
              field("Quantity", QString::number(quantity)), field("Price", price.trimmed()),
              field("Discount", discount.trimmed()), field("Table", mesa),
              field("Position", positionOf(position))});
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::addTalaoPaymentPOS(GlobalData data, PosInvoicePaymentPart part,
                                                              QString ticket) {
    // The ticket is copied into both the query and the Talao field. Moving it into one would risk
    // an empty other, since C++ does not fix the order in which the arguments are evaluated.
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("POS.Payment.Add"), QStringLiteral("1.0"), ticket,
             {field("Talao", ticket), field("Payment_Type", part.type), field("Amount", part.amount),
              field("Method", part.method)});
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::clearTalaoPaymentsPOS(GlobalData data, QString ticket) {
    QCoro::Task<Reply> posting = post(std::move(data), QStringLiteral("POS.Payment.Clear"),
                                      QStringLiteral("1.0"), ticket, {field("Talao", ticket)});
    Reply reply = co_await posting;
    co_return reply;
}

QCoro::Task<PosService::Reply> PosService::posVat(GlobalData data, QString entityCode, QString table,
                                                  QString position, QString ticket, QString vatNumber) {
    const QString mesa = formatMesa(table);
    QCoro::Task<Reply> posting =
        post(std::move(data), QStringLiteral("Pos.Vat"), QStringLiteral("2.0"), ticket.trimmed(),
             {field("Table", mesa), field("Position", positionOf(position)),
              field("VatNumber", vatNumber.trimmed()), field("Entity", entityCode.trimmed())});
    Reply reply = co_await posting;
    co_return reply;
}

// Changes a ticket and returns the reply's fields only when the reply shows that this very request
// was accepted; other outcomes end in an exception. The caller supplies the request id, which goes
// into the envelope and is later compared with the echo.
QCoro::Task<PosFieldMap> PosService::editTicket(QString action, QString requestId, GlobalData data,
                                                QString table, QString ticket, EditValues values) {
    if (action != kCopy && action != kDiscount) {
        throw PosArgumentError(QStringLiteral("action"), action,
                               QStringLiteral("Ação de edição do talão desconhecida."));
    }
    const QString mesa = formatMesa(table);
    const QString discount = values.percent.toText(Percent::kDecimals, DecimalText::Form::Wire);
    const QString amount = values.discountAmount.toText(Money::kDecimals, DecimalText::Form::Wire);
    const QString envelope = PosEnvelope::compact(
        data.sessionId, requestId, action, QStringLiteral("1.0"), ticket,
        {field("Table", mesa), field("Doc_Type", values.documentType), field("Serie", values.series),
         field("Number", values.number), field("Discount", discount), field("Amount", amount)});
    QCoro::Task<Reply> posting =
        SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), envelope, apiOverride(data));
    const Reply reply = co_await posting;

    // A missing reply is read as empty text. The fields are taken whatever the status, since an
    // error reply may carry the message thrown further down.
    const PosFieldMap fields = PosFiscalParser::parseFields(reply ? reply->body : QString());
    // Only a reply of status 200 accepts the change: a server error page or fault that
    // happens to carry the echo does not.
    if (reply && reply->isOk() && fields.contains(QStringLiteral("Status")) &&
        fields.value(QStringLiteral("Status")) == u"OK" && fields.contains(QStringLiteral("ComId")) &&
        fields.value(QStringLiteral("ComId")) == requestId && fields.contains(QStringLiteral("Talao")) &&
        fields.value(QStringLiteral("Talao")) == ticket) {
        // Status, id and ticket all have to match exactly. With request id "A1", a 200 reply
        // holding "OK" and the right ticket but ComId "A2" does not get here; unless it carries an
        // error text, it ends in the last throw.
        co_return fields;
    }
    if (fields.contains(QStringLiteral("faultstring"))) {
        throw FormatException(fields.value(QStringLiteral("faultstring")));
    }
    if (fields.contains(QStringLiteral("Error"))) {
        throw FormatException(fields.value(QStringLiteral("Error")));
    }
    // Here the reply neither confirms nor explains, so the change may or may not have been made;
    // that is why the message asks for a refresh before another try.
    throw FormatException(QStringLiteral("Não foi possível confirmar ") + action +
                          QStringLiteral(". Atualize o talão antes de repetir."));
}

// Checks the values and writes the body of a close under the id it is given, without sending.
// Because session and id come from outside, the same values can be written again under others,
// which closePOSRepeatSafe() relies on.
QString PosService::closeEnvelope(const GlobalData& data, const PosCloseValues& values, const QString& requestId) {
    if (!CustomerDocumentPolicy::canIssue(values.documentType, values.taxId)) {
        throw FormatException(QStringLiteral("TAX_ID_REQUIRED"));
    }
    QList<Field> fields{field("Doc_Type", values.documentType),
                        field("Serie", values.series),
                        field("Payment_Type", values.paymentType),
                        field("Amount", values.amount),
                        field("Contribuinte", values.taxId),
                        field("Nome", values.name),
                        field("Telefone", QString()),
                        field("Email", values.email)};
    // A credit note must name the document it refers to. Those fields stand beside the new
    // document's in one list, so the names differ: Serie is the new document's series, Serial the
    // original's. The original type is trimmed and put in capitals (" ft " becomes "FT"); the
    // other three go as given.
    if (PosPartialCloseContract::isCreditNote(values.documentType)) {
        PosPartialCloseContract::requireCreditNoteReference(values.originalType, values.originalSeries,
                                                            values.originalNumber, values.reason);
        fields.append({field("Original_Doc_Type", values.originalType.trimmed().toUpper()),
                       field("Serial", values.originalSeries), field("Number", values.originalNumber),
                       field("Raison", values.reason)});
    }
    return PosEnvelope::full(data.sessionId, requestId, QStringLiteral("POS.Close"), QStringLiteral("1.0"),
                             values.ticket, fields);
}

// One attempt under a new id, with the time limit for closes. Nothing is recorded here, so after a
// lost reply this method offers no way to ask again under the same id.
QCoro::Task<PosService::Reply> PosService::closePOS(GlobalData data, PosCloseValues values) {
    const QString envelope = closeEnvelope(data, values, newComId(data));
    QCoro::Task<Reply> posting = SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), envelope,
                                                           apiOverride(data), SharedFunctions::closeTimeout);
    Reply reply = co_await posting;
    co_return reply;
}

// Returns the reply the store hands back, accepted or not: the verdict below is given to the store
// alone, so the caller has to judge the reply itself. requestId may be null; otherwise it receives
// the id of the last body built.
QCoro::Task<PosReply> PosService::closePOSRepeatSafe(GlobalData data, PosCloseValues values, QString tag,
                                                     std::shared_ptr<QString> requestId, QString ticketState,
                                                     QString position) {
    // Errors of the values pass before the store is read.
    (void)closeEnvelope(data, values, QString());
    // Holds its own copies because the store decides when, and with which session and id, the body
    // is built.
    PosCloseAttemptStore::BodyBuilder buildBody = [data, values, requestId](const QString& sessionId,
                                                                            const QString& comId) {
        if (requestId)
            *requestId = comId;
        GlobalData session = data;
        session.sessionId = sessionId;
        return closeEnvelope(session, values, comId);
    };
    PosCloseAttemptStore::AckCheck acknowledges = [](const PosReply& reply, const QString& comId) {
        return ClassicCloseReply::readClose(reply, comId).verdict == ClassicCloseReply::Verdict::accepted;
    };
    PosCloseAttemptStore::Post post = [address = apiOverride(data)](QString body) {
        return SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), std::move(body), address,
                                         SharedFunctions::closeTimeout);
    };
    const QString ticket = values.ticket;
    QCoro::Task<PosReply> sending = PosCloseAttemptStore::send(std::move(acknowledges), std::move(buildBody),
                                                               std::move(tag), data, &PosService::newComId,
                                                               ticket, std::move(post),
                                                               PosCloseAttemptStore::Attempt{ticketState, true, position});
    PosReply reply = co_await sending;
    co_return reply;
}

QCoro::Task<PosPartialCloseAck> PosService::partialClosePOS(GlobalData data, PosPartialCloseValues values,
                                                            QString ticketState, QString position) {
    if (!CustomerDocumentPolicy::canIssue(values.documentType, values.taxId)) {
        throw FormatException(QStringLiteral("TAX_ID_REQUIRED"));
    }
    // Must come before the builder below copies the values, or the body would carry the table as
    // it was typed.
    values.table = formatMesa(values.table);

    // The request id of the body built last: the one that was posted, or whose kept reply
    // is given back.
    const auto lastRequestId = std::make_shared<QString>();
    // Shares the id string by pointer: a plain copy inside the builder would be out of this
    // method's reach, and the id is needed after the wait.
    PosCloseAttemptStore::BodyBuilder buildBody = [data, values, lastRequestId](const QString& sessionId,
                                                                                const QString& requestId) {
        *lastRequestId = requestId;
        GlobalData session = data;
        session.sessionId = sessionId;
        return PosPartialCloseContract::buildSoapEnvelope(session, values, requestId);
    };
    PosCloseAttemptStore::AckCheck acknowledges = [](const PosReply& reply, const QString& requestId) {
        if (!reply.isOk()) {
            return false;
        }
        // parseAck() reports a reply it cannot accept by throwing; here that means "not
        // acknowledged", not an error. Other kinds of exception pass through.
        try {
            (void)PosPartialCloseContract::parseAck(reply.body, requestId);
            return true;
        } catch (const FormatException&) {
            return false;
        }
    };
    PosCloseAttemptStore::Post post = [address = apiOverride(data)](QString body) {
        return SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), std::move(body), address,
                                         SharedFunctions::closeTimeout);
    };
    const QString tag = values.tag;
    const QString ticket = values.ticket;
    QCoro::Task<PosReply> sending =
        PosCloseAttemptStore::send(std::move(acknowledges), std::move(buildBody), tag, data,
                                   &PosService::newComId, ticket, std::move(post),
                                   PosCloseAttemptStore::Attempt{ticketState, false, position});
    const PosReply reply = co_await sending;

    // Parsed before the status is tested, so for an unreadable error page the caller sees the
    // parse error. A readable acknowledgement with status 500 still fails, with "POS.PartialClose
    // retornou HTTP 500.".
    PosPartialCloseAck ack = PosPartialCloseContract::parseAck(reply.body, *lastRequestId);
    if (!reply.isOk()) {
        throw FormatException(QStringLiteral("POS.PartialClose retornou HTTP %1.").arg(reply.status));
    }
    co_return ack;
}

// Has the store repeat a pending partial close and checks the answer against the id kept with it.
// An empty result means no reply or a blank one, so the outcome is still unknown; a reply with
// text that does not confirm throws.
QCoro::Task<std::optional<PosPartialCloseAck>> PosService::repeatPartialClose(GlobalData data,
                                                                            PosPendingClose pending) {
    PosCloseAttemptStore::Post post = [address = apiOverride(data)](QString body) {
        return SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), std::move(body), address,
                                         SharedFunctions::closeTimeout);
    };
    // Copied out now, since pending is moved into the store's call and the id is needed to check
    // the reply.
    const QString comId = pending.comId;
    QCoro::Task<std::optional<PosReply>> repeating =
        PosCloseAttemptStore::repeat(std::move(data), std::move(pending), std::move(post));
    const std::optional<PosReply> reply = co_await repeating;
    if (!reply || reply->body.trimmed().isEmpty())
        co_return std::nullopt;
    PosPartialCloseAck ack = PosPartialCloseContract::parseAck(reply->body, comId);
    if (!reply->isOk())
        throw FormatException(QStringLiteral("POS.PartialClose retornou HTTP %1.").arg(reply->status));
    co_return ack;
}
