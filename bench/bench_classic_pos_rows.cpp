// Reading the record rows of a large "Mob" reply whose rows travel as XML held as text
// (escaped once in the result, once more in an XML_ field), and the families of a large
// layout held the same way, at growing sizes: the time per row should stay flat. Prints
// figures only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "pos/services/requests/classic_pos_repository.h"

namespace {

QString escaped(QString text) {
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

QString inResult(const QString& xml) {
    return QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<MobResponse><MobResult>") +
           escaped(xml) + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

QString rowsReply(int count) {
    QString set = QStringLiteral("<Set>");
    for (int i = 0; i < count; ++i) {
        set += QStringLiteral(
                   "<Table><Talao>%1</Talao><Mesa>%2</Mesa><Tipo_Documento>FS</Tipo_Documento>"
                   "<Data_Talao>2026-12-20 12:00:00</Data_Talao><Referencia>R%1</Referencia>"
                   "<Descricao>Artigo n.º %1 &amp; companhia</Descricao><Imagem>img\\%1.png</Imagem>"
                   "</Table>")
                   .arg(i)
                   .arg(i % 40);
    }
    set += QStringLiteral("</Set>");
    return inResult(QStringLiteral("<S><XML_Rows>") + escaped(set) + QStringLiteral("</XML_Rows></S>"));
}

QString layoutReply(int articles) {
    QString xml = QStringLiteral("<Familias>");
    for (int i = 0; i < articles; ++i) {
        if (i % 50 == 0)
            xml += (i ? QStringLiteral("</Codigo_Familia>") : QString()) +
                   QStringLiteral("<Codigo_Familia Codigo=\"%1\" Descricao=\"Família %1\">").arg(i / 50);
        xml += QStringLiteral(
                   "<Produto Codigo_Produto=\"%1\" Descricao_Produto=\"Artigo %1\" Imagem=\"img/%1.png\"/>")
                   .arg(i);
    }
    xml += QStringLiteral("</Codigo_Familia></Familias>");
    return inResult(QStringLiteral("<S><XML_Familias>") + escaped(xml) +
                    QStringLiteral("</XML_Familias></S>"));
}

double medianMs(const std::function<qsizetype()>& f, qsizetype expected) {
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (f() != expected) {
            std::fprintf(stderr, "unexpected result\n");
            std::exit(1);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("%-10s %8s %12s %14s %12s %14s\n", "size", "MB", "rows ms", "us per row", "layout ms",
                "us per article");
    for (int count : {2500, 5000, 10000, 20000, 40000}) {
        const QString rows = rowsReply(count);
        const QString layout = layoutReply(count);
        const double rowsMs = medianMs([&] { return ClassicPosRepository::rows(rows).size(); }, count);
        const double layoutMs = medianMs(
            [&] {
                qsizetype articles = 0;
                for (const ClassicLayoutFamily& family : ClassicPosRepository::parseLayout(layout))
                    articles += family.products.size();
                return articles;
            },
            count);
        std::printf("%-10d %8.2f %12.1f %14.2f %12.1f %14.2f\n", count,
                    double(rows.size() * 2) / (1024.0 * 1024.0), rowsMs, rowsMs * 1000.0 / count, layoutMs,
                    layoutMs * 1000.0 / count);
    }
    return 0;
}
