// Building the ESC/POS bytes of a 40-line 58 mm ticket next to building its 32-column
// fiscal text alone (PosInvoicePortugalTextFormatter::format); the ESC/POS figure includes
// building that text. Prints figures only.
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

// The 32-column text alone, as the ticket prints it.
qsizetype textAlone(const PosInvoice& in) {
    qsizetype n = 0;
    for (const QString& line :
         PosInvoicePortugalTextFormatter::format(in, PosDocumentLanguage::none, settings()))
        n += line.size();
    return n;
}

// The ESC/POS bytes of the 58 mm ticket, its fiscal text included.
qsizetype escPosBytes(const PosInvoice& in) {
    return ThermalInvoiceTicket::build(in, PrinterPaperSize::mm58, PosDocumentLanguage::none, settings())
        .size();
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
    std::vector<double> textTimes;
    std::vector<double> bytesTimes;
    for (int i = 0; i < runs; ++i) {
        textTimes.push_back(elapsedUs([&] { return textAlone(invoice); }, repeat));
        bytesTimes.push_back(elapsedUs([&] { return escPosBytes(invoice); }, repeat));
    }
    const double text = median(textTimes);
    const double bytes = median(bytesTimes);

    std::printf("ticket: %lld lines of %d columns, %lld ESC/POS bytes; median of %d runs of %d builds\n",
                static_cast<long long>(lineCount), PosInvoicePortugalTextFormatter::kWidth,
                static_cast<long long>(escPosBytes(invoice)), runs, repeat);
    std::printf("%-40s %12s\n", "", "us/ticket");
    std::printf("%-40s %12.1f\n", "32-column text alone (baseline)", text);
    std::printf("%-40s %12.1f\n", "ESC/POS bytes, 58 mm (text included)", bytes);
    std::printf("ratio (ESC/POS / text): %.2f\n", bytes / text);
    return 0;
}
