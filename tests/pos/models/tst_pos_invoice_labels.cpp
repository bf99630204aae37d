/*
 * Checks the label texts of PosInvoiceLabels for the values of PosDocumentLanguage. The Portuguese
 * text comes first and a second language may follow it after " / ". The array of keys and getters,
 * the Portuguese list and the table of each language share one order, so a single index links a
 * key, its getter and its texts. tableOf() maps a language to its table, and the slots build their
 * expected values from that or from literals in their rows. The later slots cover the pairing rule
 * itself, the shortened total, the document title and the payment status.
 */
#include <QMap>
#include <QTest>
#include <optional>

#include "pos/models/pos_invoice_labels.h"

// Lets Qt Test store the type in a data column and QFETCH read it back. It has to stand at global
// scope, before the first use of the type as a column.
Q_DECLARE_METATYPE(PosDocumentLanguage)

namespace {

using Getter = QString (PosInvoiceLabels::*)() const;

// Ties the key passed to invoice() to the getter for the same label. invoice() gives the
// second-language text alone, while the getter gives the paired text, so each entry is checked
// through both ways in.
struct Label {
    const char* key;
    Getter getter;
};

// In the order of the text lists below.
const Label labels[] = {
    {"invoiceDate", &PosInvoiceLabels::date},
    {"invoiceCustomer", &PosInvoiceLabels::customerSection},
    {"invoiceItemsServices", &PosInvoiceLabels::itemsSection},
    {"invoiceTaxSummary", &PosInvoiceLabels::taxSummarySection},
    {"invoiceQty", &PosInvoiceLabels::quantity},
    {"invoicePrice", &PosInvoiceLabels::price},
    {"invoiceVat", &PosInvoiceLabels::vat},
    {"invoiceAmount", &PosInvoiceLabels::amount},
    {"invoiceRate", &PosInvoiceLabels::rate},
    {"invoiceTaxable", &PosInvoiceLabels::taxable},
    {"invoiceLaw", &PosInvoiceLabels::law},
    {"invoiceSubtotal", &PosInvoiceLabels::subtotal},
    {"invoiceTaxes", &PosInvoiceLabels::taxes},
    {"invoicePayment", &PosInvoiceLabels::paymentSection},
    {"invoicePaymentMethod", &PosInvoiceLabels::paymentMethod},
    {"invoicePaidAmount", &PosInvoiceLabels::paidAmount},
    {"invoiceChange", &PosInvoiceLabels::change},
    {"invoicePaymentStatus", &PosInvoiceLabels::paymentStatus},
    {"invoiceTotalEur", &PosInvoiceLabels::total},
};

// Serves two purposes: it is the first half of every expected getter text, and it is the table of
// pt_PT and pt_BR. For these two languages both halves are therefore equal and the label appears
// once. The 19 entries must stay in step with the labels array.
const QStringList portuguese{
    QStringLiteral("Data"),
    QStringLiteral("CLIENTE"),
    QStringLiteral("ARTIGOS / SERVI\u00c7OS"),
    QStringLiteral("RESUMO DE IMPOSTOS"),
    QStringLiteral("Qtd."),
    QStringLiteral("Pre\u00e7o"),
    QStringLiteral("IVA"),
    QStringLiteral("Valor"),
    QStringLiteral("Taxa"),
    QStringLiteral("Incid\u00eancia"),
    QStringLiteral("Lei"),
    QStringLiteral("Subtotal"),
    QStringLiteral("Impostos"),
    QStringLiteral("PAGAMENTO"),
    QStringLiteral("Forma"),
    QStringLiteral("Valor pago"),
    QStringLiteral("Troco"),
    QStringLiteral("Estado"),
    QStringLiteral("TOTAL EUR"),
};

// The texts of every label table, written out independently of the tables in the code.
const QMap<QString, QStringList>& labelTables() {
    // Built on the first call and then kept. Each list needs one text per entry of the labels
    // array, in the same order: adding a label in the middle means adding a text at that position
    // in every list, or all later texts shift against their keys. A list that is too short does
    // not crash the lookups below, since value(i) returns an empty string past the end.
    static const QMap<QString, QStringList> tables{
        {QStringLiteral("pt_PT"), portuguese},
        {QStringLiteral("pt_BR"), portuguese},
        {QStringLiteral("es_ES"),
         {QStringLiteral("Fecha"), QStringLiteral("CLIENTE"), QStringLiteral("ART\u00cdCULOS / SERVICIOS"),
          QStringLiteral("RESUMEN DE IMPUESTOS"), QStringLiteral("Cant."), QStringLiteral("Precio"),
          QStringLiteral("IVA"), QStringLiteral("Importe"), QStringLiteral("Tasa"),
          QStringLiteral("Base imponible"), QStringLiteral("Ley"), QStringLiteral("Subtotal"),
          QStringLiteral("Impuestos"), QStringLiteral("PAGO"), QStringLiteral("Forma"),
          QStringLiteral("Importe pagado"), QStringLiteral("Cambio"), QStringLiteral("Estado"),
          QStringLiteral("TOTAL EUR")}},
        {QStringLiteral("gl_ES"),
         {QStringLiteral("Data"), QStringLiteral("CLIENTE"), QStringLiteral("ARTIGOS / SERVIZOS"),
          QStringLiteral("RESUMO DE IMPOSTOS"), QStringLiteral("Cant."), QStringLiteral("Prezo"),
          QStringLiteral("IVE"), QStringLiteral("Importe"), QStringLiteral("Taxa"),
          QStringLiteral("Base impo\u00f1ible"), QStringLiteral("Lei"), QStringLiteral("Subtotal"),
          QStringLiteral("Impostos"), QStringLiteral("PAGAMENTO"), QStringLiteral("Forma"),
          QStringLiteral("Importe pagado"), QStringLiteral("Troco"), QStringLiteral("Estado"),
          QStringLiteral("TOTAL EUR")}},
        {QStringLiteral("ca_ES"),
         {QStringLiteral("Data"), QStringLiteral("CLIENT"), QStringLiteral("ARTICLES / SERVEIS"),
          QStringLiteral("RESUM D'IMPOSTOS"), QStringLiteral("Quant."), QStringLiteral("Preu"),
          QStringLiteral("IVA"), QStringLiteral("Import"), QStringLiteral("Taxa"),
          QStringLiteral("Base imposable"), QStringLiteral("Llei"), QStringLiteral("Subtotal"),
          QStringLiteral("Impostos"), QStringLiteral("PAGAMENT"), QStringLiteral("Forma"),
          QStringLiteral("Import pagat"), QStringLiteral("Canvi"), QStringLiteral("Estat"),
          QStringLiteral("TOTAL EUR")}},
        {QStringLiteral("eu_ES"),
         {QStringLiteral("Data"), QStringLiteral("BEZEROA"), QStringLiteral("ARTIKULUAK / ZERBITZUAK"),
          QStringLiteral("ZERGEN LABURPENA"), QStringLiteral("Kop."), QStringLiteral("Prezioa"),
          QStringLiteral("BEZa"), QStringLiteral("Zenbatekoa"), QStringLiteral("Tasa"),
          QStringLiteral("Zerga-oinarria"), QStringLiteral("Legea"), QStringLiteral("Azpitotala"),
          QStringLiteral("Zergak"), QStringLiteral("ORDAINKETA"), QStringLiteral("Modua"),
          QStringLiteral("Ordaindutako zenbatekoa"), QStringLiteral("Itzulkina"), QStringLiteral("Egoera"),
          QStringLiteral("GUZTIRA EUR")}},
        {QStringLiteral("en_GB"),
         {QStringLiteral("Date"), QStringLiteral("CUSTOMER"), QStringLiteral("ITEMS / SERVICES"),
          QStringLiteral("TAX SUMMARY"), QStringLiteral("Qty."), QStringLiteral("Price"),
          QStringLiteral("VAT"), QStringLiteral("Amount"), QStringLiteral("Rate"), QStringLiteral("Taxable"),
          QStringLiteral("Law"), QStringLiteral("Subtotal"), QStringLiteral("Taxes"),
          QStringLiteral("PAYMENT"), QStringLiteral("Method"), QStringLiteral("Paid amount"),
          QStringLiteral("Change"), QStringLiteral("Status"), QStringLiteral("TOTAL EUR")}},
        {QStringLiteral("fr_FR"),
         {QStringLiteral("Date"), QStringLiteral("CLIENT"), QStringLiteral("ARTICLES / SERVICES"),
          QStringLiteral("R\u00c9SUM\u00c9 TVA"), QStringLiteral("Qt\u00e9"), QStringLiteral("Prix"),
          QStringLiteral("TVA"), QStringLiteral("Montant"), QStringLiteral("Taux"), QStringLiteral("Base HT"),
          QStringLiteral("Loi"), QStringLiteral("Total HT"), QStringLiteral("TVA"),
          QStringLiteral("PAIEMENT"), QStringLiteral("Mode"), QStringLiteral("Montant pay\u00e9"),
          QStringLiteral("Monnaie rendue"), QStringLiteral("Statut"), QStringLiteral("TOTAL TTC")}},
        {QStringLiteral("it_IT"),
         {QStringLiteral("Data"), QStringLiteral("CLIENTE"), QStringLiteral("ARTICOLI / SERVIZI"),
          QStringLiteral("RIEPILOGO IMPOSTE"), QStringLiteral("Qt\u00e0"), QStringLiteral("Prezzo"),
          QStringLiteral("IVA"), QStringLiteral("Importo"), QStringLiteral("Aliquota"),
          QStringLiteral("Imponibile"), QStringLiteral("Legge"), QStringLiteral("Subtotale"),
          QStringLiteral("Imposte"), QStringLiteral("PAGAMENTO"), QStringLiteral("Metodo"),
          QStringLiteral("Importo pagato"), QStringLiteral("Resto"), QStringLiteral("Stato"),
          QStringLiteral("TOTALE EUR")}},
        {QStringLiteral("de_DE"),
         {QStringLiteral("Datum"), QStringLiteral("KUNDE"), QStringLiteral("ARTIKEL / DIENSTLEISTUNGEN"),
          QStringLiteral("STEUER\u00dcBERSICHT"), QStringLiteral("Menge"), QStringLiteral("Preis"),
          QStringLiteral("MwSt."), QStringLiteral("Betrag"), QStringLiteral("Satz"),
          QStringLiteral("Bemessungsgrundlage"), QStringLiteral("Gesetz"), QStringLiteral("Zwischensumme"),
          QStringLiteral("Steuern"), QStringLiteral("ZAHLUNG"), QStringLiteral("Art"),
          QStringLiteral("Bezahlt"), QStringLiteral("R\u00fcckgeld"), QStringLiteral("Status"),
          QStringLiteral("GESAMT EUR")}},
        {QStringLiteral("ga_IE"),
         {QStringLiteral("D\u00e1ta"), QStringLiteral("CUSTAIM\u00c9IR"),
          QStringLiteral("EARA\u00cd / SEIRBH\u00cdS\u00cd"), QStringLiteral("ACHOIMRE C\u00c1NACH"),
          QStringLiteral("Cain."), QStringLiteral("Praghas"), QStringLiteral("CBL"),
          QStringLiteral("M\u00e9id"), QStringLiteral("R\u00e1ta"), QStringLiteral("Inch\u00e1nach"),
          QStringLiteral("Dl\u00ed"), QStringLiteral("Fo-ioml\u00e1n"), QStringLiteral("C\u00e1nacha"),
          QStringLiteral("\u00cdOCA\u00cdOCHT"), QStringLiteral("Modh"), QStringLiteral("\u00cdoctha"),
          QStringLiteral("S\u00f3inse\u00e1il"), QStringLiteral("St\u00e1das"),
          QStringLiteral("IOML\u00c1N EUR")}},
        {QStringLiteral("nl_NL"),
         {QStringLiteral("Datum"), QStringLiteral("KLANT"), QStringLiteral("ARTIKELEN / DIENSTEN"),
          QStringLiteral("BTW-OVERZICHT"), QStringLiteral("Aantal"), QStringLiteral("Prijs"),
          QStringLiteral("BTW"), QStringLiteral("Bedrag"), QStringLiteral("Tarief"),
          QStringLiteral("Belastbaar"), QStringLiteral("Wet"), QStringLiteral("Subtotaal"),
          QStringLiteral("Belastingen"), QStringLiteral("BETALING"), QStringLiteral("Methode"),
          QStringLiteral("Betaald"), QStringLiteral("Wisselgeld"), QStringLiteral("Status"),
          QStringLiteral("TOTAAL EUR")}},
    };
    // The reference stays valid until the program ends because the map is static.
    return tables;
}

// The table each document language reads its texts from; empty for `none`.
QString tableOf(PosDocumentLanguage::Value language) {
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // out a new language that has no table here.
    switch (language) {
        case PosDocumentLanguage::none:
            return {};
        case PosDocumentLanguage::ptPt:
            return QStringLiteral("pt_PT");
        case PosDocumentLanguage::ptBr:
            return QStringLiteral("pt_BR");
        case PosDocumentLanguage::esEs:
            return QStringLiteral("es_ES");
        case PosDocumentLanguage::glEs:
            return QStringLiteral("gl_ES");
        case PosDocumentLanguage::caEs:
            return QStringLiteral("ca_ES");
        case PosDocumentLanguage::euEs:
            return QStringLiteral("eu_ES");
        // Regional variants share one table: French for Switzerland and Belgium expects the same
        // texts as French for France. The Italian, German, English and Dutch groups below work the
        // same way.
        case PosDocumentLanguage::frFr:
        case PosDocumentLanguage::frCh:
        case PosDocumentLanguage::frBe:
            return QStringLiteral("fr_FR");
        case PosDocumentLanguage::itIt:
        case PosDocumentLanguage::itCh:
            return QStringLiteral("it_IT");
        case PosDocumentLanguage::deDe:
        case PosDocumentLanguage::deCh:
        case PosDocumentLanguage::deAt:
            return QStringLiteral("de_DE");
        case PosDocumentLanguage::enGb:
        case PosDocumentLanguage::enUs:
            return QStringLiteral("en_GB");
        case PosDocumentLanguage::nlNl:
        case PosDocumentLanguage::nlBe:
            return QStringLiteral("nl_NL");
        case PosDocumentLanguage::gaIe:
            return QStringLiteral("ga_IE");
    }
    // Reached only by a value outside the cases above; it is then treated like `none`.
    return {};
}

PosInvoiceLabels labelsFor(PosDocumentLanguage language) { return PosInvoiceLabels{.language = language}; }

// Turns an absent text into a visible marker, so that in a list of strings it differs from a text
// that is present but empty.
QString describe(const std::optional<QString>& text) { return text ? *text : QStringLiteral("<none>"); }

}  // namespace

