/*
 * Holds the four keypad texts and applies a key by working out the whole next text first, then
 * storing it only if it is allowed. One field receives the keys, while another remembers the last
 * explicit choice, so that the "*" key can return to it.
 */
#include "pos/services/till/classic_keypad.h"

#include <optional>

#include "services/decimal.h"
#include "services/decimal_text.h"

namespace {

constexpr qsizetype kMaxLength = 9;

// The enum order is the index into m_values, so a further field needs a larger array.
size_t indexOf(ClassicField field) { return size_t(field); }

bool isDigitKey(const QString& key) { return key.size() == 1 && key[0] >= u'0' && key[0] <= u'9'; }

// The text after one key, or none when the key is ignored.
std::optional<QString> afterKey(const QString& text, const QString& key, ClassicField field) {
    if (key == u"C")
        return QString();
    if (key == u",") {
        if (field == ClassicField::reference || text.contains(u','))
            return std::nullopt;
        return text.isEmpty() ? QStringLiteral("0,") : text + u',';
    }
    if (!isDigitKey(key))
        return std::nullopt;
    // In the quantity, "0" then "5" gives "5"; in the price it gives "05".
    const QString start = (field == ClassicField::quantity && text == u"0") ? QString() : text;
    if (start.size() >= kMaxLength)
        return std::nullopt;
    // "12,34" has 5 - 2 - 1 = 2 digits after the comma and takes no more; "12,3" has one and does.
    if (const qsizetype comma = start.lastIndexOf(u','); comma >= 0 && start.size() - comma - 1 >= 2)
        return std::nullopt;
    return start + key;
}

bool aboveHundred(const QString& text) {
    // A text that does not read as a number counts as zero and so passes.
    const Money percent = Money::read(text, DecimalText::Convention::Till).value_or(Money());
    return percent > Money::fromUnits(100'00);
}

}  // namespace

ClassicKeypad::ClassicKeypad(QObject* parent) : QObject(parent) {}

QString ClassicKeypad::value(ClassicField field) const { return m_values[indexOf(field)]; }

void ClassicKeypad::press(const QString& key) {
    const std::optional<QString> next = afterKey(m_values[indexOf(m_selected)], key, m_selected);
    if (!next)
        return;
    if (m_selected == ClassicField::discount && aboveHundred(*next))
        return;
    m_values[indexOf(m_selected)] = *next;
    emit changed();
}

void ClassicKeypad::clear() {
    for (QString& text : m_values)
        text.clear();
    emit changed();
}

void ClassicKeypad::select(ClassicField field) {
    m_selected = field;
    m_chosen = field;
    emit changed();
}

ClassicField ClassicKeypad::selectNextForMesaZero() {
    ClassicField next = ClassicField::quantity;
    if (m_selected == ClassicField::quantity)
        next = ClassicField::value;
    else if (m_selected == ClassicField::value)
        next = ClassicField::discount;
    // Going through select() also makes this the chosen field.
    select(next);
    return next;
}

ClassicField ClassicKeypad::multiplyTarget() {
    QString& quantity = m_values[indexOf(ClassicField::quantity)];
    if (quantity.isEmpty())
        quantity = QStringLiteral("1");
    // With the discount chosen, the first "*" goes to the price and the second back to the
    // discount; m_chosen stays as it was.
    m_selected = m_selected == ClassicField::value ? m_chosen : ClassicField::value;
    emit changed();
    return m_selected;
}

void ClassicKeypad::setReference(const QString& text) {
    m_values[indexOf(ClassicField::reference)] = text;
    emit changed();
}
