#pragma once

#include <QString>

// A document whose lines the till copies into the open ticket ("POS.Copy").
struct CopyDocumentRequest {
    QString documentType;  // trimmed, upper case
    QString series;        // trimmed
    QString number;        // trimmed; one or more digits

    bool operator==(const CopyDocumentRequest& other) const = default;
};