// Slots with a _data partner run once per row. unknownKeyHasNoText() and hasSecondDocumentTitle()
// have no partner, so they run once and loop over the languages themselves.
class TestPosInvoiceLabels : public QObject {
    Q_OBJECT

private slots:
    void invoiceTexts_data();
    void invoiceTexts();
    void getters_data();
    void getters();
    void namedLabels_data();
    void namedLabels();
    void unknownKeyHasNoText();
    void dual_data();
    void dual();
    void thermalTotal_data();
    void thermalTotal();
    void documentTitle_data();
    void documentTitle();
    void paymentStatusValue_data();
    void paymentStatusValue();
    void hasSecondDocumentTitle();
};

namespace {

// Shared by invoiceTexts_data() and getters_data(). It takes the languages from values(), so a new
// one gets a row in both without a change here. The row name shows which table is expected, for
// example "reads de_DE" for Austrian German, which makes a wrong mapping easy to spot in a failure
// message.
void addLanguageRows() {
    QTest::addColumn<PosDocumentLanguage>("language");
    for (PosDocumentLanguage language : PosDocumentLanguage::values()) {
        const QString table = tableOf(language.value());
        const QString name = language.name() + (table.isEmpty() ? QStringLiteral(": Portuguese only")
                                                                : QStringLiteral(" reads ") + table);
        // The pointer from qPrintable() lives only until the end of this statement, so it is used
        // directly in the call and not kept in a variable.
        QTest::newRow(qPrintable(name)) << language;
    }
}

}  // namespace

