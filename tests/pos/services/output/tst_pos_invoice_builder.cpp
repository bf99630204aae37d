#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "pos/models/global_data.h"
#include "pos/models/pos_money.h"
#include "pos/services/config/preferences_store.h"
#include "pos/services/output/pos_invoice_builder.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/parsers/pos_iva_parser.h"
#include "pos/services/parsers/pos_soap_rows.h"
#include "pos/services/requests/pos_service.h"
#include "pos_test_support.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

namespace {

using Parts = QList<PosInvoicePaymentPart>;
using Rows = QList<PosIvaSummary>;

// The arguments of a close, with what a test changes by name.
struct Close {
    // Left empty, this means the caller passed no customer number at all, which is different from
    // passing an empty string.
    std::optional<QString> customerTaxId{};
    GlobalData data{};
    QString discount = QStringLiteral("0");
    // Documents are simplified invoices unless a test says otherwise; identityAndFooters relies on
    // this for the "FS" in its expected ids.
    std::optional<QString> type = QStringLiteral("FS");
    PosFiscalData fiscal{};
    QString taxes{};
    Rows rows{};
    QList<LinhaPos> lines{};
    QString table = QStringLiteral("1");
    QString paid{};
    QString code{};
    QString net{};
    QString documentId{};
    QString serviceFee = QStringLiteral("0");
    QString total{};
    PosInvoiceBuildOptions options{};

    // The order must follow fromPedido exactly. Many of the arguments are plain QStrings, so two
    // swapped ones would still compile and only show up as wrong amounts. Being const, it can be
    // called again after a field is changed, as companyFromHeader does.
    PosInvoice build() const {
        return PosInvoiceBuilder::fromPedido(customerTaxId, data, discount, type, fiscal, taxes, rows, lines, table,
                                             paid, code, net, documentId, serviceFee, total, options);
    }
};

// Without a rate the line leaves the builder to find one elsewhere. The underscores in the
// description are deliberate: lineTotals expects them to become spaces.
LinhaPos line(const QString& quantity, const QString& unit, const QString& total, const QString& rate = {}) {
    LinhaPos l;
    l.reference = QStringLiteral("REF");
    l.description = QStringLiteral("Artigo_de_teste");
    l.quantity = quantity;
    l.unitValue = unit;
    l.lineTotal = total;
    l.taxRate = rate;
    return l;
}

// Fills only the raw name-value fields. Parsed members such as customerVat stay unset, so a test
// that needs both must set both and keep them in agreement.
PosFiscalData withFields(std::initializer_list<std::pair<QString, QString>> fields) {
    PosFiscalData fiscal;
    for (const auto& [name, value] : fields)
        fiscal.fields.insert(name, value);
    return fiscal;
}

}  // namespace

class TestPosInvoiceBuilder : public QObject {
    Q_OBJECT

private slots:
    void amounts_data();
    void amounts();
    void lineTotals_data();
    void lineTotals();
    void documentKinds_data();
    void documentKinds();
    void payment_data();
    void payment();
    void customer_data();
    void customer();
    void companyFromHeader();
    void identityAndFooters_data();
    void identityAndFooters();
    void fromStandInReplies();
};

