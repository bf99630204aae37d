#pragma once

#include <QString>
#include <QStringList>

// The issuer of a printed document.
struct PosInvoiceCompany {
    QString name{};
    QString address{};
    QString nif{};         // tax number
    QString headerHtml{};  // the issuer header as the back office keeps it, possibly HTML

    // The header lines as printed: the lines of the header when it has any, else the name
    // and the address followed by "NIF: " and the tax number unless a line already holds it.
    QStringList displayHeaderLines() const;

    friend bool operator==(const PosInvoiceCompany&, const PosInvoiceCompany&) = default;

private:
    // Paragraphs and line breaks become lines; other tags blanks; the usual entities
    // decoded; white space collapsed; empty lines dropped.
    static QStringList htmlToLines(const QString& html);
    QStringList withNifIfMissing(const QStringList& lines) const;
};
