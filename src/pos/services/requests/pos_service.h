#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/transport/pos_envelope.h"
#include "pos/services/parsers/pos_field_map.h"
#include "pos/services/tickets/pos_close_attempt_store.h"
#include "pos/services/tickets/pos_partial_close_ack.h"
#include "pos/services/tickets/pos_partial_close_contract.h"

// The named values of PosService::editTicket.
struct PosEditTicketValues {
    Money discountAmount{};  // sent with 2 decimals and a decimal point
    QString documentType;
    QString number;
    Percent percent{};  // sent with 5 decimals and a decimal point
    QString series;
};

// The back-office actions of the point of sale over the "Mob" operation. Each operation
// builds one request of the session in the GlobalData, with a new request id (newComId),
// posts it through SharedFunctions::soapPost to the record's own address (the configured
// one when it has none) with the default time-out, and gives the reply as it came:
// status and text, faults included, or nothing when there was no usable reply. Callers
// read it with the POS reply readers and decide what an empty or faulty reply means.
//
// Every value is escaped for XML; "trimmed" below means the value loses its leading and
// trailing white space first, other values are sent as given. A table number must be a
// whole number from 0 to 999999 (blanks around it allowed) and is sent without leading
// zeros; any other raises FormatException before anything is sent.
// PosSessionExpiredException passes through every operation.
class PosService {
public:
    using Reply = std::optional<PosReply>;

    using EditValues = PosEditTicketValues;

    // A new request id for the session of `data` (PosComId).
    static QString newComId(const GlobalData& data);

    // "POS.Get" 0.1, query "%": the open tables and order cards with their tickets.
    static QCoro::Task<Reply> getMesasAbertas(GlobalData data);
    // "POS.Tables" 1.0, query "%": the tables of the selector.
    static QCoro::Task<Reply> rezOreTables(GlobalData data);
    // "POS.Lines" 1.0, empty query, Table: the lines of one table's ticket.
    static QCoro::Task<Reply> getMesaLinhas(GlobalData data, QString table);
    // "POS.Get" `version`, the ticket as query: one whole ticket ("2.0": with the fiscal
    // data of the issued document).
    static QCoro::Task<Reply> getTalaoCompleto(GlobalData data, QString ticket,
                                               QString version = QStringLiteral("1.0"));
    // "POS.Get" 0.3 for an order card, else 0.1, query "-<table>": the ticket of a table.
    static QCoro::Task<Reply> getMesaTalao(GlobalData data, QString table, bool orderCard);
    // "POS.Get" 0.2, query "%": the recent documents of the history.
    static QCoro::Task<Reply> getHistoricoUltimos50(GlobalData data);
    // "POS.Config" 1.0, empty query: the company's POS settings.
    static QCoro::Task<Reply> rezOreConfig(GlobalData data);
    // "POS.ReadProduct" 2.0, query the trimmed search text, Entity the trimmed code ("0"
    // when blank), an empty Reference: articles by text or scanned code.
    static QCoro::Task<Reply> searchProdutos(GlobalData data, QString entityCode, QString searchText);
    // "Pos.IVA" 1.0, the ticket as query: the VAT summary of a closed ticket.
    static QCoro::Task<Reply> getIvaResumo(GlobalData data, QString ticket);
    // "Pos.Report" 1.0, the report id as query.
    static QCoro::Task<Reply> rezOreReport(GlobalData data, QString reportId);
    // "ReadAddress" 2.0, empty query, Entity trimmed: a customer's delivery addresses.
    static QCoro::Task<Reply> readEntityAddresses(GlobalData data, QString entityCode);
    // "ReadEntity" 2.0, the trimmed search text as query: customers by name, code or tax
    // number (the customer search's fallback, the till's look-up by tax number).
    static QCoro::Task<Reply> searchParties(GlobalData data, QString searchText);
    // "ReadEntity" 1.0, the trimmed code as query: one customer's record.
    static QCoro::Task<Reply> readEntityDetail(GlobalData data, QString entityCode);
    // "ReadDocumentEmailPayload" 1.0: Query and Document the canonical internal id
    // (PosDocumentReference), Codigo_Lingua the trimmed language code or the session's
    // when blank. An id without a canonical form raises PosArgumentError ("documentId")
    // before anything is sent.
    static QCoro::Task<Reply> getDocumentEmailPayload(GlobalData data, QString documentId,
                                                      QString languageCode);
    // "POS.Email.Candidates" 1.0: Query and VatNumber the trimmed tax number.
    static QCoro::Task<Reply> searchDocumentEmailsByVat(GlobalData data, QString vatNumber);
    // "POS.Insert" `version`, empty query: one line change. Command, Reference, Price and
    // Discount trimmed, Quantity in decimal digits, Table, Position trimmed ("00" when
    // blank).
    static QCoro::Task<Reply> insertPOS(QString command, GlobalData data, QString table, QString position,
                                        int quantity, QString reference, QString version,
                                        QString price = QStringLiteral("0"),
                                        QString discount = QStringLiteral("0"));
    // "POS.Payment.Add" 1.0, the ticket as query: Talao, Payment_Type, Amount, Method.
    static QCoro::Task<Reply> addTalaoPaymentPOS(GlobalData data, PosInvoicePaymentPart part, QString ticket);
    // "POS.Payment.Clear" 1.0, the ticket as query: Talao.
    static QCoro::Task<Reply> clearTalaoPaymentsPOS(GlobalData data, QString ticket);
    // "Pos.Vat" 2.0, the trimmed ticket as query: Table, Position trimmed ("00" when
    // blank), VatNumber and Entity trimmed: sets the customer of a ticket.
    static QCoro::Task<Reply> posVat(GlobalData data, QString entityCode, QString table, QString position,
                                     QString ticket, QString vatNumber);

