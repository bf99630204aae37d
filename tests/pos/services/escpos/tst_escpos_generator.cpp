/*
 * Checks the printer commands built by EscPosGenerator, mostly by decoding the bytes and looking
 * at the lines, symbols and settings a printer would end up with. A test creates a generator for
 * one paper width, calls initialise first, adds its content and hands bytes() to EscPosDecoder,
 * whose error list must be empty before the items mean anything. Where the exact commands matter,
 * the raw bytes are compared instead. The generator remembers the settings already sent, so the
 * order of calls within a test affects its output.
 */
#include <QTest>

#include "escpos_decoder.h"
#include "pos/services/escpos/escpos_code_page.h"
#include "pos/services/escpos/escpos_generator.h"

using Kind = EscPosDecoder::Item::Kind;
using Align = EscPosDecoder::Align;

class TestEscPosGenerator : public QObject {
    Q_OBJECT

private slots:
    void encodesInWindows1252_data();
    void encodesInWindows1252();
    void styledLines_data();
    void styledLines();
    void sendsOnlyWhatChanges();
    void tellsTheCodePageBeforeTheFirstText();
    void rows_data();
    void rows();
    void breaksLongTextIntoLines();
    void qrCode_data();
    void qrCode();
    void feedAndCut();
};

void TestEscPosGenerator::encodesInWindows1252_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Pairs a Unicode character with its byte in Windows-1252. For the accented letters the two
    // numbers are equal; the euro (0x20ac to 0x80) and the en dash (0x2013 to 0x96) show that a
    // plain cut to the low byte would be wrong.
    const struct {
        const char* name;
        char16_t character;
        quint8 byte;
    } letters[] = {
        {"a acute", 0xe1, 0xe1},   {"a grave", 0xe0, 0xe0},   {"a circumflex", 0xe2, 0xe2},
        {"a tilde", 0xe3, 0xe3},   {"e acute", 0xe9, 0xe9},   {"e circumflex", 0xea, 0xea},
        {"i acute", 0xed, 0xed},   {"o acute", 0xf3, 0xf3},   {"o circumflex", 0xf4, 0xf4},
        {"o tilde", 0xf5, 0xf5},   {"u acute", 0xfa, 0xfa},   {"c cedilla", 0xe7, 0xe7},
        {"A acute", 0xc1, 0xc1},   {"A grave", 0xc0, 0xc0},   {"A circumflex", 0xc2, 0xc2},
        {"A tilde", 0xc3, 0xc3},   {"E acute", 0xc9, 0xc9},   {"E circumflex", 0xca, 0xca},
        {"I acute", 0xcd, 0xcd},   {"O acute", 0xd3, 0xd3},   {"O circumflex", 0xd4, 0xd4},
        {"O tilde", 0xd5, 0xd5},   {"U acute", 0xda, 0xda},   {"C cedilla", 0xc7, 0xc7},
        {"ordinal o", 0xba, 0xba}, {"ordinal a", 0xaa, 0xaa}, {"euro", 0x20ac, 0x80},
        {"u diaeresis", 0xfc, 0xfc}, {"no-break space", 0xa0, 0xa0}, {"en dash", 0x2013, 0x96},
    };
    for (const auto& l : letters)
        QTest::newRow(l.name) << QString(QChar(l.character)) << QByteArray(1, char(l.byte));
    QTest::newRow("ascii unchanged") << QStringLiteral("Qtd. 2,00 *A:1*") << QByteArray("Qtd. 2,00 *A:1*");
    // This character and those of the next three cases do have a place in Windows-1252, yet a
    // plain ASCII look-alike is expected for them.
    QTest::newRow("right quote becomes apostrophe") << QStringLiteral("d\u2019agua") << QByteArray("d'agua");
    QTest::newRow("acute accent becomes apostrophe") << QStringLiteral("d\u00b4agua") << QByteArray("d'agua");
    QTest::newRow("guillemet becomes double quote") << QStringLiteral("x\u00bb") << QByteArray("x\"");
    QTest::newRow("bullet becomes point") << QStringLiteral("\u2022 a") << QByteArray(". a");
    // The expected literal is split after \xf3 because a hex escape takes in every hex digit that
    // follows, and "d" is one.
    QTest::newRow("letter outside the page is a question mark") << QStringLiteral("\u0142\u00f3d\u017a")
                                                                << QByteArray("?\xf3" "d?");
    // The emoji takes two UTF-16 units. Going through the string unit by unit would give two
    // question marks.
    QTest::newRow("character beyond 16 bits is one question mark") << QStringLiteral("caf\u00e9 \U0001F600")
                                                                   << QByteArray("caf\xe9 ?");
    // The text hides ESC @ (reset) and GS V0 (cut). Dropping the control bytes leaves the harmless
    // letters "@" and "V0", so a product name cannot reset the printer or cut the paper. The line
    // feed goes as well, which keeps the text on one line.
    QTest::newRow("commands in a text are dropped, a tab is a blank")
        << QStringLiteral("a\x1b@b\x1dV0\tc\nd") << QByteArray("a@bV0 cd");
}

