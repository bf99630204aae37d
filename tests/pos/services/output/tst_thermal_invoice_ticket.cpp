/*
 * Builds sample invoices, turns them into ESC/POS bytes with ThermalInvoiceTicket::build, decodes
 * those bytes back into items and checks the text, style, order and QR code of what would reach
 * the paper. The tests start from one shared invoice fixture and change just the fields they are
 * about, so an edit to that fixture moves the expected strings of many tests at once. Two routes
 * are covered: a fiscal text handed in ready made, and one that the text formatter derives from
 * the invoice and the settings. The hand-made footers, the settings and the sample hash describe
 * the same ticket and must stay in step, since one test compares both routes byte for byte.
 */
#include <QTest>
#include <functional>

#include "escpos_decoder.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos/services/output/thermal_invoice_ticket.h"

using Align = EscPosDecoder::Align;
using Item = EscPosDecoder::Item;
using Kind = EscPosDecoder::Item::Kind;
using Formatter = PosInvoicePortugalTextFormatter;

namespace {

// 120 ASCII characters, so toLatin1() gives 120 bytes. The length matters as well as the text:
// qrCode_data() counts on a 45-module symbol, which at level M holds up to 122 bytes. With 123 the
// symbol would grow to 49 modules, and 49 * 8 = 392 dots no longer fit the 384 of 58 mm paper.
const QString kQr = QStringLiteral(
    "A:500000000*B:999999990*C:PT*D:FS*E:N*F:20240305*G:FS "
    "A/123*H:JFQ4-123*I1:PT*I7:1,30*I8:0,30*N:0,30*O:3,60*Q:"
    "abcd*R:1234");

// The input mixes number forms on purpose: "2", "1,000" and "1.50" must come out as 2,00, 1,00 and
// 1,50. Names, title and amounts are repeated literally in the expected lists, so a test that
// needs another value should change its own copy.
PosInvoice simplifiedInvoice() {
    PosInvoice in;
    in.company = {QStringLiteral("Restaurante Sol Nascente, Lda"), QStringLiteral("Rua da Praia 12, Faro"),
                  QStringLiteral("500000000"), QString()};
    in.customer = {QStringLiteral("Consumidor final"), QStringLiteral("999999990")};
    // The three items take different paths through the item block. The first has a code and a tax
    // rate; the second has no code, so its description stands without a "001 - " prefix, and its
    // zero rate leaves the tax cell blank while its detail and legal reason get lines of their
    // own; the third shows that the printer returns to the normal font after that detail.
    in.items = {
        {QStringLiteral("001"), QStringLiteral("Caf\u00e9"), QStringLiteral("2"), QStringLiteral("0,80"),
         QStringLiteral("23"), QStringLiteral("1,60"), QString(), QString()},
        {QString(), QStringLiteral("\u00c1gua das Pedras"), QStringLiteral("1,000"), QStringLiteral("1.50"),
         QStringLiteral("0"), QStringLiteral("1,50"), QStringLiteral("sem gelo"),
         QStringLiteral("M07 Isento artigo 9.\u00ba do CIVA")},
        {QStringLiteral("003"), QStringLiteral("P\u00e3o"), QStringLiteral("1"), QStringLiteral("0,50"),
         QStringLiteral("6"), QStringLiteral("0,50"), QString(), QString()},
    };
    // The zero-rate summary carries an exemption code, which is what puts a "Lei: M07" line under
    // its row in the tax table. The first has an empty code and gets no such line.
    in.taxSummaries = {
        {QStringLiteral("23"), QString(), QStringLiteral("1,30"), QStringLiteral("0,30")},
        {QStringLiteral("0"), QStringLiteral("M07"), QStringLiteral("1,50"), QStringLiteral("0,00")}};
    in.title = QStringLiteral("FATURA SIMPLIFICADA");
    in.documentType = QStringLiteral("FS");
    in.uniqueId = QStringLiteral("FS A/123");
    in.table = QStringLiteral("5");
    in.date = QDateTime(QDate(2024, 3, 5), QTime(14, 22, 10));
    in.grossSubtotal = QStringLiteral("3,30");
    in.netSubtotal = QStringLiteral("3,30");
    // Zero discounts and a zero service fee make their rows disappear: ticket80() expects neither,
    // and no gross total either. edgeCases80() sets them to other values to bring the rows back.
    in.discounts = QStringLiteral("0,00");
    in.serviceFee = QStringLiteral("0,00");
    in.taxes = QStringLiteral("0,30");
    in.total = QStringLiteral("3,60");
    // The lower-case prefix is deliberate: the ticket must print "ATCUD: JFQ4-123", with one
    // prefix in capitals.
    in.atcud = QStringLiteral("atcud: JFQ4-123");
    in.qrData = kQr;
    // The two parts add up to the 5,00 paid. No change amount is given here, so the "Troco 1,40"
    // on the ticket has to be worked out as 5,00 - 3,60.
    in.payment = PosInvoicePayment{QStringLiteral("X"),
                                   QStringLiteral("Multiplos"),
                                   QStringLiteral("5,00"),
                                   QStringLiteral("Totalmente pago"),
                                   {{QStringLiteral("N"), QStringLiteral("Dinheiro"), QStringLiteral("3.50")},
                                    {QStringLiteral("V"), QStringLiteral("Visa"), QStringLiteral("1.50")}}};
    // This wording is not what gets printed. Its presence decides whether the certification footer
    // appears, while the printed lines come from the fiscal text with the certificate number.
    in.certification = QStringLiteral("Processado por programa certificado");
    // The final full stop is part of the input, and the footer lines made by the formatter come
    // without it.
    in.atSubmission = QStringLiteral("Enviado para a AT \u00e0s 2024-03-05 14:22:10.");
    return in;
}

// Leaves lines and totalLine at their defaults, which is enough for 80 mm paper, where the body is
// laid out from the invoice itself. A 58 mm ticket prints text.lines, so tests for that paper must
// fill them in.
ThermalTicketFiscalText footers() {
    ThermalTicketFiscalText t;
    t.certificationLines = {QStringLiteral("abcd-Processado por programa"),
                            QStringLiteral("Certificado n.\u00ba 9999/AT")};
    t.atSubmissionLines = {QStringLiteral("Enviado para a AT \u00e0s 2024-03-05 14:22:10")};
    t.closingLine = QStringLiteral("Volte sempre!");
    return t;
}

EscPosDecoder decoded(const PosInvoice& invoice, PrinterPaperSize paper,
                      PosDocumentLanguage language = PosDocumentLanguage::none,
                      const ThermalTicketFiscalText& text = footers()) {
    // Decoding errors are logged here and not asserted, because QVERIFY leaves its function with a
    // plain return and this one has to return a decoder. Tests that depend on a clean stream check
    // d.errors themselves.
    const EscPosDecoder d =
        EscPosDecoder::decode(ThermalInvoiceTicket::build(invoice, paper, language, text));
    if (!d.errors.isEmpty())
        qWarning() << d.errors;
    return d;
}

// Pads the gap between two cells so that the second ends at column width. For "Qtd. 2,00" and
// "Preco 0,80" that is 48 - 9 - 10 = 29 spaces. Nothing is shortened, so both cells together must
// fit into width. The total row is checked with 44 because its text ends four columns before the
// edge.
QString right(const QString& left, const QString& right, int width = 48) {
    return left + QString(width - left.size() - right.size(), u' ') + right;
}

// The certificate number and closing line must equal those in footers(), or formatterFooters80()
// fails in its last comparison.
PosFiscalTextSettings settings() { return {QStringLiteral("9999/AT"), QStringLiteral("Volte sempre!")}; }

// A document hash whose characters at positions 1, 11, 21 and 31 are "abcd".
QString hashOfAbcd() {
    // The filler differs from the four letters, so a character taken from a wrong position shows
    // up as an x in the printed prefix.
    QString hash(40, u'x');
    hash[0] = u'a';
    hash[10] = u'b';
    hash[20] = u'c';
    hash[30] = u'd';
    return hash;
}

// The first line whose text, trimmed, is the given one.
std::optional<Item> lineOf(const EscPosDecoder& d, const QString& text) {
    // Trimming lets callers name a line without its indentation, such as the total row or text
    // centred with spaces. A text that occurs twice, like the address in header and footer, gives
    // the upper one. The item is returned as a copy, so it may outlive a temporary decoder passed
    // in.
    for (const Item& item : d.lines()) {
        if (item.text().trimmed() == text)
            return item;
    }
    return std::nullopt;
}

using Change = std::function<void(PosInvoice&)>;

}  // namespace

