#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "pos/services/errors/pos_state_error.h"
#include "pos/services/output/pos_document_sheet.h"
#include "pos/services/output/pos_document_text_rules.h"
#include "pos/services/output/pos_history_service.h"
#include "pos/services/output/pos_invoice_pdf.h"
#include "pos/services/output/pos_invoice_portugal_text_formatter.h"
#include "pos_test_support.h"
#include "services/base/norvane_config.h"
#include "stand_in_back_office.h"
#include "stand_in_pos_actions.h"
#include "stand_in_pos_document_actions.h"
#include "test_certificate.h"
#include "wait_for.h"

namespace {

// What a program of poppler-utils or zbar-tools printed for `pdf` (written to a file).
QString run(const QString& program, QStringList arguments) {
    // A timeout, a failed start or a non-zero exit code comes back as text that begins with
    // "failed: ", not as an empty string. Callers compare or search the result without a separate
    // error check, so the failure shows up in their own comparison.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("failed: ") + QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Returns an empty path when the file can't be opened or takes fewer bytes than given. The QFile
// closes at the end of the function, so the data is on disk before another program opens the path.
// WriteOnly truncates an existing file, which lets rows reuse a name.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The total stays at 100,00 whatever the count, so this invoice suits tests of layout and not of
// sums. A count of 0 gives an empty item list, to which sheetBlocks adds its own item.
PosInvoice itemsInvoice(int count) {
    PosInvoice invoice;
    invoice.title = QStringLiteral("FATURA SIMPLIFICADA");
    invoice.documentType = QStringLiteral("FS");
    invoice.uniqueId = QStringLiteral("FS A/77");
    invoice.company.name = QStringLiteral("Restaurante Demo, Lda.");
    invoice.total = QStringLiteral("100,00");
    for (int i = 0; i < count; ++i)
        invoice.items.append(PosInvoiceItem{QStringLiteral("R%1").arg(i), QStringLiteral("Artigo %1").arg(i),
                                            QStringLiteral("1"), QStringLiteral("2,50"), QStringLiteral("23"),
                                            QStringLiteral("2,50")});
    return invoice;
}

// A simplified invoice with a discount and a description longer than a line.
PosInvoice ticketInvoice() {
    // The amounts fit together: the lines give 2 x 0,80 + 3,50 = 5,10, and less the discount of
    // 1,00 that is the total of 4,10. Without VAT it is 4,63 - 1,00 = 3,63, and 13% of 3,63 is
    // 0,47, which again gives 4,10. Change one of them and the others need to follow.
    PosInvoice invoice;
    invoice.company = {QStringLiteral("Restaurante Demo, Lda."), QStringLiteral("Rua do Mercado, 5, Lisboa"),
                       QStringLiteral("509999990"), QString()};
    invoice.customer = {QStringLiteral("Maria Silva"), QStringLiteral("123456789")};
    invoice.items = {{"CAF01", "Café expresso", "2", "0,80", "13", "1,60", "", ""},
                     {"TOS01", "Tosta mista de fiambre e queijo da serra em pão de centeio torrado", "1", "3,50",
                      "13", "3,50", "sem manteiga", ""}};
    invoice.taxSummaries = {{"13,00", "", "3,63", "0,47"}};
    invoice.title = QStringLiteral("FATURA SIMPLIFICADA");
    invoice.documentType = QStringLiteral("FS");
    invoice.uniqueId = QStringLiteral("FS A/1001");
    invoice.table = QStringLiteral("5");
    invoice.date = QDateTime(QDate(2026, 12, 20), QTime(12, 30));
    invoice.grossSubtotal = QStringLiteral("4,63");
    invoice.discounts = QStringLiteral("1,00");
    invoice.netSubtotal = QStringLiteral("3,63");
    invoice.serviceFee = QStringLiteral("0,00");
    invoice.taxes = QStringLiteral("0,47");
    invoice.total = QStringLiteral("4,10");
    invoice.notes = QStringLiteral("Entregue ao balcão");
    invoice.atcud = QStringLiteral("ATCUD:JJ3K7T2M-1001");
    invoice.qrData = QStringLiteral("A:509999990*B:123456789*C:PT*D:FS");
    invoice.payment = PosInvoicePayment{"N", "Dinheiro", "10,00", "Totalmente pago", {}};
    invoice.footer = QStringLiteral("Obrigado pela sua visita");
    invoice.certification = QStringLiteral("Processado por programa certificado n.º 1234/AT");
    invoice.atSubmission = QStringLiteral("Enviado para a AT às 2026-12-20 12:31:00.");
    return invoice;
}

using Change = std::function<void(PosInvoice&)>;

// The words and values of a text: every amount or quantity (digits, a comma and two or
// three decimals) and every word of three letters or more.
QStringList valuesOf(const QString& text) {
    // The lookarounds keep a match from starting or ending inside a longer number or next to a
    // slash: "0,3335" gives nothing, while "23,00%" gives "23,00" and "CAF01" gives "CAF".
    // Repeated values stay in the list, because pdfCarriesTheTicketText counts them.
    static const QRegularExpression value(QStringLiteral("(?<![\\d/,])-?\\d+,\\d{2,3}(?![\\d/])|\\p{L}{3,}"));
    QStringList found;
    for (QRegularExpressionMatchIterator it = value.globalMatch(text); it.hasNext();)
        found.append(it.next().captured());
    return found;
}

}  // namespace

// Lets the callable travel as a column of test data. The macro has to stand at global scope, which
// is why it follows the closing of the namespace.
Q_DECLARE_METATYPE(Change)

class TestPosInvoicePdf : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot by its name before the tests, and a failed check in it keeps them
    // from running. The tests therefore use m_dir and m_copy without checking them again.
    void initTestCase();

