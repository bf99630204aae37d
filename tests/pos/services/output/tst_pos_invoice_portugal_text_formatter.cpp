/*
 * Checks how a fiscal invoice becomes the lines of a 32-column Portuguese ticket, and when
 * printing it must be refused. Two fixtures supply the data: a simplified invoice, and a credit
 * note built from it by overwriting fields. Two tests compare whole tickets line by line. The
 * table-driven ones mostly take a fresh simplified invoice, let the row's function change a few
 * fields, and look for a run of consecutive lines or for an error text. The remaining tests call
 * the formatter's static helpers directly, so a broken ticket can be traced to one step. No state
 * passes from one test to another.
 */
#include <QTest>
#include <functional>

#include "pos/models/pos_invoice_labels.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"

namespace {

using Formatter = PosInvoicePortugalTextFormatter;

// As wide as the ticket itself, 32 characters. The tests recognise a rule by comparing a line with
// this whole string, so its length and its character both matter.
const QString kRule(32, u'-');

// The second string becomes the last line of the ticket, after the invoice's own footer.
PosFiscalTextSettings settings() { return {QStringLiteral("1234/AT"), QStringLiteral("Volte sempre")}; }

// A simplified invoice of a café at table 5, paid in cash with change.
PosInvoice simplifiedInvoice() {
    // Base document for most tests. Its amounts agree with each other: 2 x 0,80 + 3,50 = 5,10, and
    // 4,51 net + 0,59 tax = 5,10. validateFiscalPrint compares net plus tax with the total, so
    // changing one amount here also changes what the validation rows expect.
    PosInvoice invoice;
    invoice.company = {QStringLiteral("Restaurante Demo, Lda."), QStringLiteral("Rua das Flores, 10, Lisboa"),
                       QStringLiteral("509999990"), QString()};
    invoice.customer = {QStringLiteral("Consumidor final"), QString()};
    // The order is reference, description, quantity, unit price, VAT rate, line total, a detail
    // and a law text. An empty detail or law prints no line, so only the second item gets an extra
    // one, "sem manteiga".
    invoice.items = {{"CAF01", "Café expresso", "2", "0,80", "13", "1,60", "", ""},
                     {"TOS01", "Tosta mista", "1", "3,50", "13", "3,50", "sem manteiga", ""}};
    // Rate first, then the taxable base and the tax in the last two places. The ticket prints them
    // in another order: base, rate, tax.
    invoice.taxSummaries = {{"13,00", "", "4,51", "0,59"}};
    invoice.title = QStringLiteral("FATURA SIMPLIFICADA");
    invoice.documentType = QStringLiteral("FS");
    invoice.uniqueId = QStringLiteral("FS A/1001");
    invoice.table = QStringLiteral("5");
    invoice.date = QDateTime(QDate(2026, 12, 20), QTime(12, 30));
    // Gross equals net because there is no discount. In this state the ticket shows a single "Sub
    // Total" line, and zero discounts and service fee print nothing.
    invoice.grossSubtotal = invoice.netSubtotal = QStringLiteral("4,51");
    invoice.discounts = invoice.serviceFee = QStringLiteral("0,00");
    invoice.taxes = QStringLiteral("0,59");
    invoice.total = QStringLiteral("5,10");
    invoice.atcud = QStringLiteral("ATCUD:JJ3K7T2M-1001");
    // The text itself never appears among the lines; a placeholder marks where the symbol goes.
    // Its "A:" beginning matters to validateFiscalPrint, which then demands the issuer and
    // customer fields.
    invoice.qrData = QStringLiteral("A:509999990*B:999999990*C:PT*D:FS");
    // Paid 10,00 against a total of 5,10, so the ticket must show change of 4,90. The empty list
    // means a single means of payment, printed as "Forma: Dinheiro".
    invoice.payment = PosInvoicePayment{"N", "Dinheiro", "10,00", "Totalmente pago", {}};
    invoice.footer = QStringLiteral("Obrigado pela sua visita");
    invoice.certification = QStringLiteral("Processado por programa certificado n.º 1234/AT");
    invoice.hash = QStringLiteral("aB3x");
    return invoice;
}

// A return to a named customer, with origin, reason, notes, split payment and submission text
// filled in. Amounts, items and the unique id stay those of the simplified invoice, which is why
// its ticket still reads "FS A/1001".
PosInvoice creditNote() {
    PosInvoice invoice = simplifiedInvoice();
    invoice.documentType = QStringLiteral("NC");
    invoice.title = QStringLiteral("DEVOLUCAO BALCAO");
    invoice.customer = {QStringLiteral("Maria Silva"), QStringLiteral("123456789")};
    invoice.originReference = QStringLiteral("FS A/1000");
    invoice.creditReason = QStringLiteral("Artigo devolvido");
    invoice.notes = QStringLiteral("Entregue ao balcão");
    // The parts are written with a point, and one has a single decimal, to show that they are
    // normalised: "3.00" prints as 3,00 and "2.1" as 2,10. Together they make the 5,10 paid, so no
    // change line is due.
    invoice.payment = PosInvoicePayment{
        "X", "Multiplos", "5,10", "Totalmente pago", {{"N", "Dinheiro", "3.00"}, {"V", "Visa", "2.1"}}};
    invoice.atSubmission = QStringLiteral("Enviado para a AT às 2026-12-20 12:31:00.");
    return invoice;
}

// An odd remainder goes to the right, and no trailing spaces are added. "FATURA SIMPLIFICADA" has
// 19 characters, so (32 - 19) / 2 gives 6 leading spaces.
QString centred(const QString& text) { return QString((32 - int(text.size())) / 2, u' ') + text; }

// Where `block` stands in `lines` as consecutive lines, or -1.
qsizetype indexOfBlock(const QStringList& lines, const QStringList& block) {
    // The signed sum in the condition lets a block longer than the ticket end the loop at once
    // instead of wrapping round. An empty block matches at 0.
    for (qsizetype i = 0; i + block.size() <= lines.size(); ++i) {
        if (lines.mid(i, block.size()) == block)
            return i;
    }
    return -1;
}

using Change = std::function<void(PosInvoice&)>;

}  // namespace

