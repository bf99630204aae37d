#pragma once

#include <QString>
#include <optional>

// The table (or order card) that the POS requests carry: the trimmed text must be one to
// six decimal digits.
class PosTableNumber {
public:
    // The value of the table text without leading zeros ("007" is "7"), or nothing when it
    // is not one to six decimal digits. Callers raise their own error text.
    static std::optional<QString> of(const QString& table);

private:
    PosTableNumber() = delete;
};
