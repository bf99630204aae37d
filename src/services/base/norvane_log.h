#pragma once

#include <QLoggingCategory>
#include <QString>
#include <exception>

// The program's log, one category for each area. Warnings are on and debug lines off
// unless the logging rules turn them on, for example
//   QT_LOGGING_RULES="norvane.pos.debug=true"
// A failure that the user is not shown is logged here as a warning, so that support can
// tell why a screen fell back to its defaults. A log line names the step and the kind of
// failure, never a request or reply body, a password, a token, a session, a tax number, a
// name or an address: NorvaneLog::failure writes what of an exception may be logged.
Q_DECLARE_LOGGING_CATEGORY(lcTransport)  // norvane.transport: HTTPS exchanges with the back office
Q_DECLARE_LOGGING_CATEGORY(lcErp)        // norvane.erp: the workspace's back-office steps
Q_DECLARE_LOGGING_CATEGORY(lcPos)        // norvane.pos: the point of sale's steps and records
Q_DECLARE_LOGGING_CATEGORY(lcOutput)     // norvane.output: printing, e-mail, images
Q_DECLARE_LOGGING_CATEGORY(lcConfig)     // norvane.config: stored settings and connections
Q_DECLARE_LOGGING_CATEGORY(lcSpeech)     // norvane.speech: the speech engine
Q_DECLARE_LOGGING_CATEGORY(lcApp)        // norvane.app: start-up and texts

namespace NorvaneLog {

// The kind of `error` and the part of its message that may be logged. Messages that can
// carry the back office's own text (a fault, an error row) are left out; texts of this
// program and of the system's libraries are kept with addresses, e-mail addresses and
// runs of digits masked.
QString failure(const std::exception& error);

// `failure` of the exception being handled; only inside a catch block.
QString currentFailure();

// `text` with URLs, e-mail addresses and runs of three or more digits masked, cut to a
// line of at most 120 characters.
QString masked(const QString& text);

}  // namespace NorvaneLog