    // Qt Test pairs a slot with the one of the same name plus "_data" and runs the test once for
    // each row, so the two names have to change together.
    void pdfIsReadFromOutside_data();
    void pdfIsReadFromOutside();
    void pdfCarriesTheTicketText_data();
    void pdfCarriesTheTicketText();
    void qrTextTooLongLeavesANotice();
    void pageGrowsWithItems();
    void sheetBlocks_data();
    void sheetBlocks();
    void textRules_data();
    void textRules();
    void fileNames_data();
    void fileNames();

private:
    // Made in initTestCase and shared by the tests that write files. The directory and its
    // contents go when the pointer is destroyed with the test object.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Filled once in initTestCase and only read afterwards, so both paper rows of
    // pdfIsReadFromOutside print the same document.
    std::optional<PosInvoice> m_copy;
};

// The back office is a local object and is gone when this function returns, so the copy has to be
// complete by then. The later tests work without a server.
void TestPosInvoicePdf::initTestCase() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const TestCertificate certificate = TestCertificate::create(m_dir->path());
    QVERIFY(certificate.isValid());
    QCOMPARE(NorvaneConfig::installCaCertificates(certificate.certificatePath), 1);
    StandInBackOffice backOffice;
    installPosDemoActions(backOffice);
    installPosDocumentActions(backOffice);
    QVERIFY(backOffice.listen(certificate));
    const GlobalData data = TestSupport::demoPosData(backOffice);
    // The history row that asks for the copy. It holds no document number: the "FS A/305" that
    // pdfIsReadFromOutside looks for is not among these fields.
    PosHistoryDocument document;
    document.ticket = QStringLiteral("905");
    document.documentType = QStringLiteral("FS");
    document.total = QStringLiteral("12,30");
    document.date = QStringLiteral("2026-12-05 12:15");
    // secondCopy delivers its result later, so the test waits here. The check of m_copy has to
    // come before the next one, which dereferences it.
    m_copy = TestSupport::waitFor(PosHistoryService::secondCopy(data, document, QStringLiteral("1234/AT")));
    QVERIFY(m_copy);
    // The last comparison in pdfIsReadFromOutside decodes the printed QR code, so a copy without
    // QR data would make that test pointless.
    QVERIFY(m_copy->qrData);
}

void TestPosInvoicePdf::pdfIsReadFromOutside_data() {
    // Widths are in PDF points, 72 to the inch: 58 / 25.4 x 72 = 164.41 and 80 / 25.4 x 72 =
    // 226.77. An empty "translated" means that no foreign label is looked for.
    QTest::addColumn<PosInvoicePdfPaperSize>("paper");
    QTest::addColumn<QString>("width");
    QTest::addColumn<PosDocumentLanguage>("language");
    QTest::addColumn<QString>("translated");
    // Qt Test requires the streamed value to have exactly the type of its column, and the explicit
    // conversion makes sure of that.
    QTest::newRow("58 mm, Portuguese only")
        << PosInvoicePdfPaperSize::mm58 << QStringLiteral("164") << PosDocumentLanguage(PosDocumentLanguage::none)
        << QString();
    QTest::newRow("80 mm in English too")
        << PosInvoicePdfPaperSize::mm80 << QStringLiteral("227") << PosDocumentLanguage(PosDocumentLanguage::enGb)
        << QStringLiteral("CUSTOMER");
}

