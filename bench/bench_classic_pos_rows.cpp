// Reading the record rows of a large "Mob" reply whose rows travel as XML held as text
// (escaped once in the result, once more in an XML_ field), and the families of a large
// layout held the same way, at growing sizes: the time per row should stay flat. Beside
// each, a bare reader of the same text: three nested QXmlStreamReader passes (the
// envelope, the result, the XML_ field) keeping each row's fields as name and text.
// Prints figures only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "bench_xml_rows.h"
#include "pos/services/requests/classic_pos_repository.h"

namespace {

QString escaped(QString text) {
    // The ampersand goes first, or it would escape the entities that the next two lines write: "<"
    // must end as "&lt;", not "&amp;lt;".
    text.replace(u'&', QStringLiteral("&amp;"));
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    return text;
}

// `xml` becomes character data of MobResult, so parsing the envelope gives it back as text and its
// elements only show in a second parse. What the caller has escaped already is escaped twice in
// the reply.
QString inResult(const QString& xml) {
    return QStringLiteral(
               "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
               "<MobResponse><MobResult>") +
           escaped(xml) + QStringLiteral("</MobResult></MobResponse></soap:Body></soap:Envelope>");
}

QString rowsReply(int count) {
    QString set = QStringLiteral("<Set>");
    for (int i = 0; i < count; ++i) {
        // The first arg fills every %1 at once and the second fills %2, so Talao differs in each
        // row while Mesa runs from 0 to 39 and starts again. The "&amp;" takes three parses to
        // become "&": in the finished reply it reads "&amp;amp;amp;".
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
        // Every fiftieth article opens a family, closing the one before it except at i = 0. The
        // last is closed after the loop, so `articles` must be at least 1 for the tags to match.
        // 2500 articles make families 0 to 49.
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

// The text of the first element called `name` in `xml`.
QString innerText(const QString& xml, QStringView name) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        // readElementText undoes one level of escaping, so what comes back is XML again and can go
        // to another reader.
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == name)
            return reader.readElementText();
    }
    return {};
}

qsizetype bareRows(const QString& reply) {
    // The inner call peels off the envelope, the outer one the result, and the reader below makes
    // the third pass, over the rows themselves.
    const QString set = innerText(innerText(reply, u"MobResult"), u"XML_Rows");
    QXmlStreamReader reader(set);
    return BenchXmlRows::read(reader, u"Table").size();
}

qsizetype bareLayout(const QString& reply) {
    const QString families = innerText(innerText(reply, u"MobResult"), u"XML_Familias");
    QXmlStreamReader reader(families);
    QList<std::pair<QString, QList<std::pair<QString, QString>>>> made;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        // Elements arrive in document order, so an article belongs to the family opened last. The
        // isEmpty check keeps last() from being called on an empty list.
        if (reader.name() == u"Codigo_Familia")
            made.append(std::pair<QString, QList<std::pair<QString, QString>>>(reader.attributes().value(QLatin1String("Codigo")).toString(), {}));
        else if (reader.name() == u"Produto" && !made.isEmpty())
            made.last().second.append({reader.attributes().value(QLatin1String("Codigo_Produto")).toString(),
                                       reader.attributes().value(QLatin1String("Descricao_Produto")).toString()});
    }
    qsizetype articles = 0;
    for (const auto& family : made)
        articles += family.second.size();
    return articles;
}

double medianMs(const std::function<qsizetype()>& f, qsizetype expected) {
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
        QElapsedTimer timer;
        timer.start();
        // A count other than `expected` ends the program, so a reader that loses rows gets no time
        // printed.
        if (f() != expected) {
            std::fprintf(stderr, "unexpected result\n");
            std::exit(1);
        }
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    // Of seven sorted times this is index 3, with three on either side, so one slow run does not
    // move the figure.
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("%-8s %7s %10s %10s %7s %10s %10s %7s\n", "size", "MB", "rows ms", "bare ms", "ratio",
                "layout ms", "bare ms", "ratio");
    for (int count : {2500, 5000, 10000, 20000, 40000}) {
        const QString rows = rowsReply(count);
        const QString layout = layoutReply(count);
        // `count` is also the expected result, since rowsReply writes one row per step.
        const double rowsMs = medianMs([&] { return ClassicPosRepository::rows(rows).size(); }, count);
        const double bareRowsMs = medianMs([&] { return bareRows(rows); }, count);
        const double layoutMs = medianMs(
            [&] {
                qsizetype articles = 0;
                for (const ClassicLayoutFamily& family : ClassicPosRepository::parseLayout(layout))
                    articles += family.products.size();
                return articles;
            },
            count);
        const double bareLayoutMs = medianMs([&] { return bareLayout(layout); }, count);
        // A QString holds two bytes per UTF-16 unit, hence the doubled size, which is that of the
        // rows reply only. The counts double from line to line, so a flat time per row shows as
        // milliseconds that double too.
        std::printf("%-8d %7.2f %10.1f %10.1f %7.2f %10.1f %10.1f %7.2f\n", count,
                    double(rows.size() * 2) / (1024.0 * 1024.0), rowsMs, bareRowsMs, rowsMs / bareRowsMs, layoutMs,
                    bareLayoutMs, layoutMs / bareLayoutMs);
    }
    std::printf("(bare: three nested QXmlStreamReader passes keeping the fields as name and text)\n");
    return 0;
}