void TestEscPosGenerator::encodesInWindows1252() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EscPosCodePage::encode(text), bytes);

    // And on paper through a text line, read back with the system's Windows-1252 table.
    EscPosGenerator g(PrinterPaperSize::mm80);
    g.initialise();
    g.text(text, EscPosStyle::left());
    const EscPosDecoder d = EscPosDecoder::decode(g.bytes());
    QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(u"; ")));
    QCOMPARE(d.lines().size(), 1);
    // value(0) gives an empty segment when there is none, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(d.lines().first().segments.value(0).bytes, bytes);
    QCOMPARE(d.lines().first().segments.value(0).codePage, 16);
}

// Lists what each ready-made style must look like on paper. The alignment is stored as an int and
// turned back into Align in the test.
void TestEscPosGenerator::styledLines_data() {
    QTest::addColumn<EscPosStyle>("style");
    QTest::addColumn<int>("align");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("fontB");
    QTest::addColumn<bool>("doubleHeight");
    // Plain and left must lead to the same visible settings; they differ in how the code page is
    // sent, as sendsOnlyWhatChanges shows for plain.
    QTest::newRow("plain") << EscPosStyle::plain() << int(Align::left) << false << false << false;
    QTest::newRow("left") << EscPosStyle::left() << int(Align::left) << false << false << false;
    QTest::newRow("bold left") << EscPosStyle::boldLeft() << int(Align::left) << true << false << false;
    QTest::newRow("right") << EscPosStyle::right() << int(Align::right) << false << false << false;
    QTest::newRow("bold right") << EscPosStyle::boldRight() << int(Align::right) << true << false << false;
    QTest::newRow("centre") << EscPosStyle::centre() << int(Align::centre) << false << false << false;
    QTest::newRow("bold centre") << EscPosStyle::boldCentre() << int(Align::centre) << true << false << false;
    QTest::newRow("small left") << EscPosStyle::smallLeft() << int(Align::left) << false << true << false;
    QTest::newRow("small bold left") << EscPosStyle::smallBoldLeft() << int(Align::left) << true << true << false;
    QTest::newRow("small centre") << EscPosStyle::smallCentre() << int(Align::centre) << false << true << false;
    // The two total styles are the ones here that combine bold with double height.
    QTest::newRow("total left") << EscPosStyle::totalLeft() << int(Align::left) << true << false << true;
    QTest::newRow("total right") << EscPosStyle::totalRight() << int(Align::right) << true << false << true;
}

void TestEscPosGenerator::styledLines() {
    QFETCH(EscPosStyle, style);
    QFETCH(int, align);
    QFETCH(bool, bold);
    QFETCH(bool, fontB);
    QFETCH(bool, doubleHeight);
    EscPosGenerator g(PrinterPaperSize::mm58);
    g.initialise();
    // A line of the opposite settings first, so that every setting has to change.
    g.text(QStringLiteral("antes"), EscPosStyle{!bold, Align(align) == Align::right ? EscPosStyle::Align::centre
                                                                                   : EscPosStyle::Align::right,
                                                !doubleHeight, !fontB, true});
    // The same style is used twice: the first line has to switch everything over, and the second
    // has to keep it even where no command is repeated.
    g.text(QStringLiteral("Pre\u00e7o 12,50 \u20ac"), style);
    g.text(QStringLiteral("depois"), style);
    const EscPosDecoder d = EscPosDecoder::decode(g.bytes());
    QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(u"; ")));
    QVERIFY(d.initialised);
    const QList<EscPosDecoder::Item> lines = d.lines();
    QCOMPARE(lines.size(), 3);
    // Starts at 1 to leave out the line with the opposite settings.
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(int(lines[i].align), align);
        QCOMPARE(lines[i].bold(), bold);
        QCOMPARE(lines[i].fontB(), fontB);
        QCOMPARE(lines[i].doubleHeight(), doubleHeight);
        QCOMPARE(lines[i].segments.value(0).codePage, 16);
    }
    QCOMPARE(lines[1].text(), QStringLiteral("Pre\u00e7o 12,50 \u20ac"));
}