// Makes the callback type known to Qt's meta-type system, through which addColumn and QFETCH carry
// row values. The macro specialises a Qt template and so has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Change)

class TestThermalInvoiceTicket : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs the private slots as tests and pairs a slot with the one of the same name plus
    // "_data", which fills its table first. Renaming one of a pair without the other breaks that
    // link.
    void ticket80();
    void styles80_data();
    void styles80();
    void ticket58();
    void amountsKeepTheirDigits_data();
    void amountsKeepTheirDigits();
    void qrCode_data();
    void qrCode();
    void edgeCases80();
    void bilingual80();
    void unknownCharactersPrintAsQuestionMarks();
    void fiscalTextOf_data();
    void fiscalTextOf();
    void formatterTicket58_data();
    void formatterTicket58();
    void formatterFooters80();
};

void TestThermalInvoiceTicket::ticket80() {
    const EscPosDecoder d = decoded(simplifiedInvoice(), PrinterPaperSize::mm80);
    QVERIFY(d.errors.isEmpty());
    QVERIFY(d.initialised);
    QVERIFY(d.endsWithCut());
    // Counted from the end: the cut is last, the five blank lines at the end of the expected list
    // come before it, and the feed of three stands before those, 1 + 5 + 1 = 7 places back.
    QCOMPARE(d.items[d.items.size() - 7].kind, Kind::feed);
    QCOMPARE(d.items[d.items.size() - 7].count, 3);
    const QString hr(48, u'-');
    const QString shortRule(24, u'-');
    const QStringList expected = {
        QStringLiteral("Restaurante Sol Nascente, Lda"),
        QStringLiteral("Rua da Praia 12, Faro"),
        QStringLiteral("NIF: 500000000"),
        hr,
        QStringLiteral("FATURA SIMPLIFICADA"),
        QStringLiteral("Documento: FS A/123"),
        QStringLiteral("Data: 05/03/2024"),
        QStringLiteral("Mesa/Comanda: 5"),
        hr,
        QStringLiteral("CLIENTE"),
        QStringLiteral("CONSUMIDOR FINAL"),
        QStringLiteral("NIF: 999999990"),
        hr,
        QStringLiteral("001 - Caf\u00e9"),
        right(QStringLiteral("Qtd. 2,00"), QStringLiteral("Preco 0,80")),
        right(QStringLiteral("IVA 23,00%"), QStringLiteral("Valor 1,60")),
        QStringLiteral("\u00c1gua das Pedras"),
        right(QStringLiteral("Qtd. 1,00"), QStringLiteral("Preco 1,50")),
        right(QString(), QStringLiteral("Valor 1,50")),
        QStringLiteral("sem gelo"),
        QStringLiteral("Lei: M07 Isento artigo 9.\u00ba do CIVA"),
        QStringLiteral("003 - P\u00e3o"),
        right(QStringLiteral("Qtd. 1,00"), QStringLiteral("Preco 0,50")),
        right(QStringLiteral("IVA 6,00%"), QStringLiteral("Valor 0,50")),
        shortRule,
        QStringLiteral("IVA"),
        QStringLiteral("Incid.                     Taxa%             IVA"),
        QStringLiteral("1,30                       23,00            0,30"),
        QStringLiteral("1,50                        0,00            0,00"),
        QStringLiteral("Lei: M07"),
        right(QStringLiteral("Sub Total"), QStringLiteral("3,30")),
        right(QStringLiteral("IVA"), QStringLiteral("0,30")),
        right(QStringLiteral("    TOTAL"), QStringLiteral("3,60 EUR"), 44),
        shortRule,
        QStringLiteral("PAGAMENTO"),
        right(QStringLiteral("Dinheiro"), QStringLiteral("3,50")),
        right(QStringLiteral("Visa"), QStringLiteral("1,50")),
        right(QStringLiteral("Valor pago"), QStringLiteral("5,00")),
        right(QStringLiteral("Troco"), QStringLiteral("1,40")),
        QStringLiteral("Estado: Totalmente pago"),
        shortRule,
        QStringLiteral("ATCUD: JFQ4-123"),
        QStringLiteral("abcd-Processado por programa"),
        QStringLiteral("Certificado n.\u00ba 9999/AT"),
        QStringLiteral("Enviado para a AT \u00e0s 2024-03-05 14:22:10"),
        QStringLiteral("Emitente: Restaurante Sol Nascente, Lda"),
        QStringLiteral("NIF do emitente: 500000000"),
        QStringLiteral("Rua da Praia 12, Faro"),
        QStringLiteral("Obrigado pela sua visita"),
        QStringLiteral("Volte sempre!"),
        QString(),
        QString(),
        QString(),
        QString(),
        QString(),
    };
    // texts() holds text lines alone, so ATCUD and the certification footer are neighbours in this
    // list although the QR code lies between them. That is why its place is checked separately
    // below.
    QCOMPARE(d.texts(), expected);

    // The QR code follows the ATCUD line and precedes the certification footer.
    const QList<Item> qr = d.qrCodes();
    QCOMPARE(qr.size(), 1);
    QCOMPARE(qr[0].qrData, kQr.toLatin1());
    QCOMPARE(qr[0].qrModuleSize, 8);
    QCOMPARE(qr[0].align, Align::centre);
    qsizetype at = 0;
    // This loop has no bound of its own. It relies on the count check above, which has already
    // left the test if there is no QR code.
    while (d.items[at].kind != Kind::qr)
        ++at;
    QCOMPARE(d.items[at - 1].text(), QStringLiteral("ATCUD: JFQ4-123"));
    QCOMPARE(d.items[at + 1].text(), QStringLiteral("abcd-Processado por programa"));

    // Every text goes out in the code page the printer was told.
    for (const Item& line : d.lines()) {
        for (const EscPosDecoder::Segment& s : line.segments)
            QCOMPARE(s.codePage, 16);
    }
}

