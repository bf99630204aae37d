/*
 * Drives a classic keypad through real mouse clicks on its key widgets and checks what ends up in
 * the keypad, in the card number and in the signals sent. Each test gets a fresh ClassicKeypad and
 * a ClassicKeypadKeys built on a raw pointer to it, so the keys must go before the keypad. Tests
 * name keys by their captions in one text, tap() turns that text into clicks, and the results are
 * read back from the keypad or from signal spies.
 */
#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>

#include "pos/screen/classic/classic_keypad_keys.h"
#include "pos/screen/classic/classic_sprite_button.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_keypad.h"

// Lets ClassicField travel inside a QVariant, which both the data columns and the arguments
// recorded by QSignalSpy rely on.
Q_DECLARE_METATYPE(ClassicField)

class TestClassicKeypadKeys : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keysLaidOutAsFiveRowsOfThree();
    void tappedKeysFillTheSelectedField_data();
    void tappedKeysFillTheSelectedField();
    void starPutsOneAndMovesToThePrice();
    void cardNumberRule_data();
    void cardNumberRule();
    void cardNumberTypedOnTheKeysStartsEmpty();
    void closeAndQuickAreActions();
    void busyKeysDoNothing();

private:
    void tap(const QString& keys);

    // Declared before the keys, so it is destroyed after them even if cleanup() does not run.
    std::unique_ptr<ClassicKeypad> m_keypad;
    std::unique_ptr<ClassicKeypadKeys> m_keys;
};

void TestClassicKeypadKeys::init() {
    m_keypad = std::make_unique<ClassicKeypad>();
    m_keys = std::make_unique<ClassicKeypadKeys>(m_keypad.get(), PosText::fromCode(QStringLiteral("pt")));
    m_keys->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_keys.get()));
}

void TestClassicKeypadKeys::cleanup() {
    m_keys.reset();
    m_keypad.reset();
}

void TestClassicKeypadKeys::tap(const QString& keys) {
    // Keys are separated by spaces, so "," is itself a key: "1 , 2" is three clicks. A failed
    // check in here leaves only tap(), not the test that called it.
    for (const QString& name : keys.split(u' ', Qt::SkipEmptyParts)) {
        ClassicButton* button = m_keys->key(name);
        QVERIFY2(button, qPrintable(name));
        QTest::mouseClick(button, Qt::LeftButton);
    }
}

void TestClassicKeypadKeys::keysLaidOutAsFiveRowsOfThree() {
    const QStringList rows{"1 2 3", "4 5 6", "7 8 9", "C 0 ,", "* Fechar Quick"};
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList names = rows[row].split(u' ');
        for (int column = 0; column < 3; ++column) {
            ClassicButton* button = m_keys->key(names[column]);
            QVERIFY(button);
            // Keys sit 60 apart across and 50 down but measure 55 by 45, leaving gaps of 5.
            // "Quick", in row 4 and column 2, is therefore at (120, 200).
            QCOMPARE(button->geometry(), QRect(60 * column, 50 * row, 55, 45));
            QVERIFY(button->isVisible());
        }
    }
    QCOMPARE(m_keys->key(QStringLiteral("Fechar"))->text(), QStringLiteral("Fechar"));
}

void TestClassicKeypadKeys::tappedKeysFillTheSelectedField_data() {
    QTest::addColumn<ClassicField>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("text");

    QTest::newRow("quantity drops a lone zero") << ClassicField::quantity << "0 0 7" << "7";
    // The 3 would be a third decimal and is dropped.
    QTest::newRow("price with a comma and two decimals") << ClassicField::value << "1 , 2 5 3" << "1,25";
    // The comma is still taken after 100, but the 5 would pass the limit and is not.
    QTest::newRow("discount stops at 100") << ClassicField::discount << "1 0 0 , 5" << "100,";
    QTest::newRow("C empties the field") << ClassicField::value << "4 , 5 C" << "";
}

void TestClassicKeypadKeys::tappedKeysFillTheSelectedField() {
    QFETCH(ClassicField, field);
    QFETCH(QString, keys);
    QFETCH(QString, text);
    m_keypad->select(field);
    tap(keys);
    QCOMPARE(m_keypad->value(field), text);
}