// Line A sends everything it needs. B has the same style, so the alignment (ESC a) and bold (ESC
// E) commands are left out, while the position and the code page are sent again. C is plain: it
// switches alignment and bold back to 0 and does not repeat the code page.
void TestEscPosGenerator::sendsOnlyWhatChanges() {
    EscPosGenerator g(PrinterPaperSize::mm80);
    g.initialise();
    g.text(QStringLiteral("A"), EscPosStyle::boldCentre());
    g.text(QStringLiteral("B"), EscPosStyle::boldCentre());
    g.text(QStringLiteral("C"), EscPosStyle::plain());
    static const char expected[] = "\x1b@"
                                   "\x1b$\x00\x00\x1b" "a\x01\x1b" "E\x01\x1c.\x1bt\x10" "A\n"
                                   "\x1b$\x00\x00\x1c.\x1bt\x10" "B\n"
                                   "\x1b$\x00\x00\x1b" "a\x00\x1b" "E\x00\x1c." "C\n";
    // The expected bytes contain zeros, the first one just after ESC $, so the length is passed
    // explicitly; a plain C string would end there. The 1 taken off is the terminating zero.
    QCOMPARE(g.bytes(), QByteArray(expected, sizeof expected - 1));
}

void TestEscPosGenerator::tellsTheCodePageBeforeTheFirstText() {
    // A plain rule or a plain payment line first: the printer still hears ESC t 16 before
    // any text, so a "€" in a plain line is not printed in the printer's own table.
    EscPosGenerator g(PrinterPaperSize::mm80);
    g.initialise();
    g.text(QStringLiteral("Forma: Numer\u00e1rio 5 \u20ac"), EscPosStyle::plain());
    g.rule();
    const EscPosDecoder d = EscPosDecoder::decode(g.bytes());
    QVERIFY(d.errors.isEmpty());
    // A rule fills the whole width, which is 48 characters on 80 mm paper.
    QCOMPARE(d.texts(), QStringList({QStringLiteral("Forma: Numer\u00e1rio 5 \u20ac"), QString(48, u'-')}));
    for (const EscPosDecoder::Item& line : d.lines())
        QCOMPARE(line.segments.value(0).codePage, 16);
    // The rule comes second and does not send the code page again: the printer keeps it from the
    // first line.
    QCOMPARE(g.bytes().count("\x1bt\x10"), 1);
}

