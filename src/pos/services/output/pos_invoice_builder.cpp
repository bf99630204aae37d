/*
 * Assembles a printable invoice by choosing, value by value, among the back office's fiscal data,
 * the VAT summary rows and the caller's arguments. fromPedido drives the work: it settles the
 * document type first, because the type decides whether prices, payment and QR data appear, then
 * builds the company, customer and items, then the amounts, and last the tax summary and payment
 * that depend on them. Amounts travel between the steps as text and are parsed again where they
 * are compared or added. The functions share only constant tables, so one call leaves nothing
 * behind for the next.
 */
#include "pos/services/output/pos_invoice_builder.h"

#include <QRegularExpression>

#include "pos/models/pos_money.h"
#include "pos/services/documents/pos_document_reference.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "services/decimal.h"
#include "services/decimal_text.h"

namespace {

using DecimalText::Convention;

// Two overloads let a missing optional and a text of white space count as the same absence
// throughout the fallbacks below.
bool isBlank(const QString& text) { return QStringView(text).trimmed().isEmpty(); }
bool isBlank(const std::optional<QString>& text) { return !text || isBlank(*text); }

// The order of the candidates is their precedence. The winner comes back trimmed, and an empty
// string means that no candidate had text.
QString firstNonBlank(std::initializer_list<QString> candidates) {
    for (const QString& candidate : candidates) {
        if (!isBlank(candidate))
            return candidate.trimmed();
    }
    return {};
}

// Reads with four decimals, so a unit price below one cent keeps its value until it is multiplied
// or summed. Money, used for the VAT summary, holds whole cents.
MoneyTenThousandths fine(const QString& text) { return PosMoney::readFineMoney(text); }

QString moneyText(MoneyTenThousandths value) { return PosMoney::formatMoney(value); }

// A money text, or empty for an empty text.
QString moneyOrEmpty(const QString& text) { return isBlank(text) ? QString() : PosMoney::formatMoney(fine(text)); }

// Zero, negative and unreadable texts all give false, so the fallbacks built on this treat "0,00"
// like a missing amount.
bool readsPositive(const QString& text) { return fine(text).isPositive(); }

// The sum of one amount of the VAT summary rows, each rounded to cents; none when no row
// has that amount.
std::optional<Money> summarySum(const QList<PosIvaSummary>& rows, QString PosIvaSummary::*amount) {
    Money sum;
    bool any = false;
    for (const PosIvaSummary& row : rows) {
        // A blank amount is skipped without setting the flag, so rows that are all blank give no
        // value instead of a sum of zero. officialTaxes depends on that difference.
        if (isBlank(row.*amount))
            continue;
        any = true;
        sum = sum.saturatingAdd(PosMoney::readMoney(row.*amount));
    }
    return any ? std::optional<Money>(sum) : std::nullopt;
}

// The order of each of these lists is a precedence, since the lookups stop at the first name that
// has text. A new spelling added at the front overrides the ones after it.
const QList<QStringView> kCustomerNameFields = {
    u"xNome",         u"XNome",        u"X_Nome",         u"Nome",        u"Nome_Cliente", u"NomeCliente",
    u"Cliente_Nome",  u"Nome_Entidade", u"NomeEntidade",  u"Entidade_Nome", u"Nome_Talao", u"NomeTalao"};
const QList<QStringView> kEntityFields = {u"Entidade",        u"Entity",         u"Entidade_Cliente",
                                          u"Cliente_Entidade", u"Numero_Entidade", u"NumeroEntidade",
                                          u"CustomerId"};
const QList<QStringView> kOriginFields = {u"Documento_Origem", u"DocumentoOrigem", u"Referencia_Documento",
                                          u"ReferenciaDocumento", u"uNike"};
const QList<QStringView> kReasonFields = {u"Motivo", u"Raison", u"Reason"};
const QList<QStringView> kPaymentCodeFields = {u"Payment_Type",    u"Tipo_Pagamento",   u"TipoPagamento",
                                               u"Forma_Pagamento", u"FormaPagamento",   u"Metodo_Pagamento",
                                               u"MetodoPagamento"};
const QList<QStringView> kPaidAmountFields = {u"Valor_Pago",     u"ValorPago",      u"Pago", u"Amount",
                                              u"Payment_Amount", u"Valor_Recebido", u"ValorRecebido"};
// The customer's own tax-number fields, and the issuer's; a bare "NIF" may be either.
const QList<QStringView> kCustomerVatFields = {u"Contribuinte", u"Contribuinte_Cliente", u"Cliente_Contribuinte",
                                               u"NIF_Cliente",  u"Nif_Cliente",          u"CustomerVat"};
// Kept apart from the customer's own fields because customerVatOf must compare a bare number with
// the issuer's before it may be printed as the customer's.
const QList<QStringView> kBareNifFields = {u"NIF", u"Nif"};
const QList<QStringView> kIssuerNifFields = {u"NIF_Empresa", u"Nif_Empresa", u"Empresa_NIF",
                                             u"Contribuinte_Empresa", u"CompanyVat"};

// Plain digits without separators, because buildCustomer reduces the tax number with digits()
// before looking it up here.
const QStringList kPlaceholderNifs = {QStringLiteral("999999990"), QStringLiteral("999999999"),
                                      QStringLiteral("99999990"), QStringLiteral("11111111111")};

}  // namespace