void TestPosInvoiceBuilder::amounts_data() {
    QTest::addColumn<QString>("fiscalTotal");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QString>("netSubtotal");
    QTest::addColumn<QString>("grossSubtotal");
    QTest::addColumn<QString>("expectedTotal");
    QTest::addColumn<QString>("expectedTaxes");

    const Rows none;
    // The taxes are 2,30 in each row but the last one without a summary of its own, so 12,30 -
    // 2,30 = 10,00 agrees with the net given.
    QTest::newRow("net that matches total minus taxes") << "12,30" << "12.30" << "10,00" << "0" << none << "10,00"
                                                        << "10,00" << "12,30" << "2,30";
    // A net of 15,00 cannot stand beside a total of 12,30 with 2,30 of taxes, so the net is worked
    // out again as 10,00. The total and the taxes are the trusted side.
    QTest::newRow("net far above total minus taxes gives way") << "12,30" << "12.30" << "15,00" << "0" << none
                                                               << "10,00" << "10,00" << "12,30" << "2,30";
    // 10,01 is one cent from the computed 10,00, which is taken as rounding. The net stays as
    // given, although 10,01 + 2,30 is then a cent above the printed total.
    QTest::newRow("net within two cents stays") << "12,30" << "12.30" << "10,01" << "0" << none << "10,01"
                                                << "10,01" << "12,30" << "2,30";
    QTest::newRow("net 0 comes from total minus taxes") << "12,30" << "12.30" << "0" << "0" << none << "10,00"
                                                        << "10,00" << "12,30" << "2,30";
    QTest::newRow("fiscal total wins over the argument") << "12,30" << "12.00" << "10,00" << "0" << none
                                                         << "10,00" << "10,00" << "12,30" << "2,30";
    // A fiscal total of zero is treated as absent, not as a free sale, so the argument's 12.30 is
    // used.
    QTest::newRow("fiscal total 0 falls back to the argument") << "0" << "12.30" << "10,00" << "0" << none
                                                               << "10,00" << "10,00" << "12,30" << "2,30";
    // With no total from either source, it is built upwards: 10,00 + 2,30 = 12,30.
    QTest::newRow("without totals: net plus taxes") << "" << "" << "10,00" << "0" << none << "10,00" << "10,00"
                                                    << "12,30" << "2,30";
    // The discount affects only the gross subtotal, 10,00 + 1,50 = 11,50. Net and total are
    // already after the discount and do not move.
    QTest::newRow("a discount is added back for the gross") << "12,30" << "" << "10,00" << "1,50" << none
                                                            << "10,00" << "11,50" << "12,30" << "2,30";
    // The bases add up before rounding: 6,00 + 4,004 = 10,004, printed as 10,00. The argument's
    // 9,00 is ignored. The second base is written with a point, so both decimal marks must be
    // readable within one summary.
    QTest::newRow("the VAT summary bases win over the net argument")
        << "12,30" << "" << "9,00" << "0" << Rows{{"IVA", "6,00", "23", "", "1,38"}, {"IVA", "4.004", "23", "", "0,92"}}
        << "10,00" << "10,00" << "12,30" << "2,30";
    // The net of the summary with the taxes of another reply made 22,22 + 2,30 for 25,20.
    QTest::newRow("the VAT summary gives the taxes beside its net")
        << "25,20" << "" << "" << "0" << Rows{{"IVA", "10,00", "23", "", "2,30"}, {"IVA", "12,22", "6", "", "0,68"}}
        << "22,22" << "22,22" << "25,20" << "2,98";
    // A second copy whose history row says 3,50: the summary's 5,53 + 0,77 make the total.
    QTest::newRow("without a fiscal total the summary's total wins over the argument")
        << "" << "3.50" << "" << "0"
        << Rows{{"IVA6", "1,13", "6", "", "0,07"}, {"IVA13", "3,10", "13", "", "0,40"}, {"IVA23", "1,30", "23", "", "0,30"}}
        << "5,53" << "5,53" << "6,30" << "0,77";
    // 1234567,89 - 230854,16 = 1003713,73. Points that group thousands are accepted on input, and
    // the output carries no grouping.
    QTest::newRow("amounts over a million keep every digit")
        << "1.234.567,89" << "" << "1003713,73" << "0" << none << "1003713,73" << "1003713,73" << "1234567,89" << "230854,16";
}

