#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "models/decimal.h"
#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_invoice.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/parsers/pos_fiscal_data.h"
#include "pos/services/parsers/pos_iva_summary.h"
#include "pos/services/till/classic_payment_request.h"

class ClassicTill;

// The ticket after a discount: its new total and lines.
struct ClassicDiscountResult {
    double total = 0;
    QList<LinhaPos> lines;
};

// What the payment screen is opened with (the ticket, its customer and the till's terms).
struct ClassicPaymentSetup {
    using Discount = std::function<QCoro::Task<ClassicDiscountResult>(double percent, double amount)>;

    Discount onDiscount;
    GlobalData data;
    double total = 0;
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
    };

    static constexpr std::chrono::milliseconds kConfirmWait{350};
    static constexpr int kConfirmRounds = 3;
    static constexpr std::chrono::milliseconds kFiscalWait{700};
    static constexpr int kFiscalReads = 6;

    // The whole close, from the "Fechar" (or "Quick") button. Failures end it as the
    // till's error text and notice.
    static QCoro::Task<void> close(QPointer<ClassicTill> till, Hooks hooks, QString position, bool quick);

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

private:
    ClassicTicketClose() = delete;

    struct Run;
    static QCoro::Task<void> body(QPointer<ClassicTill> till, Hooks hooks, std::shared_ptr<Run> run);
    static QCoro::Task<ClassicDiscountResult> discount(QPointer<ClassicTill> till, std::shared_ptr<Run> run,
                                                       double percent, double amount);
    static QCoro::Task<bool> confirmLeft(QPointer<ClassicTill> till, QString ticket);
    static QCoro::Task<void> wait(std::chrono::milliseconds time);
};
