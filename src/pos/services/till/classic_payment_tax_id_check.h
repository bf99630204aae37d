#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "pos/services/entities/pos_entity_search_result.h"
#include "pos/services/texts/pos_text.h"

// The payment screen's check of the customer's tax number: the number's local rule, then
// the party with that number through the till's look-up. It keeps which number is
// settled, the customer found for it, and the one check that runs: a check asked for
// while one runs gets that check's answer. The screen forwards every edit of the field
// (taxIdChanged) and asks check() when the field is left or submitted and before every
// confirmation; it fills its name and e-mail fields from customerFound and clears them
// on customerCleared.
class ClassicPaymentTaxIdCheck : public QObject {
    Q_OBJECT

public:
    // The till's look-up by tax number (ClassicTicketCustomer::findEntityByVat); it may
    // throw.
    using FindEntity = std::function<QCoro::Task<std::optional<PosEntitySearchResult>>(QString vat)>;

    ClassicPaymentTaxIdCheck(QString companyCountry, PosText text, FindEntity find, QObject* parent = nullptr);

    const std::optional<PosEntitySearchResult>& customer() const { return m_customer; }
    const QString& validatedTaxId() const { return m_validatedTaxId; }
    bool isValidating() const { return m_validating; }
    bool isChecking() const { return m_checking; }

    // The customer the screen starts with (the ticket's), settled for its number.
    void setCustomer(std::optional<PosEntitySearchResult> customer, const QString& vat);
    // The field holds `text` now.
    void taxIdChanged(const QString& text);
    // True when the screen may go on with the field's number: blank, settled, generic, or
    // looked up for the number still in the field; false when it is invalid, the look-up
    // failed or the field changed meanwhile.
    QCoro::Task<bool> check();

signals:
    void changed();
    // A short message for the bottom of the screen.
    void message(const QString& text);
    // The party of the number: the screen shows its name and e-mail (and its number).
    void customerFound(const PosEntitySearchResult& customer);
    // No party is known for the field any more: the name and e-mail fields are cleared.
    void customerCleared();
    // The running check has answered.
    void checkFinished(bool accepted);

private:
    QCoro::Task<bool> perform(QString vat);

    QString m_country;
    PosText m_text;
    FindEntity m_find;
    QString m_fieldText;
    QString m_validatedTaxId;
    std::optional<PosEntitySearchResult> m_customer;
    bool m_checking = false;
    bool m_validating = false;
};