void TestPosInvoiceLabels::invoiceTexts_data() { addLanguageRows(); }

// Collects the texts for all keys before comparing, so the comparison covers the whole table of a
// language at once and a failure gives the index of the first difference, which is also the index
// in the labels array.
void TestPosInvoiceLabels::invoiceTexts() {
    QFETCH(PosDocumentLanguage, language);
    const PosInvoiceLabels texts = labelsFor(language);
    const QString table = tableOf(language.value());
    QStringList actual;
    QStringList expected;
    for (int i = 0; i < int(std::size(labels)); ++i) {
        actual << describe(texts.invoice(QString::fromLatin1(labels[i].key)));
        expected << (table.isEmpty() ? QStringLiteral("<none>") : labelTables().value(table).value(i));
    }
    QCOMPARE(actual, expected);
}

void TestPosInvoiceLabels::getters_data() { addLanguageRows(); }

// Works out the expected paired text with its own small version of the pairing rule instead of
// calling dual(), so an error in dual() cannot hide itself by appearing on both sides.
void TestPosInvoiceLabels::getters() {
    QFETCH(PosDocumentLanguage, language);
    const PosInvoiceLabels texts = labelsFor(language);
    const QString table = tableOf(language.value());
    QStringList actual;
    QStringList expected;
    for (int i = 0; i < int(std::size(labels)); ++i) {
        // The parentheses around the member-pointer access are required, because a function call
        // binds more tightly than `.*`.
        actual << (texts.*labels[i].getter)();
        const QString second = table.isEmpty() ? QString() : labelTables().value(table).value(i);
        // An empty second text or one equal in upper case leaves the Portuguese text alone. At
        // index 0 Galician "Data" equals "Data" and gives "Data", while French "Date" differs and
        // gives "Data / Date".
        const bool same = second.isEmpty() || second.toUpper() == portuguese.at(i).toUpper();
        expected << (same ? portuguese.at(i) : portuguese.at(i) + QStringLiteral(" / ") + second);
    }
    QCOMPARE(actual, expected);
}