void TestPosInvoiceBuilder::amounts() {
    QFETCH(QString, fiscalTotal);
    QFETCH(QString, total);
    QFETCH(QString, net);
    QFETCH(QString, discount);
    QFETCH(Rows, rows);
    Close close;
    // An empty cell leaves totalAmount at its default, so the row stands for a reply that gave no
    // total.
    if (!fiscalTotal.isEmpty())
        close.fiscal.totalAmount = fiscalTotal;
    close.total = total;
    close.net = net;
    close.discount = discount;
    close.rows = rows;
    // The tax argument hangs on the row's name: only the row with exactly this tag gets the large
    // amount. Renaming that row without changing the text here would feed it 2.30 and break its
    // sums.
    close.taxes = QTest::currentDataTag() == QByteArray("amounts over a million keep every digit")
                      ? QStringLiteral("230854,16")
                      : QStringLiteral("2.30");
    const PosInvoice invoice = close.build();
    // QTEST reads the expected value straight from the named column, which is why these columns
    // are not fetched above.
    QTEST(invoice.netSubtotal, "netSubtotal");
    QTEST(invoice.grossSubtotal, "grossSubtotal");
    QTEST(invoice.total, "expectedTotal");
    QTEST(invoice.taxes, "expectedTaxes");
    // The expected discount is derived from the input with the same money functions, so it needs
    // no column.
    QCOMPARE(invoice.discounts, PosMoney::formatMoney(PosMoney::readMoney(discount)));
}

void TestPosInvoiceBuilder::lineTotals_data() {
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("expected");  // empty: the line is no item

    QTest::newRow("total that matches") << "2" << "1,50" << "3,00" << "3,00";
    // 2 x 1,50 = 3,00, and the given 3,50 is fifty cents away, so the product replaces it. The
    // next row's 3,01 is only one cent away and is kept.
    QTest::newRow("total more than a cent off is recomputed") << "2" << "1,50" << "3,50" << "3,00";
    QTest::newRow("total within a cent stays") << "2" << "1,50" << "3,01" << "3,01";
    // The product 1 x 0 is zero, so the given 5,00 gives way to 0,00. The zero unit price is
    // believed over the line's amount.
    QTest::newRow("unit value 0 prints 0,00") << "1" << "0" << "5,00" << "0,00";
    // 1,5 x 2.00 = 3,00: fractional quantities are allowed, and the two decimal marks may be mixed
    // in one line.
    QTest::newRow("blank total is quantity times unit") << "1,5" << "2.00" << "" << "3,00";
    QTest::newRow("quantity 0 and no amount is no item") << "0" << "1,50" << "0" << "";
    QTest::newRow("a blank line is no item") << "" << "" << "" << "";
    // A credit note's lines carry negative quantities: they are printed.
    QTest::newRow("quantity -1 is an item") << "-1" << "1,50" << "-1,50" << "-1,50";
    // The rule that recomputes the total does not apply here: 0 x 1,50 would be zero, yet the 4,00
    // stays. A quantity of zero drops a line only when there is no amount either.
    QTest::newRow("quantity 0 with an amount is an item") << "0" << "1,50" << "4,00" << "4,00";
}

void TestPosInvoiceBuilder::lineTotals() {
    QFETCH(QString, quantity);
    QFETCH(QString, unit);
    QFETCH(QString, total);
    QFETCH(QString, expected);
    Close close;
    close.lines = {line(quantity, unit, total)};
    // The lines are built without a rate, and this summary holds a single one, which the builder
    // can therefore give to the line.
    close.rows = {{"IVA", "1,00", "23", "", "0,23"}};
    const PosInvoice invoice = close.build();
    // Leaves before items[0] is read, since the list is empty in these cases.
    if (expected.isEmpty()) {
        QVERIFY(invoice.items.isEmpty());
        return;
    }
    QCOMPARE(invoice.items.size(), 1);
    QCOMPARE(invoice.items[0].lineTotal, expected);
    QCOMPARE(invoice.items[0].description, QStringLiteral("Artigo de teste"));
    QCOMPARE(invoice.items[0].vatRate, QStringLiteral("23"));  // the summary's one rate
}