    // "POS.Discount" or "POS.Copy" 1.0 in the compact envelope, with the caller's request
    // id, the ticket as query: Table, Doc_Type, Serie, Number, Discount (percent, 5
    // decimals), Amount (2 decimals). Confirmed only by a reply of status 200 whose fields
    // say Status "OK" and echo the request id as ComId and the ticket as Talao, exactly;
    // then the reply's fields are given. Otherwise FormatException with the reply's
    // faultstring, else its Error, else "Não foi possível confirmar <action>. Atualize o
    // talão antes de repetir.". Another action, or a percent or amount that is not a
    // finite number, raises PosArgumentError before anything is sent; a reply that is
    // not XML raises PosXmlParseException.
    static QCoro::Task<PosFieldMap> editTicket(QString action, QString requestId, GlobalData data,
                                               QString table, QString ticket, EditValues values = {});

    // "POS.Close" 1.0, the ticket as query, posted once with a new request id and a
    // time-out of 120 s: Doc_Type, Serie, Payment_Type, Amount, Contribuinte, Nome, an
    // empty Telefone and Email, as given; for a credit note ("DB", "NC") also
    // Original_Doc_Type (trimmed, upper case), Serial, Number and Raison. The reply is
    // given unread. Before anything is sent it throws FormatException "TAX_ID_REQUIRED"
    // when the document type needs a tax identifier that is missing
    // (CustomerDocumentPolicy::canIssue), and "CREDIT_NOTE_REFERENCE_REQUIRED" for a
    // credit note whose original type is not "VB" or "RC" or whose original series,
    // number or reason is blank.
    static QCoro::Task<Reply> closePOS(GlobalData data, PosCloseValues values);
    // The "POS.Close" envelope of closePOS under `requestId`, with its errors.
    static QString closeEnvelope(const GlobalData& data, const PosCloseValues& values, const QString& requestId);
    // closePOS posted repeat-safe through PosCloseAttemptStore under the caller's `tag`: a
    // repetition of the same close goes out under the request id of its first attempt,
    // written to `requestId` (when given); a reply is kept once ClassicCloseReply accepts
    // it. `ticketState` is the ticket as read just before (PosCloseAttemptStore::Attempt);
    // the record is a full close's: it never needs the secure store; it is also named under
    // `position` (the table or card). Throws what
    // closeEnvelope and PosCloseAttemptStore::send throw.
    static QCoro::Task<PosReply> closePOSRepeatSafe(GlobalData data, PosCloseValues values, QString tag,
                                                    std::shared_ptr<QString> requestId = {},
                                                    QString ticketState = {}, QString position = {});

    // "POS.PartialClose" (PosPartialCloseContract), posted repeat-safe through
    // PosCloseAttemptStore with a time-out of 120 s, and its acknowledgement. Only a reply
    // of status 200 that parseAck accepts acknowledges the close. Throws, before anything
    // is stored or posted, FormatException "TAX_ID_REQUIRED" (as closePOS), the table
    // number error, and the errors of buildSoapEnvelope; then what
    // PosCloseAttemptStore::send throws (PosCloseUncertainException above all); then the
    // FormatException of parseAck, or "POS.PartialClose retornou HTTP <status>." for an
    // acceptable reply of another status. The till calls PosCloseAttemptStore::confirm
    // once it has built the closed document.
    // `ticketState`: the ticket as read just before, and `position` the table or card the
    // record is named under (PosCloseAttemptStore::Attempt).
    static QCoro::Task<PosPartialCloseAck> partialClosePOS(GlobalData data, PosPartialCloseValues values,
                                                           QString ticketState = {}, QString position = {});
    // The pending partial close posted again under its own request id (PosCloseAttemptStore::
    // repeat): its acknowledgement, or nothing without a reply. A reply that acknowledges
    // nothing throws the FormatException of parseAck.
    static QCoro::Task<std::optional<PosPartialCloseAck>> repeatPartialClose(GlobalData data, PosPendingClose pending);

    // The table rule shared by every POS request (PosTableNumber): the trimmed text must be
    // one to six decimal digits; gives its value without leading zeros, or nothing. Callers
    // raise their own error text.
    static std::optional<QString> tableNumber(const QString& table);

private:
    PosService() = delete;

    // The canonical table number, or FormatException.
    static QString formatMesa(const QString& table);
    static std::optional<QUrl> apiOverride(const GlobalData& data);
    // Builds the full envelope with a new request id and posts it.
    static QCoro::Task<Reply> post(GlobalData data, QString action, QString version, QString query,
                                   QList<PosEnvelope::Field> fields = {});
};