// Complements getters(): the expected texts are literals here, so they do not depend on the tables
// or on the pairing rule above. The int column is an index into the labels array, so reordering
// that array means renumbering these rows.
void TestPosInvoiceLabels::namedLabels_data() {
    QTest::addColumn<PosDocumentLanguage>("language");
    QTest::addColumn<int>("label");
    QTest::addColumn<QString>("expected");

    // The explicit conversion is needed because the enumerator has the type Value, while the
    // column was declared as PosDocumentLanguage and Qt Test requires the streamed type to match.
    // Index 18 is the last label, the total; French has "TOTAL TTC" there.
    QTest::newRow("French total") << PosDocumentLanguage(PosDocumentLanguage::frFr) << 18
                                  << QStringLiteral("TOTAL EUR / TOTAL TTC");
    QTest::newRow("English VAT") << PosDocumentLanguage(PosDocumentLanguage::enGb) << 6
                                 << QStringLiteral("IVA / VAT");
    QTest::newRow("Galician customer: equal texts are not doubled")
        << PosDocumentLanguage(PosDocumentLanguage::glEs) << 1 << QStringLiteral("CLIENTE");
    QTest::newRow("Spanish subtotal: equal texts are not doubled")
        << PosDocumentLanguage(PosDocumentLanguage::esEs) << 11 << QStringLiteral("Subtotal");
    // Uses the Swiss variant, so the row also checks that itCh reads the it_IT table: index 8 is
    // "Taxa" in Portuguese and "Aliquota" in Italian.
    QTest::newRow("Italian rate") << PosDocumentLanguage(PosDocumentLanguage::itCh) << 8
                                  << QStringLiteral("Taxa / Aliquota");
    QTest::newRow("Portuguese (Portugal) alone")
        << PosDocumentLanguage(PosDocumentLanguage::ptPt) << 5 << QStringLiteral("Pre\u00e7o");
    QTest::newRow("no second language")
        << PosDocumentLanguage(PosDocumentLanguage::none) << 16 << QStringLiteral("Troco");
    QTest::newRow("German (Austria) reads the German texts")
        << PosDocumentLanguage(PosDocumentLanguage::deAt) << 16 << QStringLiteral("Troco / R\u00fcckgeld");
    QTest::newRow("English (United States) reads the British texts")
        << PosDocumentLanguage(PosDocumentLanguage::enUs) << 14 << QStringLiteral("Forma / Method");
}