// The steps are ordered by what they read: items come before the tax summary, which looks at their
// VAT rates, and net, taxes and total come before the subtotals and the payment status.
PosInvoice PosInvoiceBuilder::fromPedido(const std::optional<QString>& customerTaxId, const GlobalData& data,
                                         const QString& discount, const std::optional<QString>& documentType,
                                         const PosFiscalData& fiscal, const QString& taxes,
                                         const QList<PosIvaSummary>& ivaRows, const QList<LinhaPos>& lines,
                                         const QString& table, const QString& paidAmount,
                                         const QString& paymentCode, const QString& net,
                                         const QString& documentId, const QString& serviceFee,
                                         const QString& total, const PosInvoiceBuildOptions& options) {
    // The type in the fiscal data wins over the caller's. The upper-case form is used for the
    // decisions here, while the invoice keeps the type as it was received.
    const QString type = firstNonBlank({fiscal.documentType.value_or(QString()), documentType.value_or(QString())});
    const QString upperType = type.toUpper();
    const bool deliveryNote = upperType == u"TL";
    const bool tablePreview = upperType == u"VM";
    const QString zero = QStringLiteral("0,00");

    PosInvoice invoice;
    invoice.company = buildCompany(data, fiscal);
    invoice.customer = buildCustomer(customerTaxId, fiscal, options.clienteNome);
    invoice.items = buildItems(lines, ivaRows, deliveryNote);
    invoice.title = documentTitle(type);
    invoice.documentId =
        PosDocumentReference::resolveInternalId(fiscal.documentId.value_or(QString()), documentId).value_or(QString());
    invoice.documentType = type;
    invoice.documentNumber = fiscal.documentNumber;

    const QString series = fiscal.series.value_or(QString()).trimmed();
    const QString number = fiscal.documentNumber.value_or(QString()).trimmed();
    // An identifier from the back office is taken as it is. Otherwise one is composed only when
    // type, series and number are all present; if one is missing, the field stays as PosInvoice
    // initialises it.
    if (!isBlank(fiscal.uniqueId)) {
        invoice.uniqueId = fiscal.uniqueId->trimmed();
    } else if (!upperType.isEmpty() && !series.isEmpty() && !number.isEmpty()) {
        // Type "fs", series "A" and number "12" give the prefix "FS A/" and the identifier "FS
        // A/12".
        const QString prefix = upperType + u' ' + series + u'/';
        // A number the back office already wrote in full ("FS A/12") is not prefixed twice.
        invoice.uniqueId = number.startsWith(prefix, Qt::CaseInsensitive) ? number : prefix + number;
    }

    // A reference or reason passed in the options comes before the raw fields of the reply.
    invoice.originReference = firstNonBlank({options.creditReference.value_or(QString()),
                                             firstRawField(fiscal, kOriginFields)});
    invoice.creditReason =
        firstNonBlank({options.creditReason.value_or(QString()), firstRawField(fiscal, kReasonFields)});
    invoice.table = table;
    // A document without a fiscal date has no date: it is never printed with the time of
    // printing instead.
    invoice.date = fiscal.date.value_or(QDateTime());
    invoice.notes = fiscal.notes.value_or(QString()).trimmed();

    // Amounts. The VAT summary, where it gives bases and amounts, is the one source of the
    // net and the taxes (and, after the fiscal total, of the total): a net of one reply
    // never goes beside the taxes of another.
    const QString officialNet = officialNetSubtotal(ivaRows);
    // Taxes are taken from the summary only when it also gave a positive net. Without that net,
    // the taxes fall back to the fiscal data or the argument.
    const QString officialTax = officialNet.isEmpty() ? QString() : officialTaxes(ivaRows);
    const bool fromSummary = !officialTax.isEmpty();
    // The fiscal discount is tested for presence, not for being positive, so a fiscal discount of
    // zero overrides a discount passed by the caller.
    const QString d = displayMoney(fiscal.discountAmount ? *fiscal.discountAmount : discount);
    // A summary tax of "0,00" is accepted here as a real answer. The positive test applies only to
    // the fallback, where the fiscal tax gives way to the argument when it is zero or missing.
    const QString x = deliveryNote ? zero
                                   : displayMoney(fromSummary ? officialTax : preferPositive(fiscal.taxAmount, taxes));
    // Precedence for the net is the summary, then the caller's net, then the fiscal net; each of
    // the first two must be positive to be chosen.
    const QString n =
        displayMoney(preferPositive(officialNet, preferPositive(net, fiscal.netAmount.value_or(QString()))));
    const QString netPlusTaxes = moneyText(fine(n).saturatingAdd(fine(x)));
    // A positive fiscal total comes first. After it, a summary net of 10,00 with taxes of 2,30
    // gives 12,30 even if the caller passed 12,00; the caller's total is considered only when the
    // taxes did not come from the summary.
    const QString t = deliveryNote ? zero
                                   : displayMoney(preferPositive(
                                         fiscal.totalAmount, fromSummary ? netPlusTaxes : preferPositive(total, netPlusTaxes)));
    invoice.netSubtotal = deliveryNote ? zero : netSubtotal(n, x, t);
    // The gross is the net with the discount added back: a net of 10,00 and a discount of 1,00
    // give 11,00. It reads the net subtotal set just before, so the two assignments must stay in
    // this order.
    invoice.grossSubtotal =
        deliveryNote ? zero
                     : (readsPositive(d) ? moneyText(fine(invoice.netSubtotal).saturatingAdd(fine(d)))
                                         : invoice.netSubtotal);
    invoice.discounts = deliveryNote ? zero : d;
    invoice.serviceFee = deliveryNote ? zero : displayMoney(serviceFee);
    invoice.taxes = x;
    invoice.total = t;

    // Receives the corrected net subtotal, not the first choice of net, so a summary row made up
    // here agrees with the subtotal printed on the same document.
    if (!deliveryNote)
        invoice.taxSummaries = buildTaxSummary(ivaRows, invoice.items, x, invoice.netSubtotal);
    invoice.atcud = fiscal.atcud;
    // Delivery notes and table previews get neither QR data nor a payment block, even when the
    // fiscal data or the caller bring them.
    if (!deliveryNote && !tablePreview) {
        invoice.qrData = fiscal.qrCode;
        invoice.payment = buildPayment(options.paymentParts, paymentCode, paidAmount, fiscal, t);
    }
    invoice.footer = QStringLiteral("Obrigado pela sua visita");
    // The back office's own certification text wins; the certificate number of the installation
    // only completes the standard sentence when that text is blank.
    invoice.certification = isBlank(fiscal.certification)
                                ? QStringLiteral("Processado por programa certificado n.\u00ba ") +
                                      options.softwareCertificate.trimmed()
                                : fiscal.certification->trimmed();
    invoice.atSubmission = atSubmissionText(fiscal);
    invoice.hash = fiscal.hash.value_or(QString()).trimmed();
    return invoice;
}

