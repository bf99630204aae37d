// Reading the rows of a large "NV" reply: the client's reader (strict UTF-8 check, parse
// into the reply document, rows of "Empresa") next to a bare QXmlStreamReader walk of
// the same bytes. Prints figures only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "services/norvane_service.h"
#include "services/reply_document.h"

namespace {

QByteArray makeReply(int rowCount) {
    QByteArray xml;
    xml.reserve(rowCount * 520 + 512);
    xml +=
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
        "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><NVResponse "
        "xmlns=\"http://backoffice.norvane.example/\"><NVResult><NewDataSet>";
    for (int i = 0; i < rowCount; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "<Empresa><Numero>" + n + "</Numero><Documento>FT 2026/" + n +
               "</Documento><Data>2026-12-20</Data><Entidade>C" + n + "</Entidade><Nome>Cliente n.\xC2\xBA " +
               n + " &amp; Filhos, Lda.</Nome><Morada>Rua da Liberdade, " + n +
               " - 1.\xC2\xBA Esq.</Morada><Localidade>Lisboa</Localidade><NIF>5" +
               QByteArray::number(10000000 + i) +
               "</NIF><Total_Documento>1234,56</Total_Documento><Moeda>EUR</Moeda><Estado>Fechado</Estado>"
               "<Observacoes>Entrega ao fim da tarde; contactar antes pelo telefone 210 000 000 para "
               "confirmar a hora.</Observacoes><Total>10000</Total><Erro>0</Erro></Empresa>";
    }
    xml += "</NewDataSet></NVResult></NVResponse></soap:Body></soap:Envelope>";
    return xml;
}

qsizetype bareWalk(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    qsizetype seen = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement:
                seen += reader.name().size();
                break;
            case QXmlStreamReader::Characters:
                seen += reader.text().size();
                break;
            default:
                break;
        }
    }
    return reader.hasError() ? -1 : seen;
}

qsizetype clientRead(const QByteArray& xml) {
    const std::optional<ReplyDocument> document = ReplyDocument::parse(xml);
    return document ? NorvaneService::rows(*document, u"Empresa").size() : -1;
}

double elapsedMs(const std::function<qsizetype()>& f) {
    QElapsedTimer timer;
    timer.start();
    if (f() < 0) {
        std::fprintf(stderr, "reply did not parse\n");
        std::exit(1);
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int rowCount = 10000;
    const int runs = 15;
    const QByteArray xml = makeReply(rowCount);
    const double megabytes = double(xml.size()) / (1024.0 * 1024.0);

    if (clientRead(xml) != rowCount) {
        std::fprintf(stderr, "expected %d rows\n", rowCount);
        return 1;
    }
    // Runs alternate so that both readers see the same load on the machine.
    std::vector<double> bareTimes;
    std::vector<double> clientTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(elapsedMs([&] { return bareWalk(xml); }));
        clientTimes.push_back(elapsedMs([&] { return clientRead(xml); }));
    }
    const double bare = median(bareTimes);
    const double client = median(clientTimes);

    std::printf("reply: %d rows, %.2f MB, median of %d runs\n", rowCount, megabytes, runs);
    std::printf("%-34s %10s %10s\n", "", "ms", "MB/s");
    std::printf("%-34s %10.1f %10.1f\n", "bare QXmlStreamReader walk", bare, megabytes / (bare / 1000.0));
    std::printf("%-34s %10.1f %10.1f\n", "NorvaneService rows of Empresa", client,
                megabytes / (client / 1000.0));
    std::printf("ratio (client / bare): %.2f\n", client / bare);
    return 0;
}
