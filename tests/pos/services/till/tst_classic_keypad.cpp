/*
 * Presses keys on a ClassicKeypad and compares the text each field ends with, the number of
 * changed signals, and the field the selection moves to. Each test builds its own keypad, so
 * nothing typed in one case reaches another. The table-driven tests take their rows from the _data
 * method of the same name, which Qt Test runs first. Signals are counted right after the calls, so
 * changed has to be emitted directly and not from the event loop.
 */
#include <QSignalSpy>
#include <QTest>

#include "pos/services/till/classic_keypad.h"

// Test table columns hold their values in a QVariant, so the enum has to be a metatype.
Q_DECLARE_METATYPE(ClassicField)

class TestClassicKeypad : public QObject {
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void onlyStoredKeysAreTold();
    void clearEmptiesEveryFieldAndKeepsTheSelection();
    void multiplyTarget();
    void selectNextForMesaZero_data();
    void selectNextForMesaZero();
};

void TestClassicKeypad::keys_data() {
    QTest::addColumn<ClassicField>("field");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("text");

    // A sequence is split at each space, so "12" in it is one key of two characters, not two keys.
    const auto keys = [](const char* sequence) { return QString::fromLatin1(sequence).split(u' '); };
    // No zero is left in front of the 7 in a quantity, while the next two rows keep theirs in a
    // value and a discount.
    QTest::newRow("a quantity never starts with a lone zero") << ClassicField::quantity << keys("0 0 7") << "7";
    QTest::newRow("a price keeps its leading zero") << ClassicField::value << keys("0 7") << "07";
    QTest::newRow("a discount keeps its leading zero") << ClassicField::discount << keys("0 5") << "05";
    QTest::newRow("a comma on an empty price gives 0,") << ClassicField::value << keys(",") << "0,";
    QTest::newRow("two decimals at most") << ClassicField::value << keys("1 , 2 5 3") << "1,25";
    QTest::newRow("a second comma is ignored") << ClassicField::value << keys("1 , 2 ,") << "1,2";
    QTest::newRow("quantity 0 then comma") << ClassicField::quantity << keys("0 , 5") << "0,5";
    QTest::newRow("ten digits give the first nine")
        << ClassicField::quantity << keys("1 2 3 4 5 6 7 8 9 1") << "123456789";
    // Nine digits fill the field. The comma is still taken as the tenth character, but the 1 after
    // it is dropped although no decimal has been typed yet.
    QTest::newRow("the comma has no length limit, digits after it do")
        << ClassicField::value << keys("1 2 3 4 5 6 7 8 9 , 1") << "123456789,";
    // The third 9 would make 999, so that key is dropped and 99 stays; the text is not cut down to
    // 100.
    QTest::newRow("a discount of 999 stops at 99") << ClassicField::discount << keys("9 9 9") << "99";
    QTest::newRow("a discount of 100 and its comma") << ClassicField::discount << keys("1 0 0 ,") << "100,";
    // The limit looks at the number, not at the length: 100,5 is more than 100 and loses its 5,
    // while 100,00 equals 100 and is kept.
    QTest::newRow("100,5 is above 100") << ClassicField::discount << keys("1 0 0 , 5") << "100,";
    QTest::newRow("100,00 is not") << ClassicField::discount << keys("1 0 0 , 0 0") << "100,00";
    QTest::newRow("C empties the field") << ClassicField::value << keys("1 , 5 C") << "";
    QTest::newRow("C then digits start again") << ClassicField::quantity << keys("4 C 2") << "2";
    QTest::newRow("a comma on the reference is ignored") << ClassicField::reference << keys(", 1 2") << "12";
    // The key 12 is dropped whole, although both its characters are digits.
    QTest::newRow("other keys are ignored") << ClassicField::quantity << keys("1 * x 12 . -") << "1";
}

void TestClassicKeypad::keys() {
    QFETCH(ClassicField, field);
    QFETCH(QStringList, keys);
    QFETCH(QString, text);
    ClassicKeypad keypad;
    keypad.select(field);
    for (const QString& key : keys)
        keypad.press(key);
    QCOMPARE(keypad.value(field), text);
    // Keys go to the selected field alone, so the other three must still be empty.
    for (ClassicField other : {ClassicField::quantity, ClassicField::value, ClassicField::discount,
                               ClassicField::reference}) {
        if (other != field)
            QCOMPARE(keypad.value(other), QString());
    }
}