// Compares in upper case, so "mb" gives "Cartao debito". Accented and plain spellings are listed
// separately because upper-casing keeps the accents. An unknown code is returned with its original
// case.
QString PosInvoiceBuilder::paymentMethod(const QString& code) {
    const QString c = code.trimmed().toUpper();
    if (c.isEmpty())
        return {};
    static const QStringList cash = {QStringLiteral("N"), QStringLiteral("NUM"), QStringLiteral("CASH"), QStringLiteral("DINHEIRO")};
    static const QStringList debit = {QStringLiteral("M"),      QStringLiteral("MB"),           QStringLiteral("DEBIT"),
                                      QStringLiteral("DEBITO"), QStringLiteral("D\u00c9BITO"), QStringLiteral("CARTAO DEBITO"),
                                      QStringLiteral("CART\u00c3O D\u00c9BITO")};
    static const QStringList credit = {QStringLiteral("V"),       QStringLiteral("CC"),            QStringLiteral("CREDIT"),
                                       QStringLiteral("CREDITO"), QStringLiteral("CR\u00c9DITO"), QStringLiteral("CARTAO CREDITO"),
                                       QStringLiteral("CART\u00c3O CR\u00c9DITO")};
    static const QStringList transfer = {QStringLiteral("T"), QStringLiteral("TRANSF"), QStringLiteral("TRANSFERENCIA"), QStringLiteral("TRANSFER\u00caNCIA")};
    if (cash.contains(c))
        return QStringLiteral("Dinheiro");
    if (debit.contains(c))
        return QStringLiteral("Cartao debito");
    if (credit.contains(c))
        return QStringLiteral("Cartao credito");
    if (transfer.contains(c))
        return QStringLiteral("Transferencia");
    return code.trimmed();
}