// A row shares the line among columns whose widths add up to 12. A line holds 48 characters on 80
// mm paper and 32 on 58 mm, so a column of width 6 gets 24 or 16 characters. The expected texts
// have the gaps between cells filled with blanks.
void TestEscPosGenerator::rows_data() {
    QTest::addColumn<int>("paper");
    QTest::addColumn<QList<EscPosColumn>>("columns");
    QTest::addColumn<bool>("singleLine");
    QTest::addColumn<QStringList>("texts");

    const EscPosStyle l = EscPosStyle::left();
    const EscPosStyle r = EscPosStyle::right();
    // The left cell takes 9 characters and the right one 10, leaving 48 - 19 = 29 blanks between
    // them.
    QTest::newRow("80 mm, 6 + 6, right cell ends at the margin")
        << int(PrinterPaperSize::mm80)
        << QList<EscPosColumn>{{QStringLiteral("Qtd. 2,00"), 6, l}, {QStringLiteral("Preco 1,50"), 6, r}} << false
        << QStringList{QStringLiteral("Qtd. 2,00") + QString(29, u' ') + QStringLiteral("Preco 1,50")};
    // Each column is 16 characters wide. The second cell ends at 32 (6 + 21 + 5) and the third at
    // 48 (32 + 11 + 5).
    QTest::newRow("80 mm, 4 + 4 + 4")
        << int(PrinterPaperSize::mm80)
        << QList<EscPosColumn>{{QStringLiteral("100,00"), 4, l}, {QStringLiteral("23,00"), 4, r},
                               {QStringLiteral("23,00"), 4, r}}
        << false
        << QStringList{QStringLiteral("100,00") + QString(21, u' ') + QStringLiteral("23,00") + QString(11, u' ') +
                       QStringLiteral("23,00")};
    QTest::newRow("58 mm, 6 + 6")
        << int(PrinterPaperSize::mm58)
        << QList<EscPosColumn>{{QStringLiteral("Sub Total"), 6, l}, {QStringLiteral("10,00"), 6, r}} << false
        << QStringList{QStringLiteral("Sub Total") + QString(18, u' ') + QStringLiteral("10,00")};
    // The left column holds 16 characters, so A to P go on the first line and the remaining five
    // move to a second one. The right cell stays on the first line, ending at 16 + 12 + 4 = 32.
    QTest::newRow("a long cell continues in its column")
        << int(PrinterPaperSize::mm58)
        << QList<EscPosColumn>{{QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), 6, l}, {QStringLiteral("1,00"), 6, r}}
        << false
        << QStringList{QStringLiteral("ABCDEFGHIJKLMNOP") + QString(12, u' ') + QStringLiteral("1,00"),
                       QStringLiteral("QRSTU")};
    // The same cells as before, but what does not fit in the 16 characters is lost and no second
    // line appears.
    QTest::newRow("single-line row cuts the cell")
        << int(PrinterPaperSize::mm58)
        << QList<EscPosColumn>{{QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), 6, l}, {QStringLiteral("1,00"), 6, r}}
        << true << QStringList{QStringLiteral("ABCDEFGHIJKLMNOP") + QString(12, u' ') + QStringLiteral("1,00")};
    // An empty cell still takes up its column: the right cell ends at 38 + 10 = 48 and does not
    // slide to the left.
    QTest::newRow("empty cells print nothing")
        << int(PrinterPaperSize::mm80)
        << QList<EscPosColumn>{{QString(), 6, l}, {QStringLiteral("Valor 3,00"), 6, r}} << false
        << QStringList{QString(38, u' ') + QStringLiteral("Valor 3,00")};
}

void TestEscPosGenerator::rows() {
    QFETCH(int, paper);
    QFETCH(QList<EscPosColumn>, columns);
    QFETCH(bool, singleLine);
    QFETCH(QStringList, texts);
    // The braces matter: with round brackets this line would declare a function named g that takes
    // a parameter named paper.
    EscPosGenerator g{PrinterPaperSize(paper)};
    g.initialise();
    g.text(QStringLiteral("centred"), EscPosStyle::centre());
    g.row(columns, singleLine);
    const EscPosDecoder d = EscPosDecoder::decode(g.bytes());
    QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(u"; ")));
    // mid(1) leaves out the centred line, which is printed first to give the row a setting it has
    // to undo.
    QCOMPARE(d.texts().mid(1), texts);
    // Positions count from the left margin: a row never inherits the centring before it.
    QCOMPARE(d.lines().last().align, Align::left);
}

void TestEscPosGenerator::breaksLongTextIntoLines() {
    EscPosGenerator g(PrinterPaperSize::mm80);
    g.initialise();
    // The last argument is the number of characters per line: 50 characters at 48 per line give
    // one full line and a second with 2.
    g.text(QString(50, u'x'), EscPosStyle::smallCentre(), 48);
    // An empty text is not skipped but prints an empty line, which is how blank lines get onto a
    // receipt.
    g.text(QString(), EscPosStyle::smallCentre());
    const EscPosDecoder d = EscPosDecoder::decode(g.bytes());
    QCOMPARE(d.texts(), QStringList({QString(48, u'x'), QStringLiteral("xx"), QString()}));
}

