#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "pos/services/till/classic_field.h"

// What the user types on the till's keypad: the texts of its four fields and the field
// the keys go to. The ordering screen owns it and shows it; the till reads the fields when
// an article is tapped and clears them afterwards. Every change is told through changed().
//
// The quantity, price and discount texts are always empty or digits with at most one
// comma followed by at most two digits, nine characters at most; the discount never
// reads above 100. Keys that would break this are ignored. The reference is free text.
class ClassicKeypad : public QObject {
    Q_OBJECT

public:
    explicit ClassicKeypad(QObject* parent = nullptr);

    QString value(ClassicField field) const;
    ClassicField selected() const { return m_selected; }
    // The field last chosen with select().
    ClassicField chosen() const { return m_chosen; }

    // One key ("0" to "9", "," or "C") on the selected field.
    void press(const QString& key);
    // Empties all four fields; the selected and chosen fields stay.
    void clear();
    void select(ClassicField field);
    // Selects the field after the selected one in quantity, value, discount, quantity
    // (quantity after the reference) and gives it.
    ClassicField selectNextForMesaZero();
    // The "*" key: an empty quantity becomes "1"; then the price field is selected, or,
    // when it is already, the field last chosen. Gives the field selected now.
    ClassicField multiplyTarget();
    void setReference(const QString& text);

signals:
    void changed();

private:
    std::array<QString, 4> m_values;
    ClassicField m_selected = ClassicField::quantity;
    ClassicField m_chosen = ClassicField::quantity;
};
