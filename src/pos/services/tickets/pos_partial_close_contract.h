#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/models/pos_partial_close_line.h"
#include "pos/services/parsers/pos_field_map.h"
#include "pos/services/tickets/pos_partial_close_ack.h"

// The values of a full ticket close ("POS.Close"). The four references of the original
// document are sent for credit notes only.
struct PosCloseValues {
    QString amount;
    QString taxId;         // the customer's tax identifier
    QString documentType;  // "FS", "FT", ..., "NC"/"DB" for credit notes
    QString email;
    QString name;  // the customer's name
    QString originalNumber;
    QString originalType;  // "VB" or "RC" for a credit note
    QString paymentType;
    QString reason;
    QString originalSeries;
    QString series;
    QString ticket;
};

// The values of a partial close ("POS.PartialClose"): chosen quantities of some lines of a
// ticket, with their own payments. `tag` is the caller's name for this close: it is never
// sent, but a repetition must carry the same one (PosCloseAttemptStore).
struct PosPartialCloseValues {
    QString amount;
    QString tag;
    QString taxId;
    QString documentType;
    QString email;
    QList<PosPartialCloseLine> lines;
    QString table;  // the table or order-card number, as the envelope writes it
    QString name;
    QString originalNumber;
    QString originalType;
    QString paymentType;
    QList<PosInvoicePaymentPart> payments;
    QString reason;
    QString originalSeries;
    QString series;
    QString ticket;
};

// The request and the acknowledgement of a partial close.
class PosPartialCloseContract {
public:
    // The full "Mob" envelope (XML declaration, prefixes soap, xsi and xsd) of a partial
    // close under `requestId` and the session of `data`; every value is escaped with
    // NorvaneService::xmlText. Inside <xml ComId="..."> it holds, in this order: Action
    // "POS.PartialClose", Version "1.0", Query and the ticket, Table (as given: the caller
    // brings it into its canonical form), Talao (the ticket), Doc_Type, Serie,
    // Payment_Type, Amount (as given), Contribuinte, Nome, an empty Telefone, Email; for a
    // credit note Original_Doc_Type (trimmed, upper case), Serial, Number and Raison; then
    // Linhas with one Linha per line (Numero_Linha, Numero_Linha_Documento, Reference as
    // given, Quantity with three decimals and a decimal point) and Pagamentos with one
    // Pagamento per payment (Payment_Type, Amount with every "," turned into "."). Without
    // payments one Pagamento of the close's payment type and amount is sent.
    //
    // Throws PosArgumentError ("lines") without lines; PosArgumentError
    // ("Numero_Linha_Documento", that line's document line number) for the first line with
    // a blank line number or document line number, or whose quantity is not a finite
    // number that is still above zero with three decimals (0.0004 is refused, not sent as
    // 0.000); FormatException "CREDIT_NOTE_REFERENCE_REQUIRED" for a credit note without
    // its references.
    static QString buildSoapEnvelope(const GlobalData& data, const PosPartialCloseValues& values,
                                     const QString& requestId);

    // The acknowledgement in a reply to the request `requestId`. The reply is read into one
    // field map (PosFiscalParser::parseFields) and must say Status "OK" (any case), echo
    // the request id as ComId or CommandId, and name the issued ticket (Talao_Emitido,
    // TalaoEmitido, Novo_Talao, NovoTalao) and the remaining one (Talao_Restante,
    // TalaoRestante); names are compared without case and without anything but letters and
    // digits, and the first matching field of the reply wins. Anything else throws
    // FormatException with the reason ("POS.PartialClose sem resposta.", "Resposta
    // POS.PartialClose inválida.", "POS.PartialClose retornou <STATUS>.", ...).
    static PosPartialCloseAck parseAck(const QString& reply, const QString& requestId);

private:
    PosPartialCloseContract() = delete;

    friend class PosService;  // the full close shares the credit-note rules

    // The trimmed value of the first field, in the map's order, whose normalised name is
    // one of `names` normalised and whose value is not blank; else the empty text.
    static QString first(const PosFieldMap& fields, const QList<QStringView>& names);
    // Lower case, then everything but "a" to "z" and "0" to "9" removed.
    static QString normalize(QStringView name);
    // "DB" or "NC", trimmed, any case.
    static bool isCreditNote(const QString& documentType);
    // Throws FormatException "CREDIT_NOTE_REFERENCE_REQUIRED" unless the original type is
    // "VB" or "RC" (trimmed, any case) and series, number and reason are not blank.
    static void requireCreditNoteReference(const QString& originalType, const QString& originalSeries,
                                           const QString& originalNumber, const QString& reason);
};
