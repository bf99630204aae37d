/*
 * Checks cashChange, which works out the change due on an invoice as text with a decimal comma. An
 * invoice is filled from a row of strings, its payment parts unpacked by partsOf, and the optional
 * result is compared with an amount or with "none". The expected rule is the paid sum less the
 * total, limited to the cash handed over, with nothing returned when that is not above zero. Many
 * rows deal with how the amounts are read: separators, rounding and values out of range.
 */
#include <QTest>
#include <optional>

#include "pos/models/pos_invoice.h"

namespace {

// Parts written as "type|method|amount".
QList<PosInvoicePaymentPart> partsOf(const QStringList& parts) {
    QList<PosInvoicePaymentPart> out;
    for (const QString& part : parts) {
        // Empty fields are kept by split, so "cash||16" gives the type cash, an empty method and
        // the amount 16.
        const QStringList fields = part.split(u'|');
        // value() returns an empty string for an index past the end, so a part written with fewer
        // fields still works.
        out.append(PosInvoicePaymentPart{
            .type = fields.value(0), .method = fields.value(1), .amount = fields.value(2)});
    }
    return out;
}

}  // namespace

class TestPosInvoice : public QObject {
    Q_OBJECT

private slots:
    void cashChange_data();
    void cashChange();
    void noPaymentNoChange();
};