// The last title is the default, so a blank or unlisted type is also printed as "FATURA
// SIMPLIFICADA".
QString PosInvoiceBuilder::documentTitle(const QString& type) {
    const QString t = type.trimmed().toUpper();
    if (t == u"DB" || t == u"NC")
        return QStringLiteral("DEVOLUCAO BALCAO");
    if (t == u"TL")
        return QStringLiteral("TALAO DE ENTREGA");
    if (t == u"VM")
        return QStringLiteral("VISUALIZACAO DE MESA");
    if (t == u"VR" || t == u"FR")
        return QStringLiteral("FACTURA RECIBO");
    return QStringLiteral("FATURA SIMPLIFICADA");
}

QList<PosInvoiceItem> PosInvoiceBuilder::buildItems(const QList<LinhaPos>& lines,
                                                    const QList<PosIvaSummary>& ivaRows, bool deliveryNote) {
    QList<PosInvoiceItem> items;
    for (const LinhaPos& line : lines) {
        // Every line that carries a quantity or an amount is printed, whatever its sign
        // (the lines of a credit note are negative); only an empty line is left out.
        const std::optional<DecimalText::Literal> quantity =
            DecimalText::read(line.quantity, DecimalText::Convention::Pos);
        // An unreadable quantity counts like zero here, and so does an unreadable total. A line
        // with quantity 0 and a total of 5,00 is still printed.
        if ((!quantity || quantity->isZero()) && fine(line.lineTotal).isZero())
            continue;
        PosInvoiceItem item;
        item.reference = line.reference;
        item.description = clean(line.description);
        // The quantity is printed as the line wrote it, only trimmed; it is not reformatted like
        // the amounts.
        item.quantity = isBlank(line.quantity) ? QStringLiteral("0") : line.quantity.trimmed();
        item.detail = clean(line.flavours);
        // A delivery note lists goods without prices, so its price, law, rate and total fields
        // keep their initial values.
        if (!deliveryNote) {
            item.unitPrice = displayMoney(line.unitValue);
            item.law = clean(line.law);
            item.vatRate = displayLineVat(line, ivaRows);
            item.lineTotal = displayMoney(lineTotal(line));
        }
        items.append(item);
    }
    return items;
}