void TestThermalInvoiceTicket::styles80_data() {
    // Each row names a line by its trimmed text and gives the style expected of it. The alignment
    // travels as an int, so the enum needs no registration with the meta-type system.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("fontB");
    QTest::addColumn<bool>("doubleHeight");
    QTest::newRow("first header line bold centre")
        << "Restaurante Sol Nascente, Lda" << int(Align::centre) << true << false << false;
    QTest::newRow("other header lines centre")
        << "NIF: 500000000" << int(Align::centre) << false << false << false;
    QTest::newRow("title bold centre")
        << "FATURA SIMPLIFICADA" << int(Align::centre) << true << false << false;
    QTest::newRow("date left") << "Data: 05/03/2024" << int(Align::left) << false << false << false;
    QTest::newRow("customer heading bold left") << "CLIENTE" << int(Align::left) << true << false << false;
    QTest::newRow("customer name bold left")
        << "CONSUMIDOR FINAL" << int(Align::left) << true << false << false;
    QTest::newRow("description bold left") << "001 - Caf\u00e9" << int(Align::left) << true << false << false;
    QTest::newRow("detail small left") << "sem gelo" << int(Align::left) << false << true << false;
    QTest::newRow("after a detail, font A again")
        << "003 - P\u00e3o" << int(Align::left) << true << false << false;
    QTest::newRow("short rule small centre")
        << QString(24, u'-') << int(Align::centre) << false << true << false;
    // The row is 40 characters here and not 44, because lineOf() compares trimmed text and the
    // four leading spaces are gone.
    QTest::newRow("total row double height")
        << "TOTAL                           3,60 EUR" << int(Align::left) << true << false << true;
    QTest::newRow("status plain") << "Estado: Totalmente pago" << int(Align::left) << false << false << false;
    QTest::newRow("ATCUD bold centre") << "ATCUD: JFQ4-123" << int(Align::centre) << true << false << false;
    QTest::newRow("footer small centre")
        << "Obrigado pela sua visita" << int(Align::centre) << false << true << false;
}

void TestThermalInvoiceTicket::styles80() {
    QFETCH(QString, text);
    QFETCH(int, align);
    QFETCH(bool, bold);
    QFETCH(bool, fontB);
    QFETCH(bool, doubleHeight);
    // The ticket is built again for each row, so the rows do not depend on each other or on their
    // order.
    const std::optional<Item> line = lineOf(decoded(simplifiedInvoice(), PrinterPaperSize::mm80), text);
    QVERIFY(line);
    QCOMPARE(int(line->align), align);
    QCOMPARE(line->bold(), bold);
    QCOMPARE(line->fontB(), fontB);
    QCOMPARE(line->doubleHeight(), doubleHeight);
}

