/*
 * Builds request ids from the session id, one clock reading and a program-wide counter. make
 * advances the counter, splits the microseconds into seconds and a fraction, and appends the
 * zero-padded parts to what sessionPart keeps of the session id. The counter is a plain int, so
 * calls must not overlap between threads.
 */
#include "pos/services/transport/pos_com_id.h"

#include <QDateTime>

#include "pos/models/global_data.h"
#include "services/clock.h"

namespace {

// Lives for the whole run; never reset or stored. The first id ends in 001.
int g_counter = 0;

QString twoDigits(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

}  // namespace

QString PosComId::sessionPart(const QString& sessionId) {
    QString kept;
    kept.reserve(sessionId.size());
    for (const QChar c : sessionId) {
        const char16_t u = c.unicode();
        // Plain ranges instead of QChar::isLetterOrNumber, which would let accented letters
        // through.
        if ((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9')) {
            kept += c;
        }
    }
    if (kept.isEmpty()) {
        return QStringLiteral("0");
    }
    return kept.size() <= 12 ? kept : kept.right(12);
}

QString PosComId::make(const GlobalData& data) { return make(data.sessionId); }

QString PosComId::make(const QString& sessionId) {
    g_counter = (g_counter + 1) % 1000;
    const qint64 micros = Clock::currentMicrosecondsSinceEpoch();
    // Floor division, so that the parts of one reading agree even before 1970.
    qint64 seconds = micros / 1000000;
    qint64 fraction = micros % 1000000;
    // C++ division rounds toward zero: -1 microsecond gives second 0 and fraction -1, which
    // becomes second -1 and fraction 999999.
    if (fraction < 0) {
        fraction += 1000000;
        --seconds;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    // Date and time come from the same value, so an id made at midnight cannot mix two days.
    const QDate date = local.date();
    const QTime time = local.time();

    QString id = sessionPart(sessionId);
    // 14 digits of date and time, 6 of fraction and 3 of counter.
    id.reserve(id.size() + 23);
    id += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
    id += twoDigits(date.month());
    id += twoDigits(date.day());
    id += twoDigits(time.hour());
    id += twoDigits(time.minute());
    id += twoDigits(time.second());
    id += QStringLiteral("%1").arg(fraction, 6, 10, QLatin1Char('0'));
    id += QStringLiteral("%1").arg(g_counter, 3, 10, QLatin1Char('0'));
    return id;
}