// Lets Qt Test store a std::function in a data column and fetch it again. The macro specialises a
// Qt template, so it has to stand outside the unnamed namespace and before the first use of the
// type in a column.
Q_DECLARE_METATYPE(Change)

class TestPosInvoicePortugalTextFormatter : public QObject {
    Q_OBJECT

private slots:
    void simplifiedInvoiceLines();
    void creditNoteInGermanLines();
    void lineKinds();
    // Qt Test finds the rows of a test by its name plus "_data". Renaming one of the pair without
    // the other leaves the test without its columns, and QFETCH then fails.
    void sections_data();
    void sections();
    void certificationFooter_data();
    void certificationFooter();
    void submissionFooter_data();
    void submissionFooter();
    void validateFiscalPrint_data();
    void validateFiscalPrint();
    void helpers();
    void documentKinds_data();
    void documentKinds();
};

void TestPosInvoicePortugalTextFormatter::simplifiedInvoiceLines() {
    // Written out in full so that every space counts. Headings and footer are centred without
    // trailing spaces, amounts end at column 32, the customer name is put in capitals, and the
    // ATCUD prefix gains a space after its colon. The empty string is the blank line between tax
    // table and totals.
    const QStringList expected = {
        "     Restaurante Demo, Lda.",
        "   Rua das Flores, 10, Lisboa",
        "         NIF: 509999990",
        kRule,
        "      FATURA SIMPLIFICADA",
        kRule,
        "Documento: FS A/1001",
        "Data: 20/12/2026",
        "Mesa/Comanda: 5",
        kRule,
        "CLIENTE",
        "CONSUMIDOR FINAL",
        kRule,
        "CAF01 - Café expresso",
        "Qtd. 2                Preco 0,80",
        "IVA 13%               Valor 1,60",
        "TOS01 - Tosta mista",
        "Qtd. 1                Preco 3,50",
        "IVA 13%               Valor 3,50",
        "sem manteiga",
        kRule,
        "IVA",
        "Incid.         Taxa%         IVA",
        "4,51           13,00        0,59",
        "",
        "Sub Total                   4,51",
        "IVA                         0,59",
        "TOTAL                   5,10 EUR",
        kRule,
        "PAGAMENTO",
        "Forma: Dinheiro",
        "Valor pago                 10,00",
        "Troco                       4,90",
        "Estado: Totalmente pago",
        kRule,
        "      ATCUD: JJ3K7T2M-1001",
        "__POS_INVOICE_QR_CODE__",
        "  aB3x-Processado por programa",
        "    Certificado n.º 1234/AT",
        "Emitente: Restaurante Demo, Lda.",
        "   NIF do emitente: 509999990",
        "   Rua das Flores, 10, Lisboa",
        "    Obrigado pela sua visita",
        "          Volte sempre",
    };
    // Comparing the lists directly makes a failure report the first index that differs.
    QCOMPARE(Formatter::format(simplifiedInvoice(), PosDocumentLanguage::none, settings()), expected);
}

