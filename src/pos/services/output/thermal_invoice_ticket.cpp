/*
 * Turns an invoice into the ESC/POS bytes of a receipt. `build` creates a generator for the paper,
 * lets `build58` or `build80` append the body in print order, then feeds and cuts. The narrow body
 * replays ready-made text lines and swaps in the QR code and the total row, while the wide body
 * reads the invoice itself and takes only footers and the closing line from the fiscal text. The
 * generator is the shared state: each helper appends to it, so the order of calls is the order on
 * paper. Amounts go through `decimalText`, and rows divide 12 width units among their cells.
 */
#include "pos/services/output/thermal_invoice_ticket.h"

#include <QRegularExpression>
#include <algorithm>

#include "pos/models/pos_invoice_labels.h"
#include "pos/models/pos_money.h"
#include "pos/services/escpos/escpos_code_page.h"
#include "pos/services/output/pos_document_text_rules.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos/services/output/pos_qr_code.h"
#include "services/decimal_text.h"

namespace ThermalInvoiceTicket {

namespace {

using Style = EscPosStyle;
using Formatter = PosInvoicePortugalTextFormatter;

// The formatter lays out the footers for this width and the generator prints them with the same
// line length, so both uses must stay equal.
constexpr int kFooterColumns = 48;
// The printers print 8 dots a millimetre: a QR code at least 30 mm wide, of modules of at
// most 16 dots (the most GS ( k takes).
constexpr int kQrMinimumDots = 30 * 8;
constexpr int kQrMaxModuleDots = 16;

QString upperTrimmed(const QString& text) { return text.trimmed().toUpper(); }

// A text line of the 80 mm body: as long as it is, the generator breaks it at the line.
void line(EscPosGenerator& g, const QString& text, const EscPosStyle& style) { g.text(text, style); }

// Two equal halves, 6 + 6 of the 12 units. Neither cell is checked for overflow here; amounts that
// may grow long go through `labelledValue`.
void row66(EscPosGenerator& g, const QString& left, const EscPosStyle& leftStyle, const QString& right,
           const EscPosStyle& rightStyle) {
    g.row({{left, 6, leftStyle}, {right, 6, rightStyle}});
}

// A label and a value on one line of cells. When the value does not fit its cell the
// label keeps its line and the value follows on a line of its own, right-aligned: the
// line grows, the number stays whole.
void labelledValue(EscPosGenerator& g, QList<EscPosColumn> columns, int valueColumn) {
    // A copy, not a reference: the cell's text is cleared further down while the value is still
    // needed for its own line.
    const EscPosColumn value = columns[valueColumn];
    // The capacity depends on the cell's units and on its style, so the same number may fit in one
    // row and not in another.
    if (value.text.size() <= g.columnCapacity(value.width, value.style)) {
        g.row(columns, true);
        return;
    }
    EscPosStyle alone = value.style;
    alone.align = EscPosStyle::Align::right;
    // The cell is emptied but kept, so the label stays in the same place as in a row that fits.
    columns[valueColumn].text.clear();
    g.row(columns, true);
    // The line length is raised to the length of the value when that is longer, so the generator
    // finds no reason to break the number.
    g.text(value.text, alone, std::max<int>(int(value.text.size()), g.charactersPerLine(alone.fontB)));
}

// An empty or zero rate gives an empty text, which callers take as "print no VAT rate"; "23" gives
// "23,00%".
QString decimalOrEmpty(const QString& rate) {
    if (rate.trimmed().isEmpty() || PosMoney::readFineMoney(rate).isZero())
        return {};
    return decimalText(rate) + u'%';
}

// The second-language label of a key on a bilingual ticket; empty otherwise.
QString secondLabel(const PosInvoiceLabels& labels, bool bilingual, const QString& key,
                    const QString& portuguese) {
    // The result can be empty on a bilingual ticket too, when the formatter has no translation to
    // offer, so callers test the text and not the flag.
    return bilingual ? Formatter::translatedLabel(labels.language, key, portuguese) : QString();
}

void lawLine(EscPosGenerator& g, const PosInvoiceLabels& labels, const QString& law) {
    // The emptiness test comes after cleaning, so a law text that cleans down to nothing leaves no
    // bare "Lei:" label on paper.
    const QString cleaned = Formatter::cleanDetail(law);
    if (cleaned.isEmpty())
        return;
    const QString label =
        PosInvoiceLabels::dual(QStringLiteral("Lei"), labels.invoice(QStringLiteral("invoiceLaw")));
    line(g, label + QStringLiteral(": ") + cleaned, Style::smallLeft());
}

void items80(EscPosGenerator& g, const PosInvoice& invoice, const PosInvoiceLabels& labels, bool bilingual) {
    // A delivery note lists goods without money: its items skip price, VAT, line total and law,
    // but keep quantity and detail.
    const bool deliveryNote = Formatter::isDeliveryNote(invoice);
    for (const PosInvoiceItem& item : invoice.items) {
        const QString reference = item.reference.trimmed();
        const QString description = item.description.trimmed();
        // Without a reference the description stands alone, so the line never starts with a stray
        // " - ".
        line(g, reference.isEmpty() ? description : reference + QStringLiteral(" - ") + description,
             Style::boldLeft());

        // A quantity keeps its decimals, up to three.
        const QString quantity = PosDocumentTextRules::quantity(item.quantity);
        const QString qtyLabel =
            secondLabel(labels, bilingual, QStringLiteral("invoiceQty"), QStringLiteral("Qtd."));
        if (deliveryNote) {
            line(g, QStringLiteral("Qtd. ") + quantity, Style::left());
            if (!qtyLabel.isEmpty())
                line(g, qtyLabel + u' ' + quantity, Style::left());
        } else {
            const QString price = decimalText(item.unitPrice);
            row66(g, QStringLiteral("Qtd. ") + quantity, Style::left(), QStringLiteral("Preco ") + price,
                  Style::right());
            const QString priceLabel =
                secondLabel(labels, bilingual, QStringLiteral("invoicePrice"), QStringLiteral("Pre\u00e7o"));
            // One translated label is enough to repeat the row. The other cell then falls back to
            // its Portuguese label, so neither number appears unlabelled.
            if (!qtyLabel.isEmpty() || !priceLabel.isEmpty()) {
                row66(g, (qtyLabel.isEmpty() ? QStringLiteral("Qtd.") : qtyLabel) + u' ' + quantity,
                      Style::left(),
                      (priceLabel.isEmpty() ? QStringLiteral("Preco") : priceLabel) + u' ' + price,
                      Style::right());
            }
            const QString rate = decimalOrEmpty(item.vatRate);
            const QString total = decimalText(item.lineTotal);
            // The row prints even without a VAT rate because it also carries the line total; only
            // its left cell stays empty.
            row66(g, rate.isEmpty() ? QString() : QStringLiteral("IVA ") + rate, Style::left(),
                  QStringLiteral("Valor ") + total, Style::boldRight());
            const QString vatLabel =
                secondLabel(labels, bilingual, QStringLiteral("invoiceVat"), QStringLiteral("IVA"));
            const QString amountLabel =
                secondLabel(labels, bilingual, QStringLiteral("invoiceAmount"), QStringLiteral("Valor"));
            // Same rule as for quantity and price: the row repeats when either label is
            // translated, and a missing rate leaves the left cell empty here too.
            if (!vatLabel.isEmpty() || !amountLabel.isEmpty()) {
                row66(g,
                      rate.isEmpty() ? QString()
                                     : (vatLabel.isEmpty() ? QStringLiteral("IVA") : vatLabel) + u' ' + rate,
                      Style::left(),
                      (amountLabel.isEmpty() ? QStringLiteral("Valor") : amountLabel) + u' ' + total,
                      Style::boldRight());
            }
        }
        const QString detail = Formatter::cleanDetail(item.detail);
        if (!detail.isEmpty())
            line(g, detail, Style::smallLeft());
        if (!deliveryNote)
            lawLine(g, labels, item.law);
    }
}

void taxSummaries80(EscPosGenerator& g, const PosInvoice& invoice, const PosInvoiceLabels& labels,
                    bool bilingual) {
    if (invoice.taxSummaries.isEmpty())
        return;
    shortRule(g);
    line(g, bilingual ? labels.taxSummarySection() : QStringLiteral("IVA"), Style::boldLeft());
    // Base, rate and tax take 4 units each. The heading rows and the value rows must keep the same
    // widths, or the numbers leave their headings.
    g.row({{QStringLiteral("Incid."), 4, Style::boldLeft()},
           {QStringLiteral("Taxa%"), 4, Style::boldRight()},
           {QStringLiteral("IVA"), 4, Style::boldRight()}});
    if (bilingual) {
        const QString taxable =
            secondLabel(labels, true, QStringLiteral("invoiceTaxable"), QStringLiteral("Incid\u00eancia"));
        const QString rate = secondLabel(labels, true, QStringLiteral("invoiceRate"), QStringLiteral("Taxa"));
        const QString vat = secondLabel(labels, true, QStringLiteral("invoiceVat"), QStringLiteral("IVA"));
        // A second heading row appears only if at least one of its three labels has a translation;
        // the others repeat the Portuguese word.
        if (!taxable.isEmpty() || !rate.isEmpty() || !vat.isEmpty()) {
            g.row({{taxable.isEmpty() ? QStringLiteral("Incid.") : taxable, 4, Style::boldLeft()},
                   {(rate.isEmpty() ? QStringLiteral("Taxa") : rate) + u'%', 4, Style::boldRight()},
                   {vat.isEmpty() ? QStringLiteral("IVA") : vat, 4, Style::boldRight()}});
        }
    }
    for (const PosInvoiceTaxSummary& summary : invoice.taxSummaries) {
        g.row({{decimalText(summary.taxableBase), 4, Style::left()},
               {decimalText(summary.rate), 4, Style::right()},
               {decimalText(summary.taxAmount), 4, Style::right()}});
        // The law follows directly below the row it belongs to, so each rate keeps its own legal
        // text.
        lawLine(g, labels, summary.law);
    }
    g.feed(1);
}

void payment80(EscPosGenerator& g, const PosInvoice& invoice, const PosInvoiceLabels& labels) {
    if (!invoice.payment)
        return;
    const PosInvoicePayment& payment = *invoice.payment;
    shortRule(g);
    line(g, labels.paymentSection(), Style::boldLeft());
    // Parts take the place of the single method: a payment split in two prints two rows with their
    // amounts and no "method" line.
    if (payment.paymentParts.isEmpty()) {
        line(g, labels.paymentMethod() + QStringLiteral(": ") + payment.method.trimmed(), Style::plain());
    } else {
        for (const PosInvoicePaymentPart& part : payment.paymentParts)
            row66(g, part.method.trimmed(), Style::left(), decimalText(part.amount), Style::right());
    }
    row66(g, labels.paidAmount(), Style::left(), decimalText(payment.paidAmount), Style::right());
    // An absent value means there is no change to show, and the row is left out and not printed as
    // zero.
    if (const std::optional<QString> change = invoice.cashChange())
        amountRow80(g, labels.change(), *change);
    line(g,
         labels.paymentStatus() + QStringLiteral(": ") + labels.paymentStatusValue(payment.status).trimmed(),
         Style::plain());
}

void totals80(EscPosGenerator& g, const PosInvoice& invoice, const PosInvoiceLabels& labels, bool bilingual) {
    // Gross total and discounts appear together or not at all. Without a discount the net subtotal
    // is the first row.
    if (PosMoney::isPositive(invoice.discounts)) {
        amountRow80(g, QStringLiteral("Total bruto"), invoice.grossSubtotal);
        amountRow80(g, QStringLiteral("Descontos"), invoice.discounts);
    }
    amountRow80(g, bilingual ? labels.subtotal() : QStringLiteral("Sub Total"), invoice.netSubtotal);
    amountRow80(g, bilingual ? labels.taxes() : QStringLiteral("IVA"), invoice.taxes);
    if (PosMoney::isPositive(invoice.serviceFee))
        amountRow80(g, QStringLiteral("Taxa servico"), invoice.serviceFee);
    // The total row is the one used on 58 mm paper; its cells are units of the line, so it adapts
    // to either width.
    totalRow58(g, invoice.total);
    if (labels.hasSecondDocumentTitle()) {
        const QString second =
            labels.invoice(QStringLiteral("invoiceTotalEur")).value_or(QString()).trimmed();
        // The row above already reads TOTAL with EUR, so a translated title that says the same in
        // any letter case is not printed again.
        if (!second.isEmpty() && second.compare(u"TOTAL EUR", Qt::CaseInsensitive) != 0)
            line(g, second, Style::boldCentre());
    }
}

}  // namespace

ThermalTicketFiscalText fiscalTextOf(const PosInvoice& invoice, PosDocumentLanguage language,
                                     const PosFiscalTextSettings& settings) {
    ThermalTicketFiscalText text;
    const QList<Formatter::Line> lines = Formatter::formatLines(invoice, language, settings);
    text.lines.reserve(lines.size());
    for (const Formatter::Line& l : lines) {
        // The size before the append is the index this line will get: with two lines stored, the
        // total becomes index 2. Once an index is set, later Total lines are left as ordinary
        // text.
        if (l.kind == Formatter::LineKind::Total && text.totalLine < 0)
            text.totalLine = int(text.lines.size());
        text.lines.append(l.text);
    }
    // The invoice's certification text only decides whether the footer exists; its lines are built
    // from the software certificate and the document hash.
    if (Formatter::hasValue(invoice.certification))
        text.certificationLines =
            Formatter::footerCertificationLines(kFooterColumns, settings.softwareCertificate, invoice.hash);
    if (Formatter::hasValue(invoice.atSubmission))
        text.atSubmissionLines =
            Formatter::footerAtSubmissionLines(invoice.atSubmission, kFooterColumns, true);
    text.closingLine = settings.ticketClosingLine;
    return text;
}

QByteArray build(const PosInvoice& invoice, PrinterPaperSize paper, PosDocumentLanguage language,
                 const PosFiscalTextSettings& settings) {
    // Formats the fiscal text first and hands it to the other overload, so both produce their
    // bytes along the same path.
    return build(invoice, paper, language, fiscalTextOf(invoice, language, settings));
}

QByteArray build(const PosInvoice& invoice, PrinterPaperSize paper, PosDocumentLanguage language,
                 const ThermalTicketFiscalText& fiscalText) {
    // Any paper that is not 80 mm is treated as 58 mm, here and in the choice of the body below.
    // The two tests must agree, or the layout would not match the generator's width.
    EscPosGenerator g(paper == PrinterPaperSize::mm80 ? PrinterPaperSize::mm80 : PrinterPaperSize::mm58);
    g.initialise();
    if (paper == PrinterPaperSize::mm80)
        build80(g, invoice, language, fiscalText);
    else
        build58(g, invoice, fiscalText);
    // The feed comes before the cut so that the last printed lines are past the blade.
    g.feed(3);
    g.cut();
    return g.bytes();
}

void build58(EscPosGenerator& g, const PosInvoice& invoice, const ThermalTicketFiscalText& fiscalText) {
    for (qsizetype i = 0; i < fiscalText.lines.size(); ++i) {
        const QString& text = fiscalText.lines[i];
        // The placeholder line is used up whether or not a QR code prints, so its marker text
        // never reaches the paper.
        if (text == Formatter::qrPlaceholder()) {
            // `printsQrCode` also guards the dereference of `qrData` in the call below.
            if (printsQrCode(invoice))
                g.qrCode(*invoice.qrData, qrModuleSize(invoice, g.paper()));
        } else if (i == fiscalText.totalLine) {
            // The formatter's own total line is replaced by the row, read again from the
            // invoice; a line that merely begins with "TOTAL " is text like any other.
            totalRow58(g, invoice.total);
        } else {
            // The style is chosen from the trimmed text, but the untrimmed text is printed, which
            // keeps the formatter's alignment. A line of 40 characters gets a length of 40 instead
            // of 32, so the generator does not break it.
            g.text(text, styles58(text.trimmed()), std::max<int>(32, int(text.size())));
        }
    }
}

void build80(EscPosGenerator& g, const PosInvoice& invoice, PosDocumentLanguage language,
             const ThermalTicketFiscalText& fiscalText) {
    const PosInvoiceLabels labels{language};
    // The language value `none` means Portuguese only; any other value adds the second-language
    // lines.
    const bool bilingual = language.value() != PosDocumentLanguage::none;

    // Only the first header line is bold. An empty header leaves just the rule.
    const QStringList header = invoice.company.displayHeaderLines();
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString text = header[i].trimmed();
        // Not broken by the generator: the printer wraps a long header line itself.
        g.text(text, i == 0 ? Style::boldCentre() : Style::centre(), std::max<int>(48, int(text.size())));
    }
    g.rule();