// Uses unit price times quantity as a check on the line's own total: a total within one cent of
// the product is kept as written, and a larger gap gives way to the product.
QString PosInvoiceBuilder::lineTotal(const LinhaPos& line) {
    const std::optional<Quantity> q = Quantity::read(line.quantity, Convention::Pos);
    const MoneyTenThousandths u = fine(line.unitValue);
    const MoneyTenThousandths t = fine(line.lineTotal);
    // Dividing by 1000 quantity units brings the product back to the scale of money. An unreadable
    // quantity, or a ratio without a result, gives a product of zero.
    const MoneyTenThousandths c =
        MoneyTenThousandths::ofRatio(u, q.value_or(Quantity()), Quantity::fromUnits(1000)).value_or(MoneyTenThousandths());
    if (isBlank(line.lineTotal))
        return moneyText(c);
    if (u.isZero() && !t.isZero())
        return moneyText(c);
    // With a product of zero there is nothing to check against, for instance when the quantity is
    // unreadable, so the line's total stands.
    if (c.isZero())
        return line.lineTotal;
    // 100 units are one cent. For 3 at 1,25 the product is 3,75: a total of 3,74 is kept, while
    // 3,70 is replaced by 3,75. A difference that cannot be computed counts as too large.
    const std::optional<MoneyTenThousandths> difference = t.checkedSubtract(c);
    if (!difference || difference->abs() > MoneyTenThousandths::fromUnits(100))
        return moneyText(c);
    return line.lineTotal;
}

// The line's own rate comes first. Otherwise the summary can supply one only if it holds a single
// rate; with several there is no telling which applies to the line, so the rate is left empty.
QString PosInvoiceBuilder::displayLineVat(const LinhaPos& line, const QList<PosIvaSummary>& ivaRows) {
    if (readsPositive(line.taxRate))
        return displayVat(line.taxRate);
    QStringList rates;
    for (const PosIvaSummary& row : ivaRows) {
        const QString rate = row.taxa.trimmed();
        // Rates are compared as text, so "23" and "23,00" count as two, and a row with a blank
        // rate also counts as one of its own.
        if (!rates.contains(rate))
            rates.append(rate);
    }
    if (rates.size() == 1 && readsPositive(rates.first()))
        return displayVat(rates.first());
    return {};
}

// Drops the decimals of a whole rate: 23,00 is 2300 units and gives "23", while 6,5 is 650 units
// and gives "6.50". The separator is a point, unlike the comma in the amounts.
QString PosInvoiceBuilder::displayVat(const QString& rate) {
    const Money value = PosMoney::readMoney(rate);
    if (value.units() % 100 == 0)
        return value.toText(0, u'.');
    return value.toText(2, u'.');
}

// Rows from the back office are copied one for one. Without rows, a single one is made from the
// document's net and taxes, provided that both are positive.
QList<PosInvoiceTaxSummary> PosInvoiceBuilder::buildTaxSummary(const QList<PosIvaSummary>& ivaRows,
                                                               const QList<PosInvoiceItem>& items,
                                                               const QString& taxes, const QString& netSubtotal) {
    QList<PosInvoiceTaxSummary> summaries;
    if (!ivaRows.isEmpty()) {
        for (const PosIvaSummary& row : ivaRows)
            summaries.append({moneyOrEmpty(row.taxa), row.lei.trimmed(), moneyOrEmpty(row.incidencia),
                              moneyOrEmpty(row.valor)});
        return summaries;
    }
    if (!readsPositive(taxes) || !readsPositive(netSubtotal))
        return summaries;
    QStringList rates;
    for (const PosInvoiceItem& item : items) {
        const QString rate = item.vatRate.trimmed();
        if (readsPositive(rate) && !rates.contains(rate))
            rates.append(rate);
    }
    // The rate of the made-up row is filled in only when the items share exactly one; a mixture
    // leaves it empty, since one row cannot stand for several rates.
    summaries.append({rates.size() == 1 ? displayVat(rates.first()) : QString(), QString(),
                      displayMoney(netSubtotal), displayMoney(taxes)});
    return summaries;
}