void TestPosInvoiceBuilder::documentKinds_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("money");  // money fields, tax rows and line prices kept
    QTest::addColumn<bool>("paymentAndQr");

    QTest::newRow("simplified invoice") << "FS" << "FATURA SIMPLIFICADA" << true << true;
    // The code is recognised in lower case and with a trailing blank. The stored type loses the
    // blank but keeps its case, hence the trimmed comparison in documentKinds.
    QTest::newRow("invoice-receipt") << "fr " << "FACTURA RECIBO" << true << true;
    QTest::newRow("credit note") << "NC" << "DEVOLUCAO BALCAO" << true << true;
    // A delivery note still lists its goods. Its document amounts become "0,00", while the price
    // and VAT rate of a line become empty text.
    QTest::newRow("delivery note") << "TL" << "TALAO DE ENTREGA" << false << false;
    // A table preview shows prices, but it is not a paid document, so payment and QR code are left
    // out even though both are supplied.
    QTest::newRow("table preview") << "VM" << "VISUALIZACAO DE MESA" << true << false;
}

void TestPosInvoiceBuilder::documentKinds() {
    QFETCH(QString, type);
    QFETCH(bool, money);
    QFETCH(bool, paymentAndQr);
    Close close;
    // With no type argument the builder has to take the type from the fiscal data.
    close.type = std::nullopt;
    close.fiscal.documentType = type;
    // Each row gets the same full input: QR code, line, tax row, amounts and payment. What is
    // missing from the result is therefore due to the document type alone.
    close.fiscal.qrCode = QStringLiteral("A:509999990*B:999999990");
    close.lines = {line("2", "1,50", "3,00", "23")};
    close.rows = {{"IVA", "2,44", "23", "", "0,56"}};
    close.total = QStringLiteral("3.00");
    close.taxes = QStringLiteral("0.56");
    close.paid = QStringLiteral("3.00");
    close.code = QStringLiteral("N");
    const PosInvoice invoice = close.build();
    QTEST(invoice.title, "title");
    QCOMPARE(invoice.documentType, type.trimmed());
    QCOMPARE(invoice.total, money ? QStringLiteral("3,00") : QStringLiteral("0,00"));
    QCOMPARE(invoice.taxes, money ? QStringLiteral("0,56") : QStringLiteral("0,00"));
    QCOMPARE(invoice.netSubtotal, money ? QStringLiteral("2,44") : QStringLiteral("0,00"));
    QCOMPARE(invoice.taxSummaries.isEmpty(), !money);
    QCOMPARE(invoice.items[0].unitPrice, money ? QStringLiteral("1,50") : QString());
    QCOMPARE(invoice.items[0].vatRate, money ? QStringLiteral("23") : QString());
    QCOMPARE(invoice.payment.has_value(), paymentAndQr);
    QCOMPARE(invoice.qrData.has_value(), paymentAndQr);
}

void TestPosInvoiceBuilder::payment_data() {
    QTest::addColumn<Parts>("parts");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("paid");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("paidAmount");
    QTest::addColumn<QString>("status");

    const Parts none;
    // The parts are added, 10,00 + 2,30 = 12,30, which covers the total. Several parts are
    // reported as type X and "Multiplos" instead of naming one of them.
    QTest::newRow("two parts") << Parts{{"N", "Dinheiro", "10.00"}, {"V", "Visa", "2.30"}} << "" << "" << true
                               << "X" << "Multiplos" << "12,30" << "Totalmente pago";
    // 12,29 against 12,30 is a full cent short and counts as partial payment. In the next row
    // 12,296 is only 0,004 short, rounds to 12,30 and counts as paid.
    QTest::newRow("one part a cent short") << Parts{{"M", "Multibanco", "12.29"}} << "" << "" << true << "M"
                                           << "Multibanco" << "12,29" << "Pagamento parcial";
    QTest::newRow("one part within half a cent") << Parts{{"M", "Multibanco", "12.296"}} << "" << "" << true
                                                 << "M" << "Multibanco" << "12,30" << "Totalmente pago";
    QTest::newRow("cash code") << none << "N" << "12.30" << true << "N" << "Dinheiro" << "12,30"
                               << "Totalmente pago";
    // The type keeps the accents and loses only its outer blanks, while the method is replaced by
    // a fixed name without accents. Paying 5,00 of 12,30 is partial.
    QTest::newRow("card word") << none << " cartão débito " << "5" << true << "cartão débito" << "Cartao debito"
                               << "5,00" << "Pagamento parcial";
    // A code without a known name serves as both type and method, exactly as written.
    QTest::newRow("unknown code keeps its case") << none << "Vale" << "12,30" << true << "Vale" << "Vale"
                                                 << "12,30" << "Totalmente pago";
    QTest::newRow("nothing paid, no code") << none << "" << "" << false << "" << "" << "" << "";
    // An amount of zero is no payment: without parts or a code, the invoice has no payment block
    // at all, as in the row above.
    QTest::newRow("no method and no amount") << none << "" << "0" << false << "" << "" << "" << "";
}