// The second copy of a history ticket as a roll PDF, read by poppler and zbar: both faces
// embedded, the page as wide as the paper, the ticket's lines in the text, the second-copy
// mark, and the QR code decoding to the fiscal QR text.
void TestPosInvoicePdf::pdfIsReadFromOutside() {
    QFETCH(PosInvoicePdfPaperSize, paper);
    QFETCH(QString, width);
    QFETCH(PosDocumentLanguage, language);
    QFETCH(QString, translated);
    // Both strings of the settings, the certificate number and the closing line, are expected in
    // the extracted text further down.
    const QByteArray pdf = PosInvoicePdf::build(*m_copy, paper, language, {QStringLiteral("1234/AT"), QStringLiteral("Até breve")});
    QVERIFY(pdf.startsWith("%PDF-"));
    const QString path = write(*m_dir, QStringLiteral("copy.pdf"), pdf);
    QVERIFY(!path.isEmpty());

    // pdffonts prints one row per font. The patterns look for a "yes" to the right of the face
    // name within its row.
    const QString fonts = run(QStringLiteral("pdffonts"), {path});
    QVERIFY2(QRegularExpression(QStringLiteral("Roboto-Regular\\s.*yes")).match(fonts).hasMatch(), qPrintable(fonts));
    QVERIFY2(QRegularExpression(QStringLiteral("Roboto-Medium\\s.*yes")).match(fonts).hasMatch(), qPrintable(fonts));
    // Each row names its font once, so two matches mean one regular and one medium face, with no
    // third Roboto row.
    QCOMPARE(fonts.count(QRegularExpression(QStringLiteral("Roboto"))), 2);

    const QString info = run(QStringLiteral("pdfinfo"), {path});
    // The line break in the pattern ends the number, so 10 or 12 pages don't pass as 1.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))), qPrintable(info));
    // The writer keeps page sizes in whole points: 164.41 and 226.77 are written 164 and 227.
    QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + width + QStringLiteral(" x "))),
             qPrintable(info));

    // Written without ligatures: the words read back as they were written.
    const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // U+FB01 is the single character for "fi". "Certificado" contains that pair, so the word is
    // found only if its letters were written one by one.
    QVERIFY2(!text.contains(QChar(0xfb01)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Certificado")), qPrintable(text));
    for (const QString& expected :
         {QStringLiteral("Restaurante Demo, Lda."), QStringLiteral("Fatura Simplificada"), QStringLiteral("2.ª via"),
          QStringLiteral("Documento: FS A/305"), QStringLiteral("2026-12-05"), QStringLiteral("CAF01 - Café expresso"), QStringLiteral("TOS01 - Tosta mista"),
          QStringLiteral("AGU01 - Água mineral"), QStringLiteral("ATCUD: JJ3K7T2M-305"), QStringLiteral("1234/AT"),
          QStringLiteral("Obrigado pela sua visita"), QStringLiteral("Até breve")}) {
        QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    }
    // The paper sheet in sheetBlocks does print "6,30 €", but the text of the PDF must have no
    // euro sign after a space.
    QCOMPARE(text.contains(QStringLiteral(" €")), false);
    if (!translated.isEmpty())
        QVERIFY2(text.contains(translated), qPrintable(text));

    // With -singlefile, pdftoppm adds just ".png" to the given name and no page number, which is
    // the name zbarimg opens below. It prints nothing on success, while a failure makes run return
    // "failed: ", so an empty result proves the image was made.
    const QString image = m_dir->filePath(QStringLiteral("page"));
    QVERIFY(run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                             QStringLiteral("-singlefile"), path, image})
                .isEmpty());
    // --raw leaves out the symbol type in front of the decoded text, and trimmed() drops the line
    // end. 905 is the ticket requested in initTestCase.
    const QString decoded = run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), image + QStringLiteral(".png")});
    QCOMPARE(decoded.trimmed(), PosDocumentDemoData::qrText(QStringLiteral("905")));
}