void TestPosInvoiceLabels::namedLabels() {
    QFETCH(PosDocumentLanguage, language);
    QFETCH(int, label);
    QFETCH(QString, expected);
    QCOMPARE((labelsFor(language).*labels[label].getter)(), expected);
}

// Keys are matched exactly: "INVOICEDATE" differs from a known key only in letter case and still
// has no text. A null key is accepted and gives no text either. As there are no data rows, the
// language name passed to QVERIFY2 is what tells a failing language apart.
void TestPosInvoiceLabels::unknownKeyHasNoText() {
    for (PosDocumentLanguage language : PosDocumentLanguage::values()) {
        const PosInvoiceLabels texts = labelsFor(language);
        QVERIFY2(!texts.invoice(QStringLiteral("invoiceUnknown")), qPrintable(language.name()));
        QVERIFY2(!texts.invoice(QStringLiteral("INVOICEDATE")), qPrintable(language.name()));
        QVERIFY2(!texts.invoice(QString()), qPrintable(language.name()));
    }
}

// Covers the rule for joining two texts without any language table: the second text is trimmed,
// dropped if blank or equal to the first ignoring case, and otherwise added after " / ".
void TestPosInvoiceLabels::dual_data() {
    QTest::addColumn<QString>("primary");
    QTest::addColumn<QString>("second");  // "<none>" for none
    QTest::addColumn<QString>("expected");

    QTest::newRow("no second text") << QStringLiteral("Data") << QStringLiteral("<none>")
                                    << QStringLiteral("Data");
    QTest::newRow("empty second text") << QStringLiteral("Data") << QString() << QStringLiteral("Data");
    QTest::newRow("blank second text")
        << QStringLiteral("Data") << QStringLiteral("  ") << QStringLiteral("Data");
    QTest::newRow("equal ignoring case")
        << QStringLiteral("CLIENTE") << QStringLiteral(" cliente ") << QStringLiteral("CLIENTE");
    QTest::newRow("second text trimmed")
        << QStringLiteral("IVA") << QStringLiteral(" VAT ") << QStringLiteral("IVA / VAT");
    // The first text is never trimmed in the result: " Data " keeps its trailing blank, which
    // meets the blank of " / " and gives two blanks before the slash.
    QTest::newRow("primary kept as given")
        << QStringLiteral(" Data ") << QStringLiteral("Date") << QStringLiteral(" Data  / Date");
    // Case has to be folded for letters outside ASCII too. Were only A to Z folded, the accented
    // letters would differ and the text would appear twice.
    QTest::newRow("accented letters compared in upper case")
        << QStringLiteral("R\u00c9SUM\u00c9") << QStringLiteral("r\u00e9sum\u00e9")
        << QStringLiteral("R\u00c9SUM\u00c9");
}