void TestThermalInvoiceTicket::ticket58() {
    // The fiscal text as the formatter gives it, with a customer whose name begins with
    // "TOTAL " and the formatter's own total line marked.
    ThermalTicketFiscalText text;
    // On 58 mm these lines are the body of the ticket, printed in this order. The list mixes
    // headings that must turn bold, ordinary text that resembles the total line, the QR
    // placeholder and a line too long for 32 columns.
    text.lines = {
        QStringLiteral("      FATURA SIMPLIFICADA"),
        QString(32, u'-'),
        QStringLiteral("CLIENTE"),
        QStringLiteral("TOTAL ENERGIES PORTUGAL"),
        QStringLiteral("Sub Total                   3,30"),
        QStringLiteral("TOTAL                   3,60 EUR"),
        QStringLiteral("/ GESAMT"),
        QStringLiteral("RESUMO DE IMPOSTOS / STEUER"),
        QStringLiteral("IVA"),
        QStringLiteral("PAGAMENTO"),
        QStringLiteral("      ATCUD: JFQ4-123"),
        QStringLiteral("__POS_INVOICE_QR_CODE__"),
        QStringLiteral("NIF: PT 123456789 (a line of more than 32 columns)"),
        QStringLiteral("Obrigado pela sua visita"),
    };
    // An index into text.lines, counted from 0. It alone picks the line that becomes the total
    // row, so "TOTAL ENERGIES PORTUGAL" at index 3 stays ordinary text.
    text.totalLine = 5;
    PosInvoice invoice = simplifiedInvoice();
    // Differs from the 3,60 in the marked line on purpose. The printed row must show 1234,50,
    // which proves that the amount is taken from the invoice, with its grouping dot dropped, and
    // not from the formatter's text.
    invoice.total = QStringLiteral("1.234,50");
    const EscPosDecoder d = decoded(invoice, PrinterPaperSize::mm58, PosDocumentLanguage::deDe, text);
    QVERIFY(d.errors.isEmpty());
    QVERIFY(d.endsWithCut());

    const QList<Item> lines = d.lines();
    struct Expected {
        QString text;
        bool bold;
        bool fontB;
    };
    // Headings are recognised despite leading spaces ("FATURA SIMPLIFICADA") or an added
    // translation ("RESUMO DE IMPOSTOS / STEUER"). The total row is the one line in font A. The
    // long line is expected whole, since the ticket sends it as one line and does not cut or split
    // it.
    const QList<Expected> expected = {
        {QStringLiteral("      FATURA SIMPLIFICADA"), true, true},
        {QString(32, u'-'), false, true},
        {QStringLiteral("CLIENTE"), true, true},
        {QStringLiteral("TOTAL ENERGIES PORTUGAL"), false, true},
        {QStringLiteral("Sub Total                   3,30"), false, true},
        {QStringLiteral("  TOTAL           1234,50 EUR"), true, false},
        {QStringLiteral("/ GESAMT"), false, true},
        {QStringLiteral("RESUMO DE IMPOSTOS / STEUER"), true, true},
        {QStringLiteral("IVA"), true, true},
        {QStringLiteral("PAGAMENTO"), true, true},
        {QStringLiteral("      ATCUD: JFQ4-123"), true, true},
        {QStringLiteral("NIF: PT 123456789 (a line of more than 32 columns)"), false, true},
        {QStringLiteral("Obrigado pela sua visita"), false, true},
    };
    // Fourteen input lines less the placeholder give the 13 listed here, and the five blank lines
    // before the cut make 18. The check must come before the loop, which indexes lines without
    // testing the range.
    QCOMPARE(lines.size(), expected.size() + 5);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(lines[i].text(), expected[i].text);
        // Centred text is left-aligned too: on this paper the formatter's own spaces do the
        // centring, and printer centring on top of them would shift the line.
        QCOMPARE(lines[i].align, Align::left);
        QCOMPARE(lines[i].bold(), expected[i].bold);
        QCOMPARE(lines[i].fontB(), expected[i].fontB);
        QCOMPARE(lines[i].doubleHeight(), i == 5);
    }
    // The placeholder became the QR code, in its place.
    QCOMPARE(d.qrCodes().size(), 1);
    QCOMPARE(d.qrCodes()[0].qrData, kQr.toLatin1());
    // Index 11 is also the placeholder's index in text.lines, because each of the eleven lines
    // before it yields exactly one item.
    QCOMPARE(d.items[11].kind, Kind::qr);
}

void TestThermalInvoiceTicket::amountsKeepTheirDigits_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("totalLines");
    QTest::newRow("80 mm, over a million")
        << int(PrinterPaperSize::mm80) << "1.234.567,89"
        << QStringList{right(QStringLiteral("    TOTAL"), QStringLiteral("1234567,89 EUR"), 44)};
    QTest::newRow("58 mm, over a million") << int(PrinterPaperSize::mm58) << "12345678,90"
                                           << QStringList{QStringLiteral("  TOTAL       12345678,90 EUR")};
    // 22 characters with " EUR" are too wide for the amount cell, while the 15 of the row above
    // still fit. The label then keeps its line and the amount moves to the next one, with no digit
    // lost.
    QTest::newRow("58 mm, wider than its cell: the line grows")
        << int(PrinterPaperSize::mm58) << "123456789012345,67"
        << QStringList{QStringLiteral("  TOTAL"), QStringLiteral("123456789012345,67 EUR")};
    // This is the largest signed 64-bit integer, 9223372036854775807, read as cents. With " EUR"
    // it takes 24 characters and still shares the line with the label.
    QTest::newRow("80 mm, at the end of the range of Money")
        << int(PrinterPaperSize::mm80) << "92233720368547758,07"
        << QStringList{right(QStringLiteral("    TOTAL"), QStringLiteral("92233720368547758,07 EUR"), 44)};
    // As cents this number is beyond 64 bits, so its digits survive only if they are handled as
    // text. Its 26 characters also push the amount to a second line.
    QTest::newRow("80 mm, wider than its cell: the line grows")
        << int(PrinterPaperSize::mm80) << "1234567890123456789,01"
        << QStringList{QStringLiteral("    TOTAL"), QStringLiteral("1234567890123456789,01 EUR")};
}

