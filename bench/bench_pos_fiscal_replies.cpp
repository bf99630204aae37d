// Reading the fiscal data and the VAT summary of large replies at two sizes, ten times
// apart (the document carried as text inside the result, as the back office sends it).
// Linear reading keeps the ratio near 10. Prints figures only.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_timing.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/parsers/pos_iva_parser.h"
#include "services/norvane_service.h"

namespace {

QString carried(const QString& document) {
    return QStringLiteral("<Envelope><Body><Resp><Result>%1</Result></Resp></Body></Envelope>")
        .arg(NorvaneService::xmlText(document));
}

// Fiscal data: rows of the same fields and as many fields of names of their own.
QString fiscalReply(int count) {
    QString document = QStringLiteral("<NewDataSet>");
    for (int i = 0; i < count; ++i)
        document += QStringLiteral("<Table><Total>0,00</Total><Valor_%1>%1</Valor_%1></Table>").arg(i);
    document += QStringLiteral("</NewDataSet>");
    return carried(document);
}

QString vatReply(int count) {
    QString document = QStringLiteral("<NewDataSet>");
    for (int i = 0; i < count; ++i)
        document +=
            QStringLiteral("<Table><Imposto>IVA</Imposto><Taxa>%1</Taxa><Valor>1,00</Valor></Table>").arg(i);
    document += QStringLiteral("</NewDataSet>");
    return carried(document);
}

double readMs(const std::function<qsizetype()>& read) {
    std::vector<double> times;
    for (int run = 0; run < 5; ++run)
        times.push_back(BenchTiming::nanosecondsPerCall(read, 1) / 1e6);
    return BenchTiming::median(times);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int small = 2000, large = 20000;
    std::printf("%-32s %12s %12s %18s\n", "reply", "2000 (ms)", "20000 (ms)", "ratio (10 = linear)");
    const auto row = [](const char* name, const std::function<QString(int)>& make,
                        const std::function<qsizetype(const QString&)>& read) {
        const QString a = make(small), b = make(large);
        const double msA = readMs([&] { return read(a); });
        const double msB = readMs([&] { return read(b); });
        std::printf("%-32s %12.1f %12.1f %18.1f\n", name, msA, msB, msB / std::max(msA, 0.001));
    };
    row("fiscal data", fiscalReply, [](const QString& text) { return PosFiscalParser::parse(text).fields.size(); });
    row("VAT summary", vatReply, [](const QString& text) { return PosIvaParser::parse(text).size(); });
    return 0;
}
