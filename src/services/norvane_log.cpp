/*
 * Defines the logging categories and turns errors into short lines for the log. failure picks a
 * fixed description by the exception's type and adds a detail text for some types, after masked
 * has cut it to one line and hidden addresses, e-mails and long numbers. currentFailure does the
 * same for the exception being handled.
 */
#include "services/norvane_log.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

#include "pos/services/errors/pos_close_uncertain_exception.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "services/format_exception.h"
#include "services/logged_failure.h"
#include "services/norvane_exception.h"
#include "services/secure_store.h"
#include "services/transport/transport_failure.h"

// With this threshold, debug and info messages of a category stay off unless a logging rule turns
// them on.
Q_LOGGING_CATEGORY(lcTransport, "norvane.transport", QtWarningMsg)
Q_LOGGING_CATEGORY(lcErp, "norvane.erp", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPos, "norvane.pos", QtWarningMsg)
Q_LOGGING_CATEGORY(lcOutput, "norvane.output", QtWarningMsg)
Q_LOGGING_CATEGORY(lcConfig, "norvane.config", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSpeech, "norvane.speech", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApp, "norvane.app", QtWarningMsg)

namespace NorvaneLog {

namespace {

constexpr qsizetype kLineLimit = 120;

// There is no default case, so a compiler that checks enum switches can point out a kind added
// later. The connection case leaves the switch for the shared return.
QString transportKind(TransportFailure::Kind kind) {
    switch (kind) {
        case TransportFailure::Kind::timedOut:
            return QStringLiteral("timed out");
        case TransportFailure::Kind::tooLarge:
            return QStringLiteral("reply too large");
        case TransportFailure::Kind::connection:
            break;
    }
    return QStringLiteral("connection failed");
}

// When masking leaves nothing, the kind stands alone, without a dangling colon.
QString withText(const QString& kind, const QString& text) {
    const QString shown = masked(text);
    return shown.isEmpty() ? kind : kind + QStringLiteral(": ") + shown;
}

}  // namespace

// Keeps the first line only. Addresses go before e-mails, since the e-mail pattern would also
// swallow an address containing "@". Digits go last and only in runs of three or more: "Port 8080
// at 10:15" becomes "Port # at 10:15".
QString masked(const QString& text) {
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://\S*)"));
    static const QRegularExpression mail(QStringLiteral(R"(\S+@\S+)"));
    static const QRegularExpression digits(QStringLiteral(R"(\d{3,})"));
    QString line = text.section(u'\n', 0, 0).trimmed();
    line.replace(address, QStringLiteral("<address>"));
    line.replace(mail, QStringLiteral("<e-mail>"));
    line.replace(digits, QStringLiteral("#"));
    // Cutting after the replacements matters: an e-mail cut before its "@" would no longer be
    // recognised. A longer line keeps 119 characters plus the ellipsis, 120 in all.
    if (line.size() > kLineLimit)
        line = line.left(kLineLimit - 1) + QChar(u'…');
    return line;
}

QString failure(const std::exception& error) {
    // Texts of this program and of the system's libraries.
    if (const auto* e = dynamic_cast<const TransportFailure*>(&error))
        return withText(QStringLiteral("transport ") + transportKind(e->kind()), e->detail());
    if (const auto* e = dynamic_cast<const PosXmlParseException*>(&error))
        return withText(
            QStringLiteral("unreadable XML at line %1, column %2").arg(e->line()).arg(e->column()),
            e->readerError());
    if (const auto* e = dynamic_cast<const SecureStoreError*>(&error))
        return withText(QStringLiteral("secure store error"), e->message());
    // Only the detail is masked here. The kind goes out as the type wrote it, so a logKind() that
    // includes variable text has to mask it itself, as NorvaneException does with its code.
    if (const auto* e = dynamic_cast<const LoggedFailure*>(&error))
        return e->logDetail().isEmpty() ? e->logKind() : withText(e->logKind(), e->logDetail());
    // Texts that can carry the back office's words: the kind alone.
    if (const auto* e = dynamic_cast<const NorvaneException*>(&error))
        return QStringLiteral("back-office error %1%2")
            .arg(masked(e->code()), e->fromServer() ? QStringLiteral(" from the server") : QString());
    if (dynamic_cast<const PosSessionExpiredException*>(&error))
        return QStringLiteral("session expired");
    if (dynamic_cast<const PosCloseUncertainException*>(&error))
        return QStringLiteral("close outcome uncertain");
    if (dynamic_cast<const PosStateError*>(&error))
        return QStringLiteral("refused or unanswered step");
    if (dynamic_cast<const FormatException*>(&error))
        return QStringLiteral("format error");
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("out of memory");
    // The what() of an unrecognised error is left out, so its unknown content does not reach the
    // log.
    return QStringLiteral("unexpected error");
}

// Call it only from within a catch block: the bare throw raises the current exception again to
// learn its type, and without one it ends the program.
QString currentFailure() {
    try {
        throw;
    } catch (const std::exception& error) {
        return failure(error);
    } catch (...) {
        return QStringLiteral("unexpected error of no known kind");
    }
}

}  // namespace NorvaneLog
