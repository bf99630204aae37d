#pragma once

#include <QHash>
#include <QString>

#include "services/row.h"

// The record of the POS entity form as it is being edited: the text of every key, the
// type, and the active and private flags.
class PosEntityFormValues {
public:
    PosEntityFormValues() = default;
    // The first texts of a row: each key's first text; an existing Portuguese customer
    // without a tax id (blanks count as none) is given the generic number 999999990. A new
    // customer or a row without a type is a customer; active unless the row says not,
    // private only when it says so.
    static PosEntityFormValues fromRow(const Row& row, bool isNew);

    QString text(const QString& key) const { return m_texts.value(key); }
    void setText(const QString& key, const QString& value) { m_texts.insert(key, value); }

    QString entity() const;
    QString name() const;
    QString address() const;
    QString taxId() const;
    QString country() const;
    // The country trimmed and upper-cased, as the tax-id rules compare it ("PT" for " pt").
    QString countryCode() const;
    QString state() const;
    QString city() const;
    QString postalCode() const;
    QString postalDescription() const;
    QString notes() const;
    void setNotes(const QString& notes);
    // True when the tax id is the generic number that stands in for a missing one.
    bool taxIdIsGeneric() const { return m_genericTaxId; }

    QString entityType() const { return m_type; }
    // An empty code leaves a customer.
    void setEntityType(const QString& code);
    // The code that a look-up list shows as chosen: the type for the types, else the text.
    QString lookupCurrent(const QString& key) const;

    bool active() const { return m_active; }
    void setActive(bool on) { m_active = on; }
    bool isPrivate() const { return m_private; }
    void setPrivate(bool on) { m_private = on; }

    // The record that the save sends.
    Row record(bool isNew) const;

private:
    QHash<QString, QString> m_texts;
    QString m_type;
    bool m_active = true;
    bool m_private = false;
    bool m_genericTaxId = false;
};
