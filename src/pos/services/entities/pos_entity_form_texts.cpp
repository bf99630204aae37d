/*
 * Turns a key of the entity form into the text shown for it, trying one source after another. The
 * form's own table is asked first in the wanted language and then in English; after that the key
 * is translated to its name in the POS text tables, and a key known to none of them comes back
 * unchanged. The overload without a language takes both the language and the POS texts from the
 * running interface and hands over to the full one, so the order of the sources is decided in one
 * place.
 */
#include "pos/services/entities/pos_entity_form_texts.h"

#include <QHash>
#include <QStringList>

#include "pos/services/texts/pos_text.h"

namespace {

using Table = QHash<QString, QHash<QString, QString>>;

// The lambda runs once, at the first call; later calls get a reference to the same constant table,
// so the entries found in it stay valid for the life of the program.
const Table& table() {
    static const Table texts = [] {
        // The order here is the column order of every row below: "gl" has index 2, so it takes the
        // third text of "prices", "Prezos". A new language needs its text at the same position in
        // each row, because the loop reads texts[i] up to the length of this list.
        const QStringList languages{QStringLiteral("pt"), QStringLiteral("es"), QStringLiteral("gl"),
                                    QStringLiteral("ca"), QStringLiteral("eu"), QStringLiteral("fr"),
                                    QStringLiteral("it"), QStringLiteral("nl"), QStringLiteral("de"),
                                    QStringLiteral("ga"), QStringLiteral("en")};
        const QList<std::pair<const char*, QList<const char*>>> rows{
            {"record", {"Ficha", "Ficha", "Ficha", "Fitxa", "Fitxa", "Fiche", "Scheda", "Fiche", "Details",
                        "Sonraí", "Details"}},
            {"contacts", {"Contactos", "Contactos", "Contactos", "Contactes", "Kontaktuak", "Contacts", "Contatti",
                          "Contacten", "Kontakte", "Teagmhálacha", "Contacts"}},
            {"addresses", {"Moradas", "Direcciones", "Enderezos", "Adreces", "Helbideak", "Adresses", "Indirizzi",
                           "Adressen", "Adressen", "Seoltaí", "Addresses"}},
            {"brandModel", {"Marca / Modelo", "Marca / Modelo", "Marca / Modelo", "Marca / Model",
                            "Marka / Modeloa", "Marque / Modèle", "Marca / Modello", "Merk / Model",
                            "Marke / Modell", "Branda / Samhail", "Brand / Model"}},
            {"prices", {"Preços", "Precios", "Prezos", "Preus", "Prezioak", "Prix", "Prezzi", "Prijzen", "Preise",
                        "Praghsanna", "Prices"}},
            {"maps", {"Mapas", "Mapas", "Mapas", "Mapes", "Mapak", "Cartes", "Mappe", "Kaarten", "Karten",
                      "Léarscáileanna", "Maps"}},
            {"newContact", {"Novo contacto", "Nuevo contacto", "Novo contacto", "Nou contacte", "Kontaktu berria",
                            "Nouveau contact", "Nuovo contatto", "Nieuw contact", "Neuer Kontakt",
                            "Teagmháil nua", "New contact"}},
            {"newAddress", {"Nova morada", "Nueva dirección", "Novo enderezo", "Nova adreça", "Helbide berria",
                            "Nouvelle adresse", "Nuovo indirizzo", "Nieuw adres", "Neue Adresse",
                            "Seoladh nua", "New address"}},
            {"editMaps", {"Editar mapas", "Editar mapas", "Editar mapas", "Editar mapes", "Mapak editatu",
                          "Modifier les cartes", "Modifica mappe", "Kaarten bewerken", "Karten bearbeiten",
                          "Cuir léarscáileanna in eagar", "Edit maps"}},
        };
        // The rows are written key by key but looked up by language first, so the loop turns them
        // round: column 8 of "maps" ends up as made["de"]["maps"] = "Karten". Keys are plain
        // ASCII, whereas the texts carry accents and must be decoded as UTF-8.
        Table made;
        for (const auto& [key, texts] : rows) {
            for (qsizetype i = 0; i < languages.size(); ++i)
                made[languages[i]].insert(QString::fromLatin1(key), QString::fromUtf8(texts[i]));
        }
        return made;
    }();
    return texts;
}

// The keys of the POS text tables, under the key that the tables use.
QString posTextKey(const QString& key) {
    static const QStringList same{
        QStringLiteral("entity"), QStringLiteral("active"), QStringLiteral("private"), QStringLiteral("type"),
        QStringLiteral("customer"), QStringLiteral("supplier"), QStringLiteral("name"),
        QStringLiteral("shortName"), QStringLiteral("color"), QStringLiteral("country"),
        QStringLiteral("activity"), QStringLiteral("contact"), QStringLiteral("phone"), QStringLiteral("mobile"),
        QStringLiteral("address"), QStringLiteral("number"), QStringLiteral("addressComplement"),
        QStringLiteral("locality"), QStringLiteral("state"), QStringLiteral("city"), QStringLiteral("zipCode"),
        QStringLiteral("zipDescription"), QStringLiteral("priceType"), QStringLiteral("discount1"),
        QStringLiteral("discount2"), QStringLiteral("paymentTerm"), QStringLiteral("creditLimit"),
        QStringLiteral("notes"), QStringLiteral("back"), QStringLiteral("createEntity"),
        QStringLiteral("editEntity"), QStringLiteral("createCustomer"), QStringLiteral("editCustomer")};
    if (same.contains(key))
        return key;
    // These two keys go by another name in the POS tables, so they can't be in the list above,
    // which hands a key back as it is.
    if (key == u"companyVat")
        return QStringLiteral("vat");
    if (key == u"none")
        return QStringLiteral("noResults");
    // The empty string tells text() that the POS tables have no such key; it then shows the key
    // itself.
    return {};
}

}  // namespace

namespace PosEntityFormTexts {

QString text(const QString& language, const QString& key, const PosText& posText) {
    // The table's codes are lower case, so "PT" finds "pt". The match is exact otherwise: a code
    // with a region, such as "pt-br", finds nothing and gets the English texts.
    const QString code = language.toLower();
    const auto found = table().constFind(code);
    if (found != table().constEnd() && found->contains(key))
        return found->value(key);
    // Reached with a language outside the table, or with a key that the table doesn't hold; in the
    // second case this look-up fails too and the POS tables decide.
    const QHash<QString, QString> english = table().value(QStringLiteral("en"));
    if (english.contains(key))
        return english.value(key);
    const QString posKey = posTextKey(key);
    return posKey.isEmpty() ? key : posText.ui(posKey);
}

QString text(const QString& key) {
    const PosText posText = PosText::of();
    // One PosText supplies both the language and the labels, so the form's own texts and the POS
    // texts follow the same locale.
    return text(posText.locale().language, key, posText);
}

}  // namespace PosEntityFormTexts
