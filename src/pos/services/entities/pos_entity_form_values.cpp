/*
 * Holds the state of the entity form between reading a row and saving it. Texts live in one map by
 * key, while the type and the two flags have members of their own that take precedence over the
 * map. fromRow fills both, the accessors read and change them, and record() joins them again for
 * the save.
 */
#include "pos/services/entities/pos_entity_form_values.h"

#include "pos/services/entities/pos_entity_form_record.h"
#include "services/entities/entity_tax_id_service.h"

PosEntityFormValues PosEntityFormValues::fromRow(const Row& row, bool isNew) {
    PosEntityFormValues values;
    for (const PosEntityRecordKey& key : PosEntityFormRecord::keys())
        values.m_texts.insert(key.key, PosEntityFormRecord::initialValue(row, key.key));
    // Must follow the loop, since taxId() and countryCode() read the texts just filled in. An
    // existing row with tax id "  " and country " pt" gets 999999990; a new one keeps its empty
    // field.
    if (!isNew && values.taxId().trimmed().isEmpty() && values.countryCode() == u"PT") {
        values.m_texts.insert(PosEntityKey::taxId, QStringLiteral("999999990"));
        values.m_genericTaxId = true;
    }
    const QString type = values.text(PosEntityKey::entityType);
    // A new record starts as a customer even when its row names another type.
    values.m_type = isNew || type.isEmpty() ? PosEntityFormRecord::customerType() : type;
    values.m_active = PosEntityFormRecord::flag(row, PosEntityKey::active, true);
    values.m_private = PosEntityFormRecord::flag(row, PosEntityKey::isPrivate, false);
    return values;
}

QString PosEntityFormValues::entity() const { return text(PosEntityKey::entity); }
QString PosEntityFormValues::name() const { return text(PosEntityKey::name); }
QString PosEntityFormValues::address() const { return text(PosEntityKey::address); }
QString PosEntityFormValues::taxId() const { return text(PosEntityKey::taxId); }
QString PosEntityFormValues::country() const { return text(PosEntityKey::country); }
QString PosEntityFormValues::countryCode() const { return EntityTaxIdService::countryCode(country()); }
QString PosEntityFormValues::state() const { return text(PosEntityKey::state); }
QString PosEntityFormValues::city() const { return text(PosEntityKey::city); }
QString PosEntityFormValues::postalCode() const { return text(PosEntityKey::postalCode); }
QString PosEntityFormValues::postalDescription() const { return text(PosEntityKey::postalDescription); }
QString PosEntityFormValues::notes() const { return text(PosEntityKey::notes); }
void PosEntityFormValues::setNotes(const QString& notes) { setText(PosEntityKey::notes, notes); }

void PosEntityFormValues::setEntityType(const QString& code) {
    m_type = code.isEmpty() ? PosEntityFormRecord::customerType() : code;
}

// The type is read from m_type because setEntityType() leaves the text under the entityType key
// untouched.
QString PosEntityFormValues::lookupCurrent(const QString& key) const {
    return key == PosEntityKey::entityType ? m_type : text(key);
}

// Type and flags are passed beside the texts, as their setters change only the members.
Row PosEntityFormValues::record(bool isNew) const {
    return PosEntityFormRecord::values(m_texts, isNew, m_type, m_active, m_private);
}