void TestPosInvoiceLabels::dual() {
    QFETCH(QString, primary);
    QFETCH(QString, second);
    QFETCH(QString, expected);
    // A QString column cannot hold an absent value, so the marker is turned into nullopt here. An
    // empty string stays a present but empty text, which lets the rows reach both cases
    // separately.
    const std::optional<QString> secondText =
        second == u"<none>" ? std::nullopt : std::optional<QString>(second);
    QCOMPARE(PosInvoiceLabels::dual(primary, secondText), expected);
}

// The currency is dropped from both halves before they are compared. English "TOTAL EUR" becomes
// "TOTAL", equals the first half and appears once; German "GESAMT EUR" becomes "GESAMT" and is
// added. With the steps the other way round, a text could be judged different because of its
// currency alone.
void TestPosInvoiceLabels::thermalTotal_data() {
    QTest::addColumn<PosDocumentLanguage>("language");
    QTest::addColumn<QString>("expected");

    using L = PosDocumentLanguage;
    QTest::newRow("no second language") << L(L::none) << QStringLiteral("TOTAL");
    QTest::newRow("Portuguese") << L(L::ptPt) << QStringLiteral("TOTAL");
    QTest::newRow("English: TOTAL EUR without the currency is TOTAL")
        << L(L::enGb) << QStringLiteral("TOTAL");
    QTest::newRow("Spanish") << L(L::esEs) << QStringLiteral("TOTAL");
    // "TOTAL TTC" does not contain EUR, so it stays whole and only the Portuguese half gets
    // shorter.
    QTest::newRow("French has no currency to drop") << L(L::frFr) << QStringLiteral("TOTAL / TOTAL TTC");
    QTest::newRow("German") << L(L::deDe) << QStringLiteral("TOTAL / GESAMT");
    QTest::newRow("Basque") << L(L::euEs) << QStringLiteral("TOTAL / GUZTIRA");
    QTest::newRow("Italian") << L(L::itIt) << QStringLiteral("TOTAL / TOTALE");
    QTest::newRow("Dutch (Belgium)") << L(L::nlBe) << QStringLiteral("TOTAL / TOTAAL");
    QTest::newRow("Irish") << L(L::gaIe) << QStringLiteral("TOTAL / IOML\u00c1N");
}

