/*
 * Describes an entity's record as one table of keys and derives the rest from it: the texts shown
 * for a received row, the checks on them and the row sent back. initialTexts() reads a row through
 * the table and its aliases, and values() later turns the edited texts into a record that repeats
 * many of them under second names. The look-ups behind the lists are described the same way, each
 * with its action and the keys its code and description may come under. Reads go through
 * readLookup(), which turns a failure into an empty list, and withCurrent() then keeps the
 * record's own code selectable.
 */
#include "services/erp/entities/entity_record.h"

#include <exception>
#include <utility>

#include "services/base/norvane_log.h"
#include "services/erp/erp_records.h"

namespace {

// Key and label are decoded as UTF-8 because labels such as "País" hold accented letters.
EntityRecordKey shown(const char* key, const char* label, QStringList aliases = {}, bool required = false,
                      int maxLength = 0) {
    return EntityRecordKey{QString::fromUtf8(key), QString::fromUtf8(label), std::move(aliases), required, maxLength};
}

// A hidden key has no label, but initialTexts() and values() still walk it, so the text received
// for it can go back with the record instead of being lost.
EntityRecordKey hidden(const char* key) { return EntityRecordKey{QString::fromUtf8(key), {}, {}, false, 0}; }

// Copied by recordLookups() when its list is first built, so that first call must come after this
// file's static objects are initialised; earlier it would copy an empty list for good.
const QStringList kNameKeys = {QStringLiteral("Descricao"), QStringLiteral("Description"), QStringLiteral("Nome"),
                               QStringLiteral("Name")};

}  // namespace

