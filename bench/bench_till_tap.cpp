// The time from a tap on an article to the till's updated ticket panel, with the stand-in
// back office answering at once, next to two round trips of the same requests (the line
// change and the ticket read that follows it): the client's own services, and a bare
// QNetworkAccessManager POST of the same envelopes ("Connection: close", as every POS
// request opens its own connection) whose replies are read with a plain QXmlStreamReader
// walk. Beside them, what a new TLS connection costs: the same bare POST on a connection
// kept open. The 450 ms debounce of the reload is a wait on purpose, not work: the
// program's clock is moved past it as soon as the change is sent, so the figures hold what
// the till does on top of the requests. Prints figures only.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QXmlStreamReader>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "manual_clock.h"
#include "pos/screen/classic/classic_article_button.h"
#include "pos/screen/classic/classic_workspace.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/till/classic_ticket_reader.h"
#include "pos/services/till/classic_till.h"
#include "pos_test_support.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_layout_actions.h"
#include "test_certificate.h"
#include "trusted_test_certificate.h"
#include "wait_for.h"

namespace {

constexpr int kRuns = 41;

QCoro::Task<void> nothing() { co_return; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One bare round trip: the line change, then the ticket read the till makes after it.
QCoro::Task<void> bareRoundTrip(GlobalData data) {
    QCoro::Task<PosService::Reply> inserting = PosService::insertPOS(
        QStringLiteral("I"), data, QStringLiteral("3"), QStringLiteral("00"), 1, QStringLiteral("CAF01"),
        QStringLiteral("1.0"));
    const PosService::Reply reply = co_await inserting;
    ClassicPosRepository::requireNoFault(reply);
    QCoro::Task<ClassicTicket> reading = ClassicTicketReader::load(
        data, PosTerminal::restaurante, QStringLiteral("3"), QStringLiteral("FS"), PosText::fromCode(QStringLiteral("pt")));
    const ClassicTicket ticket = co_await reading;
    if (ticket.lines.isEmpty())
        std::fprintf(stderr, "empty ticket\n");
}

// The same requests, sent bare: the envelope bytes and SOAP headers the client sent.
struct BareRequest {
    QByteArray body;
    QByteArray action;
};

// One POST, its reply read to the end and walked; the elements seen, or -1.
qsizetype barePost(QNetworkAccessManager& manager, const QUrl& endpoint, const BareRequest& sent, bool close) {
    QNetworkRequest request(endpoint);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("text/xml; charset=utf-8"));
    request.setRawHeader("SOAPAction", sent.action);
    if (close)
        request.setRawHeader("Connection", "close");
    QNetworkReply* reply = manager.post(request, sent.body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    const bool ok = reply->error() == QNetworkReply::NoError;
    reply->deleteLater();
    if (!ok)
        return -1;
    QXmlStreamReader reader(body);
    qsizetype seen = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++seen;
    }
    return seen;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TestCertificate certificate;
    TestSupport::trustTestCertificate(dir, certificate);
    PreferencesStore::setFilePath(dir.filePath(QStringLiteral("store.ini")));
    StandInBackOffice backOffice;
    installPosDemoActions(backOffice);
    installPosLayoutActions(backOffice);
    if (!backOffice.listen(certificate)) {
        std::fprintf(stderr, "the stand-in does not listen\n");
        return 1;
    }
    const GlobalData data = TestSupport::demoPosData(backOffice);
    ManualClock clock;

    auto* till = new ClassicWorkspace(PosTerminal::restaurante, data, PosTerminal::restaurante, [] {},
                                      [] { return nothing(); });
    till->resize(970, 600);
    till->show();
    if (!QTest::qWaitFor([till] { return till->isStarted() && !till->isLoading(); }, 10000)) {
        std::fprintf(stderr, "the till did not start\n");
        return 1;
    }
    TestSupport::waitFor(till->till()->choosePosition(QStringLiteral("3")));
    ClassicArticleButton* coffee = nullptr;
    for (ClassicArticleButton* button : till->findChildren<ClassicArticleButton*>()) {
        if (button->label() == QStringLiteral("Café expresso"))
            coffee = button;
    }
    if (!coffee) {
        std::fprintf(stderr, "no coffee button\n");
        return 1;
    }

    // The envelopes of one round trip as the client sends them.
    backOffice.clearRequests();
    TestSupport::waitFor(bareRoundTrip(data));
    QList<BareRequest> envelopes;
    for (const ReceivedRequest& request : backOffice.requests())
        envelopes.append({request.body, request.header("SOAPAction")});
    if (envelopes.size() < 2) {
        std::fprintf(stderr, "the round trip sent %lld requests\n", static_cast<long long>(envelopes.size()));
        return 1;
    }
    QNetworkAccessManager manager;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    QList<QSslCertificate> authorities = tls.caCertificates();
    authorities += QSslCertificate::fromPath(certificate.certificatePath);
    tls.setCaCertificates(authorities);
    QSslConfiguration::setDefaultConfiguration(tls);
    const QUrl endpoint = backOffice.endpoint();
    if (barePost(manager, endpoint, envelopes.first(), true) < 0) {
        std::fprintf(stderr, "the bare POST failed\n");
        return 1;
    }

    std::vector<double> taps;
    std::vector<double> bare;
    std::vector<double> nam;
    std::vector<double> fresh;
    std::vector<double> kept;
    ClassicTicketPanel* panel = till->till()->panel();
    ClassicLineChangeQueue* queue = till->till()->queue();
    for (int run = 0; run < kRuns; ++run) {
        // Waits on the signals themselves, so no polling interval adds to the figures.
        QEventLoop sent;
        QEventLoop shown;
        const QMetaObject::Connection idle =
            QObject::connect(queue, &ClassicLineChangeQueue::pendingChanged, &sent, [&sent](int pending) {
                if (pending == 0)
                    sent.quit();
            });
        const QMetaObject::Connection redrawn =
            QObject::connect(panel, &ClassicTicketPanel::published, &shown, &QEventLoop::quit);
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(coffee, Qt::LeftButton);
        if (queue->pending() > 0)
            sent.exec();
        clock.advance(ClassicLineChangeQueue::kRefreshDelay);
        shown.exec();
        taps.push_back(double(timer.nsecsElapsed()) / 1e6);
        QObject::disconnect(idle);
        QObject::disconnect(redrawn);

        timer.restart();
        TestSupport::waitFor(bareRoundTrip(data));
        bare.push_back(double(timer.nsecsElapsed()) / 1e6);

        timer.restart();
        for (const BareRequest& request : envelopes)
            barePost(manager, endpoint, request, true);
        nam.push_back(double(timer.nsecsElapsed()) / 1e6);

        // The read alone, on a new connection and on one kept open.
        timer.restart();
        barePost(manager, endpoint, envelopes.last(), true);
        fresh.push_back(double(timer.nsecsElapsed()) / 1e6);
        barePost(manager, endpoint, envelopes.last(), false);
        timer.restart();
        barePost(manager, endpoint, envelopes.last(), false);
        kept.push_back(double(timer.nsecsElapsed()) / 1e6);
        manager.clearConnectionCache();
    }
    const double tap = median(taps);
    const double trip = median(bare);
    const double namTrip = median(nam);
    const double connection = median(fresh) - median(kept);
    std::printf("%-46s %10s\n", "median of 41 runs", "ms");
    std::printf("%-46s %10.2f\n", "tap to updated ticket panel", tap);
    std::printf("%-46s %10.2f\n", "client round trip (insert + read)", trip);
    std::printf("%-46s %10.2f\n", "bare QNetworkAccessManager round trip (baseline)", namTrip);
    std::printf("%-46s %10.2f\n", "of which a new TLS connection, per request", connection);
    std::printf("ratio (tap / bare): %.2f, (client trip / bare): %.2f\n", tap / namTrip, trip / namTrip);
    delete till;
    return 0;
}
