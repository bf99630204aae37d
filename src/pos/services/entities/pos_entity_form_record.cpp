/*
 * Holds the tables and rules behind the customer record form. The keys() table drives both
 * directions: initialValue reads a back-office row through its aliases, and values builds the
 * record to send, adding the copies. fields() describes the editable inputs, while the look-up
 * specs name the lists whose rows parseLookup turns into entries and withCurrent completes with
 * the record's own code. The remaining functions edit the VIES lines in the notes and split long
 * postal codes. The fixed tables are built on first use and then shared by reference.
 */
#include "pos/services/entities/pos_entity_form_record.h"

#include "pos/services/entities/pos_entity_form_texts.h"
#include "services/entities/entity_tax_id_service.h"

namespace {

// viesNote writes this prefix and withoutViesNotes recognises lines by it, so changing it would
// leave notes already stored under the old wording impossible to remove.
const QString kViesPrefix = QStringLiteral("IVA intracomunitário (VIES):");

// Leaving out `copy` gives an empty string, meaning that the key has no copy. Names are read as
// Latin-1.
PosEntityRecordKey key(const char* name, QStringList readFrom, const char* copy = "") {
    return {QString::fromLatin1(name), std::move(readFrom), QString::fromLatin1(copy)};
}

QStringList names(std::initializer_list<const char*> list) {
    QStringList made;
    for (const char* name : list)
        made.append(QString::fromLatin1(name));
    return made;
}

const QStringList& descriptions() {
    static const QStringList list = names({"Descricao", "Description", "Nome", "Name"});
    return list;
}

// Blank values count as missing here, and the text returned is trimmed. initialValue follows
// looser rules and does not use this helper.
QString first(const Row& row, const QStringList& keys) {
    for (const QString& key : keys) {
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

}  // namespace

namespace PosEntityFormRecord {

// The order inside each alias list is the reading priority. A copy named here is written only if
// values() also lists the key in `copied`.
const QList<PosEntityRecordKey>& keys() {
    static const QList<PosEntityRecordKey> list{
        key("Entidade", names({"Entidade", "Codigo", "Entity"})),
        key("Nome", names({"Nome", "Descricao", "Name"}), "Name"),
        key("Alias", names({"Alias"})),
        key("Contribuinte", names({"Contribuinte", "VatNumber", "NIF"}), "VatNumber"),
        key("Pais", names({"Pais", "Country"}), "Country"),
        key("Actividade", names({"Actividade", "Activity"}), "Activity"),
        key("Tipo_Preco", names({"Tipo_Preco"})),
        key("Morada1", names({"Morada1", "Morada", "Address"}), "Address"),
        key("Numero", names({"Numero"}), "Number"),
        key("Morada2", names({"Morada2", "Address_"}), "Address_"),
        key("Localidade", names({"Localidade", "District"}), "District"),
        key("Estado", names({"Estado", "State"}), "State"),
        key("Municipio", names({"Municipio", "City"}), "City"),
        key("Inscricao_Estadual", names({"Inscricao_Estadual", "StateRegistration"}), "StateRegistration"),
        key("Inscricao_Municipal", names({"Inscricao_Municipal", "MunicipalRegistration"}),
            "MunicipalRegistration"),
        key("Codigo_Postal", names({"Codigo_Postal", "ZipCode", "CP"}), "ZipCode"),
        key("Descricao_Postal", names({"Descricao_Postal", "Zip"}), "Zip"),
        key("Nome_Contacto", names({"Nome_Contacto", "Contact"}), "Contact"),
        key("Telefone", names({"Telefone", "Phone"}), "Phone"),
        key("Telemovel", names({"Telemovel", "Mobile"}), "Mobile"),
        key("Fax", names({"Fax"})),
        key("E_Mail", names({"E_Mail", "Email"}), "Email"),
        key("Prazo_Pagamento", names({"Prazo_Pagamento"})),
        key("Codigo_Iva_Empresa", names({"Codigo_Iva_Empresa", "IVA_Empresa"})),
        key("Tipo_Entidade", names({"Tipo_Entidade", "Type"})),
        key("Cor", names({"Cor", "Color"})),
        key("Limite_Credito", names({"Limite_Credito"})),
        key("Desconto1", names({"Desconto1"})),
        key("Desconto2", names({"Desconto2"})),
        key("Vendedor", names({"Vendedor"})),
        key("Zona", names({"Zona"})),
        key("Observacoes", names({"Observacoes", "Note"}), "Note"),
    };
    return list;
}

QString initialValue(const Row& row, const QString& name) {
    if (!row.value(name).isEmpty())
        return row.value(name);
    for (const PosEntityRecordKey& k : keys()) {
        if (k.key != name)
            continue;
        for (const QString& alias : k.readFrom) {
            // Presence ends the search, not content. With an empty "Codigo_Postal", an empty
            // "ZipCode" and "CP" holding "1000", the result is empty because "ZipCode" is found
            // first.
            if (alias != name && row.contains(alias))
                return row.value(alias);
        }
    }
    // Reached when the row holds no other alias. An empty "Cor" without "Color" gives "Green", but
    // an empty "Color" that is present has already been returned as empty.
    return name == PosEntityKey::colour ? defaultColour() : QString();
}

// The fallback covers only missing or empty text. As nothing is trimmed, " 1 " is false even when
// the fallback is true.
bool flag(const Row& row, const QString& name, bool fallback) {
    const QString value = row.value(name).toLower();
    if (value.isEmpty())
        return fallback;
    return value == u"1" || value == u"true" || value == u"sim";
}

Row values(const QHash<QString, QString>& texts, bool isNew, const QString& type, bool active, bool isPrivate) {
    // For a new record the `type` argument is ignored.
    const QString sentType = isNew ? QStringLiteral("C") : type;
    Row record;
    // Each key of the table is sent, with empty text when the form supplied none. A
    // "Tipo_Entidade" entry in `texts` is disregarded in favour of sentType.
    for (const PosEntityRecordKey& k : keys())
        record.insert(k.key, k.key == u"Tipo_Entidade" ? sentType : texts.value(k.key));
    // The code goes out under three names. A table entry has room for one copy only, so these two
    // are added by hand.
    const QString code = texts.value(QStringLiteral("Entidade"));
    record.insert(QStringLiteral("Codigo"), code);
    record.insert(QStringLiteral("Entity"), code);
    // List only keys whose table entry names a copy; one without would be inserted under an empty
    // key. A new copy therefore needs both the table entry and a name here.
    static const QStringList copied{QStringLiteral("Nome"),          QStringLiteral("Pais"),
                                    QStringLiteral("Actividade"),    QStringLiteral("Contribuinte"),
                                    QStringLiteral("Morada1"),       QStringLiteral("Numero"),
                                    QStringLiteral("Morada2"),       QStringLiteral("Localidade"),
                                    QStringLiteral("Estado"),        QStringLiteral("Municipio"),
                                    QStringLiteral("Inscricao_Estadual"), QStringLiteral("Inscricao_Municipal"),
                                    QStringLiteral("Codigo_Postal"), QStringLiteral("Descricao_Postal"),
                                    QStringLiteral("Nome_Contacto"), QStringLiteral("Telefone"),
                                    QStringLiteral("Telemovel"),     QStringLiteral("E_Mail"),
                                    QStringLiteral("Observacoes")};
    for (const QString& name : copied) {
        for (const PosEntityRecordKey& k : keys()) {
            if (k.key == name)
                record.insert(k.copy, texts.value(k.key));
        }
    }
    // "Type" repeats the value stored under "Tipo_Entidade", so both must come from sentType to
    // stay equal.
    record.insert(QStringLiteral("Type"), sentType);
    // Both flags use "1" and "0", which flag() reads back as true and false.
    record.insert(QStringLiteral("Activo"), active ? QStringLiteral("1") : QStringLiteral("0"));
    record.insert(QStringLiteral("Privado"), isPrivate ? QStringLiteral("1") : QStringLiteral("0"));
    return record;
}

const QList<PosEntityFormField>& fields() {
    using enum PosEntityFieldKind;
    // Entries that stop after the label take the struct's defaults: a plain text field that is not
    // required. Since the values are positional, a required field must state its kind first. The
    // order here is also the order of requiredFields().
    static const QList<PosEntityFormField> list{
        {PosEntityKey::entity, QStringLiteral("entity"), readOnlyText},
        {PosEntityKey::name, QStringLiteral("name"), text, true},
        {PosEntityKey::alias, QStringLiteral("shortName")},
        {PosEntityKey::country, QStringLiteral("country"), recordLookup},
        {PosEntityKey::activity, QStringLiteral("activity"), recordLookup},
        {PosEntityKey::contact, QStringLiteral("contact")},
        {PosEntityKey::phone, QStringLiteral("phone")},
        {PosEntityKey::mobile, QStringLiteral("mobile")},
        {PosEntityKey::fax, QStringLiteral("Fax")},
        {PosEntityKey::email, QStringLiteral("E-mail")},
        {PosEntityKey::address, QStringLiteral("address"), text, true},
        {PosEntityKey::number, QStringLiteral("number")},
        {PosEntityKey::address2, QStringLiteral("addressComplement")},
        {PosEntityKey::locality, QStringLiteral("locality"), text, true},
        {PosEntityKey::state, QStringLiteral("state"), stateLookup},
        {PosEntityKey::stateRegistration, QStringLiteral("Inscrição estadual")},
        {PosEntityKey::city, QStringLiteral("city"), cityLookup},
        {PosEntityKey::cityRegistration, QStringLiteral("Inscrição municipal")},
        {PosEntityKey::postalCode, QStringLiteral("zipCode"), text, true},
        {PosEntityKey::postalDescription, QStringLiteral("zipDescription"), text, true},
        {PosEntityKey::priceType, QStringLiteral("priceType"), recordLookup},
        {PosEntityKey::discount1, QStringLiteral("discount1")},
        {PosEntityKey::discount2, QStringLiteral("discount2")},
        {PosEntityKey::paymentTerm, QStringLiteral("paymentTerm"), recordLookup},
        {PosEntityKey::companyVat, QStringLiteral("companyVat"), recordLookup},
        {PosEntityKey::creditLimit, QStringLiteral("creditLimit")},
    };
    return list;
}

PosEntityFormField field(const QString& key) {
    for (const PosEntityFormField& f : fields()) {
        if (f.key == key)
            return f;
    }
    // "Contribuinte", for instance, has no entry in the table, so it comes back as an optional
    // text field with "Contribuinte" as its label.
    return {key, key};
}

QList<PosEntityFormField> requiredFields() {
    QList<PosEntityFormField> list;
    for (const PosEntityFormField& f : fields()) {
        if (f.required)
            list.append(f);
    }
    return list;
}

QString customerType() { return QStringLiteral("C"); }

// Built again on each call, so the labels are asked from PosEntityFormTexts each time instead of
// being kept in a static list.
QList<LookupValue> fallbackTypes() {
    return {{customerType(), PosEntityFormTexts::text(QStringLiteral("customer"))},
            {QStringLiteral("S"), PosEntityFormTexts::text(QStringLiteral("supplier"))}};
}

// The first text of each pair is the code and the second its Portuguese description.
const QList<LookupValue>& colours() {
    static const QList<LookupValue> list{{QStringLiteral("Blue"), QStringLiteral("Azul")},
                                         {QStringLiteral("Red"), QStringLiteral("Vermelho")},
                                         {QStringLiteral("Green"), QStringLiteral("Verde")},
                                         {QStringLiteral("Yellow"), QStringLiteral("Amarelo")},
                                         {QStringLiteral("Black"), QStringLiteral("Preto")}};
    return list;
}

// Must stay one of the codes in colours(), or initialValue would start a record on a colour that
// the list does not offer.
QString defaultColour() { return QStringLiteral("Green"); }

// Code keys run from the specific name to the general one, since parseLookup takes the first that
// is not blank: a country row with "Pais" as "PT" and "Codigo" as "7" yields "PT". The company VAT
// list has description keys of its own, falling back to "Iva" and "Taxa" instead of a name.
const QList<RecordLookup>& recordLookups() {
    static const QList<RecordLookup> list{
        {QStringLiteral("Pais"),
         {QStringLiteral("Zidi_De.Ver_Paises"), QStringLiteral("PT"),
          names({"Pais", "PAIS", "Country", "Codigo", "Code"}), descriptions()}},
        {QStringLiteral("Actividade"),
         {QStringLiteral("Zidi_De.Ver_Actividades"), QStringLiteral("PT"),
          names({"Actividade", "Atividade", "Activity", "Codigo", "Code"}), descriptions()}},
        {QStringLiteral("Tipo_Entidade"),
         {QStringLiteral("Zidi_De.Ver_Tipos_Entidade"), QStringLiteral("PT"),
          names({"Tipo_Entidade", "Tipo", "Codigo", "Code"}), descriptions()}},
        {QStringLiteral("Tipo_Preco"),
         {QStringLiteral("Zidi_De.Ver_Tipos_Preco"), QString(), names({"Tipo_Preco", "Codigo", "Code"}),
          descriptions()}},
        {QStringLiteral("Prazo_Pagamento"),
         {QStringLiteral("Zidi_De.Ver_Prazos_Pagamento"), QString(), names({"Prazo_Pagamento", "Codigo", "Code"}),
          descriptions()}},
        {QStringLiteral("Codigo_Iva_Empresa"),
         {QStringLiteral("Zidi_De.Ver_Ivas_Empresa"), QString(), names({"Codigo_Iva_Empresa", "Codigo", "Code"}),
          names({"Descricao", "Description", "Iva", "Taxa"})}},
    };
    return list;
}

PosEntityLookupSpec statesLookup(const QString& country) {
    return {QStringLiteral("Zidi_De.Ver_Estados"), country.trimmed(), names({"Estado", "State", "Codigo", "Code"}),
            descriptions()};
}

// Country and state share one query text: " BR " and "SP" give "BR|SP". The separator stays when
// the state is blank, as in "BR|".
PosEntityLookupSpec citiesLookup(const QString& country, const QString& state) {
    return {QStringLiteral("Zidi_De.Ver_Municipios"), country.trimmed() + u'|' + state.trimmed(),
            names({"Municipio", "Cidade", "City", "Codigo", "Code"}), descriptions()};
}

// Keeps the order of the rows and does not merge duplicates. A row with code " 10 " and no
// description becomes an entry with "10" as both code and description.
QList<LookupValue> parseLookup(const QList<Row>& rows, const QStringList& codeKeys,
                               const QStringList& descriptionKeys) {
    QList<LookupValue> values;
    for (const Row& row : rows) {
        const QString code = first(row, codeKeys);
        if (code.isEmpty())
            continue;
        const QString description = first(row, descriptionKeys);
        values.append({code, description.isEmpty() ? code : description});
    }
    return values;
}

// Keeps a record's code selectable when the list lacks it: "X9" is put in front as "X9" described
// by "X9". When only the case differs, the list keeps its own spelling, so "pt" adds nothing
// beside "PT".
QList<LookupValue> withCurrent(const QList<LookupValue>& values, const QString& current) {
    const QString code = current.trimmed();
    if (code.isEmpty())
        return values;
    for (const LookupValue& value : values) {
        if (value.code.toLower() == code.toLower())
            return values;
    }
    QList<LookupValue> made{{code, code}};
    made.append(values);
    return made;
}

// Country code and number are joined without a separator. withViesNote looks for this exact text,
// so the same input must keep giving the same note or a number would be recorded twice.
QString viesNote(const QString& country, const QString& taxId) {
    return kViesPrefix + u' ' + EntityTaxIdService::countryCode(country) +
           EntityTaxIdService::normalize(country, taxId);
}

// Notes that already hold the text are returned untouched, outer blanks included. Otherwise they
// are trimmed first, so that the new line follows directly after the last text.
QString withViesNote(const QString& notes, const QString& note) {
    if (notes.contains(note))
        return notes;
    const QString trimmed = notes.trimmed();
    return trimmed.isEmpty() ? note : trimmed + u'\n' + note;
}

// Removes these lines whatever number they carry, even when indented; the other lines keep their
// order. A note line between "Cliente antigo" and "Ligar" disappears and leaves those two lines.
QString withoutViesNotes(const QString& notes) {
    QStringList kept;
    for (const QString& line : notes.split(u'\n')) {
        if (!line.trimmed().startsWith(kViesPrefix))
            kept.append(line);
    }
    return kept.join(u'\n').trimmed();
}

// Counts digits only, so separators do not use up the limit of ten. In "12345-678901" the 11th
// digit is the final "1": the code becomes "12345-67890" and the description "Porto" becomes "1
// Porto".
std::optional<std::pair<QString, QString>> splitPostal(const QString& code, const QString& description) {
    int digits = 0;
    qsizetype at = -1;
    for (qsizetype i = 0; i < code.size(); ++i) {
        // The counter sits last in the condition so that it advances on digits alone. With exactly
        // ten digits it never reaches 11, `at` stays -1 and nothing is split.
        if (code.at(i) >= u'0' && code.at(i) <= u'9' && ++digits == 11) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return std::nullopt;
    QString kept = code.left(at);
    // Only blanks are dropped from the end; a hyphen stays, so "1234567890-1" keeps "1234567890-".
    while (!kept.isEmpty() && kept.back().isSpace())
        kept.chop(1);
    const QString moved = code.mid(at).trimmed();
    const QString rest = description.trimmed();
    return std::pair{kept, rest.isEmpty() ? moved : moved + u' ' + rest};
}

}  // namespace PosEntityFormRecord