// A net that is zero or negative is reported as empty, which makes fromPedido turn to its other
// sources for both net and taxes.
QString PosInvoiceBuilder::officialNetSubtotal(const QList<PosIvaSummary>& ivaRows) {
    const std::optional<Money> sum = summarySum(ivaRows, &PosIvaSummary::incidencia);
    return sum && sum->isPositive() ? PosMoney::formatMoney(*sum) : QString();
}

// Unlike the net, a sum of zero gives "0,00" and not an empty text, so a summary with a base and
// no tax due still decides the taxes.
QString PosInvoiceBuilder::officialTaxes(const QList<PosIvaSummary>& ivaRows) {
    const std::optional<Money> sum = summarySum(ivaRows, &PosIvaSummary::valor);
    return sum ? PosMoney::formatMoney(*sum) : QString();
}

// Checks the chosen net against total minus taxes. The check needs a positive total that is not
// below the taxes; otherwise the net is only reformatted.
QString PosInvoiceBuilder::netSubtotal(const QString& net, const QString& taxes, const QString& total) {
    const Money a = PosMoney::readMoney(net);
    const Money tx = PosMoney::readMoney(taxes);
    const Money tot = PosMoney::readMoney(total);
    const Money rest = tot.saturatingAdd(-tx);
    if (tot.isPositive() && !rest.isNegative()) {
        // Two cents of rounding are tolerated. With a total of 12,30 and taxes of 2,30 the rest is
        // 10,00: a net of 10,02 stays, but 12,30, which still includes the tax, becomes 10,00. A
        // positive net below the rest is kept.
        if (!a.isPositive() || a > rest.saturatingAdd(Money::fromUnits(2)))
            return PosMoney::formatMoney(rest);
    }
    return PosMoney::formatMoney(a);
}

// The second value is returned untested and may be blank, zero or negative. That allows calls to
// be nested into a chain, with displayMoney giving the final text its form.
QString PosInvoiceBuilder::preferPositive(const std::optional<QString>& first, const QString& second) {
    if (first && !isBlank(*first) && readsPositive(*first))
        return first->trimmed();
    return second;
}

QString PosInvoiceBuilder::displayMoney(const QString& text) {
    return isBlank(text) ? QStringLiteral("0,00") : moneyText(fine(text));
}

// Explicit payment parts take precedence. Without them, code and amount come from the arguments
// and then from the raw fields, each on its own, so the two may have different sources.
std::optional<PosInvoicePayment> PosInvoiceBuilder::buildPayment(const QList<PosInvoicePaymentPart>& parts,
                                                                 const QString& paymentCode,
                                                                 const QString& paidAmount,
                                                                 const PosFiscalData& fiscal,
                                                                 const QString& total) {
    const MoneyTenThousandths totalValue = fine(total);
    // 50 units are half a cent, which absorbs fractions below a cent in the paid amounts. Against
    // a total of 10,00, a payment of 9,995 is full and 9,99 is partial.
    const auto statusOf = [&](MoneyTenThousandths paid) {
        return paid.saturatingAdd(MoneyTenThousandths::fromUnits(50)) >= totalValue
                   ? QStringLiteral("Totalmente pago")
                   : QStringLiteral("Pagamento parcial");
    };
    PosInvoicePayment payment;
    if (!parts.isEmpty()) {
        MoneyTenThousandths paid;
        for (const PosInvoicePaymentPart& part : parts)
            paid = paid.saturatingAdd(fine(part.amount));
        const bool single = parts.size() == 1;
        // A single part lends its own type and method to the payment; several are shown under "X"
        // and "Multiplos", with the details in the list of parts.
        payment.type = single ? parts.first().type : QStringLiteral("X");
        payment.method = single ? parts.first().method : QStringLiteral("Multiplos");
        payment.paidAmount = moneyText(paid);
        payment.status = statusOf(paid);
        payment.paymentParts = parts;
        return payment;
    }
    const QString code = firstNonBlank({paymentCode, firstRawField(fiscal, kPaymentCodeFields)});
    const QString amount = firstNonBlank({paidAmount, firstRawField(fiscal, kPaidAmountFields)});
    if (code.isEmpty() && amount.isEmpty())
        return std::nullopt;
    const QString method = paymentMethod(code);
    // The method is empty only for an empty code, so an amount without a code still makes a
    // payment when it is positive, and an amount of zero does not.
    if (method.isEmpty() && !readsPositive(amount))
        return std::nullopt;
    payment.type = code;
    payment.method = method;
    payment.paidAmount = displayMoney(amount);
    // A code without an amount reaches this point with an empty text, which reads as 0, so a
    // document with a positive total of a cent or more is marked as partly paid.
    payment.status = statusOf(fine(amount));
    return payment;
}

