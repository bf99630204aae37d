// Reading the rows of large point-of-sale replies at two sizes, ten times apart: plain
// rows, rows carried as text inside the result, and one row under as many nested
// elements. Linear reading keeps the time per row about the same at both sizes. Prints
// figures only.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench_timing.h"
#include "pos/services/parsers/pos_soap_rows.h"

namespace {

// Plain and Carried hold the same rows, bare or escaped inside an envelope. In Deep the count is
// the nesting depth around a single row.
enum class Shape { Plain, Carried, Deep };

QString escaped(QString text) {
    // The order matters: replaced last, the ampersand would turn "&lt;" into "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

QString reply(Shape shape, int count) {
    QString text;
    if (shape == Shape::Deep) {
        // Each level has text of its own, so a reader that gathered the whole text of every
        // element would do work growing with the square of the depth.
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("<a>\n ");
        text += QStringLiteral("<Table><Entidade>1</Entidade><Referencia>X</Referencia></Table>");
        for (int i = 0; i < count; ++i)
            text += QStringLiteral("\n</a>");
        return text;
    }
    text = QStringLiteral("<NewDataSet>");
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("<Table><Entidade>%1</Entidade><Nome>Cliente %1</Nome><Referencia>R%1</Referencia>"
                               "<Descricao>Artigo &amp; %1</Descricao><Quantidade>1</Quantidade><Valor>1,00</Valor>"
                               "</Table>\n")
                    .arg(i);
    }
    text += QStringLiteral("</NewDataSet>");
    if (shape == Shape::Plain)
        return text;
    // The "&amp;" of each description becomes "&amp;amp;" here, and the rows only show as elements
    // once the result's text is parsed again.
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<MobResponse><MobResult>") +
           escaped(text) + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

double readMs(const QString& text) {
    std::vector<double> times;
    // One call runs both readers over the same text, so the figure is the sum of the two.
    for (int run = 0; run < 5; ++run)
        times.push_back(BenchTiming::nanosecondsPerCall(
                            [&] { return readPosSoapRows(text).size() + entitySearchRows(text).size(); }, 1) /
                        1e6);
    return BenchTiming::median(times);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int small = 2000, large = 20000;
    std::printf("%-40s %12s %12s %18s\n", "reply", "2000 (ms)", "20000 (ms)", "ratio (10 = linear)");
    const std::pair<Shape, const char*> shapes[] = {{Shape::Plain, "plain rows"},
                                                    {Shape::Carried, "rows carried as text"},
                                                    {Shape::Deep, "one row under as many nested elements"}};
    for (const auto& [shape, name] : shapes) {
        // The reply is built before readMs starts, so building it is not timed.
        const double a = readMs(reply(shape, small));
        const double b = readMs(reply(shape, large));
        // Ten times the count should take ten times as long, say 4 ms and 40 ms, while quadratic
        // reading would show about 100. The floor of 0.001 ms keeps the divisor above zero.
        std::printf("%-40s %12.1f %12.1f %18.1f\n", name, a, b, b / std::max(a, 0.001));
    }
    return 0;
}
