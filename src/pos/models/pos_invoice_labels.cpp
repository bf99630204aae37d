/*
 * Turns label positions into printed texts by joining the Portuguese text with that of the second
 * language. Each label method hands its LabelIndex to labelOf, which takes the Portuguese side
 * from the first table, asks invoice() for the other and lets dual() join them or drop a repeat.
 * invoice() looks for a table by full locale key and falls back on the language code. Titles and
 * payment statuses have tables of their own. The tables are constants, so the methods share no
 * changing state.
 */
#include "pos/models/pos_invoice_labels.h"

#include <iterator>
#include <utility>

namespace {

// The label keys, in the order of the table columns below.
constexpr const char16_t* labelKeys[] = {
    u"invoiceDate",   u"invoiceCustomer",      u"invoiceItemsServices", u"invoiceTaxSummary",
    u"invoiceQty",    u"invoicePrice",         u"invoiceVat",           u"invoiceAmount",
    u"invoiceRate",   u"invoiceTaxable",       u"invoiceLaw",           u"invoiceSubtotal",
    u"invoiceTaxes",  u"invoicePayment",       u"invoicePaymentMethod", u"invoicePaidAmount",
    u"invoiceChange", u"invoicePaymentStatus", u"invoiceTotalEur",
};
// Sizes the texts array of each table, so a key added to labelKeys widens every table at once and
// the check below stops the build until each one has its text.
constexpr int labelCount = int(std::size(labelKeys));

// Positions in labelKeys and in the texts of each table; all these orders must stay the same. A
// swapped pair still compiles and prints the wrong label.
enum LabelIndex {
    Date,
    Customer,
    ItemsServices,
    TaxSummary,
    Qty,
    Price,
    Vat,
    Amount,
    Rate,
    Taxable,
    Law,
    Subtotal,
    Taxes,
    Payment,
    PaymentMethod,
    PaidAmount,
    Change,
    PaymentStatus,
    TotalEur,
};

// texts[i] is the text for labelKeys[i]. A row with too few texts is filled up with null pointers
// at its end, which everyTableComplete rejects.
struct LabelTable {
    const char16_t* localeKey;
    const char16_t* texts[labelCount];
};

// Shared by both Portuguese rows so that they cannot drift apart. With either as the second
// language the two sides of a label are equal, and dual() prints the text once.
#define PT_TEXTS                                                                                           \
    {                                                                                                      \
        u"Data", u"CLIENTE", u"ARTIGOS / SERVI\u00c7OS", u"RESUMO DE IMPOSTOS", u"Qtd.", u"Pre\u00e7o",    \
            u"IVA", u"Valor", u"Taxa", u"Incid\u00eancia", u"Lei", u"Subtotal", u"Impostos", u"PAGAMENTO", \
            u"Forma", u"Valor pago", u"Troco", u"Estado", u"TOTAL EUR"                                     \
    }

// The first row must stay pt_PT, because labelOf reads labelTables[0] as the Portuguese side of
// each label.
constexpr LabelTable labelTables[] = {
    {u"pt_PT", PT_TEXTS},
    {u"pt_BR", PT_TEXTS},
    {u"es_ES",
     {u"Fecha", u"CLIENTE", u"ART\u00cdCULOS / SERVICIOS", u"RESUMEN DE IMPUESTOS", u"Cant.", u"Precio",
      u"IVA", u"Importe", u"Tasa", u"Base imponible", u"Ley", u"Subtotal", u"Impuestos", u"PAGO", u"Forma",
      u"Importe pagado", u"Cambio", u"Estado", u"TOTAL EUR"}},
    {u"gl_ES",
     {u"Data", u"CLIENTE", u"ARTIGOS / SERVIZOS", u"RESUMO DE IMPOSTOS", u"Cant.", u"Prezo", u"IVE",
      u"Importe", u"Taxa", u"Base impo\u00f1ible", u"Lei", u"Subtotal", u"Impostos", u"PAGAMENTO", u"Forma",
      u"Importe pagado", u"Troco", u"Estado", u"TOTAL EUR"}},
    {u"ca_ES",
     {u"Data", u"CLIENT", u"ARTICLES / SERVEIS", u"RESUM D'IMPOSTOS", u"Quant.", u"Preu", u"IVA", u"Import",
      u"Taxa", u"Base imposable", u"Llei", u"Subtotal", u"Impostos", u"PAGAMENT", u"Forma", u"Import pagat",
      u"Canvi", u"Estat", u"TOTAL EUR"}},
    {u"eu_ES",
     {u"Data", u"BEZEROA", u"ARTIKULUAK / ZERBITZUAK", u"ZERGEN LABURPENA", u"Kop.", u"Prezioa", u"BEZa",
      u"Zenbatekoa", u"Tasa", u"Zerga-oinarria", u"Legea", u"Azpitotala", u"Zergak", u"ORDAINKETA", u"Modua",
      u"Ordaindutako zenbatekoa", u"Itzulkina", u"Egoera", u"GUZTIRA EUR"}},
    {u"en_GB",
     {u"Date", u"CUSTOMER", u"ITEMS / SERVICES", u"TAX SUMMARY", u"Qty.", u"Price", u"VAT", u"Amount",
      u"Rate", u"Taxable", u"Law", u"Subtotal", u"Taxes", u"PAYMENT", u"Method", u"Paid amount", u"Change",
      u"Status", u"TOTAL EUR"}},
    {u"fr_FR",
     {u"Date", u"CLIENT", u"ARTICLES / SERVICES", u"R\u00c9SUM\u00c9 TVA", u"Qt\u00e9", u"Prix", u"TVA",
      u"Montant", u"Taux", u"Base HT", u"Loi", u"Total HT", u"TVA", u"PAIEMENT", u"Mode",
      u"Montant pay\u00e9", u"Monnaie rendue", u"Statut", u"TOTAL TTC"}},
    {u"it_IT",
     {u"Data", u"CLIENTE", u"ARTICOLI / SERVIZI", u"RIEPILOGO IMPOSTE", u"Qt\u00e0", u"Prezzo", u"IVA",
      u"Importo", u"Aliquota", u"Imponibile", u"Legge", u"Subtotale", u"Imposte", u"PAGAMENTO", u"Metodo",
      u"Importo pagato", u"Resto", u"Stato", u"TOTALE EUR"}},
    {u"de_DE",
     {u"Datum", u"KUNDE", u"ARTIKEL / DIENSTLEISTUNGEN", u"STEUER\u00dcBERSICHT", u"Menge", u"Preis",
      u"MwSt.", u"Betrag", u"Satz", u"Bemessungsgrundlage", u"Gesetz", u"Zwischensumme", u"Steuern",
      u"ZAHLUNG", u"Art", u"Bezahlt", u"R\u00fcckgeld", u"Status", u"GESAMT EUR"}},
    {u"ga_IE",
     {u"D\u00e1ta", u"CUSTAIM\u00c9IR", u"EARA\u00cd / SEIRBH\u00cdS\u00cd", u"ACHOIMRE C\u00c1NACH",
      u"Cain.", u"Praghas", u"CBL", u"M\u00e9id", u"R\u00e1ta", u"Inch\u00e1nach", u"Dl\u00ed",
      u"Fo-ioml\u00e1n", u"C\u00e1nacha", u"\u00cdOCA\u00cdOCHT", u"Modh", u"\u00cdoctha",
      u"S\u00f3inse\u00e1il", u"St\u00e1das", u"IOML\u00c1N EUR"}},
    {u"nl_NL",
     {u"Datum", u"KLANT", u"ARTIKELEN / DIENSTEN", u"BTW-OVERZICHT", u"Aantal", u"Prijs", u"BTW", u"Bedrag",
      u"Tarief", u"Belastbaar", u"Wet", u"Subtotaal", u"Belastingen", u"BETALING", u"Methode", u"Betaald",
      u"Wisselgeld", u"Status", u"TOTAAL EUR"}},
};

#undef PT_TEXTS

// Finds the null pointers left by a short row. It proves that a text is there, not that it stands
// in the right place.
constexpr bool everyTableComplete() {
    for (const LabelTable& table : labelTables) {
        for (const char16_t* t : table.texts) {
            if (t == nullptr)
                return false;
        }
    }
    return true;
}
// invoice() relies on this when it indexes a table without testing the text for null.
static_assert(everyTableComplete(), "every label table holds every key");

// The table of each language code, for a locale that has no table of its own.
constexpr std::pair<const char16_t*, const char16_t*> languageTables[] = {
    {u"pt", u"pt_PT"}, {u"es", u"es_ES"}, {u"gl", u"gl_ES"}, {u"ca", u"ca_ES"},
    {u"eu", u"eu_ES"}, {u"en", u"en_GB"}, {u"fr", u"fr_FR"}, {u"it", u"it_IT"},
    {u"de", u"de_DE"}, {u"ga", u"ga_IE"}, {u"nl", u"nl_NL"},
};

// Matched on the language part of the locale alone, so one row serves every country of a language.
struct StatusTexts {
    const char16_t* language;
    const char16_t* fullyPaid;
    const char16_t* partlyPaid;
};

// The English row must stay second, because paymentStatusValue takes statusTexts[1] as its
// default.
constexpr StatusTexts statusTexts[] = {
    {u"pt", u"Totalmente pago", u"Pagamento parcial"},
    {u"en", u"Fully paid", u"Partially paid"},
    {u"es", u"Totalmente pagado", u"Pago parcial"},
    {u"gl", u"Totalmente pagado", u"Pagamento parcial"},
    {u"ca", u"Totalment pagat", u"Pagament parcial"},
    {u"eu", u"Guztiz ordainduta", u"Partzialki ordainduta"},
    {u"fr", u"Enti\u00e8rement pay\u00e9", u"Paiement partiel"},
    {u"it", u"Interamente pagato", u"Pagamento parziale"},
    {u"nl", u"Volledig betaald", u"Gedeeltelijk betaald"},
    {u"de", u"Vollst\u00e4ndig bezahlt", u"Teilweise bezahlt"},
    {u"ga", u"\u00cdoctha go hioml\u00e1n", u"\u00cdoctha go p\u00e1irteach"},
};

// The code is the document language's own code, not a locale key or a locale's language.
struct TitleText {
    const char16_t* code;
    const char16_t* text;
};

// documentTitle compares these codes exactly, so letter case counts. Several codes may share one
// text, but each code should appear once, since the first match wins.
constexpr TitleText simplifiedInvoiceTitles[] = {
    {u"BR", u"Fatura Simplificada"},
    {u"PT", u"Fatura Simplificada"},
    {u"ES", u"Venta"},
    {u"GL", u"Factura simplificada"},
    {u"CA", u"Factura simplificada"},
    {u"EU", u"Faktura sinplifikatua"},
    {u"GB", u"Simplified Invoice - Coupon"},
    {u"GA", u"Simplified Invoice - Coupon"},
    {u"FR", u"Coupon"},
    {u"DE", u"Coupon"},
    {u"NL", u"Coupon"},
    {u"IT", u"Fattura d'acconto Semplificata"},
};

// No length is passed, so the text is read up to its closing zero.
QString text(const char16_t* s) { return QString::fromUtf16(s); }

// Matches the whole key with letter case, so "pt_PT" is found and "pt" is not. The pointer leads
// into a constant table and stays valid; null tells invoice() to try the language code.
const LabelTable* tableNamed(QStringView localeKey) {
    for (const LabelTable& table : labelTables) {
        if (localeKey == QStringView(table.localeKey))
            return &table;
    }
    return nullptr;
}

// Gives -1 for an unknown key, which must be tested before the result is used as an index.
int keyIndex(QStringView key) {
    for (int i = 0; i < labelCount; ++i) {
        if (key == QStringView(labelKeys[i]))
            return i;
    }
    return -1;
}

}  // namespace