    const QString title = Formatter::documentTitle(invoice);
    line(g, title, Style::boldCentre());
    if (bilingual) {
        const QString second = labels.documentTitle(title).trimmed();
        // A translation equal to the title, ignoring case, is skipped, so the same title is not
        // printed twice.
        if (!second.isEmpty() && second.compare(title, Qt::CaseInsensitive) != 0)
            line(g, second, Style::boldCentre());
    }
    if (Formatter::hasValue(invoice.copyMark))
        line(g, invoice.copyMark.trimmed(), Style::boldCentre());
    if (Formatter::isTablePreview(invoice))
        line(g, QStringLiteral("NAO E DOCUMENTO FISCAL"), Style::smallCentre());
    const QString label = Formatter::documentLabel(invoice);
    if (!label.isEmpty())
        line(g, QStringLiteral("Documento: ") + label.trimmed(), Style::left());
    line(g, labels.date() + QStringLiteral(": ") + Formatter::formatDate(invoice.date), Style::left());
    if (Formatter::shouldShowTableNumber(invoice.table))
        line(g, QStringLiteral("Mesa/Comanda: ") + invoice.table.trimmed(), Style::left());
    g.rule();

    line(g, labels.customerSection(), Style::boldLeft());
    line(g, Formatter::customerName(invoice), Style::boldLeft());
    if (Formatter::hasValue(invoice.customer.vat))
        line(g, QStringLiteral("NIF: ") + invoice.customer.vat.trimmed(), Style::left());
    // The origin document and the reason belong to credit notes; on other documents these fields
    // are ignored even when filled.
    if (Formatter::isCreditNote(invoice)) {
        if (Formatter::hasValue(invoice.originReference)) {
            line(g, QStringLiteral("DOCUMENTO DE ORIGEM"), Style::boldLeft());
            line(g, invoice.originReference.trimmed(), Style::left());
        }
        if (Formatter::hasValue(invoice.creditReason))
            line(g, QStringLiteral("Motivo: ") + invoice.creditReason.trimmed(), Style::left());
    }
    g.rule();