void TestPosInvoiceBuilder::payment() {
    QFETCH(Parts, parts);
    QFETCH(QString, code);
    QFETCH(QString, paid);
    QFETCH(bool, present);
    Close close;
    close.options.paymentParts = parts;
    close.code = code;
    close.paid = paid;
    close.total = QStringLiteral("12.30");
    const PosInvoice invoice = close.build();
    QCOMPARE(invoice.payment.has_value(), present);
    // The payment is absent in these rows, so the optional must not be read below.
    if (!present)
        return;
    QTEST(invoice.payment->type, "type");
    QTEST(invoice.payment->method, "method");
    QTEST(invoice.payment->paidAmount, "paidAmount");
    QTEST(invoice.payment->status, "status");
    // The parts are handed on unrounded, as 12.296 shows; only paidAmount is formatted. For rows
    // paid by code the list stays empty.
    QCOMPARE(invoice.payment->paymentParts, parts);
}

void TestPosInvoiceBuilder::customer_data() {
    QTest::addColumn<PosFiscalData>("fiscal");
    QTest::addColumn<QString>("argumentTaxId");
    QTest::addColumn<QString>("clienteNome");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("nif");

    PosFiscalData person;
    person.customerName = QStringLiteral("Maria Silva");
    person.customerVat = QStringLiteral("999999990");
    // 999999990 stands for an unnamed buyer, so it is dropped once a real name is known. The next
    // row has no name and keeps the same number.
    QTest::newRow("a named customer drops the final-consumer number")
        << person << "" << "CONSUMIDOR FINAL" << "Maria Silva" << "";
    QTest::newRow("the final consumer keeps it") << PosFiscalData{} << "999999990" << "CONSUMIDOR FINAL"
                                                 << "Consumidor final" << "999999990";
    // The spelling with an underscore is a placeholder too, and must not be printed as if it were
    // someone's name.
    QTest::newRow("consumidor_final is no name") << PosFiscalData{} << "999999990" << "consumidor_final"
                                                 << "Consumidor final" << "999999990";

    PosFiscalData raw = withFields({{"xNome", "Empresa Raw"}, {"Entidade", "0"}});
    raw.customerName = QStringLiteral("Fiscal Nome");
    // Entity 0 means no registered customer, so the name typed into xNome beats the parsed one.
    // With entity C0001 below, the order is reversed.
    QTest::newRow("entity 0: the raw name first") << raw << "" << "X" << "Empresa Raw" << "";
    PosFiscalData entity = withFields({{"xNome", "Empresa Raw"}, {"Entidade", "C0001"}});
    entity.customerName = QStringLiteral("Fiscal Nome");
    QTest::newRow("known entity: the fiscal name first") << entity << "" << "X" << "Fiscal Nome" << "";

    // The bare NIF field does not say whose number it is. With no other number field beside it, it
    // is read as the issuer's, and customerVat, which has the same value, is not printed as the
    // customer's.
    PosFiscalData issuerOnly = withFields({{"NIF", "509999990"}});
    issuerOnly.customerVat = QStringLiteral("509999990");
    QTest::newRow("a bare NIF alone is the issuer's") << issuerOnly << "" << "" << "Consumidor final" << "";
    QTest::newRow("then the argument's number is used") << issuerOnly << "123456789" << "Ana" << "Ana"
                                                        << "123456789";
    // NIF_Empresa already names the issuer, and NIF differs from it, so NIF can only be the
    // customer's.
    PosFiscalData both = withFields({{"NIF_Empresa", "509999990"}, {"NIF", "123456789"}});
    both.customerVat = QStringLiteral("123456789");
    QTest::newRow("a bare NIF beside the issuer's own is the customer's")
        << both << "" << "Ana" << "Ana" << "123456789";
    // The numbers are compared without their spaces: "509 999 990" equals "509999990", so it is
    // still the issuer's and the customer's number stays blank.
    PosFiscalData same = withFields({{"NIF_Empresa", "509999990"}, {"NIF", "509 999 990"}});
    same.customerVat = QStringLiteral("509 999 990");
    QTest::newRow("a bare NIF equal to the issuer's is the issuer's") << same << "" << "Ana" << "Ana" << "";
    // Contribuinte belongs to the customer, so the number it carries is kept even though a bare
    // NIF is present as well.
    PosFiscalData own = withFields({{"NIF", "509999990"}, {"Contribuinte", "123456789"}});
    own.customerVat = QStringLiteral("123456789");
    QTest::newRow("the customer's own field wins") << own << "" << "Ana" << "Ana" << "123456789";
}