void TestThermalInvoiceTicket::amountsKeepTheirDigits() {
    QFETCH(int, paper);
    QFETCH(QString, total);
    QFETCH(QStringList, totalLines);
    PosInvoice invoice = simplifiedInvoice();
    invoice.total = total;
    invoice.netSubtotal = total;
    ThermalTicketFiscalText text = footers();
    // Needed on 58 mm, where the total row replaces a marked line. The x stands where an amount
    // would be, so a row copied from this text instead of built from invoice.total would not
    // match.
    text.lines = {QStringLiteral("TOTAL        x EUR")};
    text.totalLine = 0;
    const EscPosDecoder d = decoded(invoice, PrinterPaperSize(paper), PosDocumentLanguage::none, text);
    QVERIFY(d.errors.isEmpty());
    const QStringList texts = d.texts();
    const qsizetype at = texts.indexOf(totalLines.first());
    QVERIFY2(at >= 0, qPrintable(texts.join(u'\n')));
    QCOMPARE(texts.mid(at, totalLines.size()), totalLines);
    if (totalLines.size() > 1) {
        // lines() and texts() are used with the same index, so they must list the same lines in
        // the same order. The moved amount has no padding in its text; the printer's right
        // alignment puts it at the edge.
        const Item amount = d.lines()[at + 1];
        QCOMPARE(amount.align, Align::right);
        QVERIFY(amount.bold());
        QVERIFY(amount.doubleHeight());
    }
    if (paper == int(PrinterPaperSize::mm80)) {
        // The sub-total row keeps the number whole too, on a line of its own when needed.
        const QString digits = ThermalInvoiceTicket::decimalText(total);
        // Either layout is accepted because the table's totals differ in width. A sub-total on its
        // own line is padded with spaces to 48 columns, unlike the total, which uses printer
        // alignment.
        QVERIFY(texts.contains(right(QStringLiteral("Sub Total"), digits)) ||
                (texts.contains(QStringLiteral("Sub Total")) && texts.contains(right(QString(), digits))));
    }
}

void TestThermalInvoiceTicket::qrCode_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("qr");
    QTest::addColumn<int>("module58");  // dots a module on 58 mm (384 dots); 0: no QR code
    QTest::addColumn<int>("module80");  // on 80 mm (576 dots)
    // Byte mode at level M holds 122 bytes in version 7 (45 modules), 180 in version 9
    // (53), 26 in version 2 (25); 30 mm are 240 dots.
    const QString long180 = kQr + u'*' + QString(180 - kQr.size() - 1, u'X');
    QTest::newRow("120 bytes: 45 modules of 8 dots fit both papers")
        << "FS" << "FATURA SIMPLIFICADA" << kQr << 8 << 8;
    // 53 * 8 = 424 dots exceed the 384 of the narrow paper, while 53 * 7 = 371 fit. On 80 mm the
    // 424 dots are within 576, so the size stays at 8.
    QTest::newRow("180 bytes: 53 modules of 8 dots overflow 58 mm, of 7 they fit")
        << "FS" << "FATURA SIMPLIFICADA" << long180 << 7 << 8;
    // At 8 or 9 dots a module the symbol would be 200 or 225 dots wide, short of the 240 for 30
    // mm. Ten dots give 250. Small symbols are enlarged in this way, while larger ones start from
    // 8.
    QTest::newRow("20 bytes: 25 modules of 10 dots make 30 mm")
        << "FS" << "FATURA SIMPLIFICADA" << QStringLiteral("A:500000000*B:99999") << 10 << 10;
    // The largest symbol holds 2331 bytes at level M, one less than this. The digits would fit in
    // numeric mode, so the row also fixes that capacity is counted in byte mode. Data that is too
    // long leaves out the code without a decoding error.
    QTest::newRow("beyond one symbol at level M: none")
        << "FS" << "FATURA SIMPLIFICADA" << QString(2332, u'9') << 0 << 0;
    QTest::newRow("VM table preview has none") << "VM"
                                               << "VISUALIZACAO DE MESA" << kQr << 0 << 0;
    // The document type is compared after trimming and without regard to case. The row after this
    // one shows that the title has no say: a preview title on type FS still prints the code.
    QTest::newRow("vm in lower case has none") << " vm "
                                               << "" << kQr << 0 << 0;
    QTest::newRow("preview by title only, module 8") << "FS"
                                                     << "VISUALIZACAO DE MESA" << kQr << 8 << 8;
}

