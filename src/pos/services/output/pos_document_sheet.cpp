/*
 * Lays out an invoice as a list of blocks: rows of cells, gaps, rules, a QR code and the separator
 * above the total. build() decides what appears and in which order, leaving the items and the
 * amounts to writeItems and writeAmounts; all of them append through one SheetWriter, and the
 * finished sheet is moved out of it. Two flavours share this path: the PDF has rows that the paper
 * leaves out, and spacing, roles and the euro sign differ. Amounts are taken from the invoice and
 * formatted, not calculated. texts() reads the finished rows back as plain lines.
 */
#include "pos/services/output/pos_document_sheet.h"

#include "pos/models/pos_invoice_labels.h"
#include "pos/models/pos_money.h"
#include "pos/services/output/pos_document_text_rules.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos/services/output/pos_qr_code.h"

namespace {

using Sheet = PosDocumentSheet;
using Role = Sheet::Role;
using Rules = PosDocumentTextRules;
using Formatter = PosInvoicePortugalTextFormatter;

constexpr int kFooterColumns = 80;

// A value cell of an equal share of its row, never broken.
Sheet::Cell value(const QString& text, Role role, Qt::Alignment align) {
    Sheet::Cell cell{text, role, align};
    cell.whole = true;
    return cell;
}

// Appends blocks in the order of the calls, so that order is the order on the sheet. It also
// carries the flavour and the narrow setting for the functions that write through it.
class SheetWriter {
public:
    SheetWriter(Sheet::Flavour flavour, bool narrow) : m_pdf(flavour == Sheet::Flavour::pdf), m_narrow(narrow) {}

    bool pdf() const { return m_pdf; }
    bool narrow() const { return m_narrow; }

    // An amount as this rendering writes it: the paper adds " €".
    QString amount(const QString& text) const {
        return m_pdf ? Rules::money(text) : Rules::money(text) + QStringLiteral(" \u20ac");
    }

    void text(const QString& text, Role role, Qt::Alignment align = Qt::AlignLeft) {
        m_sheet.blocks.append(Sheet::Block{Sheet::Kind::row, {Sheet::Cell{text, role, align}}});
    }
    void centred(const QString& text, Role role) { this->text(text, role, Qt::AlignHCenter); }
    void gap(qreal size) {
        // A size of 0 adds no block, which lets writeItems pass 0 for the paper.
        if (size > 0)
            m_sheet.blocks.append(Sheet::Block{Sheet::Kind::gap, {}, size});
    }
    void line() { m_sheet.blocks.append(Sheet::Block{Sheet::Kind::rule, {}, m_pdf ? 0.8 : 1.0}); }
    void thinLine() {
        if (m_pdf) {
            m_sheet.blocks.append(Sheet::Block{Sheet::Kind::rule, {}, 0.45});
            return;
        }
        // The paper gets 2 above and below the rule here; the PDF gets the rule alone.
        gap(2);
        m_sheet.blocks.append(Sheet::Block{Sheet::Kind::rule, {}, 0.7});
        gap(2);
    }
    // Label at the left in the remaining width, value at its own width at the right.
    void keyValue(const QString& label, const QString& value, Role role) {
        Sheet::Block block{Sheet::Kind::row};
        block.cells = {Sheet::Cell{label, role, Qt::AlignLeft, Sheet::Width::remaining},
                       Sheet::Cell{value, role, Qt::AlignRight, Sheet::Width::natural, false, true}};
        block.spacing = 6;
        m_sheet.blocks.append(block);
    }
    void columns(QList<Sheet::Cell> cells, bool bottom = false) {
        Sheet::Block block{Sheet::Kind::row, std::move(cells)};
        block.bottom = bottom;
        block.spacing = 2;
        m_sheet.blocks.append(block);
    }
    // The code is made here, once: a text that does not fit a symbol gets the notice in
    // its place, so that drawing never meets it.
    void qr(const QString& text, qreal size) {
        std::optional<PosQrCode> code = PosQrCode::tryEncode(text);
        if (!code) {
            centred(Sheet::qrNotice(), Role::boldBody);
            return;
        }
        Sheet::Block block{Sheet::Kind::qr, {}, size};
        block.text = text;
        // Shared, so that copies of the block, such as the one appended below, use the same symbol
        // instead of each holding its own.
        block.code = std::make_shared<const PosQrCode>(std::move(*code));
        m_sheet.blocks.append(block);
    }
    void totalSeparator(qreal space) { m_sheet.blocks.append(Sheet::Block{Sheet::Kind::totalSeparator, {}, space}); }

