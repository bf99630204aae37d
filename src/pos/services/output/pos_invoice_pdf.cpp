/*
 * Draws a laid-out document sheet into an in-memory PDF whose single page is cut to the height of
 * its content. The paper-size build resolves a width and hands over to the width build, which
 * loads the fonts, picks narrow or wide measures and makes one sheet painter for both measuring
 * and drawing. The page layout is set twice, before measuring and again with the measured height,
 * and both must happen before painting begins, because a later layout would not change the current
 * page.
 */
#include "pos/services/output/pos_invoice_pdf.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

#include "pos/services/output/pos_document_sheet_painter.h"
#include "pos/services/output/pos_document_text_rules.h"

namespace {

constexpr qreal kPointsPerMm = 72.0 / 25.4;
constexpr qreal kTopBottom = 14;

QString registerFont(const QString& asset) {
    QFile file(QStringLiteral(":/") + asset);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("Não foi possível ler a fonte %1.").arg(asset).toStdString());
    const int id = QFontDatabase::addApplicationFontFromData(file.readAll());
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    // Qt reports data it cannot use as a font with an id of -1, and asking for the families of
    // that id gives an empty list, so both are tested before first() is called.
    if (id < 0 || families.isEmpty())
        throw std::runtime_error(QStringLiteral("A fonte %1 não é uma fonte TrueType.").arg(asset).toStdString());
    return families.first();
}

void setUp(QPdfWriter& writer, qreal width, qreal height, qreal side) {
    // At 72 dots per inch one painter unit is one point, so the widths and margins of build need
    // no scaling.
    writer.setResolution(72);
    writer.setCreator(QStringLiteral("Norvane POS"));
    // ExactMatch keeps Qt from replacing the roll size with a standard page size close to it.
    const QPageSize size(QSizeF(width / kPointsPerMm, height / kPointsPerMm), QPageSize::Millimeter,
                         QStringLiteral("Roll"), QPageSize::ExactMatch);
    writer.setPageLayout(QPageLayout(size, QPageLayout::Portrait,
                                     QMarginsF(side / kPointsPerMm, kTopBottom / kPointsPerMm, side / kPointsPerMm,
                                               kTopBottom / kPointsPerMm),
                                     QPageLayout::Millimeter));
}

}  // namespace

qreal PosInvoicePdf::pageWidth(PosInvoicePdfPaperSize paper) {
    return (paper == PosInvoicePdfPaperSize::mm80 ? 80 : 58) * kPointsPerMm;
}

PosInvoicePdf::Families PosInvoicePdf::fonts() {
    // If registering a font throws, the static stays uninitialised and the next call tries again.
    static const Families families{registerFont(QStringLiteral("assets/Roboto-Regular.ttf")),
                                   registerFont(QStringLiteral("assets/Roboto-Medium.ttf"))};
    return families;
}

QByteArray PosInvoicePdf::build(const PosInvoice& invoice, PosInvoicePdfPaperSize paper,
                                PosDocumentLanguage secondLanguage, const PosDocumentSheet::Settings& settings) {
    return build(invoice, pageWidth(paper), secondLanguage, settings);
}

QByteArray PosInvoicePdf::build(const PosInvoice& invoice, qreal pageWidth, PosDocumentLanguage secondLanguage,
                                const PosDocumentSheet::Settings& settings) {
    const Families families = fonts();
    const bool narrow = pageWidth <= kNarrowLimit;
    const qreal side = narrow ? 10 : 14;
    // An 80 mm page of about 226.8 points leaves 198.8 for content.
    const qreal contentWidth = pageWidth - 2 * side;

    PosDocumentSheetMetrics metrics = PosDocumentSheetMetrics::pdf(narrow);
    metrics.regularFamily = families.regular;
    metrics.boldFamily = families.medium;
    const PosDocumentSheetPainter sheet(
        PosDocumentSheet::build(invoice, PosDocumentSheet::Flavour::pdf, narrow, secondLanguage, settings), metrics);

    // The sheet is laid out once on the writer, which gives the page its height; the page
    // then draws what was laid out.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        setUp(writer, pageWidth, 2 * kTopBottom + 1, side);
        const qreal height = sheet.height(contentWidth, &writer);
        setUp(writer, pageWidth, height + 2 * kTopBottom + 1, side);
        writer.setTitle(PosDocumentTextRules::documentLabel(invoice));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("Não foi possível escrever o PDF.");
        painter.setRenderHint(QPainter::Antialiasing, false);
        sheet.paint(painter, QPointF(0, 0), contentWidth);
        painter.end();
    }
    // The block above has already ended the painter and destroyed the writer, so the buffer is
    // complete here.
    if (buffer.data().isEmpty())
        throw std::runtime_error("Não foi possível escrever o PDF.");
    return buffer.data();
}