    items80(g, invoice, labels, bilingual);

    // Notes sit between a short and a full rule. Without notes both rules are left out too, so no
    // empty block remains.
    if (Formatter::hasValue(invoice.notes)) {
        shortRule(g);
        line(g, QStringLiteral("Obs.: ") + invoice.notes.trimmed(), Style::left());
        g.rule();
    }

    // A delivery note has no taxes, totals or payment. The closing short rule belongs to that
    // block and goes with it.
    if (!Formatter::isDeliveryNote(invoice)) {
        taxSummaries80(g, invoice, labels, bilingual);
        totals80(g, invoice, labels, bilingual);
        payment80(g, invoice, labels);
        shortRule(g);
    }

    // `hasValue` must come first, because `atcud` is dereferenced to build the line.
    if (Formatter::hasValue(invoice.atcud))
        line(g, Formatter::atcudLine(*invoice.atcud), Style::boldCentre());
    if (printsQrCode(invoice))
        g.qrCode(*invoice.qrData, qrModuleSize(invoice, g.paper()));
    // The footers come centred on 48 columns; the printer centres them itself, so their
    // leading blanks would push them off the middle of the paper.
    if (Formatter::hasValue(invoice.certification)) {
        for (const QString& text : fiscalText.certificationLines)
            g.text(text.trimmed(), Style::smallCentre(), kFooterColumns);
    }
    if (Formatter::hasValue(invoice.atSubmission)) {
        // At most the first line of the submission footer is printed. `mid` gives an empty list
        // for an empty footer, where taking the first element directly would not be valid.
        for (const QString& text : fiscalText.atSubmissionLines.mid(0, 1))
            g.text(text.trimmed(), Style::smallCentre(), kFooterColumns);
    }
    // The emitter's lines depend only on their own fields, so a missing tax number or address
    // drops that line and leaves the others in place.
    const QString emitter = Formatter::emitterName(invoice);
    if (Formatter::hasValue(emitter))
        footerText(g, QStringLiteral("Emitente: ") + emitter);
    if (Formatter::hasValue(invoice.company.nif))
        footerText(g, QStringLiteral("NIF do emitente: ") + invoice.company.nif.trimmed());
    if (Formatter::hasValue(invoice.company.address))
        footerText(g, invoice.company.address.trimmed());
    footerText(g, QStringLiteral("Obrigado pela sua visita"));
    footerText(g, fiscalText.closingLine);
}

