// The roll PDF of an 80 mm ticket of 40 and of 200 lines (PosInvoicePdf::build: the sheet
// laid out in two passes, vector QR, two embedded faces) next to a bare QPdfWriter page
// that draws the same lines with the same two faces, one drawText a line, and the same QR
// symbol encoded and drawn module by module as rectangles. Prints figures only; with a
// path argument it also writes the 40-line roll PDF there.
#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_timing.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/output/pos_document_sheet.h"
#include "pos/services/output/pos_invoice_pdf.h"
#include "pos/services/output/pos_qr_code.h"

namespace {

// Only the item list grows with `items`; the totals, the tax summary and the QR text stay fixed,
// so 24,39 + 5,61 = 30,00 matches the lines only at three items of 10,00. Both ticket lengths thus
// carry the same QR payload.
PosInvoice makeInvoice(int items) {
    PosInvoice in;
    in.company = {QStringLiteral("Restaurante Sol Nascente, Lda"), QStringLiteral("Rua da Praia 12, Faro"),
                  QStringLiteral("500000000"), QString()};
    in.customer = {QStringLiteral("Jo\u00e3o Concei\u00e7\u00e3o"), QStringLiteral("123456789")};
    for (int i = 0; i < items; ++i) {
        // Codes are one-based and zero-padded to three digits, descriptions count from zero: i = 0
        // gives "001" and "n.º 0". The changing number keeps the item texts from being identical.
        in.items.append({QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0')),
                         QStringLiteral("Pr\u00e9-pago n.\u00ba %1 com a\u00e7\u00facar").arg(i), QStringLiteral("2"),
                         QStringLiteral("5,00"), QStringLiteral("23"), QStringLiteral("10,00"), QString(), QString()});
    }
    in.taxSummaries = {{QStringLiteral("23"), QString(), QStringLiteral("24,39"), QStringLiteral("5,61")}};
    in.title = QStringLiteral("FATURA SIMPLIFICADA");
    in.documentType = QStringLiteral("FS");
    in.uniqueId = QStringLiteral("FS A/123");
    in.date = QDateTime(QDate(2024, 3, 5), QTime(14, 22, 10));
    in.netSubtotal = QStringLiteral("24,39");
    in.taxes = QStringLiteral("5,61");
    in.total = QStringLiteral("30,00");
    in.atcud = QStringLiteral("JFQ4-123");
    in.qrData = QStringLiteral("A:500000000*B:123456789*C:PT*D:FS*E:N*F:20240305*G:FS A/123*H:JFQ4-123*O:30,00");
    in.certification = QStringLiteral("Processado por programa certificado");
    return in;
}

// Shared by `rollPdf`, `ticketOf` and the PDF written in `main`, so the lines handed to the bare
// page come from a sheet built with the same settings as the timed one.
const PosDocumentSheet::Settings kSettings{QStringLiteral("9999/AT"), QStringLiteral("Volte sempre!")};

// The byte count serves as the positive result that `nanosecondsPerCall` adds up; a sum of zero
// would end the program.
qsizetype rollPdf(const PosInvoice& in) {
    return PosInvoicePdf::build(in, PosInvoicePdfPaperSize::mm80, PosDocumentLanguage::none, kSettings).size();
}

// The same lines on one page of the same size, bold lines in the medium face, and the QR.
qsizetype barePage(const QList<std::pair<QString, bool>>& lines, const QString& qrText) {
    const PosInvoicePdf::Families families = PosInvoicePdf::fonts();
    QBuffer buffer;
    // The writer needs an open device, and the buffer must outlive both writer and painter, hence
    // the inner scope below.
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dpi one painter unit is one point, so the offsets below are in points while the
        // page size and margins are in millimetres.
        writer.setResolution(72);
        // The height follows the line count: 40 lines give 40 * 4.2 + 60 = 228 mm. A text step of
        // 11.5 points is about 4.06 mm, so 4.2 covers it, and the 60 mm leave room for the margins
        // and the 30 mm QR.
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(80, lines.size() * 4.2 + 60), QPageSize::Millimeter),
                                         QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
        QPainter painter(&writer);
        QFont regular(families.regular);
        regular.setPointSizeF(8.8);
        QFont medium(families.medium);
        medium.setPointSizeF(8.8);
        medium.setWeight(QFont::Medium);
        // `drawText` with a point takes the baseline, so starting at 0 would put the first line's
        // glyphs above the printable area.
        qreal y = 10;
        for (const auto& [text, bold] : lines) {
            painter.setFont(bold ? medium : regular);
            painter.drawText(QPointF(0, y), text);
            y += 11.5;
        }
        const PosQrCode qr = PosQrCode::encode(qrText);
        // The symbol is 85 points wide whatever its module count: 25 modules would be 3.4 points
        // each.
        const qreal module = 85.0 / qr.width();
        // Without this the default pen would outline each rectangle and make the dark modules
        // larger than their cells.
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        for (int row = 0; row < qr.width(); ++row) {
            for (int column = 0; column < qr.width(); ++column) {
                if (qr.dark(column, row))
                    painter.drawRect(QRectF(40 + column * module, y + row * module, module, module));
            }
        }
    }
    // Read only after the scope has closed: the painter, declared last, ends first and completes
    // the PDF while the writer and buffer still exist.
    return buffer.data().size();
}

