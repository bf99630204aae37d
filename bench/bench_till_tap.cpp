// The time from a tap on an article to the till's updated ticket panel, with the stand-in
// back office answering at once, next to a bare round trip of the same requests (the line
// change and the ticket read that follows it), and their ratio. The 450 ms debounce of the
// reload is a wait on purpose, not work: the program's clock is moved past it as soon as
// the change is sent, so the figures hold what the till does on top of the requests.
// Prints figures only.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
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

    std::vector<double> taps;
    std::vector<double> bare;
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
    }
    const double tap = median(taps);
    const double trip = median(bare);
    std::printf("%-34s %10s\n", "median of 41 runs", "ms");
    std::printf("%-34s %10.2f\n", "tap to updated ticket panel", tap);
    std::printf("%-34s %10.2f\n", "bare round trip (insert + read)", trip);
    std::printf("%-34s %10.2f\n", "ratio", tap / trip);
    delete till;
    return 0;
}