void TestEscPosGenerator::qrCode_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<QByteArray>("printed");
    // The data ends in a blank, which has to reach the symbol: a fiscal text must not be trimmed.
    QTest::newRow("fiscal QR, module 8")
        << QStringLiteral("A:500000000*B:999999990*C:PT*D:FS*E:N*F:20240305*G:FS A/1*H:ABCD-1*I1:PT ")
        << 8 << QByteArray("A:500000000*B:999999990*C:PT*D:FS*E:N*F:20240305*G:FS A/1*H:ABCD-1*I1:PT ");
    // The symbol's data is encoded in Latin-1 and not in the Windows-1252 of the text lines, so
    // the euro sign becomes a question mark here although a text line can print it.
    QTest::newRow("module 6, Latin-1 bytes") << QStringLiteral("Jo\u00e3o \u20ac") << 6 << QByteArray("Jo\xe3o ?");
    // 2331 is the number of bytes the largest QR symbol holds at level M. The limit counts bytes
    // even for digits, which QR could pack more tightly.
    QTest::newRow("the most one symbol holds at level M")
        << QString(2331, u'9') << 1 << QByteArray(2331, '9');
    // One byte too many gives no symbol at all. The data is not cut, since a shortened code would
    // scan but hold the wrong content.
    QTest::newRow("beyond one symbol at level M prints none") << QString(2332, u'9') << 8 << QByteArray();
    QTest::newRow("empty prints none") << QString() << 8 << QByteArray();
}

void TestEscPosGenerator::qrCode() {
    QFETCH(QString, data);
    QFETCH(int, moduleSize);
    QFETCH(QByteArray, printed);
    EscPosGenerator g(PrinterPaperSize::mm80);
    g.initialise();
    // The symbol stands between two left-aligned lines, so its own centring and the return to the
    // left can both be seen.
    g.text(QStringLiteral("ATCUD: X-1"), EscPosStyle::boldLeft());
    g.qrCode(data, moduleSize);
    g.text(QStringLiteral("depois"), EscPosStyle::smallLeft());
    const EscPosDecoder d = EscPosDecoder::decode(g.bytes());
    QVERIFY2(d.errors.isEmpty(), qPrintable(d.errors.join(u"; ")));
    const QList<EscPosDecoder::Item> qr = d.qrCodes();
    // When no symbol is expected, the decoder must find none and no errors; the checks below need
    // a symbol.
    if (printed.isEmpty()) {
        QVERIFY(qr.isEmpty());
        return;
    }
    QCOMPARE(qr.size(), 1);
    QCOMPARE(qr[0].qrData, printed);
    // The module size passed in is sent as it is, here 1, 6 or 8.
    QCOMPARE(qr[0].qrModuleSize, moduleSize);
    QCOMPARE(qr[0].qrErrorCorrection, 49);  // level M
    QCOMPARE(qr[0].align, Align::centre);
    // No line feed follows the symbol: the next item is the next text line.
    QCOMPARE(d.items.size(), 3);
    QCOMPARE(d.items[1].kind, Kind::qr);
    QCOMPARE(d.items[2].text(), QStringLiteral("depois"));
    // The centring for the symbol must not spill over to the text that follows.
    QCOMPARE(d.items[2].align, Align::left);
}

void TestEscPosGenerator::feedAndCut() {
    EscPosGenerator g(PrinterPaperSize::mm58);
    g.initialise();
    g.text(QStringLiteral("fim"), EscPosStyle::left());
    g.feed(3);
    g.cut();
    // feed(3) becomes the single command ESC d 3. cut() first sends five line feeds, which move
    // the last printed line past the cutter, and then GS V0. The literal is split because "d"
    // after \x1b would be read as part of the hex number.
    QVERIFY(g.bytes().endsWith("fim\n\x1b" "d\x03\n\n\n\n\n\x1dV0"));
    const EscPosDecoder d = EscPosDecoder::decode(g.bytes());
    QVERIFY(d.errors.isEmpty());
    QVERIFY(d.endsWithCut());
    // Item 0 is the text line. The count is 3 and not 8: the line feeds of the cut are not added
    // to the feed that was asked for.
    QCOMPARE(d.items[1].kind, Kind::feed);
    QCOMPARE(d.items[1].count, 3);
}

// Generator and decoder work on bytes in memory, so the tests need neither a printer nor a
// display.
QTEST_GUILESS_MAIN(TestEscPosGenerator)
#include "tst_escpos_generator.moc"