void TestClassicKeypadKeys::starPutsOneAndMovesToThePrice() {
    QSignalSpy multiplied(m_keys.get(), &ClassicKeypadKeys::multiplied);
    tap(QStringLiteral("* 2 , 5"));
    // The star filled the empty quantity with 1 and selected the price, so the 2,5 that follows
    // lands there without a select() call.
    QCOMPARE(m_keypad->value(ClassicField::quantity), QStringLiteral("1"));
    QCOMPARE(m_keypad->value(ClassicField::value), QStringLiteral("2,5"));
    QCOMPARE(multiplied.size(), 1);
    QCOMPARE(multiplied.first().first().value<ClassicField>(), ClassicField::value);
    // A second star, with the price selected, goes back to the quantity.
    tap(QStringLiteral("*"));
    QCOMPARE(m_keypad->selected(), ClassicField::quantity);
}

void TestClassicKeypadKeys::cardNumberRule_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("number");
    QTest::newRow("the first digit of an empty number") << "" << "1" << "1";
    QTest::newRow("a zero is kept") << "1" << "0" << "10";
    QTest::newRow("six digits at most") << "123456" << "7" << "123456";
    QTest::newRow("C empties the number") << "123" << "C" << "";
    QTest::newRow("a comma is not a digit") << "12" << "," << "12";
}

void TestClassicKeypadKeys::cardNumberRule() {
    QFETCH(QString, typed);
    QFETCH(QString, key);
    // Compares the result with the "number" column of the current row; the function is static, so
    // no key is tapped.
    QTEST(ClassicKeypadKeys::typeCommandKey(typed, key), "number");
}

void TestClassicKeypadKeys::cardNumberTypedOnTheKeysStartsEmpty() {
    // The screen shows "00" while no card is chosen; the typed number does not start from it.
    m_keys->setCommandText(QStringLiteral("00"));
    m_keys->setCommandTyping(true);
    QSignalSpy typed(m_keys.get(), &ClassicKeypadKeys::commandTyped);
    tap(QStringLiteral("1 2"));
    QCOMPARE(m_keys->commandText(), QStringLiteral("12"));
    QCOMPARE(typed.last().first().toString(), QStringLiteral("12"));
    QCOMPARE(m_keypad->value(ClassicField::quantity), QString());

    // The comma still goes to the keypad; the digits keep typing the card.
    tap(QStringLiteral(", 3 4 5 6 7 C"));
    // The comma on an empty quantity gives "0,". The digits 3 to 6 complete 123456, the 7 is one
    // too many, and C empties the card number while the quantity keeps its "0,".
    QCOMPARE(m_keypad->value(ClassicField::quantity), QStringLiteral("0,"));
    QCOMPARE(m_keys->commandText(), QString());

    // Once a card is chosen the keys go to the keypad again.
    m_keys->setCommandTyping(false);
    m_keypad->clear();
    tap(QStringLiteral("4"));
    QCOMPARE(m_keypad->value(ClassicField::quantity), QStringLiteral("4"));
}

void TestClassicKeypadKeys::closeAndQuickAreActions() {
    QSignalSpy actions(m_keys.get(), &ClassicKeypadKeys::actionRequested);
    tap(QStringLiteral("Fechar Quick"));
    QCOMPARE(actions.size(), 2);
    QCOMPARE(actions.at(0).first().toString(), QStringLiteral("Fechar"));
    QCOMPARE(actions.at(1).first().toString(), QStringLiteral("Quick"));

    m_keys->setEntryOnly(true);
    QVERIFY(!m_keys->key(QStringLiteral("Quick"))->isVisible());
    QVERIFY(m_keys->key(QStringLiteral("Fechar"))->isVisible());
}

void TestClassicKeypadKeys::busyKeysDoNothing() {
    QSignalSpy actions(m_keys.get(), &ClassicKeypadKeys::actionRequested);
    m_keys->setBusy(true);
    // The clicks land on disabled keys, so neither the digit, the action nor the star may leave a
    // trace.
    tap(QStringLiteral("5 Fechar *"));
    QCOMPARE(m_keypad->value(ClassicField::quantity), QString());
    QCOMPARE(actions.size(), 0);
    QVERIFY(!m_keys->key(QStringLiteral("5"))->isEnabled());
    m_keys->setBusy(false);
    tap(QStringLiteral("5"));
    QCOMPARE(m_keypad->value(ClassicField::quantity), QStringLiteral("5"));
}

QTEST_MAIN(TestClassicKeypadKeys)
#include "tst_classic_keypad_keys.moc"