void TestPosInvoicePortugalTextFormatter::creditNoteInGermanLines() {
    // The second language follows the Portuguese label after a slash where both fit, as in "Data /
    // Datum"; otherwise it moves to a line of its own, as in "/ Zwischensumme". Item and tax rows
    // are repeated as a whole with German labels. Labels such as "Documento" and the footer texts
    // stay Portuguese.
    const QStringList expected = {
        "     Restaurante Demo, Lda.",
        "   Rua das Flores, 10, Lisboa",
        "         NIF: 509999990",
        kRule,
        "        DEVOLUCAO BALCAO",
        kRule,
        "Documento: FS A/1001",
        "Data / Datum: 20/12/2026",
        "Mesa/Comanda: 5",
        kRule,
        "CLIENTE / KUNDE",
        "MARIA SILVA",
        "NIF: 123456789",
        "Doc. origem: FS A/1000",
        "Motivo: Artigo devolvido",
        kRule,
        "CAF01 - Café expresso",
        "Qtd. 2                Preco 0,80",
        "Menge 2               Preis 0,80",
        "IVA 13%               Valor 1,60",
        "MwSt. 13%            Betrag 1,60",
        "TOS01 - Tosta mista",
        "Qtd. 1                Preco 3,50",
        "Menge 1               Preis 3,50",
        "IVA 13%               Valor 3,50",
        "MwSt. 13%            Betrag 3,50",
        "sem manteiga",
        kRule,
        "Obs.: Entregue ao balcão",
        kRule,
        "RESUMO DE IMPOSTOS /",
        "STEUERÜBERSICHT",
        "Incid.         Taxa%         IVA",
        "Bemessungsgr   Satz%       MwSt.",
        "4,51           13,00        0,59",
        "",
        "Subtotal                    4,51",
        "/ Zwischensumme",
        "Impostos / Steuern          0,59",
        "TOTAL                   5,10 EUR",
        "/ GESAMT",
        kRule,
        "PAGAMENTO / ZAHLUNG",
        "Dinheiro                    3,00",
        "Visa                        2,10",
        "Valor pago                  5,10",
        "/ Bezahlt",
        "Estado / Status: Totalmente pago",
        "/ Vollständig bezahlt",
        kRule,
        "      ATCUD: JJ3K7T2M-1001",
        "__POS_INVOICE_QR_CODE__",
        "  aB3x-Processado por programa",
        "    Certificado n.º 1234/AT",
        "      Enviado para a AT às",
        "      2026-12-20 12:31:00",
        "Emitente: Restaurante Demo, Lda.",
        "   NIF do emitente: 509999990",
        "   Rua das Flores, 10, Lisboa",
        "    Obrigado pela sua visita",
        "          Volte sempre",
    };
    QCOMPARE(Formatter::format(creditNote(), PosDocumentLanguage::deDe, settings()), expected);
}

void TestPosInvoicePortugalTextFormatter::lineKinds() {
    // The German credit note is used because its total has a second line, "/ GESAMT". That line
    // must not be of kind Total, which is why exactly one total is expected below.
    const QList<Formatter::Line> lines =
        Formatter::formatLines(creditNote(), PosDocumentLanguage::deDe, settings());
    QStringList totals;
    QStringList qr;
    for (const Formatter::Line& line : lines) {
        if (line.kind == Formatter::LineKind::Total)
            totals << line.text;
        if (line.kind == Formatter::LineKind::QrCode)
            qr << line.text;
        // Checks both directions: a line of dashes must be marked as a rule, and nothing else may
        // be.
        QCOMPARE(line.kind == Formatter::LineKind::Rule, line.text == kRule);
    }
    QCOMPARE(totals, QStringList{"TOTAL                   5,10 EUR"});
    QCOMPARE(qr, QStringList{Formatter::qrPlaceholder()});

    // A customer whose name begins with "TOTAL " is text, not the total.
    PosInvoice invoice = simplifiedInvoice();
    // The formatter prints the name in capitals, so it becomes "TOTAL ENERGIES" and starts exactly
    // like the total line. Code that told lines apart by their text would confuse the two.
    invoice.customer.name = QStringLiteral("Total Energies");
    qsizetype count = 0;
    for (const Formatter::Line& line : Formatter::formatLines(invoice, PosDocumentLanguage::none, settings())) {
        if (line.text.startsWith(u"TOTAL "))
            ++count;
        if (line.text == u"TOTAL ENERGIES")
            QCOMPARE(line.kind, Formatter::LineKind::Text);
    }
    // One match is the customer, the other the real total. This also proves that the customer line
    // was present, since the comparison inside the loop is skipped when it is not.
    QCOMPARE(count, 2);
}