void TestThermalInvoiceTicket::qrCode() {
    QFETCH(QString, type);
    QFETCH(QString, title);
    QFETCH(QString, qr);
    QFETCH(int, module58);
    QFETCH(int, module80);
    PosInvoice invoice = simplifiedInvoice();
    invoice.documentType = type;
    invoice.title = title;
    invoice.qrData = qr;
    ThermalTicketFiscalText text = footers();
    // Gives the 58 mm ticket the place for its code. The 80 mm ticket puts the code after the
    // ATCUD line without needing a placeholder.
    text.lines = {QStringLiteral("__POS_INVOICE_QR_CODE__")};
    for (PrinterPaperSize paper : {PrinterPaperSize::mm58, PrinterPaperSize::mm80}) {
        const int moduleSize = paper == PrinterPaperSize::mm58 ? module58 : module80;
        const EscPosDecoder d = decoded(invoice, paper, PosDocumentLanguage::none, text);
        QVERIFY(d.errors.isEmpty());
        const QList<Item> codes = d.qrCodes();
        QCOMPARE(codes.size(), moduleSize ? 1 : 0);
        if (moduleSize) {
            QCOMPARE(codes[0].qrModuleSize, moduleSize);
            QCOMPARE(codes[0].qrErrorCorrection, 49);  // level M
            QCOMPARE(codes[0].qrData, qr.toLatin1());
        }
        // The placeholder itself is never printed as text.
        QVERIFY(!d.texts().contains(QStringLiteral("__POS_INVOICE_QR_CODE__")));
    }
}

void TestThermalInvoiceTicket::edgeCases80() {
    PosInvoice invoice = simplifiedInvoice();
    // A lone dash and a table number of "0" count as no value, so their lines must vanish instead
    // of printing the dash or the zero.
    invoice.uniqueId = QStringLiteral(" - ");
    invoice.table = QStringLiteral("0");
    invoice.discounts = QStringLiteral("1,00");
    invoice.grossSubtotal = QStringLiteral("4,30");
    invoice.serviceFee = QStringLiteral("0.5");
    invoice.documentType = QStringLiteral("NC");
    invoice.title = QStringLiteral("NOTA DE CREDITO");
    invoice.originReference = QStringLiteral(" FS A/100 ");
    invoice.creditReason = QStringLiteral("Devolu\u00e7\u00e3o");
    invoice.notes = QStringLiteral("Sem sal");
    // Without payment parts the ticket falls back to the method, trimmed, as "Forma: ...". With
    // parts, as in ticket80(), it lists those and prints no such line.
    invoice.payment->paymentParts.clear();
    invoice.payment->method = QStringLiteral(" Numer\u00e1rio ");
    // decoded() still passes the complete footers(), so these lines can be missing only because
    // the invoice fields are empty. Both the field and the fiscal text are needed for a footer to
    // print.
    invoice.atSubmission.clear();
    invoice.certification.clear();
    const QStringList texts = decoded(invoice, PrinterPaperSize::mm80).texts();
    for (const QString& t : texts)
        QVERIFY2(!t.startsWith(u"Documento: ") && !t.startsWith(u"Mesa/Comanda") &&
                     !t.contains(u"Processado") && !t.startsWith(u"Enviado"),
                 qPrintable(t));
    // Checks that the lines of run stand next to each other, starting from the first place where
    // its first line occurs. A later match is not tried, so the run that begins with the short
    // rule also demands that the notes own the first short rule of the ticket.
    auto follows = [&](const QStringList& run) {
        const qsizetype at = texts.indexOf(run.first());
        return at >= 0 && texts.mid(at, run.size()) == run;
    };
    QVERIFY(follows({QStringLiteral("DOCUMENTO DE ORIGEM"), QStringLiteral("FS A/100"),
                     QStringLiteral("Motivo: Devolu\u00e7\u00e3o")}));
    QVERIFY(follows({QString(24, u'-'), QStringLiteral("Obs.: Sem sal"), QString(48, u'-')}));
    QVERIFY(follows({right(QStringLiteral("Total bruto"), QStringLiteral("4,30")),
                     right(QStringLiteral("Descontos"), QStringLiteral("1,00")),
                     right(QStringLiteral("Sub Total"), QStringLiteral("3,30")),
                     right(QStringLiteral("IVA"), QStringLiteral("0,30")),
                     right(QStringLiteral("Taxa servico"), QStringLiteral("0,50"))}));
    QVERIFY(follows({QStringLiteral("PAGAMENTO"), QStringLiteral("Forma: Numer\u00e1rio")}));

    // A delivery note: quantities only, no totals, payment or closing short rule.
    invoice.documentType = QStringLiteral("TL");
    invoice.title = QString();
    const QStringList note = decoded(invoice, PrinterPaperSize::mm80).texts();
    QVERIFY(note.contains(QStringLiteral("Qtd. 2,00")));
    QVERIFY(note.contains(QStringLiteral("TL")));
    // A quantity keeps its three decimals.
    invoice.items.first().quantity = QStringLiteral("0.333");
    QVERIFY(decoded(invoice, PrinterPaperSize::mm80).texts().contains(QStringLiteral("Qtd. 0,333")));
    for (const QString& t : note)
        QVERIFY2(!t.contains(u"Preco") && !t.contains(u"TOTAL") && !t.contains(u"PAGAMENTO") &&
                     !t.startsWith(u"Lei"),
                 qPrintable(t));
}

void TestThermalInvoiceTicket::bilingual80() {
    const QStringList texts =
        decoded(simplifiedInvoice(), PrinterPaperSize::mm80, PosDocumentLanguage::deDe).texts();
    // Headings and labels with room join both languages with a slash, whereas the narrow item
    // cells below print the second language alone.
    QVERIFY(texts.contains(QStringLiteral("Data / Datum: 05/03/2024")));
    QVERIFY(texts.contains(right(QStringLiteral("Menge 2,00"), QStringLiteral("Preis 0,80"))));
    QVERIFY(texts.contains(right(QStringLiteral("MwSt. 23,00%"), QStringLiteral("Betrag 1,60"))));
    // The second-language total label differs from "TOTAL EUR": printed under the row.
    const qsizetype at = texts.indexOf(right(QStringLiteral("    TOTAL"), QStringLiteral("3,60 EUR"), 44));
    QVERIFY(at >= 0);
    // value() gives an empty string past the end of the list, so a missing line fails the
    // comparison instead of reading out of range.
    QCOMPARE(texts.value(at + 1), QStringLiteral("GESAMT EUR"));
    // English says "TOTAL EUR": nothing under the row.
    const QStringList english =
        decoded(simplifiedInvoice(), PrinterPaperSize::mm80, PosDocumentLanguage::enGb).texts();
    const qsizetype row = english.indexOf(right(QStringLiteral("    TOTAL"), QStringLiteral("3,60 EUR"), 44));
    QVERIFY(row >= 0);
    QCOMPARE(english.value(row + 1), QString(24, u'-'));
}