void TestPosInvoicePdf::pdfCarriesTheTicketText_data() {
    // Each row is a change applied to a fresh ticketInvoice, so fields it doesn't touch, such as
    // the notes and the QR data, stay in the comparison.
    QTest::addColumn<PosInvoicePdfPaperSize>("paper");
    QTest::addColumn<Change>("change");
    QTest::newRow("discount, notes, table and a long description, 58 mm")
        << PosInvoicePdfPaperSize::mm58 << Change([](PosInvoice&) {});
    QTest::newRow("the same at 80 mm") << PosInvoicePdfPaperSize::mm80 << Change([](PosInvoice&) {});
    // The negative amounts agree with each other: -2 x 0,80 = -1,60, made up of -1,42 net and
    // -0,18 VAT. The discount is set to 0,00, so the gross and net subtotals are equal.
    QTest::newRow("credit note with origin, reason and negative lines, 80 mm")
        << PosInvoicePdfPaperSize::mm80 << Change([](PosInvoice& i) {
               i.documentType = QStringLiteral("NC");
               i.title = QStringLiteral("DEVOLUCAO BALCAO");
               i.originReference = QStringLiteral("FS A/1000");
               i.creditReason = QStringLiteral("Artigo devolvido pelo cliente");
               i.items = {{"CAF01", "Café expresso", "-2", "0,80", "13", "-1,60", "", ""}};
               i.taxSummaries = {{"13,00", "", "-1,42", "-0,18"}};
               i.grossSubtotal = i.netSubtotal = QStringLiteral("-1,42");
               i.discounts = QStringLiteral("0,00");
               i.taxes = QStringLiteral("-0,18");
               i.total = QStringLiteral("-1,60");
           });
    // One item and its one VAT row, net, taxes and total.
    const auto oneItem = [](PosInvoiceItem item, PosInvoiceTaxSummary summary) {
        // Item and summary are captured by value because the change runs in the test itself, after
        // this data function has returned and its locals are gone.
        return Change([item, summary](PosInvoice& i) {
            i.items = {item};
            i.taxSummaries = {summary};
            i.grossSubtotal = i.netSubtotal = summary.taxableBase;
            i.discounts = QStringLiteral("0,00");
            i.taxes = summary.taxAmount;
            i.total = item.lineTotal;
            i.payment = PosInvoicePayment{"N", "Dinheiro", item.lineTotal, "Totalmente pago", {}};
        });
    };
    // 1,5 x 125000000,00 = 187500000,00, which splits at 23% into 152439024,39 and 35060975,61.
    // Such long numbers on the narrow roll put the column widths to the test.
    QTest::newRow("amounts of millions on 58 mm stay whole")
        << PosInvoicePdfPaperSize::mm58
        << oneItem({"PRA01", "Banquete", "1,5", "125000000,00", "23", "187500000,00", "", ""},
                   {"23,00", "", "152439024,39", "35060975,61"});
    // 0,333 x 24,90 = 8,2917, rounded to 8,29, of which 7,82 is net and 0,47 is VAT at 6%.
    // Rounding the quantity to 0,33 would lose the value that the ticket text has.
    QTest::newRow("a quantity of 0,333 keeps its decimals")
        << PosInvoicePdfPaperSize::mm58
        << oneItem({"QUE01", "Queijo da serra", "0,333", "24,90", "6", "8,29", "", ""}, {"6,00", "", "7,82", "0,47"});
}

