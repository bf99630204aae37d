#pragma once

#include <QByteArray>
#include <QString>

#include "pos/models/pos_document_language.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/output/pos_document_sheet.h"

// The paper widths of a roll PDF.
enum class PosInvoicePdfPaperSize { mm58, mm80 };

// A document as a PDF shaped like a till roll: one page as wide as the paper and as tall
// as the document, with the Roboto regular and medium faces of the application assets
// embedded and the QR code drawn as vector squares. The content is the document sheet of
// the on-screen paper in its PDF flavour. Built in two passes: the first measures the
// content, the second writes the page at that height.
class PosInvoicePdf {
public:
    static constexpr qreal kNarrowLimit = 165.5748031496063;  // points; 58 mm and below is narrow

    // The page width in points: 80 or 58 mm at 72/25.4 points a millimetre.
    static qreal pageWidth(PosInvoicePdfPaperSize paper);

    // The bytes of the PDF file. A font asset that cannot be loaded, or a writer that
    // fails, throws std::runtime_error with the text to show.
    static QByteArray build(const PosInvoice& invoice, PosInvoicePdfPaperSize paper,
                            PosDocumentLanguage secondLanguage, const PosDocumentSheet::Settings& settings);
    // The same for a page of any width (points).
    static QByteArray build(const PosInvoice& invoice, qreal pageWidth, PosDocumentLanguage secondLanguage,
                            const PosDocumentSheet::Settings& settings);

    // The families of the two embedded faces, registered once from the assets; throws when
    // an asset cannot be read.
    struct Families {
        QString regular;
        QString medium;
    };
    static Families fonts();

private:
    PosInvoicePdf() = delete;
};