EscPosStyle styles58(const QString& trimmedLine) {
    const QString& l = trimmedLine;
    // "IVA" and "FATURA SIMPLIFICADA" must match the whole line, the others only its beginning. So
    // "IVA" alone is bold, while "IVA 23,00%" stays small. Letter case counts, and the line has to
    // arrive trimmed, since a leading blank would defeat each test.
    const bool heading = l.startsWith(u"CLIENTE") || l == u"IVA" || l.startsWith(u"RESUMO DE IMPOSTOS") ||
                         l.startsWith(u"PAGAMENTO") || l == u"FATURA SIMPLIFICADA" || l.startsWith(u"ATCUD:");
    return heading ? Style::smallBoldLeft() : Style::smallLeft();
}

void totalRow58(EscPosGenerator& g, const QString& total) {
    // The cells add up to 12 units (1 + 4 + 6 + 1), with the empty ones as margins. The last
    // argument is the index of the amount, so it must follow if cells are moved. The " EUR" counts
    // towards the fit: "1234,50 EUR" needs room for 11 characters.
    labelledValue(g,
                  {{QString(), 1, Style::left()},
                   {QStringLiteral("TOTAL"), 4, Style::totalLeft()},
                   {amountText(total, true), 6, Style::totalRight()},
                   {QString(), 1, Style::left()}},
                  2);
}

