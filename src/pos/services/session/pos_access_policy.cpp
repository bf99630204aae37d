/*
 * Grants access by level first and falls back to the flag only when the level is not 0 or 1.
 */
#include "pos/services/session/pos_access_policy.h"

#include <QStringList>

bool PosAccessPolicy::allows(const QString& level, const QString& flag) {
    bool isNumber = false;
    const int value = level.trimmed().toInt(&isNumber);
    // A blank level also leaves value at 0, so without isNumber it would pass as level 0.
    if (isNumber && (value == 0 || value == 1)) {
        return true;
    }
    return enabled(flag);
}

bool PosAccessPolicy::enabled(const QString& flag) {
    static const QStringList granting = {QStringLiteral("1"), QStringLiteral("true"), QStringLiteral("sim"),
                                         QStringLiteral("yes"), QStringLiteral("s")};
    return granting.contains(flag.trimmed().toLower());
}
