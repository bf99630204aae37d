#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/output/pos_fiscal_text_settings.h"

// The text of a Portuguese fiscal ticket: the lines of one printable document, at most 32
// characters each, in the order a 58 mm printer prints them; and the certification and
// tax-authority footers that every rendering of a document shares, for any width. No
// amount ever loses a digit: where a value does not fit its cell, its label gives way or
// the line grows past 32 columns.
class PosInvoicePortugalTextFormatter {
public:
    static constexpr int kWidth = 32;
    // The line that stands for the fiscal QR code.
    static QString qrPlaceholder() { return QStringLiteral("__POS_INVOICE_QR_CODE__"); }

    // What a line of the ticket is, so that a printer can style it without guessing from
    // its text.
    enum class LineKind {
        Text,
        Rule,
        QrCode,  // the placeholder line
        Total,   // the first line of the total block ("TOTAL" and the amount in EUR)
    };
    struct Line {
        QString text;
        LineKind kind = LineKind::Text;
        friend bool operator==(const Line&, const Line&) = default;
    };

    // The ticket's lines with their kinds; `language` none is Portuguese only, any other
    // adds the second language's labels.
    static QList<Line> formatLines(const PosInvoice& invoice, PosDocumentLanguage language,
                                   const PosFiscalTextSettings& settings);
    // The same lines as text.
    static QStringList format(const PosInvoice& invoice, PosDocumentLanguage language,
                              const PosFiscalTextSettings& settings);

    // Refuses, with PosStateError "Impressao fiscal bloqueada: ...", a document that is no
    // table preview when it is a Portuguese fiscal document (QR data starting "A:") whose
    // identifying data is incomplete (naming what is missing), when its QR text does not
    // fit a QR symbol, or when it carries money (no delivery note) and its Subtotal and
    // IVA differ from its TOTAL by more than 0,01.
    static void validateFiscalPrint(const PosInvoice& invoice);

    // "Processado por programa" (after the document hash's four characters and a hyphen
    // when the hash is known) and "Certificado n.º " with the certificate number, each
    // centred on `width` and cut to it.
    static QStringList footerCertificationLines(int width, const QString& softwareCertificate,
                                                const QString& hash = {});
    // The four characters of a document hash that its certification line shows: those at
    // positions 1, 11, 21 and 31, or the hash itself when it is only four characters;
    // empty for any other text.
    static QString hashCharacters(const QString& hash);
    // "Enviado para a AT às" with the submission time found in `text`: one centred line
    // when `singleLine`, else that phrase and the time on a line of its own.
    static QStringList footerAtSubmissionLines(const QString& text, int width, bool singleLine = false);

    // The helpers that the other renderings of a document share with this text.
    static QString cleanDetail(const QString& text);
    static bool hasValue(const QString& text);
    static bool hasValue(const std::optional<QString>& text);
    static QString atcudLine(const QString& atcud);
    static QString formatDate(const QDateTime& issuedAt);  // dd/MM/yyyy; empty when unknown
    static QString documentTitle(const PosInvoice& invoice);
    static QString documentLabel(const PosInvoice& invoice);
    static QString customerName(const PosInvoice& invoice);
    static bool shouldShowTableNumber(const QString& table);
    static QString emitterName(const PosInvoice& invoice);
    static bool looksLikeCompanyCode(const QString& name);
    static bool isDeliveryNote(const PosInvoice& invoice);
    static bool isTablePreview(const PosInvoice& invoice);
    static bool isCreditNote(const PosInvoice& invoice);
    // The second language's text of a label key; empty when there is none, it is blank or
    // it equals the Portuguese word ignoring case.
    static QString translatedLabel(PosDocumentLanguage language, const QString& key, const QString& portuguese);

private:
    PosInvoicePortugalTextFormatter() = delete;

    static void requireIdentity(const PosInvoice& invoice);
    static void requireTotalsAddUp(const PosInvoice& invoice);
};