    Sheet take() { return std::move(m_sheet); }

private:
    bool m_pdf;
    bool m_narrow;
    Sheet m_sheet;
};

QString itemTitle(const PosInvoiceItem& item) {
    // The reference keeps its place even when missing: A1 with the description Café gives "A1 -
    // Café", no reference gives "- - Café". The cleaned description only decides whether one is
    // added; the text itself goes in as it stands.
    QString title = Rules::has(item.reference) ? item.reference.trimmed() : QStringLiteral("-");
    if (!Formatter::cleanDetail(item.description).isEmpty())
        title += QStringLiteral(" - ") + item.description;
    return title;
}

// A delivery note shows no prices: it has no column headings, a single quantity line for each item
// and no law line.
void writeItems(SheetWriter& w, const PosInvoice& invoice, const PosInvoiceLabels& labels, bool deliveryNote) {
    const Role header = w.pdf() ? Role::small : Role::smallBold;
    if (!deliveryNote) {
        w.columns({{labels.quantity(), header, Qt::AlignHCenter},
                   {labels.price(), header, Qt::AlignHCenter},
                   {labels.vat(), header, Qt::AlignHCenter},
                   {labels.amount(), header, Qt::AlignRight}});
        w.gap(4);
    }
    for (const PosInvoiceItem& item : invoice.items) {
        w.text(itemTitle(item), Role::boldBody);
        if (deliveryNote) {
            w.text(labels.quantity() + QStringLiteral(": ") + Rules::quantity(item.quantity), Role::small);
        } else {
            w.columns({value(Rules::quantity(item.quantity), Role::small, Qt::AlignHCenter),
                       value(w.amount(item.unitPrice), Role::small, Qt::AlignHCenter),
                       value(Rules::rate(item.vatRate), Role::small, Qt::AlignHCenter),
                       value(w.amount(item.lineTotal), w.pdf() ? Role::small : Role::smallBold, Qt::AlignRight)});
        }
        // The cleaned text is tested, so a detail of which nothing is left takes neither a row nor
        // a gap.
        if (const QString detail = Formatter::cleanDetail(item.detail); !detail.isEmpty()) {
            w.gap(w.pdf() ? 2 : 0);
            w.text(detail, Role::smallItalic);
        }
        if (const QString law = Formatter::cleanDetail(item.law); !deliveryNote && !law.isEmpty()) {
            w.gap(w.pdf() ? 2 : 0);
            w.text(labels.law() + QStringLiteral(": ") + law, Role::smallItalic);
        }
        w.gap(w.pdf() ? 6 : 8);
    }
}

// Writes the tax table, the subtotals, the total and the payment, then a closing rule. build()
// skips it for a delivery note, which therefore goes from the items straight to the codes and the
// footer.
void writeAmounts(SheetWriter& w, const PosInvoice& invoice, const PosInvoiceLabels& labels) {
    const bool pdf = w.pdf();
    w.line();
    w.gap(pdf ? 6 : 8);
    w.text(labels.taxSummarySection(), Role::boldBody);
    const Role header = Role::smallBold;
    w.columns({{labels.rate(), header, Qt::AlignLeft},
               {labels.taxable(), header, Qt::AlignRight},
               {labels.vat(), header, Qt::AlignRight}});
    w.thinLine();
    // A copy, because a document without summaries gets one row made of its net subtotal and
    // taxes, with an empty rate, and the invoice itself must not change.
    QList<PosInvoiceTaxSummary> summaries = invoice.taxSummaries;
    if (summaries.isEmpty())
        summaries.append(PosInvoiceTaxSummary{QString(), QString(), invoice.netSubtotal, invoice.taxes});
    for (const PosInvoiceTaxSummary& summary : summaries) {
        w.columns({value(Rules::rate(summary.rate), Role::small, Qt::AlignLeft),
                   value(w.amount(summary.taxableBase), Role::small, Qt::AlignRight),
                   value(w.amount(summary.taxAmount), Role::small, Qt::AlignRight)});
    }
    // Only the first law with text is printed: with the laws "", X and Y the row shows X. The
    // invoice's own list is enough, since the substitute row above is given no law.
    for (const PosInvoiceTaxSummary& summary : invoice.taxSummaries) {
        if (const QString law = Formatter::cleanDetail(summary.law); !law.isEmpty()) {
            w.text(labels.law() + QStringLiteral(": ") + law, Role::small);
            break;
        }
    }
    w.gap(4);
    // The PDF carries every amount of the fiscal ticket text, so that its lines add up to
    // its total: the gross subtotal and the discounts, and the service fee.
    const bool discounted = pdf && PosMoney::isPositive(invoice.discounts);
    // The two rows appear together or not at all. For example, gross 100 less discounts 10 leads
    // to net 90, and taxes of 20.70 then lead to a total of 110.70.
    if (discounted) {
        w.keyValue(QStringLiteral("Total bruto"), w.amount(invoice.grossSubtotal), Role::body);
        w.keyValue(QStringLiteral("Descontos"), w.amount(invoice.discounts), Role::body);
    }
    w.keyValue(labels.subtotal(), w.amount(invoice.netSubtotal), Role::body);
    w.keyValue(labels.taxes(), w.amount(invoice.taxes), Role::body);
    if (pdf && PosMoney::isPositive(invoice.serviceFee))
        w.keyValue(QStringLiteral("Taxa de serviço"), w.amount(invoice.serviceFee), Role::body);
    if (pdf) {
        w.gap(4);
        w.line();
        w.gap(4);
    } else {
        w.gap(6);
        w.totalSeparator(w.narrow() ? 16 : 22);
        w.gap(6);
    }
    // The amount takes its natural width and the label what remains, so a long total narrows the
    // label and not itself. The true passed to columns() sets the bottom flag, which no other row
    // here has.
    Sheet::Cell label{labels.total(), Role::total, Qt::AlignLeft, Sheet::Width::remaining, pdf};
    Sheet::Cell amount{w.amount(invoice.total), Role::total, Qt::AlignRight, Sheet::Width::natural, false, true};
    w.columns({label, amount}, true);

    if (invoice.payment) {
        const PosInvoicePayment& payment = *invoice.payment;
        if (pdf)
            w.gap(5);
        w.thinLine();
        w.gap(4);
        w.text(labels.paymentSection(), Role::boldBody);
        auto row = [&w](const QString& l, const QString& v) {
            w.columns({{l, Role::body, Qt::AlignLeft}, value(v, Role::body, Qt::AlignRight)});
        };
        // A split payment lists its parts: cash 20 and card 15 give two rows, followed by the
        // invoice's paid amount of 35. Without parts the single method stands with the whole paid
        // amount, which the next row then repeats.
        if (payment.paymentParts.isEmpty()) {
            row(payment.method, w.amount(payment.paidAmount));
        } else {
            for (const PosInvoicePaymentPart& part : payment.paymentParts)
                row(part.method, w.amount(part.amount));
        }
        row(labels.paidAmount(), w.amount(payment.paidAmount));
        if (const std::optional<QString> change = invoice.cashChange())
            row(labels.change(), w.amount(*change));
        row(labels.paymentStatus(), labels.paymentStatusValue(payment.status));
    }
    w.gap(pdf ? 8 : 10);
    w.line();
    w.gap(pdf ? 8 : 10);
}

}  // namespace

