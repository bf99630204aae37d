// Selecting and distributing an amount over 500 debts and writing their "Selections"
// text, next to summing the same 500 amounts as plain integers. Prints figures only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "services/debt_selection.h"
#include "services/finance/debt_receipt.h"

namespace {

constexpr int kDebts = 500;

QList<Row> makeDebts() {
    QList<Row> rows;
    rows.reserve(kDebts);
    for (int i = 0; i < kDebts; ++i) {
        const qint64 cents = 1000 + (i * 7919) % 250000;
        rows.append(Row{{QStringLiteral("Documento"), QString::number(20000 + i)},
                        {QStringLiteral("Sequencia"), QString::number(i % 3)},
                        {QStringLiteral("Data_Vencimento"), QStringLiteral("2026-%1-15").arg(1 + i % 12, 2, 10, QLatin1Char('0'))},
                        {QStringLiteral("Data_Documento"), QStringLiteral("2026-01-01")},
                        {QStringLiteral("Data"), QStringLiteral("2026-01-01")},
                        {QStringLiteral("Valor_Divida"), debtDecimal(Money::fromUnits(cents))},
                        {QStringLiteral("Sistema"), i % 17 == 0 ? QStringLiteral("1") : QStringLiteral("0")}});
    }
    return rows;
}

double elapsedUs(const std::function<qint64()>& f, qint64* sink) {
    QElapsedTimer timer;
    timer.start();
    *sink += f();
    return double(timer.nsecsElapsed()) / 1e3;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = 41;
    const QList<Row> rows = makeDebts();
    std::vector<qint64> plain;
    for (const Row& row : rows)
        plain.push_back(debtCents(row.value(u"Valor_Divida")).units());

    // The whole step of "Selecionar mais antigos" then "Processar": the selection over
    // the list, the distribution of most of the debts, the total and the XML.
    const auto distribute = [&rows]() -> qint64 {
        DebtSelection selection(rows);
        selection.distribute(QStringLiteral("400.000,00"));
        const QString xml = DebtReceipt::selectionsXml(selection);
        return selection.total().units() + xml.size();
    };
    const auto sum = [&plain]() -> qint64 {
        qint64 total = 0;
        for (const qint64 cents : plain)
            total += cents;
        return total;
    };

    qint64 sink = 0;
    std::vector<double> distributing;
    std::vector<double> summing;
    for (int run = 0; run < runs; ++run) {
        distributing.push_back(elapsedUs(distribute, &sink));
        summing.push_back(elapsedUs(sum, &sink));
    }
    const double d = median(distributing);
    const double s = std::max(median(summing), 0.001);
    std::printf("debts: %d, runs: %d (median)\n", kDebts, runs);
    std::printf("select, distribute and write Selections: %.1f us\n", d);
    std::printf("sum of the plain integers:               %.3f us\n", s);
    std::printf("ratio:                                   %.0f\n", d / s);
    std::printf("(checksum %lld)\n", static_cast<long long>(sink % 1000));
    return 0;
}
