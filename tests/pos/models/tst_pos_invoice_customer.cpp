/*
 * Checks how a customer's name and tax number become the name to show: placeholder names turn into
 * "Consumidor final" or an empty text depending on the number, and other names are only trimmed.
 * Each row goes through the static normalizeName() and through displayName() on an object with the
 * same values, so both must agree.
 */
#include <QTest>

#include "pos/models/pos_invoice_customer.h"

class TestPosInvoiceCustomer : public QObject {
    Q_OBJECT

private slots:
    void normalizeName_data();
    void normalizeName();
};

void TestPosInvoiceCustomer::normalizeName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vat");
    QTest::addColumn<QString>("expected");

    const QString finalConsumer = QStringLiteral("Consumidor final");
    const QString finalVat = QStringLiteral("999999990");
    const QString otherVat = QStringLiteral("501234567");

    // The name alone decides here: another customer's number does not stop the match.
    QTest::newRow("final consumer with a full stop, upper case")
        << QStringLiteral("CONSUMIDOR FINAL.") << otherVat << finalConsumer;
    QTest::newRow("final consumer, mixed case, blanks around")
        << QStringLiteral("  Consumidor Final ") << QString() << finalConsumer;
    QTest::newRow("NULL with the final-consumer number in groups")
        << QStringLiteral("NULL") << QStringLiteral("999 999 990") << finalConsumer;
    QTest::newRow("final-consumer number with a country prefix")
        << QStringLiteral("Cliente 0") << QStringLiteral("PT999999990") << finalConsumer;
    QTest::newRow("0 with another number") << QStringLiteral("0") << otherVat << QString();
    QTest::newRow("none with another number") << QStringLiteral("None") << otherVat << QString();
    QTest::newRow("entidade 0 with another number") << QStringLiteral("Entidade 0") << otherVat << QString();
    QTest::newRow("empty name with the final-consumer number") << QString() << finalVat << finalConsumer;
    QTest::newRow("empty name without number") << QString() << QString() << QString();
    // The digits must match as a whole: 9999999900 starts with 999999990 but is a different
    // number, so the placeholder "0" gives an empty text.
    QTest::newRow("final-consumer digits with one too many")
        << QStringLiteral("0") << QStringLiteral("9999999900") << QString();
    QTest::newRow("any other name comes back trimmed")
        << QStringLiteral("  Maria Silva  ") << finalVat << QStringLiteral("Maria Silva");
    QTest::newRow("a name that only starts like a placeholder")
        << QStringLiteral("Cliente 01") << finalVat << QStringLiteral("Cliente 01");
}

void TestPosInvoiceCustomer::normalizeName() {
    QFETCH(QString, name);
    QFETCH(QString, vat);
    QFETCH(QString, expected);
    QCOMPARE(PosInvoiceCustomer::normalizeName(name, vat), expected);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    QCOMPARE((PosInvoiceCustomer{.name = name, .vat = vat}.displayName()), expected);
}

QTEST_MAIN(TestPosInvoiceCustomer)
#include "tst_pos_invoice_customer.moc"