void TestPosInvoiceBuilder::customer() {
    QFETCH(PosFiscalData, fiscal);
    QFETCH(QString, argumentTaxId);
    QFETCH(QString, clienteNome);
    Close close;
    close.fiscal = fiscal;
    // Assigning a string fills the optional even when the string is empty, so rows with "" test an
    // empty argument rather than a missing one.
    close.customerTaxId = argumentTaxId;
    close.options.clienteNome = clienteNome;
    const PosInvoice invoice = close.build();
    QTEST(invoice.customer.name, "name");
    QTEST(invoice.customer.vat, "nif");
}

void TestPosInvoiceBuilder::companyFromHeader() {
    Close close;
    close.data.companyName = QStringLiteral("Restaurante Demo");
    // The header is HTML with three paragraphs: the name, a street with an escaped ampersand, and
    // a labelled tax number. Name and number must not end up in the address.
    close.data.headerText =
        QStringLiteral("<p>Restaurante Demo</p><p class=\"x\">Rua das Flores, 10 &amp; 12</p><p>NIF: 509999990</p>");
    close.fiscal.companyAddress = QStringLiteral("Lisboa");
    const PosInvoice invoice = close.build();
    // No fiscal tax number is set yet, so it is read from the header. The header's street line
    // also beats the bare "Lisboa", and its "&amp;" is decoded. headerHtml keeps the original
    // markup for whoever prints it.
    QCOMPARE(invoice.company.name, QStringLiteral("Restaurante Demo"));
    QCOMPARE(invoice.company.nif, QStringLiteral("509999990"));
    QCOMPARE(invoice.company.address, QStringLiteral("Rua das Flores, 10 & 12"));
    QCOMPARE(invoice.company.headerHtml, close.data.headerText);

    // The second build reuses the same header, so only the fiscal values differ. Now the fiscal
    // number wins, with its prefix and spaces untouched, and so does the full fiscal address that
    // replaces "Lisboa".
    close.fiscal.companyNif = QStringLiteral("PT 501 234 567");
    close.fiscal.companyAddress = QStringLiteral("Avenida da Liberdade, 100, Lisboa");
    const PosInvoice fiscal = close.build();
    QCOMPARE(fiscal.company.nif, QStringLiteral("PT 501 234 567"));
    QCOMPARE(fiscal.company.address, QStringLiteral("Avenida da Liberdade, 100, Lisboa"));
}

