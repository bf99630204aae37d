// Reading the rows of a large "NV" reply: the client's reader (strict UTF-8 check, parse
// into the reply document, rows of "Empresa") next to two bare QXmlStreamReader walks of
// the same bytes: one that builds nothing, and one that keeps every row's fields as pairs
// of strings, as the client must. Beside the times, each reader's peak memory above what
// the process held before it (measured in a child process of its own). Prints figures only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "bench_xml_rows.h"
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

// The rows of "Empresa" as lists of (field, text) pairs.
qsizetype pairsWalk(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    const BenchXmlRows::Rows rows = BenchXmlRows::read(reader, u"Empresa");
    return rows.isEmpty() ? -1 : rows.size();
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

// A figure of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// The peak resident memory that one call of `f` adds, in MB: run in a child process, whose
// high-water mark starts at what it holds at the fork.
double peakMb(const std::function<qsizetype()>& f) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const long before = statusKb("VmRSS");
        const qsizetype made = f();
        const long peak = made < 0 ? -1 : statusKb("VmHWM") - before;
        const ssize_t written = write(channel[1], &peak, sizeof peak);
        _exit(written == sizeof peak ? 0 : 1);
    }
    close(channel[1]);
    long peak = -1;
    if (read(channel[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(channel[0]);
    waitpid(child, nullptr, 0);
    return double(peak) / 1024.0;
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
    // Runs alternate so that the readers see the same load on the machine.
    std::vector<double> bareTimes;
    std::vector<double> pairTimes;
    std::vector<double> clientTimes;
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(elapsedMs([&] { return bareWalk(xml); }));
        pairTimes.push_back(elapsedMs([&] { return pairsWalk(xml); }));
        clientTimes.push_back(elapsedMs([&] { return clientRead(xml); }));
    }
    const double bare = median(bareTimes);
    const double pairs = median(pairTimes);
    const double client = median(clientTimes);
    const double barePeak = peakMb([&] { return bareWalk(xml); });
    const double pairPeak = peakMb([&] { return pairsWalk(xml); });
    const double clientPeak = peakMb([&] { return clientRead(xml); });

    std::printf("reply: %d rows, %.2f MB, median of %d runs; peak: memory one read adds\n", rowCount, megabytes, runs);
    std::printf("%-36s %9s %9s %9s %11s\n", "", "ms", "MB/s", "peak MB", "x reply");
    const auto row = [megabytes](const char* what, double ms, double peak) {
        std::printf("%-36s %9.1f %9.1f %9.1f %11.1f\n", what, ms, megabytes / (ms / 1000.0), peak, peak / megabytes);
    };
    row("bare walk, builds nothing", bare, barePeak);
    row("bare walk keeping pairs (baseline)", pairs, pairPeak);
    row("NorvaneService rows of Empresa", client, clientPeak);
    std::printf("ratio (client / pairs): time %.2f, peak memory %.2f\n", client / pairs, clientPeak / pairPeak);
    return 0;
}