// The comparison keeps a label such as "CLIENTE", the same in Portuguese and Spanish, from being
// printed twice. Only the second text is trimmed; primary is compared and returned just as it
// came.
QString PosInvoiceLabels::dual(const QString& primary, const std::optional<QString>& second) {
    if (!second)
        return primary;
    const QString trimmed = second->trimmed();
    if (trimmed.isEmpty() || trimmed.toUpper() == primary.toUpper())
        return primary;
    return primary + QStringLiteral(" / ") + trimmed;
}

std::optional<QString> PosInvoiceLabels::invoice(const QString& key) const {
    const std::optional<QString> localeKey = language.localeKey();
    if (!localeKey)
        return std::nullopt;
    const int index = keyIndex(key);
    if (index < 0)
        return std::nullopt;
    // Every table holds every key, so the table found answers.
    if (const LabelTable* own = tableNamed(*localeKey))
        return text(own->texts[index]);
    // Reached only when the locale has no table of its own. Language "fr" then leads to fr_FR,
    // while a language that is not listed keeps pt_PT, so its labels come out in Portuguese alone.
    const QString languageCode = language.locale()->language;
    const char16_t* fallback = u"pt_PT";
    for (const auto& [code, table] : languageTables) {
        if (languageCode == QStringView(code))
            fallback = table;
    }
    // The table is used without a null test, so each name in languageTables, and the pt_PT
    // default, must have a row in labelTables.
    return text(tableNamed(fallback)->texts[index]);
}

