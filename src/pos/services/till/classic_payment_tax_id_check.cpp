/*
 * Decides whether the payment screen may go on with the tax number in its field. setCustomer and
 * taxIdChanged keep the field's text, the settled number and the customer in step; check() passes
 * a settled number at once and otherwise leaves the work to perform(), which applies the local
 * rule and then awaits the look-up. The field may change or the object may be destroyed during
 * that wait, so the code tests for both before it touches its state again.
 */
#include "pos/services/till/classic_payment_tax_id_check.h"

#include <QCoro/QCoroSignal>
#include <QPointer>
#include <exception>
#include <utility>

#include "pos/services/errors/pos_session_expired_exception.h"
#include "services/entities/entity_tax_id_service.h"

ClassicPaymentTaxIdCheck::ClassicPaymentTaxIdCheck(QString companyCountry, PosText text, FindEntity find,
                                                   QObject* parent)
    : QObject(parent), m_country(std::move(companyCountry)), m_text(std::move(text)), m_find(std::move(find)) {}

// Without a customer nothing is settled, so the next check() looks the number up.
void ClassicPaymentTaxIdCheck::setCustomer(std::optional<PosEntitySearchResult> customer, const QString& vat) {
    m_customer = std::move(customer);
    m_fieldText = vat.trimmed();
    m_validatedTaxId = m_customer ? m_fieldText : QString();
    emit changed();
}

void ClassicPaymentTaxIdCheck::taxIdChanged(const QString& text) {
    m_fieldText = text.trimmed();
    // Both numbers are normalized first, so an edit that only changes the way the same number is
    // written keeps the customer. The settled number below is compared as exact text, so such an
    // edit still needs a new check.
    const bool stale = m_customer && EntityTaxIdService::normalize(m_country, m_fieldText) !=
                                         EntityTaxIdService::normalize(m_country, m_customer->taxId.trimmed());
    if (stale) {
        m_customer.reset();
        emit customerCleared();
    }
    if (m_validatedTaxId != m_fieldText)
        m_validatedTaxId.clear();
    emit changed();
}

QCoro::Task<bool> ClassicPaymentTaxIdCheck::check() {
    QPointer<ClassicPaymentTaxIdCheck> self(this);
    if (m_checking) {
        // One check at a time: this one answers with the one that runs.
        const std::optional<bool> answer = co_await qCoro(this, &ClassicPaymentTaxIdCheck::checkFinished);
        co_return answer.value_or(false);
    }
    const QString vat = m_fieldText;
    if (vat.isEmpty() || vat == m_validatedTaxId)
        co_return true;
    m_checking = true;
    QCoro::Task<bool> checking = perform(vat);
    const bool accepted = co_await checking;
    if (!self)
        co_return false;
    // The flag is cleared before the signal because a waiting caller may resume inside the emit
    // and ask for another check. With the flag still set, it would wait for a signal already sent.
    m_checking = false;
    emit checkFinished(accepted);
    co_return accepted;
}

QCoro::Task<bool> ClassicPaymentTaxIdCheck::perform(QString vat) {
    QPointer<ClassicPaymentTaxIdCheck> self(this);
    // The numbers of a customer without a tax number identify nobody.
    const QString normalized = EntityTaxIdService::normalize(m_country, vat);
    if (EntityTaxIdService::isPortugueseGenericNumber(normalized) || normalized == u"99999990") {
        m_customer.reset();
        m_validatedTaxId = vat;
        emit changed();
        co_return true;
    }
    // A number that begins with another EU country's code follows that country's rule.
    if (!EntityTaxIdService::locallyValidFrom(m_country, vat).value_or(true)) {
        emit message(m_text.ui(QStringLiteral("taxIdInvalid")));
        co_return false;
    }
    m_validating = true;
    emit changed();
    std::optional<PosEntitySearchResult> found;
    try {
        QCoro::Task<std::optional<PosEntitySearchResult>> finding = m_find(vat);
        found = co_await finding;
    } catch (const PosSessionExpiredException&) {
        throw;
    } catch (const std::exception&) {
        // The object may be gone when the look-up fails, so members are used only behind this
        // test. The number stays unsettled, and a later check tries again.
        if (self) {
            emit message(m_text.ui(QStringLiteral("entitySearchFailed")));
            m_validating = false;
            emit changed();
        }
        co_return false;
    }
    if (!self)
        co_return false;
    m_validating = false;
    // If "123" was sent and the field now holds "124", the result for "123" is dropped without
    // changing the customer or the settled number.
    if (m_fieldText != vat) {
        // The newer text is checked on its own.
        emit changed();
        co_return false;
    }
    // A number without a party is settled too: the screen gets a message, the answer is true, and
    // the same text is not looked up again. The members are set before the signals so that slots
    // read the new state.
    m_customer = found;
    m_validatedTaxId = vat;
    if (found) {
        emit customerFound(*found);
    } else {
        emit customerCleared();
        emit message(m_text.ui(QStringLiteral("taxIdNotValidated")));
    }
    emit changed();
    co_return true;
}