void TestPosInvoicePortugalTextFormatter::sections_data() {
    QTest::addColumn<Change>("change");
    // Held as an int and turned back into a PosDocumentLanguage in sections(), so no further type
    // has to be known to Qt Test.
    QTest::addColumn<int>("language");
    QTest::addColumn<QStringList>("block");   // consecutive lines of the ticket
    QTest::addColumn<QStringList>("absent");  // lines the ticket does not have

    const int pt = PosDocumentLanguage::none;
    QTest::newRow("invoice with a customer tax number")
        << Change([](PosInvoice& i) {
               i.documentType = QStringLiteral("FR");
               i.title = QStringLiteral("FACTURA RECIBO");
               i.customer = {QStringLiteral("Empresa Cliente, Lda."), QStringLiteral("PT123456789")};
           })
        << pt
        << QStringList{centred("FACTURA RECIBO"), kRule, "Documento: FS A/1001", "Data: 20/12/2026",
                       "Mesa/Comanda: 5", kRule, "CLIENTE", "EMPRESA CLIENTE, LDA.", "NIF: PT123456789", kRule}
        << QStringList{"Doc. origem: FS A/1000"};
    // The ATCUD and the certification must be direct neighbours, so a missing QR code leaves no
    // gap.
    QTest::newRow("no QR code") << Change([](PosInvoice& i) { i.qrData.reset(); }) << pt
                                << QStringList{"      ATCUD: JJ3K7T2M-1001", "  aB3x-Processado por programa"}
                                << QStringList{Formatter::qrPlaceholder()};
    // Clearing the invoice's certification text removes the certificate line even though
    // settings() still supplies a number. The QR placeholder then follows the rule directly.
    QTest::newRow("no hash, no certification text, no ATCUD")
        << Change([](PosInvoice& i) {
               i.hash.clear();
               i.certification.clear();
               i.atcud.reset();
           })
        << pt << QStringList{kRule, Formatter::qrPlaceholder(), "Emitente: Restaurante Demo, Lda."}
        << QStringList{"    Certificado n.º 1234/AT"};
    // A preview gets a second centred line under its title saying that it is no fiscal document.
    QTest::newRow("table preview")
        << Change([](PosInvoice& i) {
               i.documentType = QStringLiteral("VM");
               i.title = QStringLiteral("VISUALIZACAO DE MESA");
               i.payment.reset();
               i.qrData.reset();
           })
        << pt << QStringList{kRule, centred("VISUALIZACAO DE MESA"), centred("NAO E DOCUMENTO FISCAL"), kRule}
        << QStringList{"PAGAMENTO", Formatter::qrPlaceholder()};
    // With price, rate and line total empty, an item shrinks to its name and "Qtd." line. The law
    // text is set on purpose to show that this kind of document leaves it out, along with the tax
    // table and the totals. No rule separates the items from the footer.
    QTest::newRow("delivery note: quantities only, footer after the items")
        << Change([](PosInvoice& i) {
               i.documentType = QStringLiteral("TL");
               i.title = QStringLiteral("TALAO DE ENTREGA");
               for (PosInvoiceItem& item : i.items)
                   item.unitPrice = item.vatRate = item.lineTotal = QString();
               i.items[0].law = QStringLiteral("M07");
               i.taxSummaries.clear();
               i.payment.reset();
               i.qrData.reset();
           })
        << pt
        << QStringList{kRule, "CAF01 - Café expresso", "Qtd. 2", "TOS01 - Tosta mista", "Qtd. 1", "sem manteiga",
                       "      ATCUD: JJ3K7T2M-1001"}
        << QStringList{"IVA", "Lei: M07", "TOTAL                   5,10 EUR"};
    // The reference has 36 characters, so it is cut after 32 and "6789" goes on the next line. The
    // description then starts a new line and wraps between words: "- Menu executivo com prato do"
    // has 29 characters, and " dia," would make 34. The law text loses the semicolons and spaces
    // around it.
    QTest::newRow("long description and a reference longer than the line")
        << Change([](PosInvoice& i) {
               i.items = {{"REF-0123456789-ABCDEFGHIJ-0123456789",
                           "Menu executivo com prato do dia, sobremesa e café", "1", "9,50", "13", "9,50", "",
                           " ; Isento artigo 9.º ; "}};
           })
        << pt
        << QStringList{kRule, "REF-0123456789-ABCDEFGHIJ-012345", "6789", "- Menu executivo com prato do",
                       "dia, sobremesa e café", "Qtd. 1                Preco 9,50",
                       "IVA 13%               Valor 9,50", "Lei: Isento artigo 9.º", kRule}
        << QStringList{};
    // Gives the widest amounts that still keep the normal columns: "Qtd. 1" and "Preco
    // 12345678,90" take 6 + 17 characters, leaving 9 spaces. The values add up: 10037137,32 +
    // 2308541,58 = 12345678,90.
    QTest::newRow("amounts over a million keep every digit")
        << Change([](PosInvoice& i) {
               i.items = {{"", "Obra", "1", "12345678,90", "23", "12345678,90", "", ""}};
               i.taxSummaries = {{"23,00", "", "10037137,32", "2308541,58"}};
               i.netSubtotal = QStringLiteral("10037137,32");
               i.grossSubtotal = QStringLiteral("10037137,32");
               i.taxes = QStringLiteral("2308541,58");
               i.total = QStringLiteral("12345678,90");
               i.payment->paidAmount = QStringLiteral("12345678,90");
           })
        << pt
        << QStringList{"Obra", "Qtd. 1         Preco 12345678,90", "IVA 23%        Valor 12345678,90", kRule,
                       "IVA", "Incid.         Taxa%         IVA", "10037137,32    23,00  2308541,58", "",
                       "Sub Total            10037137,32", "IVA                   2308541,58",
                       "TOTAL            12345678,90 EUR", kRule, "PAGAMENTO", "Forma: Dinheiro",
                       "Valor pago           12345678,90"}
        << QStringList{};
    // Digits are never cut to save the layout: 16 characters, one space and 18 more make a line of
    // 35. The tax row grows to 36 in the same way. The empty VAT rate leaves the left half of its
    // line blank, while the value still ends at column 32.
    QTest::newRow("cells too narrow for both amounts widen the line")
        << Change([](PosInvoice& i) {
               i.items = {{"", "Obra", "1234567,125", "123456789,00", "", "152415677675,30", "", ""}};
               i.taxSummaries = {{"23,00", "", "123456789012,34", "28394001464,84"}};
           })
        << pt
        << QStringList{"Obra", "Qtd. 1234567,125 Preco 123456789,00", QString(11, u' ') + "Valor 152415677675,30", kRule,
                       "IVA", "Incid.         Taxa%         IVA", "123456789012,34 23,00 28394001464,84"}
        << QStringList{};
    // The total with " EUR" takes 25 characters, so only two spaces remain after "TOTAL" within
    // the 32.
    QTest::newRow("a million fits its cell; a larger amount takes the label's room")
        << Change([](PosInvoice& i) {
               i.netSubtotal = QStringLiteral("1234567,89");
               i.total = QStringLiteral("123456789012345678,90");
               i.payment.reset();
           })
        << pt
        << QStringList{"Sub Total             1234567,89", "IVA                         0,59",
                       "TOTAL  123456789012345678,90 EUR", kRule}
        << QStringList{};
    // A discount brings in the gross line: 5,51 - 1,00 = 4,51. The total stays at the 5,10 of the
    // fixture, which shows that the layout prints the amounts it is given and does not add them
    // up.
    QTest::newRow("discount and service fee")
        << Change([](PosInvoice& i) {
               i.discounts = QStringLiteral("1,00");
               i.grossSubtotal = QStringLiteral("5,51");
               i.serviceFee = QStringLiteral("0,50");
           })
        << pt
        << QStringList{"", "Total bruto                 5,51", "Descontos                   1,00",
                       "Sub Total                   4,51", "IVA                         0,59",
                       "Taxa servico                0,50", "TOTAL                   5,10 EUR"}
        << QStringList{};
    // The invoice is left as it is; only the language differs. The word for the total is the same
    // in both languages, so no second total line may follow.
    QTest::newRow("English: second title, one total line")
        << Change([](PosInvoice&) {}) << int(PosDocumentLanguage::enGb)
        << QStringList{kRule, centred("FATURA SIMPLIFICADA"), centred("Simplified Invoice - Coupon"), kRule}
        << QStringList{"/ TOTAL", "/ TOTAL EUR"};
    // With no header lines to print, the rule before the title opens the ticket, and the issuer's
    // tax number is missing from the footer too.
    QTest::newRow("company without any line begins with a rule")
        << Change([](PosInvoice& i) { i.company = {}; }) << pt
        << QStringList{kRule, centred("FATURA SIMPLIFICADA")}
        << QStringList{"   NIF do emitente: 509999990"};
    // Each paragraph of the header HTML becomes a centred line. The row of equals signs already
    // closes the header, so no dashes may come between it and the title.
    QTest::newRow("a header rule of = is not doubled")
        << Change([](PosInvoice& i) { i.company.headerHtml = QStringLiteral("<p>Demo</p><p>==========</p>"); })
        << pt << QStringList{centred("Demo"), centred("=========="), centred("FATURA SIMPLIFICADA")}
        << QStringList{};
    // The labels stay, without a trailing space, when their values are missing, whereas table "0"
    // counts as no table and drops its line.
    QTest::newRow("no unique id, no date, table 0")
        << Change([](PosInvoice& i) {
               i.uniqueId.clear();
               i.date = QDateTime();
               i.table = QStringLiteral("0");
           })
        << pt << QStringList{kRule, "Documento:", "Data:", kRule, "CLIENTE"} << QStringList{"Mesa/Comanda: 0"};
}