// Items until the sheet holds `target` lines of text, and those lines.
std::pair<PosInvoice, QList<std::pair<QString, bool>>> ticketOf(int target) {
    // Builds a whole sheet for 1, 2, 3... items and stops at the first that reaches `target`. The
    // result can exceed it when an item adds several rows, and falls short if `target` - 1 items
    // are not enough.
    PosInvoice invoice;
    QList<std::pair<QString, bool>> lines;
    for (int items = 1; items < target; ++items) {
        invoice = makeInvoice(items);
        const PosDocumentSheet sheet = PosDocumentSheet::build(invoice, PosDocumentSheet::Flavour::pdf, false,
                                                               PosDocumentLanguage::none, kSettings);
        // Each attempt lays out the full ticket again, so lines kept from the previous one would
        // be counted twice.
        lines.clear();
        for (const PosDocumentSheet::Block& block : sheet.blocks) {
            if (block.kind != PosDocumentSheet::Kind::row)
                continue;
            QStringList cells;
            for (const PosDocumentSheet::Cell& cell : block.cells)
                cells.append(cell.text);
            // The first cell decides the face for the whole joined line, which relies on a row
            // block having at least one cell. Body, small and footer roles use the regular face,
            // all others the medium one.
            const PosDocumentSheet::Role role = block.cells.first().role;
            lines.append({cells.join(QStringLiteral("  ")), role != PosDocumentSheet::Role::body &&
                                                                 role != PosDocumentSheet::Role::small &&
                                                                 role != PosDocumentSheet::Role::footer});
        }
        if (lines.size() >= target)
            break;
    }
    return {invoice, lines};
}

// Average milliseconds per call: 3,200,000 ns becomes 3.2.
double elapsedMs(const std::function<qsizetype()>& f, int repeat) {
    return BenchTiming::nanosecondsPerCall(f, repeat) / 1e6;
}

using BenchTiming::median;

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // An odd count makes the median a measured value, the sixth of eleven once sorted.
    const int runs = 11;
    std::printf("%-8s %8s %12s %12s %8s %12s %12s\n", "lines", "items", "bare ms", "roll ms", "ratio",
                "bare us/ln", "roll us/ln");
    for (const int target : {40, 200}) {
        const auto [invoice, lines] = ticketOf(target);
        const QString qrText = invoice.qrData.value_or(QString());
        if (argc > 1 && target == 40) {
            QFile out(QString::fromLocal8Bit(argv[1]));
            if (out.open(QIODevice::WriteOnly))
                out.write(PosInvoicePdf::build(invoice, PosInvoicePdfPaperSize::mm80, PosDocumentLanguage::none, kSettings));
        }
        rollPdf(invoice);  // fonts registered, caches warm
        barePage(lines, qrText);

        // The longer ticket has more to draw per call, so it gets fewer calls per sample: 5
        // against 20.
        const int repeat = target > 100 ? 5 : 20;
        std::vector<double> bareTimes;
        std::vector<double> rollTimes;
        // Bare and roll samples alternate, so a slow drift of the machine affects both sides
        // rather than one.
        for (int i = 0; i < runs; ++i) {
            bareTimes.push_back(elapsedMs([&] { return barePage(lines, qrText); }, repeat));
            rollTimes.push_back(elapsedMs([&] { return rollPdf(invoice); }, repeat));
        }
        const double bare = median(bareTimes);
        const double roll = median(rollTimes);
        // The first column is the line count reached, not `target`. The per-line figures divide
        // the whole page cost, QR included, by it: 8 ms over 40 lines prints as 200.0 us.
        std::printf("%-8lld %8lld %12.2f %12.2f %8.2f %12.1f %12.1f\n", static_cast<long long>(lines.size()),
                    static_cast<long long>(invoice.items.size()), bare, roll, roll / bare,
                    bare * 1000.0 / lines.size(), roll * 1000.0 / lines.size());
    }
    std::printf("(median of %d runs; bare: a QPdfWriter page, one drawText a line, the QR as rectangles)\n", runs);
    return 0;
}
