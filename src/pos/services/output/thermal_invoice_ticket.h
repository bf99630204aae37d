#pragma once

#include <QByteArray>
#include <QString>

#include "pos/models/app_config_enums.h"
#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/escpos/escpos_generator.h"
#include "pos/services/escpos/escpos_style.h"
#include "pos/services/output/pos_fiscal_text_settings.h"
#include "pos/services/output/thermal_ticket_fiscal_text.h"

// The ESC/POS ticket of one printable document. On 80 mm paper it has a layout of its
// own on the generator's 12-unit grid; on 58 mm it is the 32-column fiscal ticket text in
// the small font, with the QR code, the double-height total row and bold headings. No
// amount loses digits: where a value does not fit its cell, the label gives way or the
// line grows. The document helpers (titles, names, kinds, the detail cleaning) are those
// of PosInvoicePortugalTextFormatter, so both renderings read a document alike.
namespace ThermalInvoiceTicket {

// What the ticket prints of the fiscal text of `invoice`, made by
// PosInvoicePortugalTextFormatter: its lines with the index of the line it made the total
// line, the certification footer at 48 columns with the software certificate and the
// document hash, the single-line submission footer at 48 columns (each footer only when
// the document has its text) and the ticket closing line.
ThermalTicketFiscalText fiscalTextOf(const PosInvoice& invoice, PosDocumentLanguage language,
                                     const PosFiscalTextSettings& settings);

// The complete byte stream: initialisation, the body of the paper, a feed of 3 lines and
// the cut. Characters the code page lacks print as "?"; building never fails.
QByteArray build(const PosInvoice& invoice, PrinterPaperSize paper, PosDocumentLanguage language,
                 const ThermalTicketFiscalText& fiscalText);
// The same with the fiscal text of fiscalTextOf.
QByteArray build(const PosInvoice& invoice, PrinterPaperSize paper, PosDocumentLanguage language,
                 const PosFiscalTextSettings& settings);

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
// Module size of the QR code: 6 for a table preview of type "VM", else 8.
int qrSize(const PosInvoice& invoice);
// The module size the QR code prints with on the paper, from the width of its symbol (level
// M): qrSize when the symbol fits the printable width, else the largest size that fits;
// raised so that the symbol is at least 30 mm wide wherever the paper holds that.
int qrModuleSize(const PosInvoice& invoice, PrinterPaperSize paper);
// Whether the document prints its QR code: it has one and is no "VM" table preview.
bool printsQrCode(const PosInvoice& invoice);

}  // namespace ThermalInvoiceTicket
