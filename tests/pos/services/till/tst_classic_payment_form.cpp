#include <QTest>

#include "pos/models/pos_locale_controller.h"
#include "pos/services/till/classic_payment_form.h"

namespace {

// An outcome as text: the message, "part", or "<code> <amount> [<type> <amount>, ...]".
QString describe(const ClassicPaymentForm::Outcome& outcome) {
    if (const auto* text = std::get_if<QString>(&outcome))
        return *text;
    if (std::holds_alternative<ClassicPaymentForm::PartRecorded>(outcome))
        return QStringLiteral("part");
    const auto& request = std::get<ClassicPaymentRequest>(outcome);
    QStringList parts;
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
        PosLocaleController::setDeviceLocale(LocaleId::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Portugal)));
    }

    void finishes_data() {
        // "key:<k>", "pay:<code>", "doc:<code>", "finish"; the series look-up answers "A"
        // at opening and after each choice, unless "series:<a/b>" (its answer) or
        // "loading" (it has not answered) follows.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("outcome");    // of the last finish
        QTest::addColumn<QString>("display");

        QTest::newRow("cash, display untouched") << QStringList{"finish"} << "N 42.30 [N 42.30]" << "42,30";
        QTest::newRow("cash above the total: change")
            << QStringList{"key:5", "key:0", "finish"} << "N 50.00 [N 50.00]" << "50";
        QTest::newRow("cheque then cash: two parts")
            << QStringList{"pay:C", "key:1", "key:0", "finish", "pay:N", "finish"} << "C 42.30 [C 10.00, N 32.30]"
            << "32,30";
        QTest::newRow("first part recorded, the rest proposed")
            << QStringList{"pay:C", "key:1", "key:0", "finish"} << "part" << "32,30";
        QTest::newRow("visa with the display cleared") << QStringList{"pay:V", "key:C", "finish"} << "V 42.30 []" << "";
        QTest::newRow("cash with only a comma") << QStringList{"key:,", "finish"} << "Indique o valor do pagamento."
                                                << "0,";
        QTest::newRow("delivery note: no payment") << QStringList{"key:5", "doc:TL", "finish"} << "N 0.00 []"
                                                   << "0,00";
        QTest::newRow("a payment type leaves the delivery note")
            << QStringList{"doc:TL", "pay:C", "finish"} << "C 42.30 [C 42.30]" << "42,30";
        QTest::newRow("invoice-receipt without a customer")
            << QStringList{"doc:RC", "finish"} << "Cliente: Obrigatório" << "42,30";
        QTest::newRow("credit note: the customer rule comes first")
            << QStringList{"doc:DB", "finish"} << "Cliente: Obrigatório" << "42,30";
        QTest::newRow("twelve characters at most")
            << QStringList{"key:1", "key:2", "key:3", "key:4", "key:5", "key:6", "key:7", "key:8", "key:9",
                           "key:0", "key:1", "key:2", "key:3"}
            << "" << "123456789012";
        QTest::newRow("two decimals at most")
            << QStringList{"key:1", "key:,", "key:2", "key:5", "key:9"} << "" << "1,25";
    }

    void finishes() {
        QFETCH(QStringList, steps);
        QFETCH(QString, outcome);
        QFETCH(QString, display);

        ClassicPaymentSetup setup;
        setup.total = 42.30;
        setup.documentType = QStringLiteral("fs");
        ClassicPaymentForm form(setup);
        form.setSeriesOptions({QStringLiteral("A")});
        QString last;
        for (const QString& step : steps) {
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
                last = describe(form.finish());
                if (step == u"finish" && steps.contains(QStringLiteral("series:B/C")))
                    QCOMPARE(form.series, QStringLiteral("B"));
            }
        }
        QCOMPARE(last, outcome);
        QCOMPARE(form.displayText(), display);
    }

    void partTooHighByMoreThanTheTolerance_data() {
        QTest::addColumn<double>("excess");
        QTest::addColumn<bool>("taken");
        QTest::newRow("within the tolerance") << 0.000005 << true;
        QTest::newRow("beyond it") << 0.01 << false;
    }

    void partTooHighByMoreThanTheTolerance() {
        QFETCH(double, excess);
        QFETCH(bool, taken);
        ClassicPaymentSetup setup;
        setup.total = 10.0 - excess;
        ClassicPaymentForm form(setup);
        form.press(QStringLiteral("1"));
        form.press(QStringLiteral("0"));
        QCOMPARE(form.addPaymentPart(), taken ? std::nullopt : std::optional(QStringLiteral("Valor superior ao que falta pagar.")));
    }

    void finalConsumerOpensWithoutACustomer() {
        ClassicPaymentSetup setup;
        setup.total = 5;
        setup.entityCode = QStringLiteral("99999990");
        setup.customerName = QStringLiteral("Consumidor final");
        setup.taxId = QStringLiteral("999999990");
        setup.hasCustomer = true;
        ClassicPaymentForm consumer(setup);
        QVERIFY(!consumer.customer());
        QCOMPARE(consumer.taxId, QString());
        QCOMPARE(consumer.name, QString());
        setup.customerName = QStringLiteral("Ana");
        ClassicPaymentForm named(setup);
        QVERIFY(named.customer());
        QCOMPARE(named.name, QStringLiteral("Ana"));
    }
};

QTEST_MAIN(TestClassicPaymentForm)
#include "tst_classic_payment_form.moc"