void TestPosInvoiceBuilder::identityAndFooters_data() {
    QTest::addColumn<PosFiscalData>("fiscal");
    QTest::addColumn<QString>("uniqueId");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("atSubmission");
    QTest::addColumn<QString>("certification");

    const QString certified = QStringLiteral("Processado por programa certificado n.º 1234/AT");
    PosFiscalData numbered;
    // The blanks around the series must go before the id is put together, giving "FS A/12". The
    // type comes from the default in Close.
    numbered.series = QStringLiteral(" A ");
    numbered.documentNumber = QStringLiteral("12");
    numbered.date = QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2));
    // Knowing when a document was issued does not prove that it was sent, so the submission text
    // stays empty although a date is set.
    QTest::newRow("type, series and number; the issue date is no submission")
        << numbered << "FS A/12" << QDateTime(QDate(2024, 3, 5), QTime(9, 7, 2)) << "" << certified;

    PosFiscalData full;
    full.series = QStringLiteral("A");
    // This number already contains type and series. Adding them again would give "FS A/FS A/1001",
    // so it is used as it stands.
    full.documentNumber = QStringLiteral("FS A/1001");
    // A bare time is wrapped in a sentence with a closing full stop. In the last row the sentence
    // is already there, and it is kept without one.
    full.atSubmission = QStringLiteral("2024-03-05 14:22:10");
    // Certification text from the reply is trimmed and wins over the sentence built from the
    // certificate number in the options.
    full.certification = QStringLiteral(" Texto do back office ");
    QTest::newRow("a number written in full; a bare submission time")
        << full << "FS A/1001" << QDateTime() << "Enviado para a AT às 2024-03-05 14:22:10." << "Texto do back office";

    // No date is set here or in the row before, so the invoice's date must equal an invalid
    // QDateTime and not fall back to the current time.
    PosFiscalData unique;
    unique.uniqueId = QStringLiteral(" FS A/7 ");
    unique.atSubmission = QStringLiteral("Enviado para a AT às 05/03/2024 14:22:10");
    QTest::newRow("the fiscal unique id; the submission text as given")
        << unique << "FS A/7" << QDateTime() << "Enviado para a AT às 05/03/2024 14:22:10" << certified;
}

void TestPosInvoiceBuilder::identityAndFooters() {
    QFETCH(PosFiscalData, fiscal);
    Close close;
    close.fiscal = fiscal;
    // Set in each row, so the rows differ only in whether the reply brings its own certification
    // text.
    close.options.softwareCertificate = QStringLiteral("1234/AT");
    const PosInvoice invoice = close.build();
    QTEST(invoice.uniqueId, "uniqueId");
    QTEST(invoice.date, "date");
    QTEST(invoice.atSubmission, "atSubmission");
    QTEST(invoice.certification, "certification");
    QCOMPARE(invoice.footer, QStringLiteral("Obrigado pela sua visita"));
}

