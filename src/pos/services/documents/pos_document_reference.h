#pragma once

#include <QString>
#include <optional>

// The back office's internal id of an issued document in its one canonical form: a
// positive decimal number without leading zeros, of any length.
class PosDocumentReference {
public:
    // The canonical form of `id` (trimmed, digits only, greater than 0), or none.
    static std::optional<QString> normalizeInternalId(const QString& id);
    // The canonical form of `second` when it has one, else that of `first`, else none.
    static std::optional<QString> resolveInternalId(const QString& first, const QString& second);

private:
    PosDocumentReference() = delete;
};