namespace EntityRecord {

// The order of this table is the order in which values() lays out the record. Within an entry the
// order of the aliases matters too, since initialText() takes the first one the row contains.
const QList<EntityRecordKey>& keys() {
    static const QList<EntityRecordKey> all = {
        shown("Entidade", "Entidade", {"Codigo", "Entity"}, false, 8),
        shown("Nome", "Nome", {"Descricao", "Name"}, true),
        shown("Alias", "Nome Fantasia"),
        shown("Contribuinte", "NIF/DNI/VAT", {"VatNumber", "NIF"}),
        shown("Pais", "País", {"Country"}),
        shown("Actividade", "Atividade", {"Activity"}),
        shown("Tipo_Preco", "Tipo de Preço"),
        shown("Morada1", "Morada", {"Morada", "Address"}, true),
        shown("Numero", "Número"),
        shown("Morada2", "Complemento", {"Address_"}),
        shown("Localidade", "Localidade", {"District"}, true),
        shown("Estado", "Estado", {"State"}),
        shown("Municipio", "Município", {"City"}),
        shown("Codigo_Postal", "Código Postal", {"ZipCode", "CP"}, true),
        shown("Descricao_Postal", "Descrição postal", {"Zip"}, true),
        shown("Nome_Contacto", "Contacto", {"Contact"}),
        shown("Telefone", "Telefone", {"Phone"}),
        shown("Telemovel", "Telemovel", {"Mobile"}),
        shown("Fax", "Fax"),
        shown("E_Mail", "E-mail", {"Email"}),
        shown("Prazo_Pagamento", "Prazo Pagamento"),
        shown("Codigo_Iva_Empresa", "IVA da Empresa", {"IVA_Empresa"}),
        shown("Tipo_Entidade", "Tipo", {"Type"}),
        shown("Cor", "Cor", {"Color"}),
        shown("Limite_Credito", "Limite Crédito"),
        shown("Desconto1", "Desc. 1 Geral (%)"),
        shown("Desconto2", "Desc. 2 Geral (%)"),
        hidden("Vendedor"),
        shown("Zona", "Área"),
        shown("Suframa", "BI/Etc", {}, false, 25),
        shown("Codigo_Regime_Tributario", "CRT"),
        hidden("Data"),
        hidden("IE"),
        hidden("Numero_Estadual"),
        hidden("X"),
        hidden("Y"),
        shown("Observacoes", "Observações", {"Note"}),
    };
    return all;
}

// The pointer leads into the static table: it stays valid, must not be deleted, and is null for a
// name that is not in the table.
const EntityRecordKey* key(const QString& name) {
    for (const EntityRecordKey& entry : keys()) {
        if (entry.key == name)
            return &entry;
    }
    return nullptr;
}

// Read from the table, so marking an entry as required there is enough for both this list and
// validate().
QStringList requiredKeys() {
    QStringList required;
    for (const EntityRecordKey& entry : keys()) {
        if (entry.required)
            required.append(entry.key);
    }
    return required;
}

QString validate(const QString& name, const QString& text) {
    const EntityRecordKey* entry = key(name);
    // An unknown or optional name passes with an empty message; a required one fails on blanks
    // alone as well as on no text.
    return entry && entry->required && text.trimmed().isEmpty() ? QStringLiteral("Obrigatório") : QString();
}

// The row's text under the key itself wins when it is not empty. After that the presence of an
// alias is enough: with "VatNumber" empty and "NIF" as "123", "Contribuinte" starts empty, because
// "VatNumber" is found first.
QString initialText(const Row& row, const QString& name) {
    const QString own = row.value(name);
    if (!own.isEmpty())
        return own;
    if (const EntityRecordKey* entry = key(name)) {
        for (const QString& alias : entry->aliases) {
            if (row.contains(alias))
                return row.value(alias);
        }
    }
    // The default colour applies only when "Cor" is empty and the row has no "Color" key at all.
    return name == u"Cor" ? QStringLiteral("Green") : QString();
}

// Each key of the table gets an entry, with an empty text where the row has nothing.
Row initialTexts(const Row& row) {
    Row texts;
    texts.reserve(keys().size());
    for (const EntityRecordKey& entry : keys())
        texts.insert(entry.key, initialText(row, entry.key));
    return texts;
}

// The fallback covers only an empty or absent text. Any other text is a definite answer, so "0" or
// "xyz" gives false even when the fallback is true, and "SIM" gives true.
bool flag(const Row& row, QStringView name, bool fallback) {
    const QString text = row.value(name).toLower();
    if (text.isEmpty())
        return fallback;
    return text == u"1" || text == u"true" || text == u"sim";
}

QString initialType(const Row& row) {
    const QString type = initialText(row, QStringLiteral("Tipo_Entidade"));
    // "C" is the customer type of defaultEntityTypes(); the two must stay in step.
    return type.isEmpty() ? QStringLiteral("C") : type;
}

Row values(const Row& texts, const QString& type, bool active, bool isPrivate) {
    Row record;
    // The type comes from the parameter, not from the texts, which may still hold an earlier one.
    // A key missing from the texts is sent empty.
    for (const EntityRecordKey& entry : keys())
        record.insert(entry.key, entry.key == u"Tipo_Entidade" ? type : texts.value(entry.key));
    // The back office reads the elements in order: the copies go in this order, not in
    // the order of their keys ("VatNumber" after "Country" and "Activity").
    static const std::pair<const char*, const char*> copies[] = {
        {"Codigo", "Entidade"},    {"Entity", "Entidade"},       {"Name", "Nome"},
        {"Country", "Pais"},       {"Activity", "Actividade"},   {"VatNumber", "Contribuinte"},
        {"Address", "Morada1"},    {"Number", "Numero"},         {"Address_", "Morada2"},
        {"District", "Localidade"}, {"State", "Estado"},         {"City", "Municipio"},
        {"ZipCode", "Codigo_Postal"}, {"Zip", "Descricao_Postal"}, {"Contact", "Nome_Contacto"},
        {"Phone", "Telefone"},     {"Mobile", "Telemovel"},      {"Email", "E_Mail"},
        {"Note", "Observacoes"},
    };
    // Each copy reads the same text as its original, so the two names cannot disagree in the
    // record.
    for (const auto& [copy, key] : copies)
        record.insert(QString::fromLatin1(copy), texts.value(QString::fromLatin1(key)));
    // Set apart from the copies for the reason given for "Tipo_Entidade": both names must carry
    // the type passed in.
    record.insert(QStringLiteral("Type"), type);
    // Written as "1" and "0", which flag() reads back as true and false.
    record.insert(QStringLiteral("Activo"), active ? QStringLiteral("1") : QStringLiteral("0"));
    record.insert(QStringLiteral("Privado"), isPrivate ? QStringLiteral("1") : QStringLiteral("0"));
    return record;
}

// The lists that depend on no other choice, each read with an empty query. Their order fixes the
// position of each answer of readRecordLookups(), so moving an entry moves its answer. The last
// value of each is a key of the record's table.
const QList<EntityLookupSpec>& recordLookups() {
    static const QList<EntityLookupSpec> lookups = {
        {QStringLiteral("countries"), QStringLiteral("Lookup.Country"),
         {QStringLiteral("Pais"), QStringLiteral("PAIS"), QStringLiteral("Country"), QStringLiteral("Codigo"),
          QStringLiteral("Code")},
         kNameKeys, QStringLiteral("Pais")},
        {QStringLiteral("activities"), QStringLiteral("Lookup.Activity"),
         {QStringLiteral("Actividade"), QStringLiteral("Atividade"), QStringLiteral("Activity"),
          QStringLiteral("Codigo"), QStringLiteral("Code")},
         kNameKeys, QStringLiteral("Actividade")},
        {QStringLiteral("entityTypes"), QStringLiteral("Lookup.EntityType"),
         {QStringLiteral("Tipo_Entidade"), QStringLiteral("Tipo"), QStringLiteral("Codigo"), QStringLiteral("Code")},
         kNameKeys, QStringLiteral("Tipo_Entidade")},
        {QStringLiteral("priceTypes"), QStringLiteral("Lookup.PriceType"),
         {QStringLiteral("Tipo_Preco"), QStringLiteral("Codigo"), QStringLiteral("Code")}, kNameKeys,
         QStringLiteral("Tipo_Preco")},
        {QStringLiteral("paymentTerms"), QStringLiteral("Lookup.PaymentTerm"),
         {QStringLiteral("Prazo_Pagamento"), QStringLiteral("Codigo"), QStringLiteral("Code")}, kNameKeys,
         QStringLiteral("Prazo_Pagamento")},
        {QStringLiteral("companyVats"), QStringLiteral("Lookup.Vat"),
         {QStringLiteral("Codigo_Iva_Empresa"), QStringLiteral("Codigo"), QStringLiteral("Code")},
         {QStringLiteral("Descricao"), QStringLiteral("Descricao_IVA"), QStringLiteral("Description"),
          QStringLiteral("Iva"), QStringLiteral("Taxa"), QStringLiteral("Taxa_IVA")},
         QStringLiteral("Codigo_Iva_Empresa")},
        {QStringLiteral("zones"), QStringLiteral("Lookup.EntityZone"),
         {QStringLiteral("Zona"), QStringLiteral("Codigo")}, {QStringLiteral("Descricao"), QStringLiteral("Nome")},
         QStringLiteral("Zona")},
    };
    return lookups;
}

// Kept out of recordLookups() because its query needs the chosen country. The keys that name the
// state come before the general ones such as "Descricao".
const EntityLookupSpec& statesLookup() {
    static const EntityLookupSpec states{
        QStringLiteral("states"),
        QStringLiteral("Lookup.State"),
        {QStringLiteral("Estado"), QStringLiteral("State"), QStringLiteral("Codigo"), QStringLiteral("Code")},
        {QStringLiteral("Descricao_Estado"), QStringLiteral("Estado_Descricao"), QStringLiteral("Nome_Estado"),
         QStringLiteral("State_Description"), QStringLiteral("StateDescription"), QStringLiteral("Descricao"),
         QStringLiteral("Description"), QStringLiteral("Nome"), QStringLiteral("Name")},
        QStringLiteral("Estado")};
    return states;
}

// Depends on both the country and the state, so its answer goes stale when either changes.
const EntityLookupSpec& citiesLookup() {
    static const EntityLookupSpec cities{
        QStringLiteral("cities"),
        QStringLiteral("Lookup.City"),
        {QStringLiteral("Municipio"), QStringLiteral("Cidade"), QStringLiteral("City"), QStringLiteral("Codigo"),
         QStringLiteral("Code")},
        {QStringLiteral("Descricao_Municipio"), QStringLiteral("Municipio_Descricao"),
         QStringLiteral("Nome_Municipio"), QStringLiteral("Descricao_Cidade"), QStringLiteral("Cidade_Descricao"),
         QStringLiteral("City_Description"), QStringLiteral("CityDescription"), QStringLiteral("Descricao"),
         QStringLiteral("Description"), QStringLiteral("Nome"), QStringLiteral("Name")},
        QStringLiteral("Municipio")};
    return cities;
}

QString statesQuery(const QString& country) { return country.trimmed(); }

QString citiesQuery(const QString& country, const QString& state) {
    // The separator is sent even when a side is blank: " PT " with no state gives "PT|", which
    // keeps the country in its place.
    return country.trimmed() + u'|' + state.trimmed();
}

QList<LookupValue> parseLookup(const QList<Row>& rows, const QStringList& codeKeys,
                               const QStringList& descriptionKeys) {
    return NvLookup::lookupRows(rows, codeKeys, descriptionKeys);
}

// Makes sure the record's code can be shown in its list. With "PT" in the list, a current "pt"
// adds nothing; an unlisted "ZZ" is put first, with the given description or the placeholder.
QList<LookupValue> withCurrent(const QList<LookupValue>& values, const QString& current, const QString& description) {
    const QString code = current.trimmed();
    const QString text = description.trimmed();
    if (code.isEmpty())
        return values;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values.at(i).code.compare(code, Qt::CaseInsensitive) != 0)
            continue;
        // Without a description of its own the record has nothing better to offer, so the list's
        // text stands.
        if (text.isEmpty())
            return values;
        QList<LookupValue> replaced = values;
        // Only the description changes; the entry keeps its place and the list's spelling of the
        // code. The caller's list is untouched, as this is a copy.
        replaced[i].description = text;
        return replaced;
    }
    QList<LookupValue> added;
    added.reserve(values.size() + 1);
    added.append(LookupValue{code, text.isEmpty() ? NvLookup::noDescription() : text});
    added.append(values);
    return added;
}