void TestPosInvoiceLabels::thermalTotal() {
    QFETCH(PosDocumentLanguage, language);
    QFETCH(QString, expected);
    QCOMPARE(labelsFor(language).thermalTotal(), expected);
}

// Unlike the labels, a title is not paired: the simplified-invoice title is replaced by the text
// of the second language alone, and by an empty text for `none`. Titles other than that one pass
// through.
void TestPosInvoiceLabels::documentTitle_data() {
    QTest::addColumn<PosDocumentLanguage>("language");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("expected");

    const QString simplified = QStringLiteral("FATURA SIMPLIFICADA");
    const QString coupon = QStringLiteral("Coupon");
    const QString english = QStringLiteral("Simplified Invoice - Coupon");
    using L = PosDocumentLanguage;
    // Holds one entry per language, with regional variants written out separately. The choice does
    // not follow the label tables: French, German and Dutch share the title "Coupon" although
    // their labels differ. Portuguese also changes the input, from upper case to "Fatura
    // Simplificada".
    const QList<std::pair<L, QString>> titles{
        {L(L::none), QString()},
        {L(L::ptPt), QStringLiteral("Fatura Simplificada")},
        {L(L::ptBr), QStringLiteral("Fatura Simplificada")},
        {L(L::esEs), QStringLiteral("Venta")},
        {L(L::glEs), QStringLiteral("Factura simplificada")},
        {L(L::caEs), QStringLiteral("Factura simplificada")},
        {L(L::euEs), QStringLiteral("Faktura sinplifikatua")},
        {L(L::frFr), coupon},
        {L(L::itIt), QStringLiteral("Fattura d'acconto Semplificata")},
        {L(L::deDe), coupon},
        {L(L::enGb), english},
        {L(L::enUs), english},
        {L(L::itCh), QStringLiteral("Fattura d'acconto Semplificata")},
        {L(L::deCh), coupon},
        {L(L::frCh), coupon},
        {L(L::nlNl), coupon},
        {L(L::frBe), coupon},
        {L(L::nlBe), coupon},
        {L(L::gaIe), english},
        {L(L::deAt), coupon},
    };
    // Stops a new language from going unnoticed: the sizes then differ and the check fails before
    // any row is added, until the list above gets an entry for it.
    QCOMPARE(titles.size(), PosDocumentLanguage::values().size());
    for (const auto& [language, text] : titles)
        QTest::newRow(qPrintable(QStringLiteral("simplified invoice in ") + language.name()))
            << language << simplified << text;

    // Blanks and letter case are ignored when the title is recognised, and as the whole text is
    // replaced, the outer blanks do not come back.
    QTest::newRow("any letter case and blanks")
        << L(L::esEs) << QStringLiteral("  Fatura Simplificada ") << QStringLiteral("Venta");
    QTest::newRow("other title unchanged")
        << L(L::esEs) << QStringLiteral("FACTURA RECIBO") << QStringLiteral("FACTURA RECIBO");
    // `none` empties only the simplified-invoice title; a title that is not recognised is returned
    // even without a second language.
    QTest::newRow("other title unchanged without a second language")
        << L(L::none) << QStringLiteral("FACTURA RECIBO") << QStringLiteral("FACTURA RECIBO");
    // Trimming serves the match only. A title that does not match is returned with its outer
    // blanks.
    QTest::newRow("other title kept with its blanks")
        << L(L::deDe) << QStringLiteral(" Nota de cr\u00e9dito ") << QStringLiteral(" Nota de cr\u00e9dito ");
}

void TestPosInvoiceLabels::documentTitle() {
    QFETCH(PosDocumentLanguage, language);
    QFETCH(QString, title);
    QFETCH(QString, expected);
    QCOMPARE(labelsFor(language).documentTitle(title), expected);
}

