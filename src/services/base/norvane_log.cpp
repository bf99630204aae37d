/*
 * Defines the log categories and reduces exceptions and free text to what a log line may hold.
 * currentFailure() rethrows the exception being handled and passes it to failure(), which picks
 * the kind by type. Only a LoggedFailure can add detail, and that goes through masked() first.
 */
#include "services/base/norvane_log.h"

#include <QRegularExpression>
#include <QStringList>
#include <stdexcept>

#include "services/base/format_exception.h"
#include "services/base/logged_failure.h"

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

QString withText(const QString& kind, const QString& text) {
    const QString shown = masked(text);
    return shown.isEmpty() ? kind : kind + QStringLiteral(": ") + shown;
}

}  // namespace

QString masked(const QString& text) {
    static const QRegularExpression address(QStringLiteral(R"([A-Za-z][A-Za-z0-9+.-]*://\S*)"));
    static const QRegularExpression mail(QStringLiteral(R"(\S+@\S+)"));
    static const QRegularExpression digits(QStringLiteral(R"(\d{3,})"));
    // Only the first line is kept. Masking comes before the cut below, because cutting first could
    // leave two digits of a longer number, which the digit pattern would let through.
    QString line = text.section(u'\n', 0, 0).trimmed();
    line.replace(address, QStringLiteral("<address>"));
    // An address that contains "@" has been replaced whole by now, so it is not reported as an
    // e-mail.
    line.replace(mail, QStringLiteral("<e-mail>"));
    line.replace(digits, QStringLiteral("#"));
    // A line of 121 characters becomes 119 and the ellipsis, 120 in all.
    if (line.size() > kLineLimit)
        line = line.left(kLineLimit - 1) + QChar(u'…');
    return line;
}

// LoggedFailure is tried first, so a class that is also a FormatException keeps the kind it gives
// itself. Messages of the other types are dropped and a fixed text stands for them.
QString failure(const std::exception& error) {
    // Each kind of error of this program says what of it may be logged (LoggedFailure);
    // the back office's own errors give their kind and code alone.
    if (const auto* e = dynamic_cast<const LoggedFailure*>(&error))
        return e->logDetail().isEmpty() ? e->logKind() : withText(e->logKind(), e->logDetail());
    if (dynamic_cast<const FormatException*>(&error))
        return QStringLiteral("format error");
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("out of memory");
    return QStringLiteral("unexpected error");
}

QString currentFailure() {
    try {
        // Rethrows the exception being handled; with none, this ends the program through
        // std::terminate.
        throw;
    } catch (const std::exception& error) {
        return failure(error);
    } catch (...) {
        return QStringLiteral("unexpected error of no known kind");
    }
}

}  // namespace NorvaneLog