// Tax number and name are chosen independently and then checked against each other, so that a
// named customer is not printed with a placeholder number.
PosInvoiceCustomer PosInvoiceBuilder::buildCustomer(const std::optional<QString>& customerTaxId,
                                                    const PosFiscalData& fiscal, const QString& clienteNome) {
    QString nif = firstNonBlank({customerVatOf(fiscal), customerTaxId.value_or(QString())});
    const QString rawName = meaningfulCustomerName(firstRawField(fiscal, kCustomerNameFields));
    const QString fiscalName = meaningfulCustomerName(fiscal.customerName);
    const QString entity = firstRawField(fiscal, kEntityFields);
    // An entity whose digits are just "0" counts as unknown. For a known entity the parsed fiscal
    // name goes before the raw name field; for an unknown one the order is reversed.
    const bool knownEntity = !entity.isEmpty() && digits(entity) != u"0";
    // Generic names have already been emptied, so they cannot hide a real name further down the
    // list. The closing literal guarantees that the name is not empty.
    const QString name =
        firstNonBlank({knownEntity ? fiscalName : rawName, knownEntity ? rawName : fiscalName,
                       meaningfulCustomerName(clienteNome), QStringLiteral("Consumidor final")});
    // The placeholder is removed only beside a real name; for "Consumidor final" it stays.
    if (!meaningfulCustomerName(name).isEmpty() && kPlaceholderNifs.contains(digits(nif)))
        nif.clear();
    return {name, nif};
}

QString PosInvoiceBuilder::customerVatOf(const PosFiscalData& fiscal) {
    const QString vat = fiscal.customerVat.trimmed();
    // The number is accepted at once when the reply has a field of the customer's own. The
    // comparisons below are for replies in which its origin is unclear.
    if (vat.isEmpty() || PosFiscalParser::first(fiscal.fields, kCustomerVatFields))
        return vat;
    // The reply names no tax number of the customer's own: a bare "NIF" is the issuer's
    // unless an issuer field holds another number.
    const std::optional<QString> bare = PosFiscalParser::first(fiscal.fields, kBareNifFields);
    if (!bare || *bare != vat)
        return vat;
    const std::optional<QString> issuer = PosFiscalParser::first(fiscal.fields, kIssuerNifFields);
    // An empty result lets buildCustomer fall back to the tax number passed by the caller.
    if (!issuer || digits(*issuer) == digits(vat))
        return {};
    return vat;
}

// Compares without case, punctuation or blanks, so "CONSUMIDOR-FINAL" and "Consumidor Final" are
// both generic and give an empty name. Other names keep their own spelling.
QString PosInvoiceBuilder::meaningfulCustomerName(const QString& name) {
    const QString key = normalizeKey(name);
    if (key.isEmpty() || key == u"none" || key == u"null")
        return {};
    QString compact = key;
    compact.remove(u' ');
    if (compact == u"consumidorfinal" || compact == u"contribuintefinal")
        return {};
    return name.trimmed();
}

// The header is settled first because the tax number may be read from it, and name and number come
// before the address because they mark the header lines that do not belong to it.
PosInvoiceCompany PosInvoiceBuilder::buildCompany(const GlobalData& data, const PosFiscalData& fiscal) {
    PosInvoiceCompany company;
    company.headerHtml = firstNonBlank({fiscal.companyHeader.value_or(QString()), data.headerText});
    company.name =
        firstNonBlank({fiscal.companyName.value_or(QString()), data.companyName, data.companyCode});
    company.nif = isBlank(fiscal.companyNif) ? companyNifFromHeader(company.headerHtml) : fiscal.companyNif->trimmed();
    const QString fiscalAddress = fiscal.companyAddress.value_or(QString()).trimmed();
    const QString headerAddress = addressFromHeader(company.headerHtml, company.name, company.nif);
    // The longer text wins, as the one with more detail; with equal lengths the fiscal address is
    // kept.
    company.address = headerAddress.size() > fiscalAddress.size() ? headerAddress : fiscalAddress;
    return company;
}