void TestPosInvoicePortugalTextFormatter::sections() {
    QFETCH(Change, change);
    QFETCH(int, language);
    QFETCH(QStringList, block);
    QFETCH(QStringList, absent);
    PosInvoice invoice = simplifiedInvoice();
    change(invoice);
    // The int goes back through the Value enumeration, since the column holds only the number.
    const QStringList lines =
        Formatter::format(invoice, PosDocumentLanguage(PosDocumentLanguage::Value(language)), settings());
    // Fails by hand in order to print the whole ticket, which shows where the expected run breaks
    // off.
    if (indexOfBlock(lines, block) < 0)
        QFAIL(qPrintable(QStringLiteral("block not found in:\n") + lines.join(u'\n')));
    // Compares whole lines, so an absent entry needs its exact padding; a misspelt one would pass
    // unnoticed.
    for (const QString& line : absent)
        QVERIFY2(!lines.contains(line), qPrintable(line));
    // Holds for every row whatever it changes: a section left out must take its rule with it.
    for (qsizetype i = 1; i < lines.size(); ++i)
        QVERIFY2(!(lines[i] == kRule && lines[i - 1] == kRule), "two rules in a row");
}

void TestPosInvoicePortugalTextFormatter::certificationFooter_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QStringList>("expected");

    // Forty characters with a letter at the start of each group of ten, so the four picked
    // positions read "abcd".
    const QString full = QStringLiteral("a123456789b123456789c123456789d123456789");
    QTest::newRow("58 mm, hash of four characters")
        << 32 << "aB3x" << QStringList{"  aB3x-Processado por programa", "    Certificado n.º 1234/AT"};
    // "abcd-Processado por programa" has 28 characters, giving (48 - 28) / 2 = 10 leading spaces;
    // the certificate line has 23, giving 12.
    QTest::newRow("80 mm ticket, full hash: positions 1, 11, 21, 31")
        << 48 << full
        << QStringList{QString(10, u' ') + "abcd-Processado por programa", QString(12, u' ') + "Certificado n.º 1234/AT"};
    QTest::newRow("paper, no hash")
        << 80 << "" << QStringList{QString(28, u' ') + "Processado por programa", QString(28, u' ') + "Certificado n.º 1234/AT"};
    QTest::newRow("a hash of another length is not shown")
        << 32 << "abcdefghij" << QStringList{"    Processado por programa", "    Certificado n.º 1234/AT"};
    QTest::newRow("a narrow width cuts") << 20 << "" << QStringList{"Processado por progr", "Certificado n.º 1234"};
}