void TestPosInvoice::cashChange_data() {
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("paidAmount");
    QTest::addColumn<QStringList>("parts");
    // The amounts here are compared as text, so the comma and the two decimals are part of what is
    // expected.
    QTest::addColumn<QString>("expected");  // "none" for no change

    const QString none = QStringLiteral("none");
    const QString multiple = QStringLiteral("X");
    const QString multiplos = QStringLiteral("Multiplos");

    QTest::newRow("one cash part over the total")
        << QStringLiteral("10,00") << multiple << multiplos << QStringLiteral("20,00")
        << QStringList{QStringLiteral("N|Dinheiro|20,00")} << QStringLiteral("10,00");
    // Paid 5,00 + 10,00 = 15,00, which is 3,00 over the total; the cash of 5,00 covers that.
    QTest::newRow("cash and card: change is what was paid over")
        << QStringLiteral("12,00") << multiple << multiplos << QStringLiteral("15,00")
        << QStringList{QStringLiteral("N|Dinheiro|5,00"), QStringLiteral("V|Visa|10,00")}
        << QStringLiteral("3,00");
    // Paid 23,00 is 11,00 over the total, but 3,00 was in cash, and the rest cannot be given back
    // as change.
    QTest::newRow("change never exceeds the cash handed over")
        << QStringLiteral("12,00") << multiple << multiplos << QStringLiteral("23,00")
        << QStringList{QStringLiteral("N|Dinheiro|3,00"), QStringLiteral("V|Visa|20,00")}
        << QStringLiteral("3,00");
    QTest::newRow("card over the total gives no change")
        << QStringLiteral("12,00") << QStringLiteral("V") << QStringLiteral("Visa") << QStringLiteral("15,00")
        << QStringList{QStringLiteral("V|Visa|15,00")} << none;
    // The payment's own type says cash, yet the part is a card, so the cash sum is zero.
    QTest::newRow("parts decide, not the payment's own type")
        << QStringLiteral("12,00") << QStringLiteral("N") << QStringLiteral("Dinheiro")
        << QStringLiteral("15,00") << QStringList{QStringLiteral("V|Visa|15,00")} << none;
    // Without parts, the payment's type, method and paid amount stand in for a single part: 20 -
    // 12,50 = 7,50.
    QTest::newRow("no parts: cash payment type with a bare amount")
        << QStringLiteral("12,50") << QStringLiteral("N") << QStringLiteral("Numer\u00e1rio")
        << QStringLiteral("20") << QStringList() << QStringLiteral("7,50");
    QTest::newRow("no parts: card payment gives no change")
        << QStringLiteral("12,50") << QStringLiteral("M") << QStringLiteral("Multibanco")
        << QStringLiteral("20") << QStringList() << none;
    // A difference of zero gives no value at all rather than 0,00.
    QTest::newRow("paid equal to the total") << QStringLiteral("12,00") << QStringLiteral("N") << QString()
                                             << QStringLiteral("12,00") << QStringList() << none;
    QTest::newRow("paid less than the total") << QStringLiteral("12,00") << multiple << multiplos << QString()
                                              << QStringList{QStringLiteral("N|Dinheiro|10,00")} << none;
    // Type and method are alternatives: a cash method is enough even if the type is not one for
    // cash.
    QTest::newRow("method Numerario with a type that is no cash code")
        << QStringLiteral("15,00") << multiple << multiplos << QString()
        << QStringList{QStringLiteral("Z|Numer\u00e1rio|20,00")} << QStringLiteral("5,00");
    QTest::newRow("cash method without accent, trimmed, any case")
        << QStringLiteral("15,00") << QStringLiteral("Z") << QStringLiteral(" numerario ")
        << QStringLiteral("20") << QStringList() << QStringLiteral("5,00");
    QTest::newRow("cash method in English")
        << QStringLiteral("15,00") << multiple << multiplos << QString()
        << QStringList{QStringLiteral("Q|Cash|16")} << QStringLiteral("1,00");
    // The reverse case: the method is not cash, so the type alone decides, after trimming and
    // without regard to case.
    QTest::newRow("cash type NUM trimmed, lower case")
        << QStringLiteral("15,00") << multiple << multiplos << QString()
        << QStringList{QStringLiteral(" num |Outro|16")} << QStringLiteral("1,00");
    QTest::newRow("cash type CASH") << QStringLiteral("15,00") << multiple << multiplos << QString()
                                    << QStringList{QStringLiteral("cash||16")} << QStringLiteral("1,00");
    QTest::newRow("cash type DINHEIRO")
        << QStringLiteral("15,00") << multiple << multiplos << QString()
        << QStringList{QStringLiteral("Dinheiro||16")} << QStringLiteral("1,00");
    // With a comma present the point separates thousands: 1300,00 - 1234,56 = 65,44.
    QTest::newRow("thousands point and decimal comma")
        << QStringLiteral("1.234,56") << QStringLiteral("N") << QString() << QStringLiteral("1.300,00")
        << QStringList() << QStringLiteral("65,44");
    // Without a comma the point is the decimal mark, so 12.5 is twelve and a half and not 125.
    QTest::newRow("decimal point") << QStringLiteral("12.5") << QStringLiteral("N") << QString()
                                   << QStringLiteral("20") << QStringList() << QStringLiteral("7,50");
    QTest::newRow("blanks inside the amounts")
        << QStringLiteral(" 1 000,00 ") << QStringLiteral("N") << QString() << QStringLiteral("1 050,5")
        << QStringList() << QStringLiteral("50,50");
    // An unreadable total does not stop the calculation; it counts as zero and the whole 5 is
    // change.
    QTest::newRow("total without digits counts as 0")
        << QStringLiteral("abc") << QStringLiteral("N") << QString() << QStringLiteral("5") << QStringList()
        << QStringLiteral("5,00");
    QTest::newRow("blank total counts as 0")
        << QString() << QStringLiteral("N") << QString() << QStringLiteral("0,01") << QStringList()
        << QStringLiteral("0,01");
    // The paid amount becomes zero in the same way, and 0 - 1 leaves nothing to give back.
    QTest::newRow("paid amount without digits counts as 0")
        << QStringLiteral("1") << QStringLiteral("N") << QString() << QStringLiteral("vinte") << QStringList()
        << none;
    // The total becomes 10,01 before the subtraction, so the change is 20,00 - 10,01 = 9,99.
    QTest::newRow("half a cent rounds away from zero as written")
        << QStringLiteral("10,005") << QStringLiteral("N") << QString() << QStringLiteral("20")
        << QStringList() << QStringLiteral("9,99");
    // Rounding has to happen in one step. Going by way of 10,005 would end at 10,01 and give 9,99.
    QTest::newRow("less than half a cent rounds down")
        << QStringLiteral("10,0049") << QStringLiteral("N") << QString() << QStringLiteral("20")
        << QStringList() << QStringLiteral("10,00");
    // The sum keeps its signs: 20,00 - 5,00 = 15,00 paid, 5,00 over the total and within the cash
    // of 20,00.
    QTest::newRow("negative part reduces what was paid")
        << QStringLiteral("10,00") << multiple << multiplos << QString()
        << QStringList{QStringLiteral("N|Dinheiro|20,00"), QStringLiteral("V|Visa|-5,00")}
        << QStringLiteral("5,00");
    QTest::newRow("exponent in an amount")
        << QStringLiteral("900") << QStringLiteral("N") << QString() << QStringLiteral("1e3") << QStringList()
        << QStringLiteral("100,00");
    // 1e400 lies beyond the range of a double; counted as zero, it does not reach the total of 1.
    QTest::newRow("infinite amount counts as 0") << QStringLiteral("1") << QStringLiteral("N") << QString()
                                                 << QStringLiteral("1e400") << QStringList() << none;
    // The amount is 10^19 cents, above the signed 64-bit limit of about 9,22 * 10^18, so it is
    // dropped instead of cut down to the limit.
    QTest::newRow("amount beyond 64-bit cents counts as 0")
        << QStringLiteral("0") << QStringLiteral("N") << QString() << QStringLiteral("100000000000000000")
        << QStringList() << none;
    // One part is 9 * 10^18 cents and still fits, but two do not. The sum stops at the largest
    // 64-bit value, 9223372036854775807 cents, where wrapping would turn it negative.
    QTest::newRow("sums of huge parts do not wrap around")
        << QStringLiteral("0") << multiple << multiplos << QString()
        << QStringList{QStringLiteral("N||90000000000000000"), QStringLiteral("N||90000000000000000")}
        << QStringLiteral("92233720368547758,07");
    // Neither part alone reaches 7,25, so both the paid sum and the cash limit have to add them:
    // 10,00 - 7,25 = 2,75.
    QTest::newRow("two cash parts add up")
        << QStringLiteral("7,25") << multiple << multiplos << QString()
        << QStringList{QStringLiteral("N||5"), QStringLiteral("N||5")} << QStringLiteral("2,75");
    // Five cents need a leading zero; without the padding the text would read 0,5.
    QTest::newRow("change under ten cents keeps two digits")
        << QStringLiteral("9,95") << QStringLiteral("N") << QString() << QStringLiteral("10") << QStringList()
        << QStringLiteral("0,05");
}

void TestPosInvoice::cashChange() {
    QFETCH(QString, total);
    QFETCH(QString, type);
    QFETCH(QString, method);
    QFETCH(QString, paidAmount);
    QFETCH(QStringList, parts);
    QFETCH(QString, expected);

    PosInvoice invoice;
    invoice.total = total;
    // The status is the same in every case, also where too little was paid, so the results follow
    // from the amounts.
    invoice.payment = PosInvoicePayment{.type = type,
                                        .method = method,
                                        .paidAmount = paidAmount,
                                        .status = QStringLiteral("Totalmente pago"),
                                        .paymentParts = partsOf(parts)};
    const std::optional<QString> change = invoice.cashChange();
    // The marker for a missing value is a word, so it cannot be mistaken for an amount.
    QCOMPARE(change.value_or(QStringLiteral("none")), expected);
}

// The table cannot express this case, because its slot sets a payment for each row. Here the
// payment stays unset, and the result must be empty rather than a change of zero.
void TestPosInvoice::noPaymentNoChange() {
    PosInvoice invoice;
    invoice.total = QStringLiteral("0,00");
    QVERIFY(!invoice.cashChange());
}

QTEST_MAIN(TestPosInvoice)
#include "tst_pos_invoice.moc"