// Three outcomes: a blank code gives an empty text, a listed code its description, and an unlisted
// code comes back trimmed as its own description.
QString lookupDescription(const QList<LookupValue>& values, const QString& code) {
    const QString wanted = code.trimmed();
    if (wanted.isEmpty())
        return {};
    for (const LookupValue& value : values) {
        if (value.code.compare(wanted, Qt::CaseInsensitive) == 0)
            return value.description.trimmed();
    }
    return wanted;
}

QCoro::Task<QList<Row>> readLookup(Query query, QString action, QString text) {
    try {
        // The query is started inside the try block, so a failure to start it is handled like a
        // failure while waiting for it.
        QCoro::Task<QList<Row>> reading = query(std::move(action), std::move(text));
        co_return co_await reading;
    } catch (const std::exception&) {
        qCWarning(lcErp).noquote() << "entity look-up not read:" << NorvaneLog::currentFailure();
        // A look-up that cannot be read leaves its list with the current code alone.
        co_return QList<Row>{};
    }
}

// The look-ups run one after another, each awaited before the next starts. A failed one still adds
// its empty list, so answer 0 always belongs to the countries and the later ones keep their
// positions.
QCoro::Task<QList<QList<Row>>> readRecordLookups(Query query) {
    QList<QList<Row>> answers;
    for (const EntityLookupSpec& lookup : recordLookups()) {
        // The query is passed as a copy because the next turn of the loop needs it again.
        QCoro::Task<QList<Row>> reading = readLookup(query, lookup.action, QString());
        answers.append(co_await reading);
    }
    co_return answers;
}

