/*
 * Shows a document as a white sheet of paper with a soft shadow, using the same painter for
 * measuring and for drawing. The constructor builds the sheet's blocks, picks the fonts and
 * creates the painter, then fixes the widget's size from the height that the painter measures.
 * Painting uses the same margins and content width as the measurement, so the two must change
 * together.
 */
#include "pos/screen/documents/pos_document_paper.h"

#include <QPainter>
#include <QPainterPath>

#include "pos/services/output/pos_document_sheet_painter.h"
#include "pos/services/output/pos_invoice_pdf.h"
#include "services/base/norvane_log.h"

namespace {

// Extra room to the right of the sheet and below it; `sizeHint` adds it and `paintEvent` takes it
// off the height again.
constexpr int kShadow = 6;
constexpr qreal kTop = 24;
constexpr qreal kBottom = 26;

}  // namespace

PosDocumentPaper::PosDocumentPaper(PosInvoice invoice, bool narrow, PosDocumentLanguage secondLanguage,
                                   PosDocumentSheet::Settings settings, QWidget* parent)
    : QWidget(parent),
      m_narrow(narrow),
      m_language(secondLanguage),
      m_sheet(PosDocumentSheet::build(invoice, PosDocumentSheet::Flavour::paper, narrow, secondLanguage, settings)) {
    setObjectName(QStringLiteral("documentPaper"));
    PosDocumentSheetMetrics metrics = PosDocumentSheetMetrics::paper(narrow);
    try {
        const PosInvoicePdf::Families families = PosInvoicePdf::fonts();
        metrics.regularFamily = families.regular;
        metrics.boldFamily = families.regular;  // the screen has every weight of the family
    } catch (const std::exception&) {
        qCWarning(lcOutput).noquote()
            << "document fonts not loaded, the default family used:" << NorvaneLog::currentFailure();
        // Without the assets the paper keeps the default family; the PDF reports the fault.
        metrics.regularFamily = metrics.boldFamily = font().family();
    }
    // Must come before `setFixedSize`, because `sizeHint` measures through the painter.
    m_painter = std::make_unique<PosDocumentSheetPainter>(m_sheet, metrics);
    setFixedSize(sizeHint());
}

PosDocumentPaper::~PosDocumentPaper() = default;

QSize PosDocumentPaper::sizeHint() const {
    const qreal content = m_painter->height(kWidth - 2 * sideMargin(), this);
    // Rounded up so that the last line is not cut: a content height of 400.2 gives 24 + 400.2 + 26
    // = 450.2, so 451, plus 6 for the shadow makes 457.
    return QSize(kWidth + kShadow, int(std::ceil(kTop + content + kBottom)) + kShadow);
}

void PosDocumentPaper::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(0, 0, kWidth, height() - kShadow);
    // Six faint layers overlap, so the shadow is darkest beside the sheet. The first is moved by
    // (3, 6) with radius 9, the last by (0.5, 1) with radius 4.
    for (int i = kShadow; i > 0; --i) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(sheet.translated(i / 2.0, i), 3 + i, 3 + i);
    }
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(sheet, 3, 3);
    painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter->paint(painter, QPointF(sideMargin(), kTop), kWidth - 2 * sideMargin());
}
