#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

#include "pos/services/parsers/pos_field_map.h"

// The fiscal data of one issued document, as PosFiscalParser reads it from a reply. A
// text is none when no field of the reply gave it a non-blank value; the customer's name
// and tax number are then empty instead.
struct PosFiscalData {
    std::optional<QString> documentNumber;
    std::optional<QString> documentId;
    std::optional<QString> documentType;
    std::optional<QString> series;
    std::optional<QDateTime> date;
    std::optional<QString> atcud;
    std::optional<QString> qrCode;
    std::optional<QString> hash;
    std::optional<QString> uniqueId;
    std::optional<QString> companyName;
    std::optional<QString> companyAddress;
    std::optional<QString> companyNif;
    std::optional<QString> companyPhone;
    std::optional<QString> companyHeader;  // may hold HTML
    QString customerName;
    QString customerVat;
    std::optional<QString> notes;
    std::optional<QString> netAmount;
    std::optional<QString> taxAmount;
    std::optional<QString> discountAmount;
    std::optional<QString> totalAmount;
    std::optional<QString> certification;
    std::optional<QString> atSubmission;
    PosFieldMap fields;  // every field of the reply

    // True when the document is known to the tax authority's rules: it has a number, or
    // an ATCUD or QR data that is more than a bare "0" ("ATCUD:0" included).
    bool hasFiscalIdentity() const;

private:
    static bool hasFiscalValue(const std::optional<QString>& value);
    static bool hasValue(const std::optional<QString>& value);
};
