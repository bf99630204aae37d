#pragma once

#include <QString>

#include "services/norvane_session.h"
#include "stand_in_back_office.h"

// What the screen tests set up and count around the stand-in back office, without widgets.
namespace TestSupport {

// Points the default connection at `backOffice` and reads the configuration again.
void useAsDefaultHost(const StandInBackOffice& backOffice);
// Back to the default preferences file, without a stored configuration or connection list.
void forgetStoredPreferences();

// A session of user "solo" on company "x" ("Demo") in Portuguese, opened on `backOffice`.
NorvaneSession soloSession(StandInBackOffice& backOffice);

// How many requests of `action` the stand-in has received, and the last of them.
int requestsOf(const StandInBackOffice& backOffice, const QString& action);
ReceivedRequest lastRequestOf(const StandInBackOffice& backOffice, const QString& action);

// The row the back office answers an error with.
Row errorRow(const QString& text, const QString& code);
// An answer of exactly `rows` (none included), after `delayMs`.
ScriptedReply rowsReply(const QList<Row>& rows, int delayMs = 0);

// Runs what the last steps left for the event loop (queued calls, posted events, objects
// deleted later) without waiting for any time to pass. For checks that something did not
// happen; what must happen is waited for by its own condition.
void settleEvents();

}  // namespace TestSupport
