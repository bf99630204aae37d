#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "pos/models/pos_invoice.h"

// The text rules that the on-screen paper and the roll PDF of a document share: how
// amounts, rates, dates, the title, the number and the header of a document read there.
// The detail cleaning and the issuer rules are those of the fiscal ticket text.
class PosDocumentTextRules {
public:
    // The mark of a second copy, printed under the title of every rendering.
    static QString secondCopyMark() { return QStringLiteral("2.\u00aa via"); }

    // Present and not empty once cleaned (PosInvoicePortugalTextFormatter::cleanDetail).
    static bool has(const QString& text);
    static bool has(const std::optional<QString>& text);
    // The trimmed text when has(text), else the fallback.
    static QString orElse(const QString& text, const QString& fallback);
    // Two decimals with a decimal comma and no thousands separator ("1.234,5" gives
    // "1234,50", "abc" gives "0,00").
    static QString money(const QString& text);
    // A quantity keeps its decimals, up to three: two at least ("2" gives "2,00", "1,5"
    // "1,50"), a third when it has one ("0,333"); more are rounded to three.
    static QString quantity(const QString& text);
    // money(text) + "%" when has(text), else empty.
    static QString rate(const QString& text);
    // The text unchanged when it starts with "ATCUD" (any case), else "ATCUD: " + text.
    static QString atcud(const QString& text);
    // "PT " + a Portuguese number (nine digits); any other number as it came, with its
    // own country code or none ("ESB12345674", "PT 123456789").
    static QString countryPrefix(const QString& nif);
    static QString customerName(const PosInvoice& invoice);
    // yyyy-MM-dd; empty for an unknown date.
    static QString date(const QDateTime& dateTime);
    // The unique id, else the document number, when they have a value; else empty.
    static QString documentNumber(const PosInvoice& invoice);
    // "Fatura Simplificada" for a simplified invoice, else the title with each word
    // capitalised ("fatura   RECIBO" gives "Fatura Recibo").
    static QString documentTitle(const PosInvoice& invoice);
    // The issuer's header lines, or "Empresa" alone when it has none.
    static QStringList companyHeaderLines(const PosInvoice& invoice);
    static bool isDeliveryNote(const PosInvoice& invoice);

    // The label a shared file is named after: the unique id, else the document number,
    // else the title (each trimmed).
    static QString documentLabel(const PosInvoice& invoice);
    // A label reduced to ASCII letters, digits, "_" and "-" ("FS A/12" gives "FS_A_12"),
    // or `fallback` when nothing is left.
    static QString safeName(const QString& label, const QString& fallback = QStringLiteral("documento"));
    // "pos_" + the safe label + ".pdf".
    static QString pdfFileName(const PosInvoice& invoice);

private:
    PosDocumentTextRules() = delete;
};