void TestThermalInvoiceTicket::unknownCharactersPrintAsQuestionMarks() {
    PosInvoice invoice = simplifiedInvoice();
    // The first letter lies outside the printer's code page and becomes one question mark; the
    // euro sign is in it and must survive. The name is put in capitals as well, hence "?UKASZ".
    invoice.customer.name = QStringLiteral("\u0141ukasz \u20ac");
    invoice.items[0].description = QStringLiteral("Caf\u00e9 \u2615");
    const EscPosDecoder d = decoded(invoice, PrinterPaperSize::mm80);
    QVERIFY(d.errors.isEmpty());
    QVERIFY(d.texts().contains(QStringLiteral("?UKASZ \u20ac")));
    QVERIFY(d.texts().contains(QStringLiteral("001 - Caf\u00e9 ?")));
}

void TestThermalInvoiceTicket::fiscalTextOf_data() {
    // Holds a function that edits the fixture, so a row states just its difference from the
    // ordinary invoice. The first two rows pass an empty one.
    QTest::addColumn<Change>("change");
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("totalLine");  // trimmed; empty: no total line
    QTest::addColumn<QStringList>("certification");
    QTest::addColumn<QStringList>("submission");
    const QStringList certification{QStringLiteral("abcd-Processado por programa"),
                                    QStringLiteral("Certificado n.\u00ba 9999/AT")};
    const QStringList submission{QStringLiteral("Enviado para a AT \u00e0s 2024-03-05 14:22:10")};
    const QString total = QStringLiteral("TOTAL                   3,60 EUR");
    QTest::newRow("simplified invoice: total line, both footers")
        << Change([](PosInvoice&) {}) << int(PosDocumentLanguage::none) << total << certification
        << submission;
    QTest::newRow("bilingual: the total line is still the TOTAL line")
        << Change([](PosInvoice&) {}) << int(PosDocumentLanguage::deDe) << total << certification
        << submission;
    // A hash of exactly four characters is used as it stands. The full 40-character one gives the
    // same "abcd" from its four marked positions, so the expected lines do not differ.
    QTest::newRow("hash of four characters")
        << Change([](PosInvoice& i) { i.hash = QStringLiteral("abcd"); }) << int(PosDocumentLanguage::none)
        << total << certification << submission;
    QTest::newRow("no hash: no prefix")
        << Change([](PosInvoice& i) { i.hash.clear(); }) << int(PosDocumentLanguage::none) << total
        << QStringList{QStringLiteral("Processado por programa"),
                       QStringLiteral("Certificado n.\u00ba 9999/AT")}
        << submission;
    // As with the document number, a lone dash counts as empty, and the certification lines are
    // left out even though the settings supply a certificate number.
    QTest::newRow("no certification or submission text: no footers") << Change([](PosInvoice& i) {
        i.certification = QStringLiteral(" - ");
        i.atSubmission.clear();
    }) << int(PosDocumentLanguage::none) << total << QStringList{} << QStringList{};
    QTest::newRow("delivery note: no total line")
        << Change([](PosInvoice& i) { i.documentType = QStringLiteral("TL"); })
        << int(PosDocumentLanguage::none) << QString() << certification << submission;
    QTest::newRow("customer TOTAL ENERGIES is not the total line") << Change([](PosInvoice& i) {
        i.customer = {QStringLiteral("TOTAL ENERGIES"), QStringLiteral("503000000")};
    }) << int(PosDocumentLanguage::none) << total << certification << submission;
}

void TestThermalInvoiceTicket::fiscalTextOf() {
    QFETCH(Change, change);
    QFETCH(int, language);
    QFETCH(QString, totalLine);
    QFETCH(QStringList, certification);
    QFETCH(QStringList, submission);
    PosInvoice invoice = simplifiedInvoice();
    // Set before the row's change is applied, so that a row can replace or clear the hash.
    invoice.hash = hashOfAbcd();
    change(invoice);
    const PosDocumentLanguage lang = PosDocumentLanguage::Value(language);
    const ThermalTicketFiscalText text = ThermalInvoiceTicket::fiscalTextOf(invoice, lang, settings());

    // The lines are the formatter's, and the total line is the one it marked.
    QCOMPARE(text.lines, Formatter::format(invoice, lang, settings()));
    const QList<Formatter::Line> lines = Formatter::formatLines(invoice, lang, settings());
    if (totalLine.isEmpty()) {
        // -1 stands for "no total line", because 0 is a valid index.
        QCOMPARE(text.totalLine, -1);
    } else {
        QVERIFY(text.totalLine >= 0);
        QCOMPARE(lines[text.totalLine].kind, Formatter::LineKind::Total);
        QCOMPARE(text.lines[text.totalLine].trimmed(), totalLine);
    }

    // The footers are centred on 48 columns.
    QStringList trimmed;
    for (const QString& l : text.certificationLines) {
        QVERIFY(l.size() <= 48);
        trimmed << l.trimmed();
    }
    QCOMPARE(trimmed, certification);
    // The comparison above ignored the indentation. This one takes the lines as they are and so
    // also checks the padding for 48 columns.
    if (!certification.isEmpty())
        QCOMPARE(text.certificationLines,
                 Formatter::footerCertificationLines(48, QStringLiteral("9999/AT"), invoice.hash));
    trimmed.clear();
    for (const QString& l : text.atSubmissionLines)
        trimmed << l.trimmed();
    QCOMPARE(trimmed, submission);
    QCOMPARE(text.closingLine, QStringLiteral("Volte sempre!"));
}

