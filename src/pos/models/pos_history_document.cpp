/*
 * Builds the texts that identify a history document and its customer from fields that may be
 * blank. The number is put together from type, series, number and ticket, with the unique id of
 * the raw row taking over when series or number is missing. That id is looked up by exact column
 * name first and by a simplified spelling second.
 */
#include "pos/models/pos_history_document.h"

#include <QStringList>

#include "pos/models/pos_invoice_customer.h"

namespace {

// Order is priority: the first of these columns with a non-blank value wins.
const QStringList& uniqueIdAliases() {
    static const QStringList aliases{QStringLiteral("uNike"), QStringLiteral("UNike"),
                                     QStringLiteral("UniqueId"), QStringLiteral("Documento")};
    return aliases;
}

}  // namespace

QString PosHistoryDocument::displayNumber() const {
    const QString type = documentType.trimmed();
    const QString s = series.trimmed();
    const QString n = number.trimmed();
    const QString t = ticket.trimmed();
    const QString uniqueId = firstRaw();

    if ((s.isEmpty() || n.isEmpty()) && !uniqueId.isEmpty())
        return uniqueId;

    if (!type.isEmpty() || !s.isEmpty() || !n.isEmpty()) {
        // With no series, number or unique id, type "FS" and ticket "34" give "FS Talao 34".
        if (s.isEmpty() && n.isEmpty())
            return t.isEmpty() ? type : type + QStringLiteral(" Talao ") + t;
        // Series "A" and number "12" give "A/12". If just one is present it stands alone, without
        // the slash.
        const QString part = (!s.isEmpty() && !n.isEmpty()) ? s + u'/' + n : (s.isEmpty() ? n : s);
        QStringList pieces;
        if (!type.isEmpty())
            pieces << type;
        if (!part.isEmpty())
            pieces << part;
        const QString joined = pieces.join(u' ');
        if (!joined.trimmed().isEmpty())
            return joined;
    }

    return t.isEmpty() ? QStringLiteral("Documento") : QStringLiteral("Talao ") + t;
}

QString PosHistoryDocument::displayCustomer() const {
    const QString name = PosInvoiceCustomer::normalizeName(customerName, customerVat);
    if (!name.isEmpty())
        return name;
    const QString vat = customerVat.trimmed();
    const QString lower = vat.toLower();
    // Texts that stand for a missing value count as no tax number, in any letter case.
    if (vat.isEmpty() || lower == u"none" || lower == u"null" || vat == u"0")
        return QStringLiteral("Consumidor final");
    return vat;
}

QString PosHistoryDocument::firstRaw() const {
    for (const QString& alias : uniqueIdAliases()) {
        if (raw.contains(alias)) {
            const QString value = raw.value(alias).trimmed();
            if (!value.isEmpty())
                return value;
        }
    }
    QStringList normalizedAliases;
    for (const QString& alias : uniqueIdAliases())
        normalizedAliases << normalize(alias);
    // The second pass accepts other spellings: "unique_id" becomes "uniqueid", as "UniqueId" does.
    // Here the row's own order decides, not that of the aliases.
    for (const auto& [key, value] : raw) {
        if (normalizedAliases.contains(normalize(key)) && !value.trimmed().isEmpty())
            return value.trimmed();
    }
    return {};
}

QString PosHistoryDocument::normalize(const QString& name) {
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        // Only ASCII letters and digits are kept, so accented letters are dropped rather than
        // converted.
        if ((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z'))
            out += c;
        else if (u >= u'A' && u <= u'Z')
            out += QChar(u + (u'a' - u'A'));
    }
    return out;
}