// Not a coroutine itself: it builds the query and hands back the other overload's task, whose
// frame then owns that query.
QCoro::Task<QList<QList<Row>>> readRecordLookups(QPointer<NorvaneService> service, NorvaneSession session) {
    return readRecordLookups(ErpRecords::lookupOf(service, std::move(session)));
}

QCoro::Task<QList<Row>> readStates(QPointer<NorvaneService> service, NorvaneSession session, QString country) {
    return readLookup(ErpRecords::lookupOf(service, std::move(session)), statesLookup().action,
                      statesQuery(country));
}

// The country and state are joined before the read starts, so later changes to the form do not
// affect a read under way.
QCoro::Task<QList<Row>> readCities(QPointer<NorvaneService> service, NorvaneSession session, QString country,
                                   QString state) {
    return readLookup(ErpRecords::lookupOf(service, std::move(session)), citiesLookup().action,
                      citiesQuery(country, state));
}

QStringList mapAddressParts(const Row& texts, const QList<LookupValue>& cities, const QList<LookupValue>& states,
                            const QList<LookupValue>& countries) {
    // A code whose look-up did not describe it stands for itself: the placeholder would
    // send the map a place that does not exist.
    const auto described = [](const QList<LookupValue>& values, const QString& code) {
        const QString description = lookupDescription(values, code);
        // With "PT" described as "Portugal" the map gets "Portugal"; with only the placeholder for
        // "ZZ" it gets "ZZ".
        return description == NvLookup::noDescription() ? code.trimmed() : description;
    };
    // Blank parts are kept, so the result has nine items and each part stays at its position.
    return {texts.value(u"Morada1"),
            texts.value(u"Numero"),
            texts.value(u"Morada2"),
            texts.value(u"Localidade"),
            described(cities, texts.value(u"Municipio")),
            described(states, texts.value(u"Estado")),
            texts.value(u"Codigo_Postal"),
            texts.value(u"Descricao_Postal"),
            described(countries, texts.value(u"Pais"))};
}

