#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_invoice.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/entities/pos_entity_search_result.h"
#include "pos/services/parsers/pos_fiscal_data.h"
#include "pos/services/parsers/pos_iva_summary.h"
#include "pos/services/till/classic_payment_request.h"
#include "pos/services/till/classic_ticket_line.h"
#include "services/decimal.h"

class ClassicTill;

// The ticket after a discount: its new total and lines.
struct ClassicDiscountResult {
    Money total;
    QList<LinhaPos> lines;
};

// What the payment screen is opened with (the ticket, its customer and the till's terms).
struct ClassicPaymentSetup {
    using Discount = std::function<QCoro::Task<ClassicDiscountResult>(Percent percent, Money amount)>;
    // The till's look-up of a party by tax number (ClassicTicketCustomer::findEntityByVat).
    using FindEntity = std::function<QCoro::Task<std::optional<PosEntitySearchResult>>(QString vat)>;

    Discount onDiscount;
    FindEntity findEntityByVat;
    GlobalData data;
    Money total;
    QList<LinhaPos> lines;
    QString position;
    QString positionLabel;  // "Comanda" on order-card terminals, else "Posição"
    QString sellerCode;
    QString warehouseCode;
    QString documentType;
    QString taxId;
    QString customerName;
    QString customerEmail;
    QString entityCode;
    bool hasCustomer = false;
    bool mesaZero = false;
    QString userCode;
    QString companyCountry;
};

// The close of the ticket in hand: the pending line changes sent, the ticket reloaded, the
// payment chosen, checked against a snapshot of the ticket, the customer rules and tax
// number, the payments, the close (repeat-safe, whole or in part), its read-back, the
// fiscal data and VAT summary of the issued document, the printable document and its
// preview. The screens come in through the hooks; every back-office step is here.
//
// The steps hold the till by a QPointer and stop silently once it has gone.
class ClassicTicketClose {
public:
    struct Hooks {
        // Opens the payment screen; none when the user went back.
        std::function<QCoro::Task<std::optional<ClassicPaymentRequest>>(ClassicPaymentSetup)> choosePayment;
        // Shows the closed document and returns once its preview has closed.
        std::function<QCoro::Task<void>(PosInvoice)> showDocument;
        // The till's notice dialog (title, text).
        std::function<void(QString, QString)> noticeDialog;
        // Entry-only kinds: shows the committed lines and returns once the review has
        // closed.
        std::function<QCoro::Task<void>(QList<ClassicTicketLine>)> showEntry;
        // Entry-only kinds: asks for the next table or card.
        std::function<void()> choosePosition;
    };

    static constexpr std::chrono::milliseconds kConfirmWait{350};
    static constexpr int kConfirmRounds = 3;
    static constexpr std::chrono::milliseconds kFiscalWait{700};
    static constexpr int kFiscalReads = 6;
    // The longest wait for "Pos.Vat" in a close.
    static constexpr std::chrono::milliseconds kVatLimit{15000};

    // The whole close, from the "Fechar" (or "Quick") button. Failures end it as the
    // till's error text and notice.
    static QCoro::Task<void> close(QPointer<ClassicTill> till, Hooks hooks, QString position, bool quick);

    // The "Fechar" of the entry-only kinds: the temporary entry committed, its lines
    // reviewed, then the next table asked for.
    static QCoro::Task<void> finishEntry(QPointer<ClassicTill> till, Hooks hooks);

    // Waits until the queued line changes have gone; false when the close may not go on.
    static QCoro::Task<bool> drainForClose(QPointer<ClassicTill> till);

    // The JSON text [table, ticket, total, sorted line keys] that tells a changed ticket.
    static QString ticketSnapshot(const QString& table, const QString& ticketId, std::optional<Money> total,
                                  const QList<LinhaPos>& rows);
    // "Dinheiro", "Multibanco", "Visa", "Cheque", another code upper-cased, "Pagamento".
    static QString paymentLabel(const QString& code);

    // The fiscal data of the issued ticket: up to six reads, 700 ms apart, until one has a
    // number, an ATCUD or a QR value. Throws when none has.
    static QCoro::Task<PosFiscalData> readFiscalData(GlobalData data, QString ticket);
    // The VAT summary of the issued ticket (empty for a blank reply).
    static QCoro::Task<QList<PosIvaSummary>> readVatSummary(GlobalData data, QString ticket);
    // Clears the ticket's payments and registers `parts` in order.
    static QCoro::Task<void> registerPayments(GlobalData data, QList<PosInvoicePaymentPart> parts, QString ticket);
    // Reads the ticket back ("POS.Get" 2.0) after its payments were registered: the paid
    // total it carries ("Valor_Pago") must be the sum of `parts`. Throws, before anything
    // is issued, when the read fails or the total is missing or another.
    static QCoro::Task<void> confirmPayments(GlobalData data, QList<PosInvoicePaymentPart> parts, QString ticket);

private:
    ClassicTicketClose() = delete;

    struct Run;
    static QCoro::Task<void> body(QPointer<ClassicTill> till, Hooks hooks, std::shared_ptr<Run> run);
    static QCoro::Task<void> commitEntry(QPointer<ClassicTill> till, Hooks hooks);
    static QCoro::Task<ClassicDiscountResult> discount(QPointer<ClassicTill> till, std::shared_ptr<Run> run,
                                                       Percent percent, Money amount);
    static QCoro::Task<bool> confirmLeft(QPointer<ClassicTill> till, QString ticket);
    // "Pos.Vat" of the close; a refusal reads "Pos.Vat retornou erro: " and its reason.
    static QCoro::Task<void> saveVat(GlobalData data, bool orderCard, QString ticket, QString table, QString entity,
                                     QString vat);
    static QCoro::Task<void> wait(std::chrono::milliseconds time);
};