void TestClassicKeypad::onlyStoredKeysAreTold() {
    ClassicKeypad keypad;
    QSignalSpy changed(&keypad, &ClassicKeypad::changed);
    keypad.press(QStringLiteral("5"));
    QCOMPARE(changed.size(), 1);
    keypad.press(QStringLiteral("x"));
    // The x stored nothing and told nothing; the new selection is what takes the count from 1 to
    // 2.
    keypad.select(ClassicField::discount);
    QCOMPARE(changed.size(), 2);
    // Only two of these keys are stored, since 999 is over the limit: 2 + 2 = 4 signals.
    for (const char* key : {"9", "9", "9"})
        keypad.press(QString::fromLatin1(key));
    QCOMPARE(changed.size(), 4);
}

void TestClassicKeypad::clearEmptiesEveryFieldAndKeepsTheSelection() {
    ClassicKeypad keypad;
    keypad.press(QStringLiteral("3"));
    keypad.select(ClassicField::value);
    keypad.press(QStringLiteral("2"));
    keypad.setReference(QStringLiteral("CAF01"));
    keypad.select(ClassicField::discount);
    // The spy starts after the typing, so it sees clear() alone: three filled fields are emptied
    // with one signal, not one for each.
    QSignalSpy changed(&keypad, &ClassicKeypad::changed);
    keypad.clear();
    QCOMPARE(changed.size(), 1);
    for (ClassicField field : {ClassicField::quantity, ClassicField::value, ClassicField::discount,
                               ClassicField::reference})
        QCOMPARE(keypad.value(field), QString());
    QCOMPARE(keypad.selected(), ClassicField::discount);
    QCOMPARE(keypad.chosen(), ClassicField::discount);
}

void TestClassicKeypad::multiplyTarget() {
    ClassicKeypad keypad;
    // The target alternates between the value and the chosen field. The first call also fills an
    // empty quantity with 1, and chosen() stays on the quantity, which is how the second call
    // finds its way back.
    QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
    QCOMPARE(keypad.value(ClassicField::quantity), QStringLiteral("1"));
    QCOMPARE(keypad.chosen(), ClassicField::quantity);
    QCOMPARE(keypad.multiplyTarget(), ClassicField::quantity);

    // A quantity typed before the "*" stays.
    keypad.clear();
    keypad.press(QStringLiteral("4"));
    QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
    QCOMPARE(keypad.value(ClassicField::quantity), QStringLiteral("4"));

    // With the price chosen, "*" keeps it.
    keypad.select(ClassicField::value);
    QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
    QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
    keypad.select(ClassicField::discount);
    QCOMPARE(keypad.multiplyTarget(), ClassicField::value);
    QCOMPARE(keypad.multiplyTarget(), ClassicField::discount);
}

void TestClassicKeypad::selectNextForMesaZero_data() {
    QTest::addColumn<ClassicField>("from");
    QTest::addColumn<ClassicField>("to");
    QTest::newRow("quantity to value") << ClassicField::quantity << ClassicField::value;
    QTest::newRow("value to discount") << ClassicField::value << ClassicField::discount;
    QTest::newRow("discount back to quantity") << ClassicField::discount << ClassicField::quantity;
    // The reference is outside the cycle quantity, value, discount, and enters it at the quantity.
    QTest::newRow("reference to quantity") << ClassicField::reference << ClassicField::quantity;
}

void TestClassicKeypad::selectNextForMesaZero() {
    QFETCH(ClassicField, from);
    QFETCH(ClassicField, to);
    ClassicKeypad keypad;
    keypad.select(from);
    QCOMPARE(keypad.selectNextForMesaZero(), to);
    QCOMPARE(keypad.selected(), to);
    // The chosen field moves along with the selected one here, whereas multiplyTarget() leaves
    // chosen() where it was.
    QCOMPARE(keypad.chosen(), to);
}

QTEST_GUILESS_MAIN(TestClassicKeypad)
#include "tst_classic_keypad.moc"
