#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

#include "services/entities/entity_tax_id_result.h"

class EntityTaxIdPending;

// The one place where tax identifiers (NIF, VAT numbers) are normalised, checked by the
// rule of their country and checked against the EU VAT Information Exchange System
// (VIES, its checkVat operation over SOAP 1.1 on https). The static operations are pure;
// validate() belongs to an instance, which shares one request among the checks of one
// number that run at the same time. All operations run on the thread of the event loop.
class EntityTaxIdService {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{10000};

    // `timeout` limits one VIES exchange, from sending to the last byte of the answer.
    explicit EntityTaxIdService(std::chrono::milliseconds timeout = defaultTimeout);
    ~EntityTaxIdService();
    EntityTaxIdService(const EntityTaxIdService&) = delete;
    EntityTaxIdService& operator=(const EntityTaxIdService&) = delete;

    std::chrono::milliseconds timeout() const { return m_timeout; }

    // https://<NorvaneConfig::viesHost()>/taxation_customs/vies/services/checkVatService
    static QUrl endpoint();

    // The country trimmed and upper-cased; "GR" becomes "EL", the VIES code of Greece.
    static QString countryCode(const QString& country);
    // The comparable form: upper case, without white space, ".", "-" and "/", without a
    // leading country prefix (for EL also a leading "GR"). Two numbers of one country are
    // the same exactly when these forms are equal.
    static QString normalize(const QString& country, const QString& taxId);
    // True when the number passes the country's rule, false when it certainly breaks it,
    // none when the country has no rule (a number with characters other than A-Z and 0-9
    // is false for every country). A blank number is true.
    static std::optional<bool> locallyValid(const QString& country, const QString& taxId);
    // The country whose rule a number of a party of `country` follows: the EU country its
    // leading two letters name when that is another one ("ESB12345674" is Spanish for a
    // Portuguese till), else `country` itself (as countryCode gives it).
    static QString countryOfNumber(const QString& country, const QString& taxId);
    // locallyValid by the rule of countryOfNumber; a number that `country`'s own rule
    // accepts stays valid.
    static std::optional<bool> locallyValidFrom(const QString& country, const QString& taxId);
    // "NIF inválido." for a number that the country's rule certainly breaks, else an
    // empty text (a blank number, one that passes, a country without a rule): what a
    // form shows instead of saving such a number.
    static QString localRefusal(const QString& country, const QString& taxId);
    // localRefusal of the number a save sends, but only when the user typed or changed it
    // (or its country): a record read with an old number that breaks the rule stays
    // editable as long as that number is left as it was. A new record is always checked.
    static QString changedRefusal(const QString& readCountry, const QString& readTaxId, const QString& country,
                                  const QString& taxId, bool isNew);
    // The EU codes that VIES knows (the member states, Greece as GR and EL, and XI).
    static bool isEuCountry(const QString& countryCode);
    // The numbers that the Portuguese use for a customer without a tax id.
    static bool isPortugueseGenericNumber(const QString& normalized);

    // Checks the number: blank, locally invalid, outside the EU, a Portuguese generic
    // number, else the answer of VIES. Never fails: every failure of the exchange is
    // `unavailable`. Checks of one country and number that overlap share one request and
    // its answer; nothing is kept once it is answered. The service may be destroyed while
    // a check runs; the check still completes.
    QCoro::Task<EntityTaxIdResult> validate(QString country, QString taxId);

    // How many VIES requests run now.
    int requestsInFlight() const;

private:
    using Pending = EntityTaxIdPending;
    using InFlight = QHash<QString, std::shared_ptr<Pending>>;

    static QCoro::Task<EntityTaxIdResult> request(QString countryCode, QString number,
                                                  std::chrono::milliseconds timeout);
    static QCoro::Task<void> run(std::shared_ptr<InFlight> inFlight, QString key, std::shared_ptr<Pending> pending,
                                 QString countryCode, QString number, std::chrono::milliseconds timeout);

    std::chrono::milliseconds m_timeout;
    std::shared_ptr<InFlight> m_inFlight;
};
