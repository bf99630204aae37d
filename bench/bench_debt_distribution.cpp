// Selecting and distributing an amount over 500 debts and writing their "Selections"
// text, next to a bare version of the same work on the same rows: the amounts parsed
// from their text into integer cents, the debts taken in their order, the amount shared
// out greedily and the same rows written. Prints figures only.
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

// "1234.56" or "-12.5" to cents; the rows hold nothing else.
qint64 bareCents(const QString& text) {
    qint64 units = 0;
    int decimals = -1;
    bool negative = false;
    for (const QChar c : text) {
        if (c == u'-') {
            negative = true;
        } else if (c == u'.') {
            decimals = 0;
        } else {
            units = units * 10 + (c.unicode() - u'0');
            if (decimals >= 0)
                ++decimals;
        }
    }
    for (int d = std::max(decimals, 0); d < 2; ++d)
        units *= 10;
    return negative ? -units : units;
}

QString bareAmount(qint64 cents) {
    const qint64 magnitude = cents < 0 ? -cents : cents;
    return (cents < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / 100) + u'.' +
           QString::number(magnitude % 100).rightJustified(2, u'0');
}

QString bareEscaped(const QString& text) { return text.toHtmlEscaped(); }

// The same selection without the client's types: skip system documents, take each debt
// in its order while the amount lasts, and write the chosen rows.
qint64 bareDistribute(const QList<Row>& rows, const QString& amount) {
    qint64 left = bareCents(amount);
    QString xml = QStringLiteral("<rows>");
    qint64 total = 0;
    for (const Row& row : rows) {
        if (left == 0)
            break;
        if (row.value(u"Sistema") == u"1")
            continue;
        const qint64 debt = bareCents(row.value(u"Valor_Divida"));
        const qint64 take = std::min(debt < 0 ? -debt : debt, left);
        if (take == 0)
            continue;
        left -= take;
        total += take;
        xml += QStringLiteral("<row Documento=\"") + bareEscaped(row.value(u"Documento")) +
               QStringLiteral("\" Sequencia=\"") + bareEscaped(row.value(u"Sequencia")) +
               QStringLiteral("\" Valor=\"") + bareAmount(debt < 0 ? -take : take) + QStringLiteral("\" Data=\"") +
               bareEscaped(row.value(u"Data")) + QStringLiteral("\"/>");
    }
    xml += QStringLiteral("</rows>");
    return total + xml.size();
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

    // The whole step of "Selecionar mais antigos" then "Processar": the selection over
    // the list, the distribution of most of the debts, the total and the XML.
    const QString amount = QStringLiteral("400.000,00");
    const auto distribute = [&rows, &amount]() -> qint64 {
        DebtSelection selection(rows);
        selection.distribute(amount);
        const QString xml = DebtReceipt::selectionsXml(selection);
        return selection.total().units() + xml.size();
    };
    const auto bare = [&rows]() -> qint64 { return bareDistribute(rows, QStringLiteral("400000.00")); };
    if (distribute() != bare()) {
        std::fprintf(stderr, "the two versions do not write the same rows\n");
        return 1;
    }

    // Runs alternate so that both versions see the same load on the machine.
    qint64 sink = 0;
    std::vector<double> distributing;
    std::vector<double> bareTimes;
    for (int run = 0; run < runs; ++run) {
        distributing.push_back(elapsedUs(distribute, &sink));
        bareTimes.push_back(elapsedUs(bare, &sink));
    }
    const double d = median(distributing);
    const double b = median(bareTimes);
    std::printf("debts: %d, runs: %d (median)\n", kDebts, runs);
    std::printf("%-44s %10s\n", "", "us");
    std::printf("%-44s %10.1f\n", "bare parse, share out and write (baseline)", b);
    std::printf("%-44s %10.1f\n", "DebtSelection distribute and Selections", d);
    std::printf("ratio (client / bare): %.2f\n", d / b);
    std::printf("(checksum %lld)\n", static_cast<long long>(sink % 1000));
    return 0;
}