void amountRow80(EscPosGenerator& g, const QString& label, const QString& value) {
    // Index 1 is the amount. It carries no currency, which leaves more of its 6 units for digits.
    labelledValue(g, {{label, 6, Style::left()}, {decimalText(value), 6, Style::right()}}, 1);
}

void shortRule(EscPosGenerator& g) {
    // The rule is half as long as the line of the small font, rounded up: 24 dashes of 48, or 21
    // of 42. The full width is passed as the line length so that the printer centres it on the
    // paper.
    const int w = g.paper() == PrinterPaperSize::mm80 ? 48 : 42;
    g.text(QString((w + 1) / 2, u'-'), Style::smallCentre(), w);
}

void footerText(EscPosGenerator& g, const QString& text) {
    // The generator breaks a footer longer than 48 or 32 characters, unlike the wide header lines,
    // whose length is raised to fit the text.
    g.text(text, Style::smallCentre(), g.paper() == PrinterPaperSize::mm80 ? 48 : 32);
}

QString decimalText(const QString& text) {
    // Written from the exact number read, so even an amount beyond the range of Money
    // keeps every digit on paper.
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, DecimalText::Convention::Pos);
    // A text that cannot be read prints as zero and does not stop the ticket, so callers need no
    // error path.
    return number ? DecimalText::write(*number, 2, u',') : QStringLiteral("0,00");
}

