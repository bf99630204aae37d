/*
 * Holds the state of one payment and decides what each action makes of it. The constructor
 * proposes the full total; press() edits the amount as text, which is parsed to Money whenever it
 * is needed. addPaymentPart() moves the typed amount into the recorded parts and proposes what is
 * still open. Choosing a document, a discount or partial lines changes what is owed or how it may
 * be paid, so a new amount is proposed each time. finish() validates it all and either refuses,
 * records one more part or builds the request.
 */
#include "pos/services/till/classic_payment_form.h"

#include <algorithm>

#include "pos/models/pos_money.h"
#include "pos/services/documents/customer_document_policy.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/texts/pos_text.h"

namespace {

// True for an empty code, a number below 1, or 99999990 under the name "consumidor final". A code
// that is not a number, such as "A1", and 99999990 under another name count as identified
// customers.
bool isFinalConsumer(const QString& code, const QString& name) {
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return true;
    bool ok = false;
    const qlonglong number = trimmed.toLongLong(&ok);
    if (ok && number < 1)
        return true;
    return trimmed == u"99999990" && name.trimmed().toLower() == u"consumidor final";
}

}  // namespace

// m_documentType copies m_proposedType, which works only while m_proposedType is declared before
// it in the class.
ClassicPaymentForm::ClassicPaymentForm(const ClassicPaymentSetup& setup)
    : m_proposedType(setup.documentType.trimmed().toUpper()),
      m_documentType(m_proposedType),
      m_currentTotal(setup.total),
      m_currentLines(setup.lines) {
    const bool finalConsumer = isFinalConsumer(setup.entityCode, setup.customerName);
    const bool namedFinalConsumer = setup.customerName.trimmed().toLower() == u"consumidor final";
    if (setup.hasCustomer && !finalConsumer)
        m_customer = PosEntitySearchResult{setup.entityCode.trimmed(), setup.customerName, setup.taxId,
                                           setup.customerEmail};
    // The tax number is dropped only when both code and name say final consumer; one typed for a
    // buyer without a code is kept.
    taxId = finalConsumer && namedFinalConsumer ? QString() : setup.taxId;
    name = m_customer ? m_customer->name : (namedFinalConsumer ? QString() : setup.customerName);
    email = m_customer ? m_customer->email : setup.customerEmail;
    m_amountText = money(setup.total);
}

QString ClassicPaymentForm::money(Money value) { return PosMoney::formatMoney(value); }

QString ClassicPaymentForm::pointMoney(Money value) { return value.toText(2, u'.'); }

Money ClassicPaymentForm::parseMoney(const QString& text) { return PosMoney::readMoney(text); }

// Chosen partial lines replace the ticket's total as the sum owed. The saturating sum stops at the
// limit of Money instead of overflowing.
Money ClassicPaymentForm::payableTotal() const {
    if (m_partialLines.isEmpty())
        return m_currentTotal;
    Money sum;
    for (const PosPartialCloseLine& line : m_partialLines)
        sum = sum.saturatingAdd(parseMoney(line.toLinhaPos().lineTotal));
    return sum;
}

Money ClassicPaymentForm::paymentPartsTotal() const {
    Money sum;
    for (const PosInvoicePaymentPart& part : m_parts)
        sum = sum.saturatingAdd(parseMoney(part.amount));
    return sum;
}

namespace {

// What is left of `payable` after `paid`, between zero and the payable amount.
Money leftToPay(Money payable, Money paid) {
    // Paying 12,00 on 10,00 leaves -2,00, which the clamp lifts to zero. When the subtraction
    // gives no value, a negative `paid` means everything is still owed, otherwise nothing is. The
    // upper bound is never below zero, since std::clamp needs ordered bounds even for a negative
    // total.
    const Money left = payable.checkedSubtract(paid).value_or(paid.isNegative() ? payable : Money());
    return std::clamp(left, Money(), std::max(Money(), payable));
}

}  // namespace

Money ClassicPaymentForm::openAmount() const { return leftToPay(payableTotal(), paymentPartsTotal()); }

// Also counts the amount still on the keypad, which openAmount() ignores. With 50,00 owed, a part
// of 20,00 and 10,00 typed, 20,00 remains here while 30,00 is open.
Money ClassicPaymentForm::remainingAmount() const {
    return leftToPay(payableTotal(), paymentPartsTotal().saturatingAdd(typedAmount()));
}

bool ClassicPaymentForm::isCreditNote() const { return m_documentType == u"NC" || m_documentType == u"DB"; }

bool ClassicPaymentForm::isNoPaymentDocument() const { return m_documentType == u"TL" || m_documentType == u"VM"; }