// Writes from the company header down to the closing line. Whether the document is a delivery note
// is worked out once and governs both the form of the item rows and whether amounts follow.
PosDocumentSheet PosDocumentSheet::build(const PosInvoice& invoice, Flavour flavour, bool narrow,
                                         PosDocumentLanguage secondLanguage, const Settings& settings) {
    SheetWriter w(flavour, narrow);
    const bool pdf = flavour == Flavour::pdf;
    const PosInvoiceLabels labels{secondLanguage};
    const bool deliveryNote = Rules::isDeliveryNote(invoice);

    const QStringList header = Rules::companyHeaderLines(invoice);
    for (qsizetype i = 0; i < header.size(); ++i)
        w.centred(header.at(i), i == 0 ? Role::headerFirst : Role::small);
    w.gap(pdf ? 7 : 10);
    w.line();
    w.gap(pdf ? 8 : 12);

    const QString title = Rules::documentTitle(invoice);
    w.centred(title, Role::title);
    if (secondLanguage != PosDocumentLanguage::none) {
        // A second title that is empty or differs only in case is dropped: FATURA and Fatura would
        // show the same word twice.
        const QString second = labels.documentTitle(title).trimmed();
        if (!second.isEmpty() && second.compare(title, Qt::CaseInsensitive) != 0)
            w.centred(second, Role::secondTitle);
    }
    if (Rules::has(invoice.copyMark))
        w.centred(invoice.copyMark.trimmed(), Role::boldBody);
    // This notice, the table, the origin and reason of a credit note and the notes further down
    // appear on the PDF only.
    if (pdf && Formatter::isTablePreview(invoice))
        w.centred(QStringLiteral("NÃO É DOCUMENTO FISCAL"), Role::small);
    if (const QString number = Rules::documentNumber(invoice); !number.isEmpty())
        w.centred(QStringLiteral("Documento: ") + number, Role::title);
    w.gap(pdf ? 6 : 8);
    w.keyValue(labels.date(), Rules::date(invoice.date), Role::body);
    if (pdf && Formatter::shouldShowTableNumber(invoice.table))
        w.text(QStringLiteral("Mesa/Comanda: ") + invoice.table.trimmed(), Role::body);
    w.gap(pdf ? 6 : 8);
    w.line();
    w.gap(6);

    w.text(labels.customerSection(), Role::boldBody);
    w.text(Rules::customerName(invoice), Role::boldBody);
    if (Rules::has(invoice.customer.vat))
        w.text(QStringLiteral("NIF: ") + Rules::countryPrefix(invoice.customer.vat), Role::body);
    // A credit note names the document it corrects, and why.
    if (pdf && Formatter::isCreditNote(invoice)) {
        if (Rules::has(invoice.originReference))
            w.text(QStringLiteral("Doc. origem: ") + invoice.originReference.trimmed(), Role::body);
        if (Rules::has(invoice.creditReason))
            w.text(QStringLiteral("Motivo: ") + invoice.creditReason.trimmed(), Role::body);
    }
    w.gap(pdf ? 8 : 6);
    w.line();
    w.gap(6);

    w.text(labels.itemsSection(), Role::boldBody);
    w.gap(4);
    writeItems(w, invoice, labels, deliveryNote);
    if (pdf && Rules::has(invoice.notes)) {
        w.text(QStringLiteral("Obs.: ") + invoice.notes.trimmed(), Role::small);
        w.gap(6);
    }

    if (!deliveryNote)
        writeAmounts(w, invoice, labels);

    if (Rules::has(invoice.atcud))
        w.centred(Rules::atcud(*invoice.atcud), Role::boldBody);
    if (Rules::has(invoice.qrData)) {
        w.gap(8);
        // A wide PDF gets 130 and a narrow one 108, wide paper 170 and narrow paper 150. When the
        // text does not fit a symbol, qr() puts its notice at this place.
        w.qr(*invoice.qrData, pdf ? (narrow ? 108 : 130) : (narrow ? 150 : 170));
    }
    w.gap(8);
    // The certification field only decides whether these lines appear: their text is made from the
    // certificate in the settings and the invoice's hash.
    if (Rules::has(invoice.certification)) {
        for (const QString& line :
             Formatter::footerCertificationLines(kFooterColumns, settings.softwareCertificate, invoice.hash))
            w.centred(line.trimmed(), Role::footer);
    }
    if (Rules::has(invoice.atSubmission)) {
        for (const QString& line : Formatter::footerAtSubmissionLines(invoice.atSubmission, kFooterColumns))
            w.centred(line.trimmed(), Role::footer);
    }
    if (const QString emitter = Formatter::emitterName(invoice); Rules::has(emitter))
        w.centred(QStringLiteral("Emitente: ") + emitter, Role::footer);
    if (Rules::has(invoice.company.nif))
        w.centred(QStringLiteral("NIF do emitente: ") + invoice.company.nif.trimmed(), Role::footer);
    if (Rules::has(invoice.company.address))
        w.centred(invoice.company.address, Role::footer);
    w.gap(pdf ? 6 : 9);
    w.line();
    w.gap(pdf ? 5 : 7);
    w.centred(QStringLiteral("Obrigado pela sua visita"), Role::footer);
    // Added without a test, so an empty closing line still takes a row.
    w.centred(settings.closingLine, Role::footer);
    return w.take();
}

// Gaps, rules, the total separator and the QR code are skipped, but the notice that stands in for
// a code is a row and does appear. The cells of a row are joined with a space, as in "Total
// 12,00".
QStringList PosDocumentSheet::texts() const {
    QStringList out;
    for (const Block& block : blocks) {
        if (block.kind != Kind::row)
            continue;
        QStringList cells;
        for (const Cell& cell : block.cells)
            cells.append(cell.text);
        out.append(cells.join(u' '));
    }
    return out;
}
