/*
 * Decides from fixed lists which document types need a tax identifier or a customer, and whether a
 * given identifier or customer code counts as real. Types pass through typeKey, so " nc " is
 * looked up as "NC". canIssue joins requiresTaxId and hasTaxId only; the customer checks are
 * separate and a caller has to ask for them itself.
 */
#include "pos/services/documents/customer_document_policy.h"

#include <QStringView>
#include <array>

namespace {

constexpr std::array<QStringView, 9> kTaxIdTypes = {u"FAC",    u"FT", u"FR", u"RC", u"TC",
                                                    u"FACREC", u"NC", u"DB", u"ND"};
constexpr std::array<QStringView, 4> kCustomerTypes = {u"RC", u"TC", u"DB", u"NC"};
// Entries must be upper case and free of blanks, ".", "-" and "/", because hasTaxId compares them
// with text it has already reduced that way: "pt 999.999.990" becomes "PT999999990" and matches.
constexpr std::array<QStringView, 6> kPlaceholderTaxIds = {u"999999990",   u"999999999",   u"99999990",
                                                           u"PT999999990", u"PT999999999", u"11111111111"};
// The back office's final-consumer customer, written without leading zeros.
constexpr QStringView kFinalConsumerCode = u"99999990";

template <std::size_t N>
bool contains(const std::array<QStringView, N>& set, QStringView value) {
    for (QStringView member : set) {
        if (member == value)
            return true;
    }
    return false;
}

QString typeKey(const QString& documentType) { return documentType.trimmed().toUpper(); }

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

}  // namespace

bool CustomerDocumentPolicy::requiresTaxId(const QString& documentType) {
    return contains(kTaxIdTypes, typeKey(documentType));
}

bool CustomerDocumentPolicy::requiresCustomer(const QString& documentType) {
    return contains(kCustomerTypes, typeKey(documentType));
}

bool CustomerDocumentPolicy::hasTaxId(const QString& taxId) {
    const QString upper = taxId.trimmed().toUpper();
    QString compact;
    compact.reserve(upper.size());
    for (QChar c : upper) {
        if (c.isSpace() || c == u'.' || c == u'-' || c == u'/')
            continue;
        compact.append(c);
    }
    return !compact.isEmpty() && !contains(kPlaceholderTaxIds, compact);
}

bool CustomerDocumentPolicy::canIssue(const QString& documentType, const QString& taxId) {
    return !requiresTaxId(documentType) || hasTaxId(taxId);
}

bool CustomerDocumentPolicy::hasCustomer(const QString& customerCode) {
    // A whole number with an optional sign, of any length: the digits are compared as
    // text, so no code is too long to read. Anything else reads as 0.
    QStringView code = QStringView(customerCode).trimmed();
    bool negative = false;
    if (!code.isEmpty() && (code.front() == u'+' || code.front() == u'-')) {
        negative = code.front() == u'-';
        code = code.sliced(1);
    }
    if (code.isEmpty())
        return false;
    // Only one sign was removed above, so "+-5" fails here, as does "12a".
    for (QChar c : code) {
        if (!isAsciiDigit(c))
            return false;
    }
    // Leading zeros must go before the comparison with kFinalConsumerCode: "0099999990" becomes
    // "99999990" and is refused, while "007" becomes "7" and passes. "000" leaves nothing, which
    // the next test rejects.
    qsizetype firstNonZero = 0;
    while (firstNonZero < code.size() && code[firstNonZero] == u'0')
        ++firstNonZero;
    const QStringView magnitude = code.sliced(firstNonZero);
    if (magnitude.isEmpty() || negative)
        return false;
    return magnitude != kFinalConsumerCode;
}
