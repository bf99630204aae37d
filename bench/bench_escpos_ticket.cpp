// Building the ESC/POS bytes of a 58 mm ticket next to a bare encoder of the same ticket:
// both start from the invoice and build the same 32-column fiscal text
// (PosInvoicePortugalTextFormatter::format); the bare one then turns each line into
// Windows-1252 by a table and adds the raw printer commands (initialise, code page,
// alignment, emphasis, the QR symbol, the cut). Prints figures only.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_timing.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos/services/output/thermal_invoice_ticket.h"

namespace {

PosInvoice makeInvoice() {
    PosInvoice in;
    in.company = {QStringLiteral("Restaurante Sol Nascente, Lda"), QStringLiteral("Rua da Praia 12, Faro"),
                  QStringLiteral("500000000"), QString()};
    in.customer = {QStringLiteral("Jo\u00e3o Concei\u00e7\u00e3o"), QStringLiteral("123456789")};
    for (int i = 0; i < 3; ++i) {
        // The first field comes out as "001" to "003". The amounts are text that nothing here adds
        // up: three items of 10,00 must be kept by hand in step with 24,39 + 5,61 = 30,00 below
        // and with the QR data.
        in.items.append({QStringLiteral("%1").arg(i + 1, 3, 10, QChar(u'0')),
                         QStringLiteral("Pr\u00e9-pago n.\u00ba %1 com a\u00e7\u00facar").arg(i),
                         QStringLiteral("2"), QStringLiteral("5,00"), QStringLiteral("23"),
                         QStringLiteral("10,00"), QString(), QString()});
    }
    in.items[0].detail = QStringLiteral("sem gelo");
    in.taxSummaries = {{QStringLiteral("23"), QString(), QStringLiteral("24,39"), QStringLiteral("5,61")}};
    in.title = QStringLiteral("FATURA SIMPLIFICADA");
    in.documentType = QStringLiteral("FS");
    in.uniqueId = QStringLiteral("FS A/123");
    in.date = QDateTime(QDate(2024, 3, 5), QTime(14, 22, 10));
    in.netSubtotal = QStringLiteral("24,39");
    in.taxes = QStringLiteral("5,61");
    in.total = QStringLiteral("30,00");
    in.atcud = QStringLiteral("JFQ4-123");
    in.qrData =
        QStringLiteral("A:500000000*B:123456789*C:PT*D:FS*E:N*F:20240305*G:FS A/123*H:JFQ4-123*O:30,00");
    return in;
}

PosFiscalTextSettings settings() { return {QStringLiteral("9999/AT"), QStringLiteral("Volte sempre!")}; }

// The ESC/POS bytes of the 58 mm ticket, its fiscal text included.
qsizetype escPosBytes(const PosInvoice& in) {
    // Language and settings must be those that bareTicket gives the formatter, or the two would
    // encode different texts.
    return ThermalInvoiceTicket::build(in, PrinterPaperSize::mm58, PosDocumentLanguage::none, settings())
        .size();
}

// Windows-1252 by hand: Latin-1 where it agrees, the 0x80-0x9F letters from a table.
QByteArray windows1252(const QString& text) {
    // Index i stands for byte 0x80 + i, and 0 marks a byte without a character: 0x2026 at index 5
    // becomes 0x85.
    static const char16_t high[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                      0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char byte = '?';
        // U+0080 to U+009F are left out because Windows-1252 puts other characters at those bytes.
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            byte = char(u);
        } else {
            for (int i = 0; i < 32; ++i) {
                if (high[i] == u && u != 0)
                    byte = char(0x80 + i);
            }
        }
        bytes.append(byte);
    }
    return bytes;
}

qsizetype bareTicket(const PosInvoice& in) {
    const QStringList lines = PosInvoicePortugalTextFormatter::format(in, PosDocumentLanguage::none, settings());
    QByteArray bytes("\x1b@\x1bt\x10", 5);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // A leading space is taken as the sign of a centred line. Alignment is sent anew for each
        // line, so none depends on the line before it.
        const bool centred = lines[i].startsWith(u' ');
        // The literals are split because a hex escape takes in every hex digit after it, here the
        // `a`. The explicit length keeps the zero byte of the second command, where a plain
        // literal would end.
        bytes += centred ? QByteArray("\x1b" "a\x01", 3) : QByteArray("\x1b" "a\x00", 3);
        const bool emphasised = lines[i].contains(u"TOTAL");
        if (emphasised)
            bytes += QByteArray("\x1b" "E\x01", 3);
        bytes += windows1252(lines[i]);
        bytes += '\n';
        // Emphasis lasts until it is switched off, so without this the lines after a "TOTAL" would
        // be bold too.
        if (emphasised)
            bytes += QByteArray("\x1b" "E\x00", 3);
    }
    const QByteArray qr = in.qrData.value_or(QString()).toLatin1();
    // The length counts the three bytes "1P0" along with the data and goes out low byte first. The
    // 78 characters from makeInvoice give 81, sent as 81 and 0; 300 characters would give 303,
    // sent as 47 and 1.
    const int length = int(qr.size()) + 3;
    // Each of these commands states how many bytes follow its two length bytes: 4 for "1A2" and a
    // zero, 3 for the others of fixed size. 1P0 stores the data and 1Q0 prints the symbol, so the
    // settings and the data must come before 1Q0.
    bytes += QByteArray("\x1d(k\x04\x00" "1A2\x00", 9);
    bytes += QByteArray("\x1d(k\x03\x00" "1C\x06", 8);
    bytes += QByteArray("\x1d(k\x03\x00" "1E1", 8);
    bytes += QByteArray("\x1d(k", 3) + char(length % 256) + char(length / 256) + QByteArray("1P0", 3) + qr;
    bytes += QByteArray("\x1d(k\x03\x00" "1Q0", 8);
    // The line feeds move the end of the ticket on before GS V cuts the paper.
    bytes += QByteArray("\n\n\n\x1dV\x00", 6);
    return bytes.size();
}

double elapsedUs(const std::function<qsizetype()>& f, int repeat) {
    return BenchTiming::nanosecondsPerCall(f, repeat) / 1e3;
}

using BenchTiming::median;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const PosInvoice invoice = makeInvoice();
    const qsizetype lineCount =
        PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none, settings()).size();
    const int repeat = 2000;
    const int runs = 15;

    // Runs alternate so that both builds see the same load on the machine.
    std::vector<double> bareTimes;
    std::vector<double> bytesTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(elapsedUs([&] { return bareTicket(invoice); }, repeat));
        bytesTimes.push_back(elapsedUs([&] { return escPosBytes(invoice); }, repeat));
    }
    const double bare = median(bareTimes);
    const double bytes = median(bytesTimes);

    std::printf("ticket: %lld lines of %d columns, %lld ESC/POS bytes (bare %lld); median of %d runs of %d builds\n",
                static_cast<long long>(lineCount), PosInvoicePortugalTextFormatter::kWidth,
                static_cast<long long>(escPosBytes(invoice)), static_cast<long long>(bareTicket(invoice)), runs,
                repeat);
    std::printf("%-44s %12s\n", "", "us/ticket");
    std::printf("%-44s %12.1f\n", "fiscal text, bare Windows-1252 and commands", bare);
    std::printf("%-44s %12.1f\n", "ESC/POS bytes, 58 mm (fiscal text included)", bytes);
    // Both times include the fiscal text, which pulls the ratio towards 1: with 20 us of text,
    // encoders taking 5 and 10 us would show 30 / 25 = 1.20, not 2.
    std::printf("ratio (ESC/POS / bare): %.2f\n", bytes / bare);
    return 0;
}
