/*
 * Drives ClassicPaymentForm with key presses and choices, then compares what it displays and what
 * it returns. Most tests are tables: a _data slot supplies the rows, and the slot of the same name
 * builds a fresh form from a ClassicPaymentSetup for each one. No state passes between rows except
 * the device locale, which is set once before the tests. Amounts enter the setup as cents, are
 * typed and displayed with a comma, and come out in requests with a point and two decimals.
 */
#include <QTest>

#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/till/classic_payment_form.h"

namespace {

// An outcome as text: the message, "part", or "<code> <amount> [<type> <amount>, ...]".
QString describe(const ClassicPaymentForm::Outcome& outcome) {
    if (const auto* text = std::get_if<QString>(&outcome))
        return *text;
    if (std::holds_alternative<ClassicPaymentForm::PartRecorded>(outcome))
        return QStringLiteral("part");
    // The two alternatives above are ruled out by now; std::get throws if the outcome holds
    // anything but a request.
    const auto& request = std::get<ClassicPaymentRequest>(outcome);
    QStringList parts;
    // A request without parts leaves the brackets empty, as in "V 42.30 []".
    for (const PosInvoicePaymentPart& part : request.paymentParts)
        parts.append(part.type + u' ' + part.amount);
    return request.paymentCode + u' ' + request.amount + QStringLiteral(" [") + parts.join(QStringLiteral(", ")) + u']';
}

}  // namespace

