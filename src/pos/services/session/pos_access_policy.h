#pragma once

#include <QString>

// Who may use the point of sale, from the two fields of the login's access row that the
// POS session record carries: the access level and the POS flag.
class PosAccessPolicy {
public:
    // Levels 0 and 1 (the trimmed level read as a whole number) are always allowed; any
    // other level, blank or unreadable ones included, only when the flag grants access.
    static bool allows(const QString& level, const QString& flag);
    // The trimmed, lower-cased flag is "1", "true", "sim", "yes" or "s".
    static bool enabled(const QString& flag);

private:
    PosAccessPolicy() = delete;
};