namespace {

// With German chosen, Date takes "Data" from the first table and "Datum" from invoice(), giving
// "Data / Datum". Without a second language invoice() gives nothing and "Data" stands alone.
QString labelOf(const PosInvoiceLabels& labels, int index) {
    const QString key = text(labelKeys[index]);
    return PosInvoiceLabels::dual(text(labelTables[0].texts[index]), labels.invoice(key));
}

}  // namespace

QString PosInvoiceLabels::date() const { return labelOf(*this, Date); }
QString PosInvoiceLabels::customerSection() const { return labelOf(*this, Customer); }
QString PosInvoiceLabels::itemsSection() const { return labelOf(*this, ItemsServices); }
QString PosInvoiceLabels::taxSummarySection() const { return labelOf(*this, TaxSummary); }
QString PosInvoiceLabels::quantity() const { return labelOf(*this, Qty); }
QString PosInvoiceLabels::price() const { return labelOf(*this, Price); }
QString PosInvoiceLabels::vat() const { return labelOf(*this, Vat); }
QString PosInvoiceLabels::amount() const { return labelOf(*this, Amount); }
QString PosInvoiceLabels::rate() const { return labelOf(*this, Rate); }
QString PosInvoiceLabels::taxable() const { return labelOf(*this, Taxable); }
QString PosInvoiceLabels::law() const { return labelOf(*this, Law); }
QString PosInvoiceLabels::subtotal() const { return labelOf(*this, Subtotal); }
QString PosInvoiceLabels::taxes() const { return labelOf(*this, Taxes); }
QString PosInvoiceLabels::paymentSection() const { return labelOf(*this, Payment); }
QString PosInvoiceLabels::paymentMethod() const { return labelOf(*this, PaymentMethod); }
QString PosInvoiceLabels::paidAmount() const { return labelOf(*this, PaidAmount); }
QString PosInvoiceLabels::change() const { return labelOf(*this, Change); }
QString PosInvoiceLabels::paymentStatus() const { return labelOf(*this, PaymentStatus); }
QString PosInvoiceLabels::total() const { return labelOf(*this, TotalEur); }