void TestPosInvoicePortugalTextFormatter::certificationFooter() {
    QFETCH(int, width);
    QFETCH(QString, hash);
    // The number is passed with spaces around it, and the expected lines show that they are
    // trimmed.
    QTEST(Formatter::footerCertificationLines(width, QStringLiteral(" 1234/AT "), hash), "expected");
}

void TestPosInvoicePortugalTextFormatter::submissionFooter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("singleLine48");
    QTest::addColumn<QStringList>("twoLines32");

    // The final point is dropped. On 48 columns the 40 characters get 4 leading spaces; on 32
    // columns the phrase and the date are centred separately.
    QTest::newRow("date first with a final point")
        << "Enviado para a AT às 2024-03-05 14:22:10." << "    Enviado para a AT às 2024-03-05 14:22:10"
        << QStringList{"      Enviado para a AT às", "      2024-03-05 14:22:10"};
    QTest::newRow("day first") << "Enviado para a AT as 05/03/2024 14:22:10"
                               << "    Enviado para a AT às 05/03/2024 14:22:10"
                               << QStringList{"      Enviado para a AT às", "      05/03/2024 14:22:10"};
    // The two escapes are the UTF-8 bytes of "à" read as single Latin-1 characters. The row also
    // shows that capitals and a double space are put right, and that any text after the phrase is
    // kept, not just a date.
    QTest::newRow("mis-decoded and without a time") << "ENVIADO  PARA A AT \u00c3\u00a0s ontem."
                                                    << "           Enviado para a AT às ontem"
                                                    << QStringList{"      Enviado para a AT às", "             ontem"};
    // With nothing after the phrase there must be no empty second line.
    QTest::newRow("the phrase alone") << "Enviado para a AT às" << "              Enviado para a AT às"
                                      << QStringList{"      Enviado para a AT às"};
}

void TestPosInvoicePortugalTextFormatter::submissionFooter() {
    QFETCH(QString, text);
    QFETCH(QString, singleLine48);
    // The third argument asks for one line; leaving it out, as in the next check, splits after the
    // phrase.
    QCOMPARE(Formatter::footerAtSubmissionLines(text, 48, true), QStringList{singleLine48});
    QTEST(Formatter::footerAtSubmissionLines(text, 32), "twoLines32");
}