void TestThermalInvoiceTicket::formatterTicket58_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("customer");
    QTest::newRow("Portuguese, customer TOTAL ENERGIES")
        << int(PosDocumentLanguage::none) << "TOTAL ENERGIES";
    QTest::newRow("German, customer TOTAL ENERGIES") << int(PosDocumentLanguage::deDe) << "TOTAL ENERGIES";
    // The hardest case: in capitals the customer line reads exactly "TOTAL", so no comparison of
    // text could tell it from a bare total label. The formatter's mark has to decide.
    QTest::newRow("customer named TOTAL alone") << int(PosDocumentLanguage::none) << "Total";
}

void TestThermalInvoiceTicket::formatterTicket58() {
    QFETCH(int, language);
    QFETCH(QString, customer);
    const PosDocumentLanguage lang = PosDocumentLanguage::Value(language);
    PosInvoice invoice = simplifiedInvoice();
    invoice.customer = {customer, QStringLiteral("503000000")};
    invoice.hash = hashOfAbcd();
    const EscPosDecoder d =
        EscPosDecoder::decode(ThermalInvoiceTicket::build(invoice, PrinterPaperSize::mm58, lang, settings()));
    QVERIFY(d.errors.isEmpty());
    QVERIFY(d.endsWithCut());

    // Line for line the formatter's text, except that its total line became the double
    // height total row and its placeholder the QR code.
    const QList<Formatter::Line> text = Formatter::formatLines(invoice, lang, settings());
    const QList<Item> lines = d.lines();
    // Advances once for each formatter line except the placeholder, which yields a QR item and no
    // text line. Without that skip, the lines after the code would be compared one place off.
    qsizetype at = 0;
    int totalRows = 0;
    for (const Formatter::Line& expected : text) {
        if (expected.kind == Formatter::LineKind::QrCode)
            continue;
        QVERIFY2(at < lines.size(), qPrintable(expected.text));
        const Item& printed = lines[at++];
        if (expected.kind == Formatter::LineKind::Total) {
            ++totalRows;
            // simplified() reduces the padding to single spaces, because the row is laid out anew
            // in the wider font and its spacing differs from the formatter's.
            QCOMPARE(printed.text().simplified(), QStringLiteral("TOTAL 3,60 EUR"));
            QVERIFY(printed.doubleHeight());
            QVERIFY(printed.bold());
            QVERIFY(!printed.fontB());
            continue;
        }
        QCOMPARE(printed.text(), expected.text);
        QVERIFY2(!printed.doubleHeight(), qPrintable(expected.text));
        QVERIFY2(printed.segments.isEmpty() || printed.fontB(),
                 qPrintable(expected.text));  // blank lines have none
    }
    QCOMPARE(totalRows, 1);
    QCOMPARE(d.qrCodes().size(), 1);
    QCOMPARE(d.qrCodes()[0].qrData, kQr.toLatin1());

    // The customer stays on the ticket as ordinary small text.
    const std::optional<Item> name = lineOf(d, customer.toUpper());
    QVERIFY(name);
    QVERIFY(!name->doubleHeight());
    QVERIFY(!name->bold());
    QVERIFY(name->fontB());

    // The formatter's certification line with the hash's characters, at 32 columns.
    QVERIFY(lineOf(d, QStringLiteral("abcd-Processado por programa")));
}

void TestThermalInvoiceTicket::formatterFooters80() {
    PosInvoice invoice = simplifiedInvoice();
    invoice.hash = hashOfAbcd();
    const EscPosDecoder d = EscPosDecoder::decode(
        ThermalInvoiceTicket::build(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none, settings()));
    QVERIFY(d.errors.isEmpty());
    // The footers the formatter made at 48 columns, printed centred by the printer.
    const QStringList texts = d.texts();
    // The match is on the exact text without indentation, although the formatter pads these lines
    // for 48 columns. The padding must be removed before printing, or it would add to the
    // printer's own centring.
    const QStringList footer = {
        QStringLiteral("abcd-Processado por programa"),
        QStringLiteral("Certificado n.\u00ba 9999/AT"),
        QStringLiteral("Enviado para a AT \u00e0s 2024-03-05 14:22:10"),
        QStringLiteral("Emitente: Restaurante Sol Nascente, Lda"),
    };
    const qsizetype at = texts.indexOf(footer.first());
    QVERIFY2(at >= 0, qPrintable(texts.join(u'\n')));
    QCOMPARE(texts.mid(at, footer.size()), footer);
    for (const QString& text : footer.mid(0, 3)) {
        const std::optional<Item> line = lineOf(d, text);
        QVERIFY(line);
        QCOMPARE(line->align, Align::centre);
        QVERIFY(line->fontB());
    }
    // The closing line is the sixth from the end because five blank lines follow it.
    QCOMPARE(texts.value(texts.size() - 6), QStringLiteral("Volte sempre!"));

    // The same ticket as from a fiscal text made by hand.
    QCOMPARE(
        ThermalInvoiceTicket::build(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none, settings()),
        ThermalInvoiceTicket::build(invoice, PrinterPaperSize::mm80, PosDocumentLanguage::none, footers()));
}

// Runs the tests with a QCoreApplication, so they need no display. The moc include after it is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestThermalInvoiceTicket)
#include "tst_thermal_invoice_ticket.moc"
