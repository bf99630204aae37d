/*
 * Produces the company lines at the head of a document. The HTML header is reduced to plain lines
 * and used as it is when any text remains; otherwise name and address are used, followed by the
 * tax number unless a line already contains it.
 */
#include "pos/models/pos_invoice_company.h"

#include <QRegularExpression>

QStringList PosInvoiceCompany::displayHeaderLines() const {
    const QStringList lines = htmlToLines(headerHtml);
    if (!lines.isEmpty())
        return lines;
    QStringList parts;
    if (const QString n = name.trimmed(); !n.isEmpty())
        parts << n;
    if (const QString a = address.trimmed(); !a.isEmpty())
        parts << a;
    return withNifIfMissing(parts);
}

QStringList PosInvoiceCompany::htmlToLines(const QString& html) {
    using RE = QRegularExpression;
    static const RE lineBreak(QStringLiteral("<\\s*br\\s*/?\\s*>|</\\s*p\\s*>"), RE::CaseInsensitiveOption);
    static const RE paragraphStart(QStringLiteral("<\\s*p[^>]*>"), RE::CaseInsensitiveOption);
    static const RE anyTag(QStringLiteral("<[^>]+>"));
    static const RE lineEnds(QStringLiteral("[\\r\\n]+"));
    static const RE whiteSpace(QStringLiteral("\\s+"), RE::UseUnicodePropertiesOption);

    QString text = html;
    // Line breaks must be converted before the general tag step, which would turn them into spaces
    // and merge the lines.
    text.replace(lineBreak, QStringLiteral("\n"));
    text.remove(paragraphStart);
    text.replace(anyTag, QStringLiteral(" "));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // Entities are decoded after the tags are gone, so a written "&lt;b&gt;" survives as the text
    // "<b>".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));

    QStringList lines;
    for (QString piece : text.split(lineEnds)) {
        // Runs of white space shrink to one space, and lines left blank are dropped.
        piece.replace(whiteSpace, QStringLiteral(" "));
        piece = piece.trimmed();
        if (!piece.isEmpty())
            lines << piece;
    }
    return lines;
}

QStringList PosInvoiceCompany::withNifIfMissing(const QStringList& lines) const {
    QStringList out;
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            out << trimmed;
    }
    const QString taxNumber = nif.trimmed();
    if (taxNumber.isEmpty())
        return out;
    const QString wanted = taxNumber.toUpper();
    for (const QString& line : out) {
        // The number may sit anywhere in a line and in either case, so an address ending in "NIF
        // 123" prevents a second "NIF: 123".
        if (line.toUpper().contains(wanted))
            return out;
    }
    out << QStringLiteral("NIF: ") + taxNumber;
    return out;
}