// Starts from the second text alone and not from total(), which already holds both languages
// joined. Without a second language the text stays empty and dual() returns just "TOTAL".
QString PosInvoiceLabels::thermalTotal() const {
    QString second;
    if (const std::optional<QString> total = invoice(QStringLiteral("invoiceTotalEur")))
        second = total->trimmed();
    // The four characters are the blank and "EUR": "GESAMT EUR" becomes "GESAMT", and "TOTAL EUR"
    // becomes "TOTAL", which dual() drops as a repeat. The French "TOTAL TTC" has no such ending
    // and stays whole.
    if (second.toUpper().endsWith(QStringLiteral(" EUR")))
        second = second.chopped(4).trimmed();
    return dual(QStringLiteral("TOTAL"), second);
}

// Blanks around the title and its letter case are ignored for the match only. Unlike the labels,
// the result is not joined with the Portuguese text; it is empty when there is no code or the
// table lacks it.
QString PosInvoiceLabels::documentTitle(const QString& title) const {
    if (title.trimmed().toUpper() != u"FATURA SIMPLIFICADA")
        return title;
    const std::optional<QString> code = language.code();
    if (!code)
        return {};
    for (const TitleText& entry : simplifiedInvoiceTitles) {
        if (*code == QStringView(entry.code))
            return text(entry.text);
    }
    return {};
}

// The match ignores letter case and outer blanks, but the Portuguese side of the result is the
// status as it was passed in.
QString PosInvoiceLabels::paymentStatusValue(const QString& status) const {
    const std::optional<LocaleId> locale = language.locale();
    if (!locale)
        return status;
    const QString wanted = status.trimmed().toLower();
    const bool fullyPaid = wanted == u"totalmente pago";
    if (!fullyPaid && wanted != u"pagamento parcial")
        return status;
    // With German, "Totalmente pago" gives "Totalmente pago / Vollständig bezahlt". With
    // Portuguese both sides are equal, so dual() returns the status alone.
    const StatusTexts* texts = &statusTexts[1];  // English unless the language has its own
    for (const StatusTexts& entry : statusTexts) {
        if (locale->language == QStringView(entry.language))
            texts = &entry;
    }
    return dual(status, text(fullyPaid ? texts->fullyPaid : texts->partlyPaid));
}

// Looks at the chosen value alone and does not ask documentTitle whether it has a text for it.
bool PosInvoiceLabels::hasSecondDocumentTitle() const {
    return language.value() != PosDocumentLanguage::none;
}
