#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_field.h"

class ClassicButton;
class ClassicKeypad;

// The number keys of the ordering screen, five rows of three in canvas units:
// "1" "2" "3" / "4" "5" "6" / "7" "8" "9" / "C" "0" "," / "*" "Fechar" "Quick".
// Digits, "C" and "," go to the keypad; "*" is the keypad's multiply target. While an
// order card is being typed (no card chosen yet on an order-card terminal) the digits
// and "C" type the card number instead, starting from an empty number (the comma still
// goes to the keypad). "Fechar" and
// "Quick" are actions of the till; "Quick" is not shown on the entry-only terminals.
// The keys are the till's sprite buttons; laid out in canvas units, they follow the scale
// of the canvas that holds them.
class ClassicKeypadKeys : public QWidget {
    Q_OBJECT

public:
    static constexpr int kKeyWidth = 55;
    static constexpr int kKeyHeight = 45;
    static constexpr int kColumnStep = 60;
    static constexpr int kRowStep = 50;
    static constexpr int kMaxCommandDigits = 6;

    ClassicKeypadKeys(ClassicKeypad* keypad, PosText text, QWidget* parent = nullptr);
    // The captions of the close keys in the language of `text`.
    void setText(const PosText& text);

    // The card number after one key: digits are appended up to six, "C" empties it, any
    // other key leaves it as it is.
    static QString typeCommandKey(const QString& typed, const QString& key);

    // Whether the digits type an order-card number; turning it on starts an empty number.
    void setCommandTyping(bool typing);
    bool isCommandTyping() const { return m_commandTyping; }
    // The card number typed so far (also when the card field was edited by hand).
    void setCommandText(const QString& text) { m_commandText = text; }
    const QString& commandText() const { return m_commandText; }

    void setBusy(bool busy);
    void setEntryOnly(bool entryOnly);

    // The key of a caption ("7", "C", "Fechar"), for the screen's tests and accessibility.
    ClassicButton* key(const QString& name) const;

signals:
    // "Fechar" or "Quick".
    void actionRequested(const QString& action);
    // The card number typed on the keys.
    void commandTyped(const QString& number);
    // The field "*" moved the keys to, for the screen's field message.
    void multiplied(ClassicField field);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();
    void pressed(const QString& name);

    QPointer<ClassicKeypad> m_keypad;
    QList<ClassicButton*> m_keys;
    bool m_commandTyping = false;
    bool m_busy = false;
    bool m_entryOnly = false;
    QString m_commandText;
};
