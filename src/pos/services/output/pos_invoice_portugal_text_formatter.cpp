/*
 * Lays out an invoice as text lines for a ticket kWidth columns wide, each line tagged with a
 * kind, and separately checks that the invoice data is consistent enough to print. formatLines
 * appends the sections from top to bottom to one TicketText, which holds the growing list of lines
 * and the second language; format runs the same layout and drops the kinds. The document type and
 * hasValue decide which sections appear. validateFiscalPrint reports problems by throwing
 * PosStateError, and formatLines does not call it, so a caller that wants the check must run it
 * before printing.
 */
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"

#include <QRegularExpression>
#include <algorithm>

#include "pos/models/pos_invoice_labels.h"
#include "pos/models/pos_money.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/output/pos_qr_code.h"

namespace {

using Formatter = PosInvoicePortugalTextFormatter;
using Line = Formatter::Line;
using Kind = Formatter::LineKind;

constexpr int kWidth = Formatter::kWidth;
// Label and value columns add up to 32, as do two cells of kCellColumns. These are fixed numbers
// that do not follow kWidth, so a change of ticket width has to touch them too.
constexpr int kLabelColumns = 18;
constexpr int kValueColumns = 14;
constexpr int kCellColumns = 16;

// Both helpers return exactly n columns and cut longer text at its end, even when aligning right.
// Code that places amounts therefore checks the size first, or digits would be lost.
QString left(const QString& text, int n) { return text.left(n).leftJustified(n, u' '); }
QString right(const QString& text, int n) { return text.left(n).rightJustified(n, u' '); }

// Pads on the left alone, so the result has no trailing blanks: a text of 5 characters in 32
// columns gets 13 blanks in front. Text longer than n is cut.
QString center(const QString& text, int n) {
    const QString cut = text.left(std::max(n, 0));
    return QString(std::max(0, (n - int(cut.size())) / 2), u' ') + cut;
}

// A blank value prints as zero, whether it is an amount, a quantity or a rate. Other text is
// trimmed but not reformatted.
QString display(const QString& value) {
    const QString trimmed = value.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("0,00") : trimmed;
}

// Fills lines greedily with whole words. Runs of blanks, line breaks included, count as one
// separator, so the line breaks of the input are not kept.
QStringList wrap(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    QStringList lines;
    QString current;
    for (const QString& word : words) {
        // A word wider than the ticket is cut into pieces of kWidth. The pending line goes out
        // first to keep the order, and the last piece stays on its own line, even when short,
        // because it is not put into current.
        if (word.size() > kWidth) {
            if (!current.isEmpty())
                lines.append(current);
            current.clear();
            for (qsizetype i = 0; i < word.size(); i += kWidth)
                lines.append(word.mid(i, kWidth));
            continue;
        }
        if (current.isEmpty()) {
            current = word;
        } else if (current.size() + 1 + word.size() <= kWidth) {
            current += u' ' + word;
        } else {
            lines.append(current);
            current = word;
        }
    }
    if (!current.isEmpty())
        lines.append(current);
    // Blank input still gives one empty line, so adding wrapped text adds at least one line to the
    // ticket.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

bool isRule(const QString& line) {
    const QString t = line.trimmed();
    // Besides sparing short dashes, the minimum length keeps an empty line from counting as a
    // rule, since all_of is true for an empty range.
    if (t.size() < 6)
        return false;
    return std::all_of(t.cbegin(), t.cend(), [](QChar c) { return c == u'-' || c == u'='; });
}

// Two texts on one line, the first at the left and the second at the right, each in its
// cell when it fits; otherwise the second keeps its digits and the line widens as needed.
QString row(const QString& first, const QString& second, int firstColumns, int secondColumns) {
    // With cells of 16 and 16, "Qtd. 2,00" and "Preco 3,50" each fit. A first text of 18
    // characters with a second of 10 still makes a 32-column line, as the first may use the free
    // space of the other cell. Texts of 20 and 14 need 35 columns and give a line that long.
    if (first.size() <= firstColumns && second.size() <= secondColumns)
        return left(first, firstColumns) + right(second, secondColumns);
    const int total = firstColumns + secondColumns;
    if (first.size() + 1 + second.size() <= total)
        return first.leftJustified(total - second.size(), u' ') + second;
    return first + u' ' + second;
}

QString money(const QString& amount) {
    return amount.trimmed().isEmpty() ? QStringLiteral("0,00")
                                      : PosMoney::formatMoney(PosMoney::readFineMoney(amount));
}

// Collects the ticket lines and looks up second-language texts in three ways. dual combines the
// Portuguese text with the translation, translated gives an empty text when there is nothing
// different to show, so that callers can leave the line out, and raw gives the translation even
// when it equals the Portuguese, falling back when it is blank.
class TicketText {
public:
    explicit TicketText(PosDocumentLanguage language) : m_language(language), m_labels{language} {}

    QList<Line> lines;

    bool bilingual() const { return !(m_language == PosDocumentLanguage::none); }
    const PosInvoiceLabels& labels() const { return m_labels; }
    QString dual(const QString& portuguese, const QString& key) const {
        return PosInvoiceLabels::dual(portuguese, m_labels.invoice(key));
    }
    QString translated(const QString& key, const QString& portuguese) const {
        return Formatter::translatedLabel(m_language, key, portuguese);
    }
    QString raw(const QString& key, const QString& fallback) const {
        const QString text = m_labels.invoice(key).value_or(QString()).trimmed();
        return text.isEmpty() ? fallback : text;
    }

    void add(const QString& text, Kind kind = Kind::Text) { lines.append({text, kind}); }
    void addAll(const QStringList& texts) {
        for (const QString& text : texts)
            add(text);
    }
    void addWrapped(const QString& text) { addAll(wrap(text)); }
    void addWrapCenter(const QString& text) {
        for (const QString& line : wrap(text))
            add(center(line, kWidth));
    }
    // The value is not tested: an empty one leaves the label and its colon, as wrap drops the
    // trailing blank. Callers check hasValue first where the line should disappear.
    void addLabelled(const QString& label, const QString& value) { addWrapped(label + QStringLiteral(": ") + value); }
    // Two rules in a row become one, so sections can open or close with a rule without knowing
    // what their neighbours did. The test looks at the text of the last line and not at its kind.
    void addRule() {
        if (!lines.isEmpty() && isRule(lines.last().text))
            return;
        add(QString(kWidth, u'-'), Kind::Rule);
    }
    // The label in 18 columns and the value right-aligned in 14. A value too wide for its
    // 14 columns takes what it needs from the label, and the line grows when even that
    // is not enough: an amount is never cut.
    void addAmountLine(const QString& label, const QString& value, bool currency, Kind kind = Kind::Text) {
        // The currency takes 4 of the 14 value columns, so an amount of up to 10 characters keeps
        // the normal layout.
        const QString v = display(value) + (currency ? QStringLiteral(" EUR") : QString());
        if (v.size() <= kValueColumns) {
            add(left(label, kLabelColumns) + right(v, kValueColumns), kind);
            return;
        }
        // One column is kept for the blank between label and value. "12.345.678,90 EUR" has 17
        // characters and leaves the label kWidth - 18 columns, cutting it if needed. When room
        // falls below 1 the label stays whole and the line exceeds the ticket width.
        const int room = kWidth - int(v.size()) - 1;
        add(room >= 1 ? left(label, room) + u' ' + v : label + u' ' + v, kind);
    }
    // Puts a label with two languages on several lines when it is too wide or when split asks for
    // it. "Valor pago / Amount paid" prints "Valor pago" with the value, then "/ Amount paid"
    // below. A long label without " / " remains one part and is cut by addAmountLine.
    void addAmount(const QString& label, const QString& value, bool currency = false, bool split = false,
                   Kind kind = Kind::Text) {
        if (!split && label.size() <= kLabelColumns) {
            addAmountLine(label, value, currency, kind);
            return;
        }
        const QStringList parts = label.split(QStringLiteral(" / "));
        // The amount goes with the first part and is the line that carries kind; the lines for the
        // other parts are plain text.
        addAmountLine(parts.first(), value, currency, kind);
        for (qsizetype i = 1; i < parts.size(); ++i)
            addWrapped(QStringLiteral("/ ") + parts[i]);
    }
    void addLaw(const QString& law) {
        const QString cleaned = Formatter::cleanDetail(law);
        if (!cleaned.isEmpty())
            addWrapped(dual(QStringLiteral("Lei"), QStringLiteral("invoiceLaw")) + QStringLiteral(": ") + cleaned);
    }

private:
    PosDocumentLanguage m_language;
    PosInvoiceLabels m_labels;
};

// Writes each item as description, quantity with price, VAT with line total, detail and law. A
// delivery note gets the description, quantity and detail, without prices, VAT or law. The
// translated labels are looked up once before the loop, and are empty when there is no second
// language, which switches off the second-language lines below.
void addItems(TicketText& t, const PosInvoice& invoice) {
    const bool deliveryNote = Formatter::isDeliveryNote(invoice);
    const QString qtyLabel = t.bilingual() ? t.translated(QStringLiteral("invoiceQty"), QStringLiteral("Qtd.")) : QString();
    const QString priceLabel =
        t.bilingual() ? t.translated(QStringLiteral("invoicePrice"), QStringLiteral("Pre\u00e7o")) : QString();
    const QString vatLabel = t.bilingual() ? t.translated(QStringLiteral("invoiceVat"), QStringLiteral("IVA")) : QString();
    const QString amountLabel =
        t.bilingual() ? t.translated(QStringLiteral("invoiceAmount"), QStringLiteral("Valor")) : QString();
    const auto orElse = [](const QString& text, const QString& fallback) { return text.isEmpty() ? fallback : text; };

    for (const PosInvoiceItem& item : invoice.items) {
        // A reference made of marks alone, such as "-", counts as missing and is not put before
        // the description.
        const QString description = Formatter::hasValue(item.reference)
                                        ? item.reference + QStringLiteral(" - ") + item.description
                                        : item.description;
        t.addWrapped(description);
        const QString q = display(item.quantity);
        if (deliveryNote) {
            t.add(QStringLiteral("Qtd. ") + q);
            if (!qtyLabel.isEmpty())
                t.add(qtyLabel + u' ' + q);
        } else {
            const QString p = display(item.unitPrice);
            t.add(row(QStringLiteral("Qtd. ") + q, QStringLiteral("Preco ") + p, kCellColumns, kCellColumns));
            // One differing translation is enough to print the pair again; the other label then
            // falls back to Portuguese, so neither value stands without a label.
            if (!qtyLabel.isEmpty() || !priceLabel.isEmpty())
                t.add(row(orElse(qtyLabel, QStringLiteral("Qtd.")) + u' ' + q,
                          orElse(priceLabel, QStringLiteral("Preco")) + u' ' + p, kCellColumns, kCellColumns));
            // A missing rate leaves the left cell blank, since display would turn it into "0,00"
            // and show a rate the item does not have. A rate of "0" is a value and prints as "IVA
            // 0%".
            const bool hasRate = Formatter::hasValue(item.vatRate);
            const QString r = display(item.vatRate);
            const QString total = display(item.lineTotal);
            t.add(row(hasRate ? QStringLiteral("IVA ") + r + u'%' : QString(), QStringLiteral("Valor ") + total,
                      kCellColumns, kCellColumns));
            if (!vatLabel.isEmpty() || !amountLabel.isEmpty())
                t.add(row(hasRate ? orElse(vatLabel, QStringLiteral("IVA")) + u' ' + r + u'%' : QString(),
                          orElse(amountLabel, QStringLiteral("Valor")) + u' ' + total, kCellColumns, kCellColumns));
        }
        const QString detail = Formatter::cleanDetail(item.detail);
        if (!detail.isEmpty())
            t.addWrapped(detail);
        if (!deliveryNote)
            t.addLaw(item.law);
    }
}

// Base in 12 columns, rate in 8 and amount in 12; a value wider than its cell pushes the
// others to the right instead of losing digits.
QString taxRow(const QString& base, const QString& rate, const QString& amount) {
    // The cells of 12, 8 and 12 match the heading written by addTaxes, so a change here must be
    // made there as well.
    if (base.size() <= 12 && rate.size() <= 8 && amount.size() <= 12)
        return left(base, 12) + right(rate, 8) + right(amount, 12);
    // Rate and amount keep their cells together if both fit, which holds them in line with the
    // other rows when the base alone is too wide.
    const QString tail =
        rate.size() <= 8 && amount.size() <= 12 ? right(rate, 8) + right(amount, 12) : rate + u' ' + amount;
    // The larger of the two widths guarantees a blank after the base. A base of 14 characters
    // before a tail of 20 is padded to 15, giving a line of 35 columns.
    return base.leftJustified(std::max(int(base.size()) + 1, kWidth - int(tail.size())), u' ') + tail;
}

void addTaxes(TicketText& t, const PosInvoice& invoice) {
    t.addRule();
    t.addWrapped(t.bilingual() ? t.dual(QStringLiteral("RESUMO DE IMPOSTOS"), QStringLiteral("invoiceTaxSummary"))
                               : QStringLiteral("IVA"));
    t.add(left(QStringLiteral("Incid."), 12) + right(QStringLiteral("Taxa%"), 8) + right(QStringLiteral("IVA"), 12));
    // The second heading appears when at least one of its three texts differs from the Portuguese.
    // It is then filled through raw and not translated, so that a column whose text is the same in
    // both languages is not left empty.
    if (t.bilingual() &&
        (!t.translated(QStringLiteral("invoiceTaxable"), QStringLiteral("Incid\u00eancia")).isEmpty() ||
         !t.translated(QStringLiteral("invoiceRate"), QStringLiteral("Taxa")).isEmpty() ||
         !t.translated(QStringLiteral("invoiceVat"), QStringLiteral("IVA")).isEmpty())) {
        t.add(left(t.raw(QStringLiteral("invoiceTaxable"), QStringLiteral("Incidencia")), 12) +
              right(t.raw(QStringLiteral("invoiceRate"), QStringLiteral("Taxa")) + u'%', 8) +
              right(t.raw(QStringLiteral("invoiceVat"), QStringLiteral("IVA")), 12));
    }
    // A law, when present, follows the row it belongs to, so the order of the summaries decides
    // the order of both.
    for (const PosInvoiceTaxSummary& summary : invoice.taxSummaries) {
        t.add(taxRow(display(summary.taxableBase), display(summary.rate), display(summary.taxAmount)));
        t.addLaw(summary.law);
    }
    t.add(QString());
}

// Expects a payment that exists: formatLines tests the optional before it dereferences it. The
// invoice is passed as well because the change is worked out there and not in the payment.
void addPayment(TicketText& t, const PosInvoice& invoice, const PosInvoicePayment& payment) {
    t.addRule();
    t.addWrapped(t.dual(QStringLiteral("PAGAMENTO"), QStringLiteral("invoicePayment")));
    // Payment parts replace the single method line, with one amount line for each part.
    if (payment.paymentParts.isEmpty()) {
        t.addLabelled(t.dual(QStringLiteral("Forma"), QStringLiteral("invoicePaymentMethod")), payment.method);
    } else {
        // Part amounts come with a decimal point from the payment screen; they print as
        // every other amount does.
        for (const PosInvoicePaymentPart& part : payment.paymentParts)
            t.addAmountLine(part.method, money(part.amount), false);
    }
    t.addAmount(t.dual(QStringLiteral("Valor pago"), QStringLiteral("invoicePaidAmount")), payment.paidAmount);
    // Without a value from cashChange the line is left out, rather than printed as zero change.
    if (const std::optional<QString> change = invoice.cashChange())
        t.addAmount(t.dual(QStringLiteral("Troco"), QStringLiteral("invoiceChange")), *change);
    t.addLabelled(t.dual(QStringLiteral("Estado"), QStringLiteral("invoicePaymentStatus")),
                  t.labels().paymentStatusValue(payment.status));
}

// Matches when the type equals one of the codes or the title equals the given text, so a document
// with another type can still match by title. The invoice texts are trimmed and put in capitals,
// so " nc " matches NC; the wanted texts must therefore be written in capitals.
bool typeOrTitle(const PosInvoice& invoice, std::initializer_list<QStringView> types, QStringView title) {
    const QString type = invoice.documentType.trimmed().toUpper();
    for (QStringView wanted : types) {
        if (type == wanted)
            return true;
    }
    return invoice.title.trimmed().toUpper() == title;
}

}  // namespace

// Missing optional values drop their lines, while the title, document label, date, customer and
// closing lines are written for all documents. The settings supply the certificate number and the
// closing line.
QList<Line> PosInvoicePortugalTextFormatter::formatLines(const PosInvoice& invoice, PosDocumentLanguage language,
                                                         const PosFiscalTextSettings& settings) {
    TicketText t(language);
    const PosInvoiceLabels labels{language};
    const bool deliveryNote = isDeliveryNote(invoice);

    for (const QString& line : invoice.company.displayHeaderLines())
        t.addWrapCenter(line);
    t.addRule();
    const QString title = documentTitle(invoice);
    t.addWrapCenter(title);
    if (t.bilingual()) {
        // The second title is looked up by the title being printed, and is skipped when it differs
        // in nothing but case, which would print the same heading twice.
        const QString second = labels.documentTitle(title).trimmed();
        if (!second.isEmpty() && second.compare(title, Qt::CaseInsensitive) != 0)
            t.addWrapCenter(second);
    }
    if (hasValue(invoice.copyMark))
        t.addWrapCenter(invoice.copyMark.trimmed());
    // The same test makes validateFiscalPrint accept a table preview without checks, so the ticket
    // itself says that it is not a fiscal document.
    if (isTablePreview(invoice))
        t.add(center(QStringLiteral("NAO E DOCUMENTO FISCAL"), kWidth));
    t.addRule();
    t.addLabelled(QStringLiteral("Documento"), documentLabel(invoice));
    t.addLabelled(t.dual(QStringLiteral("Data"), QStringLiteral("invoiceDate")), formatDate(invoice.date));
    if (shouldShowTableNumber(invoice.table))
        t.add(QStringLiteral("Mesa/Comanda: ") + invoice.table);
    t.addRule();

    t.addWrapped(t.dual(QStringLiteral("CLIENTE"), QStringLiteral("invoiceCustomer")));
    t.addWrapped(customerName(invoice));
    if (hasValue(invoice.customer.vat))
        t.add(QStringLiteral("NIF: ") + invoice.customer.vat);
    if (isCreditNote(invoice)) {
        if (hasValue(invoice.originReference))
            t.addLabelled(QStringLiteral("Doc. origem"), invoice.originReference);
        if (hasValue(invoice.creditReason))
            t.addLabelled(QStringLiteral("Motivo"), invoice.creditReason);
    }
    t.addRule();

    addItems(t, invoice);

    // Notes are closed by their own rule because the totals do not start with one. If the tax
    // table follows, its opening rule merges with this one.
    if (hasValue(invoice.notes)) {
        t.addRule();
        t.addLabelled(QStringLiteral("Obs."), invoice.notes);
        t.addRule();
    }

    // Taxes, totals and payment form one block that a delivery note skips whole, including its
    // closing rule.
    if (!deliveryNote) {
        if (!invoice.taxSummaries.isEmpty())
            addTaxes(t, invoice);
        // The gross total and the discount explain how the net subtotal came about, so they appear
        // together or not at all.
        if (PosMoney::isPositive(invoice.discounts)) {
            t.addAmountLine(QStringLiteral("Total bruto"), invoice.grossSubtotal, false);
            t.addAmountLine(QStringLiteral("Descontos"), invoice.discounts, false);
        }
        t.addAmount(t.bilingual() ? t.dual(QStringLiteral("Subtotal"), QStringLiteral("invoiceSubtotal"))
                                  : QStringLiteral("Sub Total"),
                    invoice.netSubtotal);
        t.addAmount(t.bilingual() ? t.dual(QStringLiteral("Impostos"), QStringLiteral("invoiceTaxes"))
                                  : QStringLiteral("IVA"),
                    invoice.taxes);
        if (PosMoney::isPositive(invoice.serviceFee))
            t.addAmountLine(QStringLiteral("Taxa servico"), invoice.serviceFee, false);
        // In a bilingual ticket the label is split even if it would fit, which keeps the
        // translation off the amount line. That line alone is tagged Kind::Total.
        t.addAmount(labels.thermalTotal(), invoice.total, true, t.bilingual(), Kind::Total);
        if (invoice.payment)
            addPayment(t, invoice, *invoice.payment);
        t.addRule();
    }

    if (invoice.atcud && hasValue(*invoice.atcud))
        t.addWrapCenter(atcudLine(*invoice.atcud));
    // The line holds the placeholder text and not the QR data. Whoever prints must act on
    // Kind::QrCode and take the data from the invoice; in the result of format the kind is gone
    // and the placeholder is plain text.
    if (invoice.qrData && hasValue(*invoice.qrData))
        t.add(qrPlaceholder(), Kind::QrCode);
    // The certification text decides whether these lines appear, but is not printed: the number
    // comes from the settings and the characters from the hash.
    if (hasValue(invoice.certification))
        t.addAll(footerCertificationLines(kWidth, settings.softwareCertificate, invoice.hash));
    if (hasValue(invoice.atSubmission))
        t.addAll(footerAtSubmissionLines(invoice.atSubmission, kWidth));
    if (const QString emitter = emitterName(invoice); hasValue(emitter))
        t.addWrapCenter(QStringLiteral("Emitente: ") + emitter);
    if (hasValue(invoice.company.nif))
        t.addWrapCenter(QStringLiteral("NIF do emitente: ") + invoice.company.nif);
    if (hasValue(invoice.company.address))
        t.addWrapCenter(invoice.company.address);
    t.addWrapCenter(QStringLiteral("Obrigado pela sua visita"));
    // Unlike the line before it, this text is not wrapped, so anything beyond kWidth is cut.
    t.add(center(settings.ticketClosingLine, kWidth));
    return t.lines;
}

// Gives one text for each line of formatLines, in the same order, so indexes in the two lists
// correspond.
QStringList PosInvoicePortugalTextFormatter::format(const PosInvoice& invoice, PosDocumentLanguage language,
                                                    const PosFiscalTextSettings& settings) {
    QStringList texts;
    for (const Line& line : formatLines(invoice, language, settings))
        texts.append(line.text);
    return texts;
}

// Throws PosStateError at the first check that fails and returns silently otherwise. Identity
// comes first, then the QR code, then the totals, so an invoice with several problems reports the
// earliest of these groups.
void PosInvoicePortugalTextFormatter::validateFiscalPrint(const PosInvoice& invoice) {
    if (isTablePreview(invoice))
        return;
    const QString qr = invoice.qrData.value_or(QString()).trimmed().toUpper();
    // The identity fields are required when the QR text begins with "A:", ignoring case and
    // surrounding blanks. Without such a text they may be missing.
    if (qr.startsWith(u"A:"))
        requireIdentity(invoice);
    // An absent or blank QR text passes, matching formatLines, which then prints no code. The
    // encoding is tried here so that a text too long for a QR code stops the print before it
    // starts.
    if (invoice.qrData && hasValue(*invoice.qrData) && !PosQrCode::tryEncode(*invoice.qrData)) {
        throw PosStateError(QStringLiteral("Impressao fiscal bloqueada: o texto do codigo QR (%1 bytes) nao cabe "
                                           "num codigo QR. Atualize os dados pelo RezORE 2.0 antes de imprimir.")
                                .arg(invoice.qrData->toUtf8().size()));
    }
    // A delivery note prints no totals, so its sums are not compared.
    if (!isDeliveryNote(invoice))
        requireTotalsAddUp(invoice);
}

void PosInvoicePortugalTextFormatter::requireTotalsAddUp(const PosInvoice& invoice) {
    // Within a cent: the subtotal and the VAT make the total (with the service fee, when
    // the document charges one).
    const Money net = PosMoney::readMoney(invoice.netSubtotal);
    const Money taxes = PosMoney::readMoney(invoice.taxes);
    const Money total = PosMoney::readMoney(invoice.total);
    const Money fee = PosMoney::readMoney(invoice.serviceFee);
    // The difference is taken as an absolute value, so a total one cent above or below passes. For
    // 10,00 + 2,30 a total of 12,31 is accepted and 12,32 is not.
    const auto within = [&total](Money sum) {
        return sum.saturatingAdd(-total).abs() <= Money::fromUnits(1);
    };
    const Money sum = net.saturatingAdd(taxes);
    // The fee is tried second: 10,00 + 2,30 with a fee of 1,00 is accepted for a total of 13,30
    // and also for 12,30. A fee of zero or less is ignored.
    if (within(sum) || (fee.isPositive() && within(sum.saturatingAdd(fee))))
        return;
    throw PosStateError(QStringLiteral("Impressao fiscal bloqueada: Subtotal %1 + IVA %2 = %3 difere do TOTAL %4 em mais de 0,01. "
                                       "Atualize os dados pelo RezORE 2.0 antes de imprimir.")
                            .arg(PosMoney::formatMoney(net), PosMoney::formatMoney(taxes), PosMoney::formatMoney(sum),
                                 PosMoney::formatMoney(total)));
}

// Collects all missing fields before throwing, so one message names everything that has to be
// filled in.
void PosInvoicePortugalTextFormatter::requireIdentity(const PosInvoice& invoice) {
    QStringList missing;
    if (!hasValue(invoice.uniqueId))
        missing << QStringLiteral("uNike");
    if (invoice.company.displayHeaderLines().isEmpty())
        missing << QStringLiteral("cabecalho da empresa");
    if (!hasValue(invoice.company.nif))
        missing << QStringLiteral("NIF do emitente");
    // The name is tested after the same normalisation that customerName uses, so the check applies
    // to the name that will be printed.
    if (!hasValue(PosInvoiceCustomer::normalizeName(invoice.customer.name, invoice.customer.vat)))
        missing << QStringLiteral("nome do cliente");
    if (!missing.isEmpty())
        throw PosStateError(QStringLiteral("Impressao fiscal bloqueada: faltam ") + missing.join(QStringLiteral(", ")) +
                            QStringLiteral(". Atualize os dados pelo RezORE 2.0 antes de imprimir."));
}

QStringList PosInvoicePortugalTextFormatter::footerCertificationLines(int width, const QString& softwareCertificate,
                                                                      const QString& hash) {
    const QString characters = hashCharacters(hash);
    const QString processed = QStringLiteral("Processado por programa");
    // With the characters "AbCd" the first line reads "AbCd-Processado por programa"; without any,
    // the hyphen goes too. Both lines are cut at width if they are longer.
    return {center(characters.isEmpty() ? processed : characters + u'-' + processed, width),
            center(QStringLiteral("Certificado n.\u00ba ") + softwareCertificate.trimmed(), width)};
}

// A text of 4 characters is taken as already picked and returned as it is. From a full hash it
// takes the 1st, 11th, 21st and 31st characters, which is why at least 31 are needed. Other
// lengths give an empty text, and the footer then leaves the characters out.
QString PosInvoicePortugalTextFormatter::hashCharacters(const QString& hash) {
    const QString h = hash.trimmed();
    if (h.size() == 4)
        return h;
    if (h.size() >= 31)
        return QString(h[0]) + h[10] + h[20] + h[30];
    return {};
}

QStringList PosInvoicePortugalTextFormatter::footerAtSubmissionLines(const QString& text, int width,
                                                                     bool singleLine) {
    QString cleaned = text;
    cleaned.replace(QStringLiteral("n.\u00c2\u00ba"), QStringLiteral("n.\u00ba"));
    cleaned.replace(QStringLiteral("\u00c3\u00a0s"), QStringLiteral("\u00e0s"));
    cleaned = cleaned.trimmed();
    if (cleaned.endsWith(u'.'))
        cleaned.chop(1);

    // Neither date pattern is anchored, so a date and time are found anywhere in the text and
    // whatever surrounds them is dropped. The date keeps the order it came in; just the blanks
    // between date and time shrink to one.
    static const QRegularExpression isoDateTime(QStringLiteral("(\\d{4}-\\d{2}-\\d{2})\\s+(\\d{2}:\\d{2}:\\d{2})"));
    static const QRegularExpression dayFirst(QStringLiteral("(\\d{2}/\\d{2}/\\d{4})\\s+(\\d{2}:\\d{2}:\\d{2})"));
    static const QRegularExpression phrase(QStringLiteral("^enviado\\s+para\\s+a\\s+at\\s+(as|\u00e0s)"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString value;
    if (const QRegularExpressionMatch m = isoDateTime.match(cleaned); m.hasMatch())
        value = m.captured(1) + u' ' + m.captured(2);
    else if (const QRegularExpressionMatch d = dayFirst.match(cleaned); d.hasMatch())
        value = d.captured(1) + u' ' + d.captured(2);
    else
        value = QString(cleaned).remove(phrase).trimmed();

    const QString fixed = QStringLiteral("Enviado para a AT \u00e0s");
    if (singleLine)
        return {center(value.isEmpty() ? fixed : fixed + u' ' + value, width)};
    // The value gets its own line, and is left out when nothing remained after the phrase.
    QStringList lines{center(fixed, width)};
    if (!value.isEmpty())
        lines.append(center(value, width));
    return lines;
}

// Strips commas, semicolons and blanks from both ends, then treats a remainder of mere marks as
// empty. "; Sem gelo ," becomes "Sem gelo" and "--" becomes an empty text, while "-5" stays whole
// because dashes are not stripped.
QString PosInvoicePortugalTextFormatter::cleanDetail(const QString& text) {
    static const QRegularExpression leading(QStringLiteral("^[,;\\s]+"));
    static const QRegularExpression trailing(QStringLiteral("[,;\\s]+$"));
    static const QRegularExpression onlyMarks(QStringLiteral("^[-\u2013\u2014,;.\\s]*$"));
    QString out = text.trimmed();
    out.remove(leading);
    out.remove(trailing);
    return onlyMarks.match(out).hasMatch() ? QString() : out;
}

bool PosInvoicePortugalTextFormatter::hasValue(const QString& text) { return !cleanDetail(text).isEmpty(); }

bool PosInvoicePortugalTextFormatter::hasValue(const std::optional<QString>& text) {
    return text && hasValue(*text);
}

QString PosInvoicePortugalTextFormatter::atcudLine(const QString& atcud) {
    // Removes a prefix already in the data, in any case and with or without a colon, so that it is
    // not printed twice: "atcud:X-1" becomes "ATCUD: X-1".
    static const QRegularExpression prefix(QStringLiteral("^ATCUD\\s*:?\\s*"),
                                           QRegularExpression::CaseInsensitiveOption);
    return QStringLiteral("ATCUD: ") + atcud.trimmed().remove(prefix);
}

QString PosInvoicePortugalTextFormatter::formatDate(const QDateTime& issuedAt) {
    // An invalid date gives an empty text, so the ticket shows the label with nothing after it.
    if (!issuedAt.isValid())
        return {};
    const QDate date = issuedAt.date();
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// The last fallback means the title is not empty, even when the invoice has neither title nor
// type.
QString PosInvoicePortugalTextFormatter::documentTitle(const PosInvoice& invoice) {
    if (const QString title = invoice.title.trimmed(); !title.isEmpty())
        return title;
    if (const QString type = invoice.documentType.trimmed(); !type.isEmpty())
        return type;
    return QStringLiteral("Documento");
}

QString PosInvoicePortugalTextFormatter::documentLabel(const PosInvoice& invoice) {
    return hasValue(invoice.uniqueId) ? invoice.uniqueId : QString();
}

QString PosInvoicePortugalTextFormatter::customerName(const PosInvoice& invoice) {
    return PosInvoiceCustomer::normalizeName(invoice.customer.name, invoice.customer.vat).toUpper();
}

// A table of "0" stands for no table and is hidden along with blank text. The comparison is with
// the text, so "00" would be shown.
bool PosInvoicePortugalTextFormatter::shouldShowTableNumber(const QString& table) {
    const QString t = table.trimmed();
    return !t.isEmpty() && t != u"0";
}

// Prefers the company name unless it looks like a short code; then the first header line that has
// a value and does not start as a tax number line is used. With the name "LJ01" and the header
// lines "NIF 1" and "Cafe Sol", the result is "Cafe Sol". If no line qualifies the name is
// returned as it is, possibly empty, and formatLines leaves out an empty one.
QString PosInvoicePortugalTextFormatter::emitterName(const PosInvoice& invoice) {
    const QString name = invoice.company.name.trimmed();
    if (!name.isEmpty() && !looksLikeCompanyCode(name))
        return name;
    for (const QString& line : invoice.company.displayHeaderLines()) {
        const QString trimmed = line.trimmed();
        const QString lower = trimmed.toLower();
        if (hasValue(trimmed) && !lower.startsWith(u"nif") && !lower.startsWith(u"contribuinte") &&
            !lower.startsWith(u"cnpj"))
            return trimmed;
    }
    return name;
}

// One to four unaccented letters, digits, underscores or hyphens count as a code. A real name as
// short as "BAR" does too, and then gives way to a header line.
bool PosInvoicePortugalTextFormatter::looksLikeCompanyCode(const QString& name) {
    static const QRegularExpression code(QStringLiteral("^[A-Za-z0-9_-]{1,4}$"));
    return code.match(name).hasMatch();
}

bool PosInvoicePortugalTextFormatter::isDeliveryNote(const PosInvoice& invoice) {
    return typeOrTitle(invoice, {u"TL"}, u"TALAO DE ENTREGA");
}

bool PosInvoicePortugalTextFormatter::isTablePreview(const PosInvoice& invoice) {
    return typeOrTitle(invoice, {u"VM"}, u"VISUALIZACAO DE MESA");
}

bool PosInvoicePortugalTextFormatter::isCreditNote(const PosInvoice& invoice) {
    // Two type codes count as a credit note here; either one brings the origin document and the
    // reason onto the ticket.
    return typeOrTitle(invoice, {u"DB", u"NC"}, u"DEVOLUCAO BALCAO");
}

QString PosInvoicePortugalTextFormatter::translatedLabel(PosDocumentLanguage language, const QString& key,
                                                         const QString& portuguese) {
    const QString text = PosInvoiceLabels{language}.invoice(key).value_or(QString()).trimmed();
    // A translation equal to the Portuguese, ignoring case, is treated like a missing one, which
    // keeps addItems from printing the same line twice.
    if (text.isEmpty() || text.compare(portuguese, Qt::CaseInsensitive) == 0)
        return {};
    return text;
}