void TestPosInvoicePortugalTextFormatter::validateFiscalPrint_data() {
    QTest::addColumn<Change>("change");
    QTest::addColumn<QString>("error");  // empty: printing is allowed

    // Frame for the errors that list missing fields, which are joined by commas. Errors about the
    // QR size or the amounts use the shorter opening defined further down, with the same ending.
    const QString begin = QStringLiteral("Impressao fiscal bloqueada: faltam ");
    const QString end = QStringLiteral(". Atualize os dados pelo RezORE 2.0 antes de imprimir.");
    QTest::newRow("complete document") << Change([](PosInvoice&) {}) << "";
    // Neither value is empty: a lone dash and the name "Cliente 0" count as missing all the same.
    QTest::newRow("unique id and customer name missing")
        << Change([](PosInvoice& i) {
               i.uniqueId = QStringLiteral(" - ");
               i.customer = {QStringLiteral("Cliente 0"), QString()};
           })
        << begin + "uNike, nome do cliente" + end;
    QTest::newRow("no issuer at all") << Change([](PosInvoice& i) { i.company = {}; })
                                      << begin + "cabecalho da empresa, NIF do emitente" + end;
    // A leading space and a small "a" must not let the document slip past the issuer check.
    QTest::newRow("lower-case QR text is fiscal too")
        << Change([](PosInvoice& i) {
               i.qrData = QStringLiteral(" a:509999990");
               i.company.nif.clear();
           })
        << begin + "NIF do emitente" + end;
    QTest::newRow("table preview is never blocked") << Change([](PosInvoice& i) {
        i.documentType = QStringLiteral("VM");
        i.company = {};
    }) << "";
    // Without the QR text the missing issuer is accepted. The amounts are still compared, as a
    // later row shows, and here they agree.
    QTest::newRow("no Portuguese QR, no rule") << Change([](PosInvoice& i) {
        i.qrData.reset();
        i.company = {};
    }) << "";
    const QString blocked = QStringLiteral("Impressao fiscal bloqueada: ");
    // 2331 bytes fill a symbol at level M.
    QTest::newRow("a QR text one byte over a symbol")
        << Change([](PosInvoice& i) { i.qrData = QStringLiteral("A:509999990*") + QString(2320, u'9'); })
        << blocked + "o texto do codigo QR (2332 bytes) nao cabe num codigo QR" + end;
    // The prefix has 12 characters, and 12 + 2319 = 2331 is still accepted. All of them are ASCII,
    // so characters and bytes are the same number.
    QTest::newRow("a QR text that fills a symbol")
        << Change([](PosInvoice& i) { i.qrData = QStringLiteral("A:509999990*") + QString(2319, u'9'); }) << "";
    QTest::newRow("Subtotal and IVA short of the total: refused")
        << Change([](PosInvoice& i) {
               i.netSubtotal = QStringLiteral("22,22");
               i.taxes = QStringLiteral("2,90");
               i.total = QStringLiteral("25,20");
           })
        << blocked + "Subtotal 22,22 + IVA 2,90 = 25,12 difere do TOTAL 25,20 em mais de 0,01" + end;
    QTest::newRow("a second copy with IVA 0,00: refused")
        << Change([](PosInvoice& i) {
               i.netSubtotal = QStringLiteral("5,53");
               i.taxes = QStringLiteral("0,00");
               i.total = QStringLiteral("3,50");
           })
        << blocked + "Subtotal 5,53 + IVA 0,00 = 5,53 difere do TOTAL 3,50 em mais de 0,01" + end;
    // 4,51 + 0,60 = 5,11 against 5,10: a difference of exactly 0,01 passes. The next row, with
    // 5,12, lies just beyond the limit.
    QTest::newRow("one cent off is allowed") << Change([](PosInvoice& i) { i.taxes = QStringLiteral("0,60"); }) << "";
    QTest::newRow("two cents off are refused")
        << Change([](PosInvoice& i) { i.taxes = QStringLiteral("0,61"); })
        << blocked + "Subtotal 4,51 + IVA 0,61 = 5,12 difere do TOTAL 5,10 em mais de 0,01" + end;
    // 4,51 + 0,59 + 0,50 = 5,60; without the fee the sum would be 0,50 short and printing refused.
    QTest::newRow("a service fee counts in the total") << Change([](PosInvoice& i) {
        i.serviceFee = QStringLiteral("0,50");
        i.total = QStringLiteral("5,60");
    }) << "";
    QTest::newRow("a document without a QR is checked too")
        << Change([](PosInvoice& i) {
               i.qrData.reset();
               i.total = QStringLiteral("6,10");
           })
        << blocked + "Subtotal 4,51 + IVA 0,59 = 5,10 difere do TOTAL 6,10 em mais de 0,01" + end;
    // The same total of 6,10 is refused in the row above, so it is the document type that lifts
    // the check.
    QTest::newRow("a delivery note carries no money") << Change([](PosInvoice& i) {
        i.documentType = QStringLiteral("TL");
        i.total = QStringLiteral("6,10");
    }) << "";
}

