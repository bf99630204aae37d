/*
 * Turns the raw fields of an invoice into the texts its documents show, and into a file name for
 * the PDF. The functions keep no state apart from regular expressions built once, and they build
 * on each other: orElse() and rate() ask has() whether there is a value, rate() formats through
 * money(), and pdfFileName() cleans the result of documentLabel() with safeName(). Values that may
 * be missing lead to a fallback or an empty text.
 */
#include "pos/services/output/pos_document_text_rules.h"

#include <QRegularExpression>

#include "pos/models/pos_money.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "services/decimal_text.h"

using Formatter = PosInvoicePortugalTextFormatter;

bool PosDocumentTextRules::has(const QString& text) { return Formatter::hasValue(text); }

bool PosDocumentTextRules::has(const std::optional<QString>& text) { return Formatter::hasValue(text); }

QString PosDocumentTextRules::orElse(const QString& text, const QString& fallback) {
    // Only the text is trimmed; the fallback is returned exactly as given.
    return has(text) ? text.trimmed() : fallback;
}

QString PosDocumentTextRules::money(const QString& text) { return PosMoney::formatMoney(PosMoney::readMoney(text)); }

QString PosDocumentTextRules::quantity(const QString& text) {
    // Text that cannot be read as a number is shown as zero.
    const std::optional<DecimalText::Literal> number = DecimalText::read(text, DecimalText::Convention::Pos);
    if (!number)
        return QStringLiteral("0,00");
    // Three decimals, the third left out when it is a zero: 0,333 stays, 2 gives 2,00.
    QString written = DecimalText::write(*number, 3, u',');
    // Only one zero is cut, so two decimals always remain: 1,500 becomes 1,50 and not 1,5.
    if (written.endsWith(u'0'))
        written.chop(1);
    return written;
}

// A missing rate gives an empty text, so that no percent sign stands alone or after a made-up
// zero.
QString PosDocumentTextRules::rate(const QString& text) { return has(text) ? money(text) + u'%' : QString(); }

QString PosDocumentTextRules::atcud(const QString& text) {
    const QString trimmed = text.trimmed();
    // The label is recognised in any letter case, and a text that already has it keeps its own
    // spelling.
    return trimmed.toUpper().startsWith(u"ATCUD") ? trimmed : QStringLiteral("ATCUD: ") + trimmed;
}

QString PosDocumentTextRules::countryPrefix(const QString& nif) {
    const QString trimmed = nif.trimmed();
    // A Portuguese number: nine digits, blanks and dots between them allowed.
    QString digits = trimmed;
    // Only the copy used for the test loses its blanks and dots; "123 456 789" is shown as "PT 123
    // 456 789", grouped as it came.
    digits.remove(u' ').remove(u'.');
    static const QRegularExpression portuguese(QStringLiteral("^\\d{9}$"));
    if (portuguese.match(digits).hasMatch())
        return QStringLiteral("PT ") + trimmed;
    // Any other number is shown as it came: with its own country code, or none when the
    // country is unknown.
    return trimmed;
}

QString PosDocumentTextRules::customerName(const PosInvoice& invoice) {
    return PosInvoiceCustomer::normalizeName(invoice.customer.name, invoice.customer.vat);
}

QString PosDocumentTextRules::date(const QDateTime& dateTime) {
    // The day is taken in the value's own time zone, without conversion.
    return dateTime.isValid() ? dateTime.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString PosDocumentTextRules::documentNumber(const PosInvoice& invoice) {
    // The unique id wins over the document number, and a blank one counts as missing.
    if (has(invoice.uniqueId))
        return invoice.uniqueId.trimmed();
    if (invoice.documentNumber && has(*invoice.documentNumber))
        return invoice.documentNumber->trimmed();
    return {};
}

QString PosDocumentTextRules::documentTitle(const PosInvoice& invoice) {
    const QString title = invoice.title.trimmed();
    if (title.toUpper() == u"FATURA SIMPLIFICADA")
        return QStringLiteral("Fatura Simplificada");
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // Skipping empty parts guarantees that each word has a first letter to raise. "NOTA  DE
    // CRÉDITO" becomes "Nota De Crédito", and a blank title stays empty.
    QStringList words = title.toLower().split(blanks, Qt::SkipEmptyParts);
    for (QString& word : words)
        word[0] = word[0].toUpper();
    return words.join(u' ');
}

QStringList PosDocumentTextRules::companyHeaderLines(const PosInvoice& invoice) {
    const QStringList lines = invoice.company.displayHeaderLines();
    // The result has at least one line: the company name stands in for missing header lines, and a
    // fixed word for a missing name.
    return lines.isEmpty() ? QStringList{orElse(invoice.company.name, QStringLiteral("Empresa"))} : lines;
}

bool PosDocumentTextRules::isDeliveryNote(const PosInvoice& invoice) {
    return invoice.documentType.trimmed().toUpper() == u"TL";
}

// Prefers the same fields in the same order as documentNumber(), but ends with the title, so a
// document without any number still has a label.
QString PosDocumentTextRules::documentLabel(const PosInvoice& invoice) {
    if (const QString id = invoice.uniqueId.trimmed(); !id.isEmpty())
        return id;
    if (invoice.documentNumber) {
        if (const QString number = invoice.documentNumber->trimmed(); !number.isEmpty())
            return number;
    }
    return invoice.title.trimmed();
}

QString PosDocumentTextRules::safeName(const QString& label, const QString& fallback) {
    static const QRegularExpression unsafe(QStringLiteral("[^a-zA-Z0-9_-]+"));
    static const QRegularExpression underscores(QStringLiteral("_+"));
    static const QRegularExpression ends(QStringLiteral("^_|_$"));
    QString name = label;
    // The order matters: a new underscore can land beside one already in the label, so runs are
    // merged next, and then at most one is left to remove at each end. "FT _A/12 " goes through
    // "FT__A_12_" and "FT_A_12_" to "FT_A_12". Accented letters are replaced too.
    name.replace(unsafe, QStringLiteral("_"));
    name.replace(underscores, QStringLiteral("_"));
    name.remove(ends);
    // A label made up only of replaced characters ends up empty here and gives way to the
    // fallback.
    return name.isEmpty() ? fallback : name;
}

QString PosDocumentTextRules::pdfFileName(const PosInvoice& invoice) {
    return QStringLiteral("pos_") + safeName(documentLabel(invoice)) + QStringLiteral(".pdf");
}