QString PosInvoiceBuilder::companyNifFromHeader(const QString& header) {
    // The header is the fourth member in this positional initialisation, so a change in the member
    // order of PosInvoiceCompany would affect this call and the one in addressFromHeader.
    const QStringList lines = PosInvoiceCompany{{}, {}, {}, header}.displayHeaderLines();
    for (const QString& line : lines) {
        const QString key = normalizeKey(line);
        const QString d = digits(line);
        // Labelled lines are searched through the whole header before any unlabelled one is
        // considered. The minimum of eight digits passes over a label that has no number beside
        // it.
        if ((key.startsWith(u"nif") || key.startsWith(u"contribuinte") || key.startsWith(u"cnpj")) && d.size() >= 8)
            return d;
    }
    for (const QString& line : lines) {
        const QString d = digits(line);
        if (d.size() == 9 || d.size() == 14)
            return d;
    }
    return {};
}

QString PosInvoiceBuilder::addressFromHeader(const QString& header, const QString& name, const QString& nif) {
    const QString nameKey = normalizeKey(name);
    const QString nifDigits = digits(nif);
    QStringList kept;
    for (const QString& line : PosInvoiceCompany{{}, {}, {}, header}.displayHeaderLines()) {
        const QString key = normalizeKey(line);
        if (key.isEmpty() || (!nameKey.isEmpty() && key == nameKey))
            continue;
        // The test for an empty number is essential: every text contains the empty string, so
        // without it a company with no known number would lose its whole address.
        if (!nifDigits.isEmpty() && digits(line).contains(nifDigits))
            continue;
        if (key.startsWith(u"nif") || key.startsWith(u"contribuinte"))
            continue;
        kept.append(line);
    }
    return kept.join(QStringLiteral(", "));
}

QString PosInvoiceBuilder::atSubmissionText(const PosFiscalData& fiscal) {
    // Only the back office knows whether and when the document reached the tax authority:
    // without its text or time there is no submission line.
    if (isBlank(fiscal.atSubmission))
        return {};
    const QString text = fiscal.atSubmission->trimmed();
    static const QRegularExpression letter(QStringLiteral("[A-Za-z]"));
    // A text with a letter is taken as a complete sentence and printed unchanged; "12:30" has none
    // and becomes "Enviado para a AT às 12:30."
    if (text.contains(letter))
        return text;
    return QStringLiteral("Enviado para a AT \u00e0s ") + text + u'.';
}

// Makes a key for comparison, not for printing. Each run of other characters becomes one blank,
// accented letters included, so "São" gives "s o"; both sides of a comparison must pass through
// here.
QString PosInvoiceBuilder::normalizeKey(const QString& text) {
    static const QRegularExpression other(QStringLiteral("[^a-z0-9]+"));
    return text.toLower().replace(other, QStringLiteral(" ")).trimmed();
}

// Keeps only ASCII digits, so numbers written with blanks, points or a country prefix compare
// equal. A text without digits gives an empty string, which callers have to allow for.
QString PosInvoiceBuilder::digits(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (c >= u'0' && c <= u'9')
            out.append(c);
    }
    return out;
}

// A field that is present but blank does not stop the search; the next name is tried.
QString PosInvoiceBuilder::firstRawField(const PosFiscalData& fiscal, const QList<QStringView>& names) {
    for (QStringView name : names) {
        const QString value = fiscal.fields.value(name.toString());
        if (!isBlank(value))
            return value.trimmed();
    }
    return {};
}

QString PosInvoiceBuilder::clean(const QString& text) {
    QString out = text;
    out.replace(u'_', u' ');
    return out.trimmed();
}