void TestPosInvoiceBuilder::fromStandInReplies() {
    // Declared first so that it is destroyed last: the certificate files and the preferences store
    // live in it while the server is in use.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const TestCertificate certificate = TestCertificate::create(dir.path());
    QVERIFY(certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(certificate.certificatePath), 1);
    // Points the store at the temporary directory, so that the run neither reads nor changes a
    // real user's preferences.
    PreferencesStore::setFilePath(dir.filePath(QStringLiteral("store.ini")));
    StandInBackOffice backOffice;
    // The replies are installed before listening starts, so the server can answer from its first
    // request on.
    installPosDemoActions(backOffice);
    QVERIFY(backOffice.listen(certificate));
    const PosInvoice invoice = TestSupport::demoTicketInvoice(backOffice);

    QCOMPARE(invoice.title, QStringLiteral("FATURA SIMPLIFICADA"));
    QCOMPARE(invoice.documentType, QStringLiteral("FS"));
    QCOMPARE(invoice.documentId, QStringLiteral("1001"));
    QCOMPARE(invoice.uniqueId, QStringLiteral("FS A/1001"));
    QCOMPARE(invoice.date, QDateTime(QDate(2026, 12, 20), QTime(12, 30)));
    QCOMPARE(invoice.company.name, QStringLiteral("Restaurante Demo, Lda."));
    QCOMPARE(invoice.customer, (PosInvoiceCustomer{QStringLiteral("Consumidor final"), QString()}));
    QCOMPARE(invoice.items.size(), 2);
    // Line amounts include VAT: 1,60 + 3,50 = 5,10, the invoice total, while the net subtotal is
    // 4,52. The lines carry the rate as "13" and the summary as "13,00".
    QCOMPARE(invoice.items[0], (PosInvoiceItem{"CAF01", "Café expresso", "2", "0,80", "13", "1,60", "", ""}));
    QCOMPARE(invoice.items[1], (PosInvoiceItem{"TOS01", "Tosta mista", "1", "3,50", "13", "3,50", "", ""}));
    // Net and tax make up the total: 4,52 + 0,58 = 5,10.
    QCOMPARE(invoice.taxSummaries, (QList<PosInvoiceTaxSummary>{{"13,00", "", "4,52", "0,58"}}));
    QCOMPARE(invoice.netSubtotal, QStringLiteral("4,52"));
    QCOMPARE(invoice.grossSubtotal, QStringLiteral("4,52"));
    QCOMPARE(invoice.taxes, QStringLiteral("0,58"));
    QCOMPARE(invoice.total, QStringLiteral("5,10"));
    QCOMPARE(invoice.atcud, std::optional<QString>(QStringLiteral("ATCUD:JJ3K7T2M-1001")));
    QCOMPARE(invoice.hash, QStringLiteral("aB3x"));
    QCOMPARE(invoice.payment,
             std::optional(PosInvoicePayment{"N", "Dinheiro", "5,10", "Totalmente pago", {}}));
    QCOMPARE(invoice.certification, QStringLiteral("Processado por programa certificado n.º 1234/AT"));
    QCOMPARE(invoice.atSubmission, QString());  // the reply says nothing of a submission

    // The receipt is 32 characters wide, and the expected padding below follows from that. The
    // company name has 22 characters and gets (32 - 22) / 2 = 5 blanks; the 19 of the title give
    // 6, rounded down.
    const QString rule(32, u'-');
    // The QR code appears as a marker line, which holds its place in the text. The formatter also
    // changes some values: the customer name is in capitals, the date is day first, and a space
    // follows "ATCUD:".
    const QStringList text = {
        "     Restaurante Demo, Lda.",
        "         NIF: 509999990",
        rule,
        "      FATURA SIMPLIFICADA",
        rule,
        "Documento: FS A/1001",
        "Data: 20/12/2026",
        "Mesa/Comanda: 1",
        rule,
        "CLIENTE",
        "CONSUMIDOR FINAL",
        rule,
        "CAF01 - Café expresso",
        "Qtd. 2                Preco 0,80",
        "IVA 13%               Valor 1,60",
        "TOS01 - Tosta mista",
        "Qtd. 1                Preco 3,50",
        "IVA 13%               Valor 3,50",
        rule,
        "IVA",
        "Incid.         Taxa%         IVA",
        "4,52           13,00        0,58",
        "",
        "Sub Total                   4,52",
        "IVA                         0,58",
        "TOTAL                   5,10 EUR",
        rule,
        "PAGAMENTO",
        "Forma: Dinheiro",
        "Valor pago                  5,10",
        "Estado: Totalmente pago",
        rule,
        "      ATCUD: JJ3K7T2M-1001",
        "__POS_INVOICE_QR_CODE__",
        "  aB3x-Processado por programa",
        "    Certificado n.º 1234/AT",
        "Emitente: Restaurante Demo, Lda.",
        "   NIF do emitente: 509999990",
        "    Obrigado pela sua visita",
        QString(16, u' '),  // the closing line, empty by default, centred
    };
    // The whole list is compared at once, so a missing, extra or moved line fails as well as a
    // wrong one.
    QCOMPARE(PosInvoicePortugalTextFormatter::format(invoice, PosDocumentLanguage::none,
                                                     {QStringLiteral("1234/AT"), QString()}),
             text);
}

// The macro runs the slots under a QCoreApplication, so no display is needed. The moc include has
// to follow the class, because a Q_OBJECT class defined in a source file gets its meta-object code
// that way.
QTEST_GUILESS_MAIN(TestPosInvoiceBuilder)
#include "tst_pos_invoice_builder.moc"
