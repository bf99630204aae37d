#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include "pos/models/global_data.h"
#include "pos/models/pos_invoice.h"

// One proposed recipient and where it came from ("Utilizador", "Entidade 0", "Ficha do
// cliente", "Talões do NIF", "Guardado no POS").
struct PosEmailCandidate {
    QString email;
    QString source;
    friend bool operator==(const PosEmailCandidate&, const PosEmailCandidate&) = default;
};

// The recipients found for one document.
struct PosEmailSuggestionResult {
    QList<PosEmailCandidate> candidates;  // in the order found, no two equal ignoring case
    bool entityFound = false;             // a customer record holds the tax number
    QString vat;                          // the normalised customer tax number
};

// Finds the addresses a document can be e-mailed to (the user's code, entity "0", the
// customer's record or, without one, earlier documents of the tax number and the
// addresses remembered on this device) and remembers a sent address for a tax number
// that has no customer record: at most 8 under "pos_document_email_by_vat_" + number,
// newest first. The back-office sources fail silently; the preferences store does not.
class PosEmailSuggestionService {
public:
    static inline const QString kRememberedPrefix = QStringLiteral("pos_document_email_by_vat_");
    static constexpr int kRemembered = 8;

    static QCoro::Task<PosEmailSuggestionResult> resolve(GlobalData data, PosInvoice invoice);
    static void rememberManualEmail(const QString& email, const PosEmailSuggestionResult& result);

    static bool isValidEmailAddress(const QString& text);
    // ASCII letters and digits only ("PT 123 456 789" gives "PT123456789").
    static QString normalizeVat(const QString& text);
    // Digits remain and they are not the anonymous consumer's 999999990.
    static bool hasRealVat(const QString& vat);
    // The valid addresses of a reply: in elements whose name holds "mail", down through
    // XML held as text, or anywhere in a text that is not XML; first of equal ones kept.
    static QStringList emailsFromXmlResponse(const QString& text);
    // The addresses remembered for a normalised tax number.
    static QStringList remembered(const QString& vat);

private:
    static QCoro::Task<QString> findEntityByVat(GlobalData data, QString vat);
    PosEmailSuggestionService() = delete;
};
