#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/models/pos_invoice.h"
#include "pos/models/pos_invoice_payment_part.h"
#include "pos/services/parsers/pos_fiscal_data.h"
#include "pos/services/parsers/pos_iva_summary.h"

// The optional values of PosInvoiceBuilder::fromPedido.
struct PosInvoiceBuildOptions {
    QString clienteNome = QStringLiteral("CONSUMIDOR FINAL");
    std::optional<QString> creditReason{};
    std::optional<QString> creditReference{};
    QList<PosInvoicePaymentPart> paymentParts{};
    // The software certificate number of the installation ("1234/AT"), for the
    // certification text of a document whose fiscal data bring none.
    QString softwareCertificate{};
};

// Makes the one printable document of an issued ticket from what the till knows at the
// end of the close (lines, amounts, payments) and what the back office answered after it
// (the fiscal data and the VAT summary). Every rendering of a document reads only the
// PosInvoice made here. Sends nothing, keeps nothing, never fails on data: unreadable
// numbers count as 0 and missing fields fall back to the arguments.
class PosInvoiceBuilder {
public:
    static PosInvoice fromPedido(const std::optional<QString>& customerTaxId, const GlobalData& data,
                                 const QString& discount, const std::optional<QString>& documentType,
                                 const PosFiscalData& fiscal, const QString& taxes,
                                 const QList<PosIvaSummary>& ivaRows, const QList<LinhaPos>& lines,
                                 const QString& table, const QString& paidAmount, const QString& paymentCode,
                                 const QString& net, const QString& documentId, const QString& serviceFee,
                                 const QString& total, const PosInvoiceBuildOptions& options = {});

    // The label of a payment code or word ("N" and "DINHEIRO" give "Dinheiro"); any other
    // code trimmed; empty for a blank code.
    static QString paymentMethod(const QString& code);

private:
    PosInvoiceBuilder() = delete;

    static QString documentTitle(const QString& type);
    static QList<PosInvoiceItem> buildItems(const QList<LinhaPos>& lines, const QList<PosIvaSummary>& ivaRows,
                                            bool deliveryNote);
    static QString lineTotal(const LinhaPos& line);
    static QString displayLineVat(const LinhaPos& line, const QList<PosIvaSummary>& ivaRows);
    static QString displayVat(const QString& rate);
    static QList<PosInvoiceTaxSummary> buildTaxSummary(const QList<PosIvaSummary>& ivaRows,
                                                       const QList<PosInvoiceItem>& items, const QString& taxes,
                                                       const QString& netSubtotal);
    static QString officialNetSubtotal(const QList<PosIvaSummary>& ivaRows);
    // The sum of the summary's VAT amounts (each rounded to cents), or empty when no row
    // has one.
    static QString officialTaxes(const QList<PosIvaSummary>& ivaRows);
    static QString netSubtotal(const QString& net, const QString& taxes, const QString& total);
    static QString preferPositive(const std::optional<QString>& first, const QString& second);
    static QString displayMoney(const QString& text);
    static std::optional<PosInvoicePayment> buildPayment(const QList<PosInvoicePaymentPart>& parts,
                                                         const QString& paymentCode, const QString& paidAmount,
                                                         const PosFiscalData& fiscal, const QString& total);
    static PosInvoiceCustomer buildCustomer(const std::optional<QString>& customerTaxId,
                                            const PosFiscalData& fiscal, const QString& clienteNome);
    static QString customerVatOf(const PosFiscalData& fiscal);
    static QString meaningfulCustomerName(const QString& name);
    static PosInvoiceCompany buildCompany(const GlobalData& data, const PosFiscalData& fiscal);
    static QString companyNifFromHeader(const QString& header);
    static QString addressFromHeader(const QString& header, const QString& name, const QString& nif);
    static QString atSubmissionText(const PosFiscalData& fiscal);
    static QString normalizeKey(const QString& text);
    static QString digits(const QString& text);
    static QString firstRawField(const PosFiscalData& fiscal, const QList<QStringView>& names);
    static QString clean(const QString& text);
};