// Two statuses have translations, fully paid and partly paid, and they are paired in the same way
// as the labels. The rows for regional variants, such as Belgian French or Swiss Italian, check
// that they get the texts of the shared language.
void TestPosInvoiceLabels::paymentStatusValue_data() {
    QTest::addColumn<PosDocumentLanguage>("language");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("expected");

    using L = PosDocumentLanguage;
    const QString full = QStringLiteral("Totalmente pago");
    const QString partial = QStringLiteral("Pagamento parcial");
    QTest::newRow("German, fully paid")
        << L(L::deDe) << full << QStringLiteral("Totalmente pago / Vollst\u00e4ndig bezahlt");
    QTest::newRow("Portuguese, fully paid") << L(L::ptPt) << full << full;
    QTest::newRow("Brazilian Portuguese, partly paid") << L(L::ptBr) << partial << partial;
    QTest::newRow("no second language") << L(L::none) << full << full;
    // "Pago" is also the last word of "Totalmente pago", yet gets no translation: the status has
    // to match as a whole.
    QTest::newRow("other status unchanged") << L(L::deDe) << QStringLiteral("Pago") << QStringLiteral("Pago");
    // The status is trimmed and its case ignored for the lookup, but the result starts with the
    // text as given. Its trailing blank and the blank of " / " together make the two blanks before
    // the slash.
    QTest::newRow("status matched trimmed and in any case")
        << L(L::enGb) << QStringLiteral(" TOTALMENTE PAGO ")
        << QStringLiteral(" TOTALMENTE PAGO  / Fully paid");
    QTest::newRow("English (United States), partly paid")
        << L(L::enUs) << partial << QStringLiteral("Pagamento parcial / Partially paid");
    QTest::newRow("Spanish") << L(L::esEs) << partial << QStringLiteral("Pagamento parcial / Pago parcial");
    // The Galician text for partly paid equals the Portuguese one, so it appears once; the next
    // row shows that fully paid differs and is paired.
    QTest::newRow("Galician: equal texts are not doubled") << L(L::glEs) << partial << partial;
    QTest::newRow("Galician, fully paid")
        << L(L::glEs) << full << QStringLiteral("Totalmente pago / Totalmente pagado");
    QTest::newRow("Catalan") << L(L::caEs) << full << QStringLiteral("Totalmente pago / Totalment pagat");
    QTest::newRow("Basque") << L(L::euEs) << partial
                            << QStringLiteral("Pagamento parcial / Partzialki ordainduta");
    QTest::newRow("French (Belgium)")
        << L(L::frBe) << full << QStringLiteral("Totalmente pago / Enti\u00e8rement pay\u00e9");
    QTest::newRow("Italian (Switzerland)")
        << L(L::itCh) << partial << QStringLiteral("Pagamento parcial / Pagamento parziale");
    QTest::newRow("Dutch") << L(L::nlNl) << full << QStringLiteral("Totalmente pago / Volledig betaald");
    QTest::newRow("German (Austria), partly paid")
        << L(L::deAt) << partial << QStringLiteral("Pagamento parcial / Teilweise bezahlt");
    QTest::newRow("Irish") << L(L::gaIe) << partial
                           << QStringLiteral("Pagamento parcial / \u00cdoctha go p\u00e1irteach");
    QTest::newRow("Irish, fully paid")
        << L(L::gaIe) << full << QStringLiteral("Totalmente pago / \u00cdoctha go hioml\u00e1n");
}

void TestPosInvoiceLabels::paymentStatusValue() {
    QFETCH(PosDocumentLanguage, language);
    QFETCH(QString, status);
    QFETCH(QString, expected);
    QCOMPARE(labelsFor(language).paymentStatusValue(status), expected);
}

void TestPosInvoiceLabels::hasSecondDocumentTitle() {
    // Portuguese counts as having a second title although its labels are shown once. This agrees
    // with documentTitle(), which gives an empty simplified-invoice title for `none` alone.
    for (PosDocumentLanguage language : PosDocumentLanguage::values())
        QCOMPARE(labelsFor(language).hasSecondDocumentTitle(), language.value() != PosDocumentLanguage::none);
}

QTEST_MAIN(TestPosInvoiceLabels)
#include "tst_pos_invoice_labels.moc"
