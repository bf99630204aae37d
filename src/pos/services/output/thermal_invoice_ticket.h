#pragma once

#include <QByteArray>
#include <QString>

#include "pos/models/app_config_enums.h"
#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"
#include "pos/models/pos_invoice_labels.h"
#include "pos/services/escpos/escpos_generator.h"
#include "pos/services/escpos/escpos_style.h"
#include "pos/services/output/thermal_ticket_fiscal_text.h"

// The ESC/POS ticket of one printable document. On 80 mm paper it has a layout of its
// own on the generator's 12-unit grid; on 58 mm it is the 32-column fiscal ticket text in
// the small font, with the QR code, the double-height total row and bold headings. No
// amount loses digits: where a value does not fit its cell, the label gives way or the
// line grows.
namespace ThermalInvoiceTicket {

// The complete byte stream: initialisation, the body of the paper, a feed of 3 lines and
// the cut. Characters the code page lacks print as "?"; building never fails.
QByteArray build(const PosInvoice& invoice, PrinterPaperSize paper, PosDocumentLanguage language,
                 const ThermalTicketFiscalText& fiscalText);

// The 58 mm body: every line of the fiscal text in order.
void build58(EscPosGenerator& g, const PosInvoice& invoice, const ThermalTicketFiscalText& fiscalText);
// The 80 mm body.
void build80(EscPosGenerator& g, const PosInvoice& invoice, PosDocumentLanguage language,
             const ThermalTicketFiscalText& fiscalText);

// The style of one trimmed 32-column line: small bold for the headings, small otherwise.
EscPosStyle styles58(const QString& trimmedLine);

// Rows and lines of both layouts.
void totalRow58(EscPosGenerator& g, const QString& total);
void amountRow80(EscPosGenerator& g, const QString& label, const QString& value);
void shortRule(EscPosGenerator& g);
void footerText(EscPosGenerator& g, const QString& text);

// A money or number text with two decimals and a decimal comma ("1.234,5" gives
// "1234,50"; a text that does not read gives "0,00"), read by the POS number convention.
QString decimalText(const QString& text);
QString amountText(const QString& text, bool currency);
// The detail cleaning of the fiscal text: blank, a dash or a run of points is no value.
QString cleanDetail(const QString& text);
bool hasValue(const QString& text);
bool hasValue(const std::optional<QString>& text);
// Module size of the QR code: 6 for a table preview of type "VM", else 8.
int qrSize(const PosInvoice& invoice);
// Whether the document prints its QR code: it has one and is no "VM" table preview.
bool printsQrCode(const PosInvoice& invoice);
QString atcudLine(const QString& atcud);
// The second-language label of a key; empty when blank or equal to the Portuguese word.
QString translatedLabel(const PosInvoiceLabels& labels, const QString& key, const QString& portuguese);

QString documentTitle(const PosInvoice& invoice);
QString documentLabel(const PosInvoice& invoice);
QString customerName(const PosInvoice& invoice);
QString emitterName(const PosInvoice& invoice);
bool looksLikeCompanyCode(const QString& text);
bool shouldShowTableNumber(const QString& table);
QString formatDate(const QDateTime& issuedAt);
bool isCreditNote(const PosInvoice& invoice);
bool isTablePreview(const PosInvoice& invoice);
bool isDeliveryNote(const PosInvoice& invoice);

}  // namespace ThermalInvoiceTicket