// The PDF's text layer, read back by poppler, holds every value and word of the 32-column
// ticket text: amounts whole, quantities with their decimals, the discount lines, the
// whole description, a credit note's origin and reason; no ligature in a word.
void TestPosInvoicePdf::pdfCarriesTheTicketText() {
    // One invoice goes through both the PDF builder and the ticket formatter with the same
    // settings. The expected values come from the formatter, so a new line in the ticket text is
    // looked for in the PDF without a change here.
    QFETCH(PosInvoicePdfPaperSize, paper);
    QFETCH(Change, change);
    PosInvoice invoice = ticketInvoice();
    change(invoice);
    const QByteArray pdf =
        PosInvoicePdf::build(invoice, paper, PosDocumentLanguage::none, {QStringLiteral("1234/AT"), QString()});
    const QString path = write(*m_dir, QStringLiteral("ticket.pdf"), pdf);
    QVERIFY(!path.isEmpty());
    const QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    QVERIFY2(!text.contains(QChar(0xfb01)) && !text.contains(QChar(0xfb02)), qPrintable(text));
    // The words as poppler finds them on the page: an amount broken over two lines, or
    // run into its neighbour, is not a word of its own.
    const QString boxes = run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // With -bbox, poppler writes one element per word with its position. The groups are left, top,
    // right and text; the bottom edge is matched but not kept. A "<" inside a word is escaped in
    // this output, so the text group ends at the closing tag.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"[\\d.]+\">([^<]*)</word>"));
    // The percent sign is allowed but stays outside the group, so "13,00%" is stored as "13,00",
    // the form valuesOf gives for the ticket text.
    static const QRegularExpression amount(QStringLiteral("^(-?\\d+,\\d{2,3})%?$"));
    QStringList pdfValues;
    struct Box {
        double left, top, right;
        QString text;
    };
    QList<Box> words;
    for (QRegularExpressionMatchIterator it = word.globalMatch(boxes); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString w = m.captured(4).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        words.append({m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(), w});
        // A box that is one whole amount counts as that amount. From other boxes, entries that
        // begin with a digit are dropped: "23,00%1250000,00" adds neither number, so both are
        // reported missing later.
        if (const QRegularExpressionMatch number = amount.match(w); number.hasMatch())
            pdfValues.append(number.captured(1));
        else
            pdfValues.append(valuesOf(w).filter(QRegularExpression(QStringLiteral("^\\D"))));
    }
    // If poppler failed, the list would be empty and the loops below would pass without checking a
    // word.
    QVERIFY(!words.isEmpty());
    // No amount is cut ("1250000,0" and "0") or run into the next one ("23,00%1250000,00").
    static const QRegularExpression broken(QStringLiteral("^-?\\d+,\\d$|\\d,\\d{2,3}%?-?\\d+,\\d"));
    // The first alternative finds an amount with a single decimal, the second two amounts in one
    // box. A quantity of 1,5 therefore has to be printed as 1,50, or it would look like a cut
    // amount.
    for (const Box& box : words)
        QVERIFY2(!broken.match(box.text).hasMatch(), qPrintable(box.text));
    // No word runs into another on its line.
    for (qsizetype a = 0; a < words.size(); ++a) {
        // Starting at a + 1 compares each pair once and never a word with itself.
        for (qsizetype b = a + 1; b < words.size(); ++b) {
            const Box& x = words.at(a);
            const Box& y = words.at(b);
            const bool sameLine = std::abs(x.top - y.top) < 1;
            // The shared width is the smaller right edge minus the larger left edge, negative when
            // there is a gap. Boxes 10 to 30 and 29.5 to 40 share 0.5 and fail; boxes that just
            // touch share 0 and pass. The margin of 0.3 absorbs small rounding in the positions.
            const bool overlap = std::min(x.right, y.right) - std::max(x.left, y.left) > 0.3;
            QVERIFY2(!(sameLine && overlap), qPrintable(x.text + QStringLiteral(" runs into ") + y.text));
        }
    }

    // The labels that the PDF writes in its own words (with accents, in full).
    static const QStringList ownWords = {
        QStringLiteral("Preco"), QStringLiteral("Valor"), QStringLiteral("Incid"), QStringLiteral("Taxa"),
        QStringLiteral("Sub"), QStringLiteral("Total"), QStringLiteral("TOTAL"), QStringLiteral("EUR"),
        QStringLiteral("Forma"), QStringLiteral("IVA"), QStringLiteral("FATURA"), QStringLiteral("SIMPLIFICADA"),
        QStringLiteral("DEVOLUCAO"), QStringLiteral("BALCAO"), QStringLiteral("MARIA"), QStringLiteral("SILVA")};
    QStringList lines = PosInvoicePortugalTextFormatter::format(
        invoice, PosDocumentLanguage::none, PosFiscalTextSettings{QStringLiteral("1234/AT"), QString()});
    // The formatter marks the place of the QR code with a line of its own. It is taken out so that
    // its words aren't expected in the PDF.
    lines.removeAll(PosInvoicePortugalTextFormatter::qrPlaceholder());
    // Each value as often as the ticket text has it: an amount broken over two lines
    // would be missing once.
    QStringList missing;
    const QStringList expectedValues = valuesOf(lines.join(u'\n'));
    for (const QString& expected : expectedValues) {
        // Words that the PDF spells differently are skipped, and a value already reported is not
        // listed twice.
        if (ownWords.contains(expected) || missing.contains(expected))
            continue;
        // Numbers have to occur in the PDF at least as often as in the ticket: if the ticket has
        // 8,29 three times and one is split on the page, two are left and it is reported. Words
        // need to occur just once and in either case, since the two outputs differ in capitals.
        // The comparison is with whole entries, not parts of them.
        const bool number = expected.front().isDigit() || expected.front() == u'-';
        if (number ? pdfValues.count(expected) < expectedValues.count(expected)
                   : !pdfValues.contains(expected, Qt::CaseInsensitive))
            missing.append(expected);
    }
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u' ') + QStringLiteral(" not in the PDF:\n") + text));
    // These labels are looked for in the plain text because the list of own words exempts some of
    // their spellings above. The credit note row has another type and title, hence the condition.
    for (const QString& word : {QStringLiteral("Certificado"), QStringLiteral("Simplificada"), QStringLiteral("Mesa/Comanda")}) {
        if (invoice.documentType == u"FS")
            QVERIFY2(text.contains(word), qPrintable(word + QStringLiteral(" not in:\n") + text));
    }
    // The comparison above works on single words; here label and value have to stand together on
    // one line.
    if (invoice.documentType == u"NC") {
        QVERIFY2(text.contains(QStringLiteral("Doc. origem: FS A/1000")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Motivo: Artigo devolvido pelo cliente")), qPrintable(text));
    }
}

// A QR text too long for a symbol leaves a notice in the QR's place on the paper and the
// PDF, and the fiscal check refuses to print it.
void TestPosInvoicePdf::qrTextTooLongLeavesANotice() {
    // The prefix has 12 characters, and 2320 nines bring it to the length noted below. The rest of
    // the invoice is valid, so the QR text is the one thing that differs from the normal ticket.
    PosInvoice invoice = ticketInvoice();
    invoice.qrData = QStringLiteral("A:509999990*") + QString(2320, u'9');  // 2332 bytes
    const PosDocumentSheet sheet =
        PosDocumentSheet::build(invoice, PosDocumentSheet::Flavour::paper, true, PosDocumentLanguage::none, {});
    // The notice has to replace the code, not accompany it, so the test asks for the text and also
    // for the absence of a QR block.
    QVERIFY(sheet.texts().contains(PosDocumentSheet::qrNotice()));
    QVERIFY(std::none_of(sheet.blocks.cbegin(), sheet.blocks.cend(),
                         [](const PosDocumentSheet::Block& b) { return b.kind == PosDocumentSheet::Kind::qr; }));
    const QString path = write(*m_dir, QStringLiteral("long-qr.pdf"),
                               PosInvoicePdf::build(invoice, PosInvoicePdfPaperSize::mm80, PosDocumentLanguage::none, {}));
    QVERIFY(run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")}).contains(QStringLiteral("Código QR indisponível")));
    // Stays empty if validateFiscalPrint doesn't throw, and then the final check fails. That is
    // how the missing refusal is noticed.
    QString refusal;
    try {
        PosInvoicePortugalTextFormatter::validateFiscalPrint(invoice);
    } catch (const PosStateError& error) {
        refusal = error.message();
    }
    QVERIFY2(refusal.contains(QStringLiteral("nao cabe num codigo QR")), qPrintable(refusal));
}

// Forty items make one taller page, never a second one.
void TestPosInvoicePdf::pageGrowsWithItems() {
    // Returns the page count and the height in points as pdfinfo reports them. If a pattern
    // doesn't match, its capture is empty and converts to 0, so the comparison with one page
    // fails.
    auto pageHeight = [this](int items) {
        const QString path = write(*m_dir, QStringLiteral("items.pdf"),
                                   PosInvoicePdf::build(itemsInvoice(items), PosInvoicePdfPaperSize::mm58,
                                                        PosDocumentLanguage::none, {}));
        const QString info = run(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+[\\d.]+ x ([\\d.]+)")).match(info);
        return std::pair(pages.captured(1).toInt(), size.captured(1).toDouble());
    };
    const auto [fewPages, fewHeight] = pageHeight(2);
    const auto [manyPages, manyHeight] = pageHeight(40);
    QCOMPARE(fewPages, 1);
    QCOMPARE(manyPages, 1);
    // The second invoice has 40 - 2 = 38 more items, so the page has to grow by over 38 x 15 = 570
    // points, more than 15 for each added item on average.
    QVERIFY2(manyHeight > fewHeight + 38 * 15, qPrintable(QStringLiteral("%1 vs %2").arg(manyHeight).arg(fewHeight)));
}

void TestPosInvoicePdf::sheetBlocks_data() {
    // The texts in "present" and "absent" are compared with whole entries of the sheet, so a label
    // and its amount have to be written as one line, spaces included.
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("withQr");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    // The change is what was handed over less the total: 20,00 - 6,30 = 13,70.
    QTest::newRow("simplified invoice: tax block, total, payment rows")
        << QStringLiteral("FS") << true
        << QStringList{QStringLiteral("Qtd. Preço IVA Valor"), QStringLiteral("RESUMO DE IMPOSTOS"),
                       QStringLiteral("TOTAL EUR 6,30 €"), QStringLiteral("Troco 13,70 €"),
                       QStringLiteral("Lei: M07 isento"), QStringLiteral("ATCUD: AB12-3")}
        << QStringList{QStringLiteral("Qtd.: 2,00")};
    // The type is given in small letters with spaces around it, and the row expects it to be
    // treated as a delivery note all the same. The quantity then stands on its own line in place
    // of the price columns.
    QTest::newRow("delivery note ' tl ': quantity lines, no amounts")
        << QStringLiteral(" tl ") << false << QStringList{QStringLiteral("Qtd.: 2,00")}
        << QStringList{QStringLiteral("Qtd. Preço IVA Valor"), QStringLiteral("RESUMO DE IMPOSTOS"),
                       QStringLiteral("TOTAL EUR 6,30 €"), QStringLiteral("Lei: M07 isento"), QStringLiteral("PAGAMENTO")};
}

// The blocks of the paper: the delivery-note rule, the law lines, the change row, the
// ATCUD prefix and the QR block only with QR data.
void TestPosInvoicePdf::sheetBlocks() {
    QFETCH(QString, type);
    QFETCH(bool, withQr);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    // Starts without items so that the single line added below, with its law text, decides what
    // the sheet shows.
    PosInvoice invoice = itemsInvoice(0);
    invoice.documentType = type;
    // Deliberately different from the one line's 1,60: the expected "TOTAL EUR 6,30 €" comes from
    // this field and not from adding up items.
    invoice.total = QStringLiteral("6,30");
    invoice.atcud = QStringLiteral("AB12-3");
    invoice.items.append(PosInvoiceItem{QStringLiteral("CAF01"), QStringLiteral("Café"), QStringLiteral("2"),
                                        QStringLiteral("0,80"), QStringLiteral("23"), QStringLiteral("1,60"),
                                        QString(), QStringLiteral("M07 isento")});
    invoice.payment = PosInvoicePayment{QStringLiteral("N"), QStringLiteral("Dinheiro"), QStringLiteral("20,00"),
                                        QStringLiteral("Totalmente pago")};
    if (withQr)
        invoice.qrData = QStringLiteral("A:1*B:2");
    const PosDocumentSheet sheet =
        PosDocumentSheet::build(invoice, PosDocumentSheet::Flavour::paper, true, PosDocumentLanguage::none, {});
    const QStringList texts = sheet.texts();
    for (const QString& text : present)
        QVERIFY2(texts.contains(text), qPrintable(text + QStringLiteral(" not in ") + texts.join(u'|')));
    for (const QString& text : absent)
        QVERIFY2(!texts.contains(text), qPrintable(text));
    const bool hasQr = std::any_of(sheet.blocks.cbegin(), sheet.blocks.cend(),
                                   [](const PosDocumentSheet::Block& b) { return b.kind == PosDocumentSheet::Kind::qr; });
    // Compared for equality, so a QR block without data fails just as a missing one does.
    QCOMPARE(hasQr, withQr);
}

void TestPosInvoicePdf::textRules_data() {
    // The first column names the rule that textRules calls, so one table covers them all.
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The money rows fix how a point is read: before a comma it separates thousands and is
    // dropped, on its own it is the decimal mark, so "12.5" becomes 12,50. Input that is no number
    // gives 0,00, not an empty text.
    QTest::newRow("money with thousands points") << "money" << "1.234,56" << "1234,56";
    QTest::newRow("money with a point") << "money" << "12.5" << "12,50";
    QTest::newRow("money negative") << "money" << "-3" << "-3,00";
    QTest::newRow("money not a number") << "money" << "abc" << "0,00";
    QTest::newRow("money empty") << "money" << "" << "0,00";
    QTest::newRow("rate") << "rate" << "23" << "23,00%";
    // Unlike money, a rate that is just a dash gives an empty text, so no "0,00%" is printed for
    // it.
    QTest::newRow("rate of nothing") << "rate" << " - " << "";
    // A code that already has the prefix stays as it is, without a space after the colon; the
    // space appears only when the rule adds the prefix itself.
    QTest::newRow("atcud kept") << "atcud" << "ATCUD:AB12-3" << "ATCUD:AB12-3";
    QTest::newRow("atcud prefixed") << "atcud" << "AB12-3" << "ATCUD: AB12-3";
    // Nine digits get "PT", also when written in groups, and the groups are kept. Input that
    // starts with letters, such as "ESB12345674", "B12345674" or "pt 123", comes back unchanged,
    // small letters included.
    QTest::newRow("bare tax number") << "country" << "123456789" << "PT 123456789";
    QTest::newRow("prefixed tax number") << "country" << "pt 123" << "pt 123";
    QTest::newRow("Portuguese number written in groups") << "country" << "123 456 789" << "PT 123 456 789";
    QTest::newRow("Spanish number keeps its own code") << "country" << "ESB12345674" << "ESB12345674";
    QTest::newRow("a number of no known country") << "country" << "B12345674" << "B12345674";
    // Quantities have at least two decimals and keep a third when there is one. Beyond that they
    // are rounded, not cut: 0,3335 gives 0,334.
    QTest::newRow("quantity with three decimals") << "quantity" << "0,333" << "0,333";
    QTest::newRow("quantity with a point") << "quantity" << "0.333" << "0,333";
    QTest::newRow("whole quantity") << "quantity" << "2" << "2,00";
    QTest::newRow("quantity with one decimal") << "quantity" << "1.5" << "1,50";
    QTest::newRow("quantity beyond three decimals") << "quantity" << "0,3335" << "0,334";
    QTest::newRow("negative quantity") << "quantity" << "-1" << "-1,00";
    // Each word gets one capital and small letters after it, and a run of spaces shrinks to one.
    QTest::newRow("title of a simplified invoice") << "title" << "FATURA SIMPLIFICADA" << "Fatura Simplificada";
    QTest::newRow("title words") << "title" << "fatura   RECIBO" << "Fatura Recibo";
}

void TestPosInvoicePdf::textRules() {
    QFETCH(QString, rule);
    QFETCH(QString, input);
    QFETCH(QString, expected);
    PosInvoice invoice;
    // The title rule takes a whole invoice, unlike the others, which take the text itself. It is
    // set for all rows, but just the last branch reads it.
    invoice.title = input;
    QString actual;
    // A name that matches none of the branches ends up in the title rule, so a new rule needs its
    // own branch before the final else.
    if (rule == u"money")
        actual = PosDocumentTextRules::money(input);
    else if (rule == u"rate")
        actual = PosDocumentTextRules::rate(input);
    else if (rule == u"atcud")
        actual = PosDocumentTextRules::atcud(input);
    else if (rule == u"country")
        actual = PosDocumentTextRules::countryPrefix(input);
    else if (rule == u"quantity")
        actual = PosDocumentTextRules::quantity(input);
    else
        actual = PosDocumentTextRules::documentTitle(invoice);
    QCOMPARE(actual, expected);
}

void TestPosInvoicePdf::fileNames_data() {
    // The rows fix the order of choice: the unique id comes first, the title serves when the id is
    // empty, and "documento" when neither gives a usable name.
    QTest::addColumn<QString>("uniqueId");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");
    // The space and the slash each become an underscore, so "FS A/12" can't be taken for a folder
    // and a file.
    QTest::newRow("unique id") << "FS A/12" << "" << "pos_FS_A_12.pdf";
    QTest::newRow("title when nothing else") << "" << "FATURA SIMPLIFICADA" << "pos_FATURA_SIMPLIFICADA.pdf";
    // Nothing is left of this id once its signs are replaced and the underscores at the ends
    // removed, so the fixed name is used.
    QTest::newRow("nothing usable") << "/ / ·" << "" << "pos_documento.pdf";
    QTest::newRow("underscores at the ends") << "__x__" << "" << "pos_x.pdf";
    QTest::newRow("hyphens kept") << "-x-" << "" << "pos_-x-.pdf";
}

// Only the id and the title are set, the two fields that the expected names are made from.
void TestPosInvoicePdf::fileNames() {
    QFETCH(QString, uniqueId);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    PosInvoice invoice;
    invoice.uniqueId = uniqueId;
    invoice.title = title;
    QCOMPARE(PosDocumentTextRules::pdfFileName(invoice), expected);
}

// The test class is declared in a source file and not in a header, so its moc output has to be
// included here, after the class; without it the meta-object code would be missing when linking.
QTEST_MAIN(TestPosInvoicePdf)
#include "tst_pos_invoice_pdf.moc"