QString entityCode(const QString& entityText, const Row& row) {
    if (!entityText.trimmed().isEmpty())
        return entityText.trimmed();
    // Presence decides: a row with a blank "Codigo" gives an empty code, and "Entidade" is read
    // only when there is no "Codigo" key.
    if (row.contains(u"Codigo"))
        return row.value(u"Codigo").trimmed();
    return row.value(u"Entidade").trimmed();
}

// "Green" must remain among these codes, since initialText() starts a record without a colour on
// it.
QList<LookupValue> colours() {
    return {{QStringLiteral("Blue"), QStringLiteral("Azul")},
            {QStringLiteral("Red"), QStringLiteral("Vermelho")},
            {QStringLiteral("Green"), QStringLiteral("Verde")},
            {QStringLiteral("Yellow"), QStringLiteral("Amarelo")},
            {QStringLiteral("Black"), QStringLiteral("Preto")}};
}

// The codes are not consecutive, so a position in this list cannot stand in for a code.
QList<LookupValue> taxRegimes() {
    return {{QStringLiteral("1"), QStringLiteral("Simples Nacional")},
            {QStringLiteral("3"), QStringLiteral("Regime Geral")}};
}

QList<LookupValue> defaultEntityTypes() {
    return {{QStringLiteral("C"), QStringLiteral("Cliente")}, {QStringLiteral("S"), QStringLiteral("Fornecedor")}};
}

}  // namespace EntityRecord
