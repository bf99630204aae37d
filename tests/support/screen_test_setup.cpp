#include "screen_test_setup.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

#include "pos/services/config/preferences_store.h"
#include "services/base/norvane_config.h"

namespace TestSupport {

void useAsDefaultHost(const StandInBackOffice& backOffice) {
    qputenv("NORVANE_DEFAULT_HOST", QStringLiteral("127.0.0.1:%1").arg(backOffice.port()).toUtf8());
    // Must follow the change of the variable, so that the new host is there to be read.
    NorvaneConfig::reload();
}

void forgetStoredPreferences() {
    // The path is reset first so that both removals act on the default file.
    PreferencesStore::setFilePath({});
    PreferencesStore::remove(QStringLiteral("app_config"));
    PreferencesStore::remove(QStringLiteral("norvane_connections"));
}

NorvaneSession soloSession(StandInBackOffice& backOffice) {
    const QString id = backOffice.openSession(QStringLiteral("solo"), QStringLiteral("x"));
    return NorvaneSession(id, QStringLiteral("x"), QStringLiteral("Demo"), QStringLiteral("solo"),
                          QStringLiteral("PT"), Row{});
}

int requestsOf(const StandInBackOffice& backOffice, const QString& action) {
    int count = 0;
    for (const ReceivedRequest& request : backOffice.requests())
        count += request.action == action ? 1 : 0;
    return count;
}

ReceivedRequest lastRequestOf(const StandInBackOffice& backOffice, const QString& action) {
    const QList<ReceivedRequest> requests = backOffice.requests();
    // Walks from the newest back; with no match the result is a default-made request.
    for (auto it = requests.crbegin(); it != requests.crend(); ++it) {
        if (it->action == action)
            return *it;
    }
    return {};
}

Row errorRow(const QString& text, const QString& code) {
    return Row{{QStringLiteral("Erro"), QStringLiteral("1")},
               {QStringLiteral("Erro_Texto"), text},
               {QStringLiteral("Codigo_Erro"), code}};
}

void settleEvents() {
    // A few rounds: what one round runs may post the next step.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        // Deferred deletions are named explicitly because the general call above can leave them
        // waiting for control to return to an event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

ScriptedReply rowsReply(const QList<Row>& rows, int delayMs) {
    ScriptedReply reply = ScriptedReply::withRows(rows);
    reply.replaceRows = true;
    reply.delayMs = delayMs;
    return reply;
}

}  // namespace TestSupport