// The payment screen's rules on a ticket of 42,30: the keys, the document and payment
// choices, the parts and what "Inserir/Fechar" gives.
class TestClassicPaymentForm : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Qt Test runs this once before the other tests. The expected displays, such as "42,30",
        // rely on the Portuguese decimal comma, so it must precede the first form.
        PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
    }

    void finishes_data() {
        // "key:<k>", "pay:<code>", "doc:<code>", "finish"; the series look-up answers "A"
        // at opening and after each choice, unless "series:<a/b>" (its answer) or
        // "loading" (it has not answered) follows.
        QTest::addColumn<QStringList>("steps");
        // Rows without a finish step expect an empty text here, because nothing has set the
        // outcome.
        QTest::addColumn<QString>("outcome");    // of the last finish
        QTest::addColumn<QString>("display");

        QTest::newRow("cash, display untouched") << QStringList{"finish"} << "N 42.30 [N 42.30]" << "42,30";
        // The first key replaces the proposed 42,30 instead of extending it, so 5 and 0 give "50".
        // The request carries the 50.00 handed over, not the total.
        QTest::newRow("cash above the total: change")
            << QStringList{"key:5", "key:0", "finish"} << "N 50.00 [N 50.00]" << "50";
        // The cheque part of 10,00 leaves 42,30 - 10,00 = 32,30, which the form proposes and the
        // second finish takes as cash. The request adds up both parts and keeps the code of the
        // first one, C, although N was chosen last.
        QTest::newRow("cheque then cash: two parts")
            << QStringList{"pay:C", "key:1", "key:0", "finish", "pay:N", "finish"} << "C 42.30 [C 10.00, N 32.30]"
            << "32,30";
        QTest::newRow("first part recorded, the rest proposed")
            << QStringList{"pay:C", "key:1", "key:0", "finish"} << "part" << "32,30";
        // Key C empties the display. Visa still closes for the full total, with no part listed,
        // whereas cash without a usable amount is refused in the next row.
        QTest::newRow("visa with the display cleared") << QStringList{"pay:V", "key:C", "finish"} << "V 42.30 []" << "";
        QTest::newRow("cash with only a comma") << QStringList{"key:,", "finish"} << "Indique o valor do pagamento."
                                                << "0,";
        // Choosing TL discards the typed 5 and sets the amount to zero, so the request has no
        // parts.
        QTest::newRow("delivery note: no payment") << QStringList{"key:5", "doc:TL", "finish"} << "N 0.00 []"
                                                   << "0,00";
        // Choosing a payment type after TL brings the full amount back, and the cheque closes the
        // ticket as if TL had not been chosen.
        QTest::newRow("a payment type leaves the delivery note")
            << QStringList{"doc:TL", "pay:C", "finish"} << "C 42.30 [C 42.30]" << "42,30";
        QTest::newRow("invoice-receipt without a customer")
            << QStringList{"doc:RC", "finish"} << "Cliente: Obrigatório" << "42,30";
        QTest::newRow("credit note: the customer rule comes first")
            << QStringList{"doc:DB", "finish"} << "Cliente: Obrigatório" << "42,30";
        // Thirteen keys are pressed; the last 3 is ignored and the display stays as it was.
        QTest::newRow("twelve characters at most")
            << QStringList{"key:1", "key:2", "key:3", "key:4", "key:5", "key:6", "key:7", "key:8", "key:9",
                           "key:0", "key:1", "key:2", "key:3"}
            << "" << "123456789012";
        // The 9 would be a third decimal and is ignored, not rounded in.
        QTest::newRow("two decimals at most")
            << QStringList{"key:1", "key:,", "key:2", "key:5", "key:9"} << "" << "1,25";
    }

    void finishes() {
        QFETCH(QStringList, steps);
        QFETCH(QString, outcome);
        QFETCH(QString, display);

        ClassicPaymentSetup setup;
        setup.total = Money::fromUnits(4230);
        setup.documentType = QStringLiteral("fs");
        ClassicPaymentForm form(setup);
        form.setSeriesOptions({QStringLiteral("A")});
        QString last;
        for (const QString& step : steps) {
            // Everything after the first colon, so "key:," yields a comma; a step without a colon
            // yields an empty text.
            const QString value = step.section(u':', 1);
            if (step.startsWith(u"key:")) {
                form.press(value);
            } else if (step.startsWith(u"pay:")) {
                form.selectPayment(value);
                form.setSeriesOptions({QStringLiteral("A")});
            } else if (step.startsWith(u"doc:")) {
                form.selectDocumentType(value);
                form.setSeriesOptions({QStringLiteral("A")});
            } else if (step.startsWith(u"series:")) {
                form.setSeriesOptions(value.isEmpty() ? QStringList() : value.split(u'/'));
            } else if (step == u"loading") {
                form.setSeriesLoading(true);
            } else {
                // Any step not matched above ends up here and finishes the form, so a new kind of
                // step needs its own branch before this one.
                last = describe(form.finish());
                if (step == u"finish" && steps.contains(QStringLiteral("series:B/C")))
                    QCOMPARE(form.series, QStringLiteral("B"));
            }
        }
        QCOMPARE(last, outcome);
        QCOMPARE(form.displayText(), display);
    }

    // Parts, change and the amount still due, in cents against the long-hand sums.
    void partsInCents_data() {
        QTest::addColumn<qint64>("total");      // cents
        QTest::addColumn<QStringList>("parts");  // typed, each recorded in turn
        QTest::addColumn<QString>("refused");   // of the last part; empty when taken
        QTest::addColumn<qint64>("open");       // cents still due after the parts
        QTest::newRow("one cent over the amount due") << qint64(1000) << QStringList{"10,01"}
                                                      << "Valor superior ao que falta pagar." << qint64(1000);
        QTest::newRow("exactly the amount due") << qint64(1000) << QStringList{"10,00"} << "" << qint64(0);
        // 0,10 + 0,20 is 0,30000000000000004 in double: nothing may be left over.
        QTest::newRow("tenths that double does not hold") << qint64(60) << QStringList{"0,1", "0,2", "0,3"} << ""
                                                          << qint64(0);
        // Two parts of 33,33 leave 9999 - 6666 = 3333 cents, so 33,34 is one cent too much. The
        // refused part must not be recorded, hence 3333 still open.
        QTest::newRow("a third part over what the two left")
            << qint64(9999) << QStringList{"33,33", "33,33", "33,34"} << "Valor superior ao que falta pagar."
            << qint64(3333);
        // The loop in partsInCents skips the point, so the keys spell 1234,56, which is 123456
        // cents.
        QTest::newRow("grouped text of the back office") << qint64(250000) << QStringList{"1.234,56"} << ""
                                                         << qint64(250000 - 123456);
        QTest::newRow("a zero part") << qint64(500) << QStringList{"0"} << "Indique o valor do pagamento."
                                     << qint64(500);
    }

    void partsInCents() {
        QFETCH(qint64, total);
        QFETCH(QStringList, parts);
        QFETCH(QString, refused);
        QFETCH(qint64, open);
        ClassicPaymentSetup setup;
        setup.total = Money::fromUnits(total);
        ClassicPaymentForm form(setup);
        std::optional<QString> last;
        for (const QString& part : parts) {
            // After a part is taken the display holds the proposed rest; clearing it makes each
            // part start from an empty entry.
            form.press(QStringLiteral("C"));
            for (QChar c : part) {
                if (c != u'.')
                    form.press(QString(c));
            }
            last = form.addPaymentPart();
        }
        // An empty optional means the part was taken, which value_or turns into the empty text of
        // the table. Only the last answer is kept; an earlier part refused by mistake would show
        // up in the open amount below.
        QCOMPARE(last.value_or(QString()), refused);
        QCOMPARE(form.payableTotal().units() - form.paymentPartsTotal().units(), open);
        if (refused.isEmpty())  // the rest is proposed
            QCOMPARE(form.amountText(), ClassicPaymentForm::money(Money::fromUnits(open)));
    }

    // Cash over the amount due closes with what was given; the change is its difference.
    void changeInCents_data() {
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("50 for 42,30") << qint64(4230) << QStringList{"5", "0"} << "N 50.00 [N 50.00]";
        // 42,29 is one cent below 42,30, so the form records a part instead of closing.
        QTest::newRow("one cent short asks for the rest")
            << qint64(4230) << QStringList{"4", "2", ",", "2", "9"} << "part";
        // A single decimal counts as tenths: 42,3 is 42.30 and closes exactly, without change.
        QTest::newRow("to the cent") << qint64(4230) << QStringList{"4", "2", ",", "3"} << "N 42.30 [N 42.30]";
    }

    void changeInCents() {
        QFETCH(qint64, total);
        QFETCH(QStringList, keys);
        ClassicPaymentSetup setup;
        setup.total = Money::fromUnits(total);
        setup.documentType = QStringLiteral("FS");
        ClassicPaymentForm form(setup);
        form.setSeriesOptions({QStringLiteral("A")});
        for (const QString& key : keys)
            form.press(key);
        QTEST(describe(form.finish()), "outcome");
    }

    // The discount fields on a ticket of 1234,56, read as the till reads numbers (a comma
    // is a decimal point, a point never groups); what the request sends, worked out by hand.
    void discountValues_data() {
        QTest::addColumn<QString>("percent");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("sent");  // "<Discount> <Amount>", or "refused"

        QTest::newRow("1,5 percent") << "1,5" << "0" << "1.50000 0.00";
        QTest::newRow("1.5 percent") << "1.5" << "0" << "1.50000 0.00";
        QTest::newRow("+3 percent") << "+3" << "0" << "3.00000 0.00";
        QTest::newRow("0,333 percent") << "0,333" << "0" << "0.33300 0.00";
        // The rate keeps five decimals: 12,345675 lies halfway between 12.34567 and 12.34568 and
        // goes up.
        QTest::newRow("a tie in the sixth decimal goes away from zero") << "12,345675" << "0" << "12.34568 0.00";
        QTest::newRow("1e1 percent is ten") << "1e1" << "0" << "10.00000 0.00";
        // Both upper limits are inclusive: 100 percent passes here, and the next row takes an
        // amount equal to the whole ticket.
        QTest::newRow("the whole ticket in percent") << "100" << "0" << "100.00000 0.00";
        QTest::newRow("an amount with a comma") << "0" << "1234,56" << "0.00000 1234.56";
        QTest::newRow("an amount tie goes away from zero") << "0" << "0,125" << "0.00000 0.13";
        QTest::newRow("1e5 percent is above 100") << "1e5" << "0" << "refused";
        // Rounded to five decimals this would be exactly 100.00000, so the limit has to be tested
        // on the value as typed, before rounding.
        QTest::newRow("just above 100 as typed") << "100,000001" << "0" << "refused";
        QTest::newRow("a grouped amount does not read") << "0" << "1.234,56" << "refused";
        QTest::newRow("a cent above the total") << "0" << "1234,57" << "refused";
        QTest::newRow("20 digits of percent") << "12345678901234567890" << "0" << "refused";
        QTest::newRow("20 digits of amount") << "0" << "12345678901234567890" << "refused";
        // An empty field is not read as zero: 5 with "0" would pass, 5 with an empty amount does
        // not.
        QTest::newRow("an empty amount") << "5" << "" << "refused";
        QTest::newRow("an empty rate") << "" << "5" << "refused";
        QTest::newRow("both above zero") << "5" << "1" << "refused";
        QTest::newRow("both zero") << "0" << "0" << "refused";
        QTest::newRow("a negative rate") << "-1" << "0" << "refused";
        // 0,004 rounds to 0.00, which leaves both fields at zero. The amount is therefore judged
        // after rounding, unlike the rate limit above.
        QTest::newRow("an amount that rounds to nothing asks for nothing") << "0" << "0,004" << "refused";
    }

    void discountValues() {
        QFETCH(QString, percent);
        QFETCH(QString, amount);
        QFETCH(QString, sent);
        ClassicPaymentSetup setup;
        setup.total = Money::fromUnits(123456);
        const ClassicPaymentForm form(setup);
        Percent rate;
        Money value;
        // No value means the discount is accepted, and rate and value then hold the rounded
        // numbers. On refusal only the message is compared, and it is the same for every rule, so
        // a row does not show which rule refused it.
        const std::optional<QString> refused = form.checkDiscount(percent, amount, rate, value);
        if (sent == u"refused") {
            QCOMPARE(refused.value_or(QString()),
                     QStringLiteral("Indique um desconto em % OU valor e um talão ligado ao servidor."));
            return;
        }
        QCOMPARE(refused, std::nullopt);
        QCOMPARE(rate.toText(5, u'.') + u' ' + value.toText(2, u'.'), sent);
    }

    void finalConsumerOpensWithoutACustomer() {
        ClassicPaymentSetup setup;
        setup.total = Money::fromUnits(500);
        setup.entityCode = QStringLiteral("99999990");
        setup.customerName = QStringLiteral("Consumidor final");
        setup.taxId = QStringLiteral("999999990");
        setup.hasCustomer = true;
        // Although hasCustomer is set, this combination of code, name and tax number opens as no
        // customer, and the name and tax fields stay blank.
        ClassicPaymentForm consumer(setup);
        QVERIFY(!consumer.customer());
        QCOMPARE(consumer.taxId, QString());
        QCOMPARE(consumer.name, QString());
        // Only the name changes; the code and tax number stay those of the final consumer. That
        // alone makes the form keep the customer, so the two numbers are not enough to treat a
        // ticket as anonymous.
        setup.customerName = QStringLiteral("Ana");
        ClassicPaymentForm named(setup);
        QVERIFY(named.customer());
        QCOMPARE(named.name, QStringLiteral("Ana"));
    }
};

QTEST_MAIN(TestClassicPaymentForm)
#include "tst_classic_payment_form.moc"
