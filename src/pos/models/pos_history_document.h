#pragma once

#include <QString>

#include "services/row.h"

// One document of the POS document history.
struct PosHistoryDocument {
    QString ticket{};        // ticket number or document id
    QString documentType{};  // document type code
    QString series{};
    QString number{};
    QString date{};          // as sent
    QString total{};         // as sent
    QString customerName{};  // as sent
    QString customerVat{};   // as sent
    QString table{};         // table or order card
    Row raw{};               // the whole history row

    // "FS A/12", "FS Talao 34", "Talao 34", the unique id of the raw row when the series
    // or the number is missing, else "Documento".
    QString displayNumber() const;
    // The customer name as printed, else the tax number, else "Consumidor final".
    QString displayCustomer() const;

    friend bool operator==(const PosHistoryDocument&, const PosHistoryDocument&) = default;

private:
    // The raw row's unique document id (trimmed), or empty text.
    QString firstRaw() const;
    // Letters and digits only, in lower case.
    static QString normalize(const QString& name);
};