void TestPosInvoicePortugalTextFormatter::validateFiscalPrint() {
    QFETCH(Change, change);
    QFETCH(QString, error);
    PosInvoice invoice = simplifiedInvoice();
    change(invoice);
    // Stays empty when nothing is thrown, which is how a row with an empty error text means that
    // printing is allowed. An exception of another type is not caught here and fails the test.
    QString message;
    try {
        Formatter::validateFiscalPrint(invoice);
    } catch (const PosStateError& e) {
        message = e.message();
    }
    QCOMPARE(message, error);
}

void TestPosInvoicePortugalTextFormatter::helpers() {
    // The prefix is recognised in any case and with spaces around the colon, so it is not printed
    // twice; the next check shows it added when missing.
    QCOMPARE(Formatter::atcudLine(QStringLiteral(" atcud : JJ3K-1 ")), QStringLiteral("ATCUD: JJ3K-1"));
    QCOMPARE(Formatter::atcudLine(QStringLiteral("JJ3K-1")), QStringLiteral("ATCUD: JJ3K-1"));
    QCOMPARE(Formatter::cleanDetail(QStringLiteral(" ,; sem sal ;, ")), QStringLiteral("sem sal"));
    // A dash, points and spaces alone do not count as a value.
    QVERIFY(!Formatter::hasValue(QStringLiteral(" – ... ")));
    // Day and month are padded to two digits, the year is not.
    QCOMPARE(Formatter::formatDate(QDateTime(QDate(987, 3, 5), QTime(1, 2))), QStringLiteral("05/03/987"));
    PosInvoice invoice;
    // The header HTML wins over the company name, and its paragraph with the tax number is passed
    // over. Once the HTML is cleared, the name is the fallback.
    invoice.company = {QStringLiteral("AB_1"), QString(), QStringLiteral("509999990"),
                       QStringLiteral("<p>NIF 509999990</p><p>Demo Lda</p>")};
    QCOMPARE(Formatter::emitterName(invoice), QStringLiteral("Demo Lda"));
    invoice.company.headerHtml.clear();
    QCOMPARE(Formatter::emitterName(invoice), QStringLiteral("AB_1"));
    QCOMPARE(Formatter::hashCharacters(QStringLiteral(" wxyz ")), QStringLiteral("wxyz"));
}

void TestPosInvoicePortugalTextFormatter::documentKinds_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("creditNote");
    QTest::addColumn<bool>("tablePreview");
    QTest::addColumn<bool>("deliveryNote");
    QTest::newRow("simplified invoice is none of them") << "FS" << "FATURA SIMPLIFICADA" << false << false << false;
    QTest::newRow("credit note by type NC") << "NC" << "" << true << false << false;
    // Type and title are both compared without regard to case or surrounding spaces, and either
    // one is enough: in the next row the title decides although the type is still "FS".
    QTest::newRow("credit note by type DB, padded lower case") << " db " << "" << true << false << false;
    QTest::newRow("credit note by title") << "FS" << " devolucao balcao " << true << false << false;
    QTest::newRow("table preview by type") << "VM" << "" << false << true << false;
    QTest::newRow("table preview by title") << "FS" << "VISUALIZACAO DE MESA" << false << true << false;
    QTest::newRow("delivery note by type") << "tl" << "" << false << false << true;
    QTest::newRow("delivery note by title") << "" << "Talao de entrega" << false << false << true;
}

void TestPosInvoicePortugalTextFormatter::documentKinds() {
    QFETCH(QString, type);
    QFETCH(QString, title);
    // Starts from an empty invoice, so the answers can rest on type and title alone.
    PosInvoice invoice;
    invoice.documentType = type;
    invoice.title = title;
    // All three questions are asked in every row, so a document recognised as one kind must also
    // be denied the other two.
    QTEST(Formatter::isCreditNote(invoice), "creditNote");
    QTEST(Formatter::isTablePreview(invoice), "tablePreview");
    QTEST(Formatter::isDeliveryNote(invoice), "deliveryNote");
}

// Starts the tests without a GUI application, so no display is needed. The included .moc file
// holds the meta-object code of the test class, which is needed here because the class is declared
// in a .cpp file.
QTEST_GUILESS_MAIN(TestPosInvoicePortugalTextFormatter)
#include "tst_pos_invoice_portugal_text_formatter.moc"