// While m_replaceOnNextKey is set the text is a proposal, and the first digit or comma starts a
// new amount instead of extending it. Other keys are ignored.
void ClassicPaymentForm::press(const QString& key) {
    if (key == u"C") {
        // The text becomes empty, not zero: finish() takes an empty amount without parts as
        // payment in full.
        m_amountText.clear();
        m_replaceOnNextKey = false;
    } else if (key == u",") {
        if (m_replaceOnNextKey) {
            m_amountText = QStringLiteral("0,");
            m_replaceOnNextKey = false;
        } else if (!m_amountText.contains(u',')) {
            m_amountText = m_amountText.isEmpty() ? QStringLiteral("0,") : m_amountText + u',';
        }
    } else if (key.size() == 1 && key.at(0).isDigit()) {
        if (m_replaceOnNextKey) {
            m_amountText = key;
            m_replaceOnNextKey = false;
            return;
        }
        // At most two digits follow the comma: "12,3" has one and takes another, "12,34" drops the
        // key. The length limit counts the comma too.
        const qsizetype comma = m_amountText.indexOf(u',');
        if (m_amountText.size() < kMaxAmountLength && (comma < 0 || m_amountText.size() - comma - 1 < 2))
            m_amountText += key;
    }
}

// The old series list belongs to the previous document, so it is emptied, and finish() refuses
// until setSeriesOptions() brings one holding the series. Parts survive the change unless the new
// document takes no payment.
void ClassicPaymentForm::selectDocumentType(const QString& code) {
    m_documentType = code.trimmed().toUpper();
    m_seriesOptions.clear();
    series = QStringLiteral("A");
    if (isNoPaymentDocument()) {
        m_paymentCode = QStringLiteral("N");
        m_parts.clear();
        m_amountText = QStringLiteral("0,00");
    } else {
        m_amountText = money(openAmount());
    }
    m_replaceOnNextKey = true;
}

void ClassicPaymentForm::selectPayment(const QString& code) {
    // Choosing the same code again must not throw away an amount being typed or the document
    // chosen.
    if (code == m_paymentCode)
        return;
    m_paymentCode = code;
    // A payment makes no sense on a document without one, so the choice returns to the document
    // type proposed at the start.
    if (isNoPaymentDocument()) {
        m_documentType = m_proposedType;
        m_amountText = money(payableTotal());
        m_replaceOnNextKey = true;
        m_seriesOptions.clear();
        series = QStringLiteral("A");
    }
}

// With 30,00 open and 10,00 typed, a part of 10.00 is stored and 20,00 proposed next. A refusal
// changes nothing.
std::optional<QString> ClassicPaymentForm::addPaymentPart() {
    const PosText text = PosText::of();
    const Money typed = typedAmount();
    if (!typed.isPositive())
        return text.ui(QStringLiteral("paymentValueRequired"));
    if (typed > openAmount())
        return text.ui(QStringLiteral("paymentValueTooHigh"));
    m_parts.append(
        PosInvoicePaymentPart{m_paymentCode, ClassicTicketClose::paymentLabel(m_paymentCode), pointMoney(typed)});
    m_amountText = money(openAmount());
    m_replaceOnNextKey = true;
    return std::nullopt;
}

// The typed amount stays as it is, and an index outside the list is ignored.
void ClassicPaymentForm::removePaymentPart(int index) {
    if (index >= 0 && index < m_parts.size())
        m_parts.removeAt(index);
}

// `percent` and `amount` are written only on success; on a refusal the caller's values stay
// untouched.
std::optional<QString> ClassicPaymentForm::checkDiscount(const QString& percentText, const QString& amountText,
                                                         Percent& percent, Money& amount) const {
    const QString refused = QStringLiteral("Indique um desconto em % OU valor e um talão ligado ao servidor.");
    const std::optional<DecimalText::Literal> rate = DecimalText::read(percentText, DecimalText::Convention::Till);
    const std::optional<DecimalText::Literal> value = DecimalText::read(amountText, DecimalText::Convention::Till);
    if (!rate || !value)
        return refused;
    const DecimalText::Literal zero;
    const DecimalText::Literal hundred = DecimalText::fromScaled(100, 0);
    const DecimalText::Literal total = m_currentTotal.toLiteral();
    if (DecimalText::compare(*rate, zero) < 0 || DecimalText::compare(*rate, hundred) > 0 ||
        DecimalText::compare(*value, zero) < 0 || DecimalText::compare(*value, total) > 0)
        return refused;
    // The two sides are equal when both fields are zero or both are above zero, so 10 with 0
    // passes while 10 with 5 is refused.
    if ((DecimalText::compare(*rate, zero) > 0) == (DecimalText::compare(*value, zero) > 0))
        return refused;
    // Both lie between zero and a ticket's total by now, within the range of their types.
    const std::optional<Percent> exactRate = Percent::fromLiteral(*rate);
    const std::optional<Money> exactValue = Money::fromLiteral(*value);
    // A discount that rounds to nothing on both sides would ask the back office for none.
    if (!exactRate || !exactValue || (exactRate->isZero() && exactValue->isZero()))
        return refused;
    percent = *exactRate;
    amount = *exactValue;
    return std::nullopt;
}