QString amountText(const QString& text, bool currency) {
    return currency ? decimalText(text) + QStringLiteral(" EUR") : decimalText(text);
}

// The type is compared trimmed and in upper case, so " vm " counts as "VM" as well.
int qrSize(const PosInvoice& invoice) { return upperTrimmed(invoice.documentType) == u"VM" ? 6 : 8; }

int qrModuleSize(const PosInvoice& invoice, PrinterPaperSize paper) {
    const int preferred = qrSize(invoice);
    // The symbol is encoded here only to learn its width in modules, which grows with the data.
    // Absent data is encoded as an empty text.
    const std::optional<PosQrCode> code =
        PosQrCode::tryEncodeBytes(EscPosCodePage::encodeLatin1(invoice.qrData.value_or(QString())));
    // With no symbol to measure, the preferred size is returned unchecked against the paper.
    if (!code)
        return preferred;
    const int modules = code->width();
    const int dots = EscPosGenerator(paper).dotsPerLine();
    // Whole dots per module, rounded down so that the symbol stays within the line: 57 modules on
    // 384 dots give 6, or 342 dots. The lower bound of 1 keeps the size from becoming zero when
    // there are more modules than dots.
    const int largest = std::clamp(dots / modules, 1, kQrMaxModuleDots);
    int size = std::min(preferred, largest);
    // The division rounds up to reach the minimum width. With 25 modules at size 8 the symbol has
    // 200 dots, below 240, so the size becomes 264 / 25 = 10, or 250 dots. The paper's limit still
    // wins when it is smaller.
    if (size * modules < kQrMinimumDots)
        size = std::min(largest, (kQrMinimumDots + modules - 1) / modules);
    return size;
}

// A true result also promises that `qrData` holds a value, and both bodies rely on this when they
// dereference it. Data that cleans down to nothing counts as no QR code.
bool printsQrCode(const PosInvoice& invoice) {
    // A table preview of type "VM" is no fiscal document and carries no QR code, whatever
    // QR data came with it.
    return upperTrimmed(invoice.documentType) != u"VM" && invoice.qrData &&
           !Formatter::cleanDetail(*invoice.qrData).isEmpty();
}

}  // namespace ThermalInvoiceTicket