// Parts and partial lines were measured against the old total and lines, so they go with them.
void ClassicPaymentForm::applyDiscount(const ClassicDiscountResult& result) {
    m_currentTotal = result.total;
    m_currentLines = result.lines;
    m_partialLines.clear();
    m_parts.clear();
    m_amountText = money(result.total);
    m_replaceOnNextKey = true;
}

// An empty choice keeps an earlier one. A new one drops the recorded parts, since they were paid
// towards another sum.
void ClassicPaymentForm::choosePartial(const QList<PosPartialCloseLine>& lines) {
    if (lines.isEmpty())
        return;
    m_partialLines = lines;
    m_parts.clear();
    m_amountText = money(payableTotal());
    m_replaceOnNextKey = true;
}

// An empty answer leaves the series field alone, but finish() then refuses because the list does
// not contain it.
void ClassicPaymentForm::setSeriesOptions(const QStringList& options) {
    m_seriesOptions = options;
    m_seriesLoading = false;
    if (!options.isEmpty() && !options.contains(series.trimmed()))
        series = options.first();
}

// Checks run from customer to original document, payment and series, and the first failure is
// returned. The form itself changes only when a part is recorded.
ClassicPaymentForm::Outcome ClassicPaymentForm::finish() {
    const PosText text = PosText::of();
    const QString requiredText = text.ui(QStringLiteral("required"));
    const auto required = [&](const QString& what) { return text.labelled(what, requiredText); };
    if (CustomerDocumentPolicy::requiresCustomer(m_documentType)) {
        if (!m_customer || !CustomerDocumentPolicy::hasCustomer(m_customer->code))
            return required(text.ui(QStringLiteral("customer")));
        if (!CustomerDocumentPolicy::hasTaxId(taxId))
            return required(text.ui(QStringLiteral("taxId")));
    }
    if (isCreditNote()) {
        if (originalDocumentType != u"VB" && originalDocumentType != u"RC")
            return text.ui(QStringLiteral("documentNumberingMissing"));
        if (originalSeries.trimmed().isEmpty())
            return text.ui(QStringLiteral("originalSeriesRequired"));
        if (originalNumber.trimmed().isEmpty())
            return text.ui(QStringLiteral("originalNumberRequired"));
        if (reason.trimmed().isEmpty())
            return text.ui(QStringLiteral("creditNoteReasonRequired"));
    }
    const bool noPayment = isNoPaymentDocument();
    QList<PosInvoicePaymentPart> parts = noPayment ? QList<PosInvoicePaymentPart>{} : m_parts;
    const Money typed = noPayment ? Money() : typedAmount();
    // With partial lines the typed amount is not added here. If 30,00 is owed, 20,00 recorded and
    // 10,00 typed, only 20,00 is covered, so this press records the last part and the next one
    // closes.
    if (typed.isPositive() && m_partialLines.isEmpty())
        parts.append(PosInvoicePaymentPart{m_paymentCode, ClassicTicketClose::paymentLabel(m_paymentCode),
                                           pointMoney(typed)});
    // Parts decide what is covered, then the typed text; with neither, the sum counts as paid in
    // full.
    Money covered = payableTotal();
    if (!parts.isEmpty()) {
        covered = Money();
        for (const PosInvoicePaymentPart& part : parts)
            covered = covered.saturatingAdd(parseMoney(part.amount));
    } else if (!m_amountText.isEmpty()) {
        covered = typed;
    }
    // Typing 20,00 of 50,00 records a part through addPaymentPart(), which works on the stored
    // parts; the local list is discarded.
    if (!noPayment && covered < payableTotal()) {
        if (typed.isPositive()) {
            if (const std::optional<QString> refused = addPaymentPart())
                return *refused;
            return PartRecorded{};
        }
        return text.ui(QStringLiteral("paymentValueRequired"));
    }
    if (m_seriesLoading || !m_seriesOptions.contains(series.trimmed()))
        return text.ui(QStringLiteral("documentNumberingMissing"));

    ClassicPaymentRequest request;
    // The request carries one code, the first part's; the other types travel only in paymentParts.
    request.paymentCode = noPayment ? QStringLiteral("N") : (!parts.isEmpty() ? parts.first().type : m_paymentCode);
    // Without parts, a code other than N always sends the exact sum owed, while N keeps what was
    // typed: 40,00 on lines worth 30,00 goes out as 40.00.
    Money amount = covered;
    if (noPayment)
        amount = Money();
    else if (parts.isEmpty() && m_paymentCode != u"N")
        amount = payableTotal();
    request.amount = pointMoney(amount);
    request.documentType = m_documentType;
    request.series = series.trimmed();
    request.customerName = name.trimmed();
    request.customerEmail = email.trimmed();
    request.taxId = taxId.trimmed();
    request.entityCode = m_customer ? m_customer->code : QString();
    request.originalDocumentType = originalDocumentType;
    request.originalSeries = originalSeries.trimmed();
    request.originalNumber = originalNumber.trimmed();
    request.creditReason = reason.trimmed();
    request.paymentParts = parts;
    request.partialLines = m_partialLines;
    return request;
}
