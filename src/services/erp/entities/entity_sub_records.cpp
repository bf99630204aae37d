/*
 * Turns the sub-records of an entity (contacts, addresses, prices and the like) into list columns,
 * dialog fields, action names and back-office calls. A tab number picks an entry of a constant
 * table, whose kind word becomes the middle of the action name. The rows read that way feed
 * columns() and cellText() for the list, and dialogFields() and dialogLookups() for the dialog.
 * Edited fields go back through write(), writeContactMethod() or uploadFile(), which throw when a
 * confirmation they need is missing. The logic is written against Query and Execute callables, and
 * the overloads near the end bind those to a service and a session. No mutable state is kept
 * between calls.
 */
#include "services/erp/entities/entity_sub_records.h"

#include <exception>
#include <utility>

#include "services/erp/entities/entity_record.h"
#include "services/erp/erp_records.h"
#include "services/norvane_exception.h"

namespace {

// The fixed words of one tab, as UTF-8 literals. An empty kind marks a tab without sub-records of
// its own, and an empty newButton a tab that offers no text for such a button.
struct TabSpec {
    const char* label;
    const char* title;
    const char* kind;
    const char* newButton;
};

// Indexed directly by tab number, so the entries must stand in the order of the EntityTab values.
// Inserting a tab in only one of the two places shifts every label and action after it.
const TabSpec kTabs[] = {
    {"Ficha", "", "", ""},
    {"Contactos", "Contacto", "Contact", "Novo contacto"},
    {"Moradas", "Morada", "Address", "Nova morada"},
    {"Marca e Modelo", "Marca e Modelo", "BrandModel", "Nova marca e modelo"},
    {"Relacionados", "Relacionado", "Related", "Novo relacionado"},
    {"Variáveis", "Variável", "Variable", "Nova variável"},
    {"Ficheiros", "Ficheiro", "File", ""},
    {"Acesso", "Acesso", "Access", "Novo acesso"},
    {"Preços", "Preço", "Price", "Novo preço"},
    {"Maps", "", "", ""},
};

// The range check lets the small accessors below answer an empty text for an unknown tab instead
// of reading past the table.
const TabSpec* spec(int tab) { return tab >= 0 && tab < EntityTab::Count ? &kTabs[tab] : nullptr; }

// The first candidate whose value is not blank, as it stands; "" when none.
QString firstOf(const Row& row, std::initializer_list<QStringView> keys) {
    for (QStringView key : keys) {
        const QString text = row.value(key);
        if (!text.trimmed().isEmpty())
            return text;
    }
    return {};
}

// Unlike firstOf, this returns the value trimmed: " Lisboa " comes back as "Lisboa". It supplies
// the descriptions handed to withCurrent.
QString firstTrimmed(const Row& row, const QStringList& keys) {
    for (const QString& key : keys) {
        const QString text = row.value(key).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return {};
}

NvColumn column(const char* label, QStringList keys) { return NvColumn{QString::fromUtf8(label), std::move(keys)}; }

// The literals include accented keys such as "Preço", so they must be decoded as UTF-8 to match
// the keys of a row.
QStringList list(std::initializer_list<const char*> keys) {
    QStringList out;
    for (const char* key : keys)
        out.append(QString::fromUtf8(key));
    return out;
}

// Joins brand and model in one "Marca" text. The blanks belong to the separator, so a bare colon
// inside a name does not split it.
const QString kSeparator = QStringLiteral(" : ");

// Runs one look-up and turns its rows into pick-list values. Nothing is caught here, so a failing
// query reaches the caller as an exception. The parameters are taken by value because they must
// survive the suspension.
QCoro::Task<QList<LookupValue>> readList(EntitySubRecords::Query query, QString action, QString text,
                                         QStringList codeKeys, QStringList labelKeys) {
    QCoro::Task<QList<Row>> reading = query(std::move(action), std::move(text));
    const QList<Row> rows = co_await reading;
    co_return NvLookup::lookupRows(rows, codeKeys, labelKeys);
}

QStringList defaultLabels() { return list({"Descricao", "Description", "Nome", "Name"}); }

}  // namespace

namespace EntitySubRecords {

QString tabLabel(int tab) { return spec(tab) ? QString::fromUtf8(spec(tab)->label) : QString(); }
QString dialogTitle(int tab) { return spec(tab) ? QString::fromUtf8(spec(tab)->title) : QString(); }
QString kindWord(int tab) { return spec(tab) ? QString::fromUtf8(spec(tab)->kind) : QString(); }
// A range test that relies on the sub-record tabs being consecutive in EntityTab, from Contacts to
// Prices. The record and map tabs lie outside it.
bool isSubRecordTab(int tab) { return tab >= EntityTab::Contacts && tab <= EntityTab::Prices; }

// The kind "Contact" gives "Entity.Contact.Query". Other tabs give an empty action, which readTab
// takes as nothing to read.
QString readAction(int tab) {
    return isSubRecordTab(tab) ? QStringLiteral("Entity.") + kindWord(tab) + QStringLiteral(".Query") : QString();
}

QString newButtonText(int tab) { return spec(tab) ? QString::fromUtf8(spec(tab)->newButton) : QString(); }

QString emptyText(int tab) { return QStringLiteral("Nenhum ") + tabLabel(tab).toLower() + u'.'; }

// Each column names the row keys its value may come from, since the same value can arrive under
// different names. The labels are more than headings: cellText() compares them to pick a format,
// so renaming one here means renaming it there too.
QList<NvColumn> columns(int tab) {
    switch (tab) {
        case EntityTab::Contacts:
            return {column("Nome contacto", list({"Nome", "Nome_Contacto", "Contacto"})),
                    column("Observações", list({"Observacoes", "Observação"})), column("Data", list({"Data"}))};
        case EntityTab::Addresses:
            return {column("#", list({"Codigo_Morada", "Morada"})),
                    column("Morada", list({"Morada1", "Morada"})),
                    column("N.º", list({"Numero", "N"})),
                    column("Morada 2", list({"Morada2"})),
                    column("Localidade", list({"Localidade"})),
                    column("País", list({"Pais_Descricao", "Pais"})),
                    column("Cód. Postal", list({"Codigo_Postal"})),
                    column("Descrição Postal", list({"Descricao_Postal"})),
                    column("Correspondência", list({"Correspondencia"}))};
        case EntityTab::BrandModels:
            return {column("Marca e Modelo", list({"Marca_Modelo", "Marca", "Modelo"})),
                    column("Observações", list({"Observacoes"})), column("Data", list({"Data"}))};
        case EntityTab::Related:
            return {column("Relacionado", list({"Nome", "Descricao"})), column("Observações", list({"Observacoes"})),
                    column("Data", list({"Data"}))};
        case EntityTab::Variables:
            return {column("Descrição", list({"Descricao", "Variavel_Descricao"})), column("Valor", list({"Valor"})),
                    column("Data", list({"Data"}))};
        case EntityTab::Files:
            return {column("Nome", list({"NOME", "Nome", "Descricao"})),
                    column("Ficheiro", list({"Nome_Ficheiro", "Ficheiro_Nome", "Ficheiro"})),
                    column("Data", list({"Data"}))};
        case EntityTab::Access:
            // The password column has no keys at all, because cellText() fills it without looking
            // at the row.
            return {column("Utilizador", list({"User", "Utilizador"})), column("Palavra-passe", {}),
                    column("Nível", list({"Nivel"})), column("Ativo", list({"Activo"})),
                    column("Data", list({"Data"}))};
        case EntityTab::Prices:
            return {column("Referência", list({"Referencia", "Referência"})),
                    column("Descrição", list({"Descricao", "Nome"})),
                    column("Início", list({"Inicio"})),
                    column("Fim", list({"Fim"})),
                    column("Valor", list({"Valor", "Preco", "Preço"})),
                    column("Desconto", list({"Desconto"})),
                    column("Tipo Doc.", list({"Tipo_Documento"})),
                    column("Obs.", list({"Observacoes"})),
                    column("Data", list({"Data"}))};
        // Contact methods have columns here although they are read and written by functions of
        // their own, not through readTab() and write().
        case EntityTab::ContactMethods:
            return {column("Descrição", list({"Descricao"})), column("Número", list({"Numero"})),
                    column("Extensão", list({"Extensao"})), column("Data", list({"Data"}))};
        default:
            return {};
    }
}

QString cellText(const NvColumn& column, const Row& row) {
    // Eight bullets whatever the row holds, so the cell reveals neither the password nor its
    // length.
    if (column.label == u"Palavra-passe")
        return QString(8, QChar(0x2022));
    if (column.label == u"Ativo" || column.label == u"Correspondência") {
        // Compared in lower case, so "TRUE" and "Sim" also show as "Sim". Anything else, an empty
        // value included, shows as "Não".
        const QString value = column.value(row).toLower();
        return value == u"1" || value == u"true" || value == u"sim" ? QStringLiteral("Sim") : QStringLiteral("Não");
    }
    return column.value(row);
}

// Builds the texts a dialog starts from, under the keys that are later written back. The
// alternatives passed to firstOf bring differing row names to one key: a price found under "Preco"
// is edited as "Valor". A tab without a case gets the entity code alone.
Row dialogFields(int tab, const Row& row, const QString& entityCode) {
    // An empty row is how callers ask for a new record; there is no separate flag.
    const bool isNew = row.isEmpty();
    Row fields;
    fields.insert(QStringLiteral("Entidade"), entityCode);
    switch (tab) {
        case EntityTab::Contacts:
            // A new contact has no code yet, so the key is left out altogether rather than sent
            // empty.
            if (!isNew)
                fields.insert(QStringLiteral("Contacto"),
                              firstOf(row, {u"Contacto", u"Numero_Contacto", u"Codigo_Contacto", u"Codigo"}));
            fields.insert(QStringLiteral("Nome"), firstOf(row, {u"Nome", u"Nome_Contacto"}));
            fields.insert(QStringLiteral("Observacoes"), firstOf(row, {u"Observacoes", u"Nota"}));
            fields.insert(QStringLiteral("Sistema"), row.value(u"Sistema"));
            fields.insert(QStringLiteral("Data"), row.value(u"Data"));
            break;
        case EntityTab::Addresses:
            // As with contacts, the address code is present only for an existing address.
            if (!isNew)
                fields.insert(QStringLiteral("Codigo_Morada"), row.value(u"Codigo_Morada"));
            fields.insert(QStringLiteral("Morada"), firstOf(row, {u"Morada", u"Morada1"}));
            fields.insert(QStringLiteral("Numero"), firstOf(row, {u"Numero", u"N"}));
            for (const char* key : {"Morada2", "Localidade", "Pais", "Estado", "Municipio"})
                fields.insert(QString::fromUtf8(key), row.value(QString::fromUtf8(key)));
            fields.insert(QStringLiteral("Codigo_Postal"), firstOf(row, {u"Codigo_Postal", u"CP"}));
            fields.insert(QStringLiteral("Descricao_Postal"), row.value(u"Descricao_Postal"));
            fields.insert(QStringLiteral("Vendedor"), row.value(u"Vendedor"));
            fields.insert(QStringLiteral("Sistema"), row.value(u"Sistema"));
            break;
        case EntityTab::BrandModels: {
            const QString brand = row.value(u"Marca");
            // The row may carry brand and model in one text, and only the part before the first
            // separator is the brand: "ABC : X1" splits at index 3 and gives "ABC". Without a
            // separator the whole text is kept.
            const qsizetype at = brand.indexOf(kSeparator);
            fields.insert(QStringLiteral("Marca"), at >= 0 ? brand.left(at) : brand);
            const QString model = firstOf(row, {u"Codigo_MM", u"Codigo"});
            fields.insert(QStringLiteral("Codigo_MM"), model);
            // A second copy of the code as it was read. It is hidden from the dialog, so it still
            // names the old model after the user picks another in "Codigo_MM".
            fields.insert(QStringLiteral("Original_Codigo_MM"), model);
            fields.insert(QStringLiteral("Observacoes"), row.value(u"Observacoes"));
            fields.insert(QStringLiteral("Data"), row.value(u"Data"));
            break;
        }
        case EntityTab::Related: {
            const QString related = firstOf(row, {u"Entidade_Relacionado", u"Relacionado", u"Entidade_Relacionada"});
            fields.insert(QStringLiteral("Relacionado"), related);
            // Keeps the related entity as read, for the same reason as the original model code
            // above.
            fields.insert(QStringLiteral("Original_Relacionado"), related);
            fields.insert(QStringLiteral("Descricao"), firstOf(row, {u"Descricao", u"Nome"}));
            fields.insert(QStringLiteral("Observacoes"), row.value(u"Observacoes"));
            fields.insert(QStringLiteral("Data"), row.value(u"Data"));
            break;
        }
        case EntityTab::Variables:
            fields.insert(QStringLiteral("Variavel"), firstOf(row, {u"Variavel", u"Variável"}));
            fields.insert(QStringLiteral("Valor"), row.value(u"Valor"));
            fields.insert(QStringLiteral("Data"), row.value(u"Data"));
            break;
        case EntityTab::Files:
            fields.insert(QStringLiteral("Ficheiro"), row.value(u"Ficheiro"));
            fields.insert(QStringLiteral("Nome_Ficheiro"), row.value(u"Nome_Ficheiro"));
            fields.insert(QStringLiteral("Descricao"), firstOf(row, {u"NOME", u"Nome", u"Descricao"}));
            // Type, size and content are not taken from the row. They start empty, and
            // uploadFields() provides the same keys once a file has been chosen.
            fields.insert(QStringLiteral("Tipo_Ficheiro"), QString());
            fields.insert(QStringLiteral("Tamanho_Ficheiro"), QString());
            fields.insert(QStringLiteral("Conteudo"), QString());
            fields.insert(QStringLiteral("Data"), row.value(u"Data"));
            break;
        case EntityTab::Access:
            fields.insert(QStringLiteral("User"), firstOf(row, {u"User", u"Utilizador"}));
            // The default level is one of the two codes dialogLookups() offers for this tab, so a
            // new access opens with a valid choice.
            fields.insert(QStringLiteral("Nivel"), isNew ? QStringLiteral("8") : row.value(u"Nivel"));
            // The password pair exists only for a new access. An existing one shows its active
            // state instead and never carries a password field.
            if (isNew) {
                fields.insert(QStringLiteral("Password"), QString());
                fields.insert(QStringLiteral("ConfirmPassword"), QString());
            } else {
                fields.insert(QStringLiteral("Activo"),
                              row.value(u"Activo") == u"1" ? QStringLiteral("Sim") : QStringLiteral("Não"));
            }
            fields.insert(QStringLiteral("Data"), row.value(u"Data"));
            break;
        case EntityTab::Prices:
            fields.insert(QStringLiteral("Referencia"), firstOf(row, {u"Referencia", u"Referência"}));
            fields.insert(QStringLiteral("Descricao"), row.value(u"Descricao"));
            // A new price starts with "1", "99" and "0" in these three fields. An existing one
            // keeps what its row holds, even an empty text, so the defaults do not overwrite it.
            fields.insert(QStringLiteral("Inicio"), isNew ? QStringLiteral("1") : row.value(u"Inicio"));
            fields.insert(QStringLiteral("Fim"), isNew ? QStringLiteral("99") : row.value(u"Fim"));
            fields.insert(QStringLiteral("Valor"), firstOf(row, {u"Valor", u"Preco", u"Preço"}));
            fields.insert(QStringLiteral("Desconto"), isNew ? QStringLiteral("0") : row.value(u"Desconto"));
            fields.insert(QStringLiteral("Data"), row.value(u"Data"));
            break;
        default:
            break;
    }
    return fields;
}

// Keys that dialogFields() supplies but the dialog should not show: codes, original copies, dates
// and the file content. They remain in the fields, so hiding a key does not remove it from what is
// written.
QStringList hiddenKeys(int tab) {
    switch (tab) {
        case EntityTab::Contacts:
            return list({"Entidade", "Contacto", "Sistema", "Data"});
        case EntityTab::Addresses:
            return list({"Entidade", "Codigo_Morada", "Sistema", "Data"});
        case EntityTab::BrandModels:
            return list({"Entidade", "Original_Codigo_MM", "Data"});
        case EntityTab::Related:
            return list({"Entidade", "Descricao", "Data", "Original_Relacionado"});
        case EntityTab::Variables:
        case EntityTab::Access:
            return list({"Entidade", "Data"});
        case EntityTab::Files:
            return list({"Entidade", "Ficheiro", "Data", "Conteudo", "Tipo_Ficheiro", "Tamanho_Ficheiro"});
        case EntityTab::Prices:
            return list({"Entidade", "Descricao", "Data"});
        default:
            return {};
    }
}

// A record not yet saved has nothing to delete, and a row marked "1" in "Sistema" is kept from
// deletion.
bool canDelete(const Row& row) { return !row.isEmpty() && row.value(u"Sistema") != u"1"; }

// Files and accesses can be created but not edited, so the dialog is read-only as soon as it has a
// row. The other tabs stay editable.
bool readOnly(int tab, const Row& row) {
    return (tab == EntityTab::Files || tab == EntityTab::Access) && !row.isEmpty();
}

// Translates the Portuguese operation word into the action's last part: "Alterar" on the price tab
// gives "Entity.Price.Update". The comparison is exact, so callers must pass one of the three
// words as operationWord() spells them.
QString writeAction(int tab, const QString& operation) {
    QString word;
    // Files are the exception among creations: "Criar" gives "Entity.File.Upload", the action
    // uploadFile() also uses.
    if (operation == u"Criar")
        word = tab == EntityTab::Files ? QStringLiteral("Upload") : QStringLiteral("Create");
    else if (operation == u"Alterar")
        word = QStringLiteral("Update");
    else if (operation == u"Eliminar")
        word = QStringLiteral("Delete");
    return QStringLiteral("Entity.") + kindWord(tab) + u'.' + word;
}

// One row with exactly "1" is enough, wherever it stands in the answer. An empty answer counts as
// not confirmed.
bool confirmed(const QList<Row>& answer) {
    for (const Row& row : answer) {
        if (row.value(u"Confirmado") == u"1")
            return true;
    }
    return false;
}

// Another range over the tab order, from brand and model to prices. Contacts and addresses fall
// outside it, so for them a write that returns without an exception is taken as done.
bool needsConfirmation(int tab) { return tab >= EntityTab::BrandModels && tab <= EntityTab::Prices; }

QString notConfirmedText() {
    return QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir.");
}

// Sends one change and checks the answer. Returning normally means success; an error of the call
// itself passes through unchanged.
QCoro::Task<void> write(Execute execute, int tab, QString operation, QString entityCode, Row fields) {
    QCoro::Task<QList<Row>> writing = execute(writeAction(tab, operation), std::move(entityCode), std::move(fields));
    const QList<Row> answer = co_await writing;
    // A missing confirmation does not prove that nothing was saved, which is why the message asks
    // to refresh the list before repeating.
    if (needsConfirmation(tab) && !confirmed(answer))
        throw NorvaneException(notConfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
}

QString lookupsFailedText() {
    return QStringLiteral("Não foi possível carregar as listas de valores. Tente novamente.");
}

// Collects the pick lists of a dialog, keyed by the field each one serves. Only addresses, brands,
// variables and accesses have any; other tabs get an empty result. Each read is awaited before the
// next begins, and a failing one ends the whole call with its exception, so no partly filled
// result is returned.
QCoro::Task<EntityLookups> dialogLookups(Query query, int tab, Row fields, Row row, QString entityCode,
                                         QList<LookupValue> countries) {
    EntityLookups lookups;
    const EntityLookupSpec& states = EntityRecord::statesLookup();
    const EntityLookupSpec& cities = EntityRecord::citiesLookup();
    if (tab == EntityTab::Addresses) {
        // The countries come from the caller, which spares this dialog a read of its own.
        lookups.insert(QStringLiteral("Pais"), countries);
        QCoro::Task<QList<LookupValue>> stateList =
            readList(query, states.action, fields.value(u"Pais"), states.codeKeys, states.descriptionKeys);
        // The saved state must stay selectable even if the look-up no longer returns it.
        // withCurrent() puts a missing code first, described by whatever description the row
        // itself carries.
        lookups.insert(QStringLiteral("Estado"),
                       EntityRecord::withCurrent(co_await stateList, fields.value(u"Estado"),
                                                 firstTrimmed(row, states.descriptionKeys)));
        // Cities depend on both choices, so country and state travel in one text: "PT" and "11"
        // are sent as "PT|11".
        QCoro::Task<QList<LookupValue>> cityList =
            readList(query, cities.action, fields.value(u"Pais") + u'|' + fields.value(u"Estado"), cities.codeKeys,
                     cities.descriptionKeys);
        lookups.insert(QStringLiteral("Municipio"),
                       EntityRecord::withCurrent(co_await cityList, fields.value(u"Municipio"),
                                                 firstTrimmed(row, cities.descriptionKeys)));
        QCoro::Task<QList<LookupValue>> sellers = readList(query, QStringLiteral("Lookup.Seller"), QString(),
                                                           list({"Utilizador", "User", "Codigo", "Code"}),
                                                           defaultLabels());
        lookups.insert(QStringLiteral("Vendedor"),
                       EntityRecord::withCurrent(co_await sellers, fields.value(u"Vendedor")));
    } else if (tab == EntityTab::BrandModels) {
        QCoro::Task<QList<LookupValue>> brands = readList(query, QStringLiteral("Lookup.Brand"), QString(),
                                                          list({"Marca", "Codigo", "Code"}),
                                                          list({"Descricao", "Marca", "Nome"}));
        lookups.insert(QStringLiteral("Marca"), EntityRecord::withCurrent(co_await brands, fields.value(u"Marca")));
        // The models are asked for with the brand already cut out by dialogFields(), not with the
        // row's combined text.
        QCoro::Task<QList<LookupValue>> models = brandModels(query, fields.value(u"Marca"));
        const QString brand = row.value(u"Marca");
        // Here the last separator counts, since the model is the tail of the text. For "ABC : X1"
        // it is found at 3, and skipping its 3 characters leaves "X1". Without a separator the
        // name stays empty and withCurrent() gets no description.
        const qsizetype at = brand.lastIndexOf(kSeparator);
        const QString modelName = at >= 0 ? brand.mid(at + kSeparator.size()) : QString();
        lookups.insert(QStringLiteral("Codigo_MM"),
                       EntityRecord::withCurrent(co_await models, fields.value(u"Codigo_MM"), modelName));
    } else if (tab == EntityTab::Variables) {
        // The query text is the entity code, so the back office can answer for this entity.
        QCoro::Task<QList<LookupValue>> variables =
            readList(query, QStringLiteral("Lookup.Variable"), entityCode,
                     list({"Variavel", "Variável", "Codigo", "Code"}), defaultLabels());
        lookups.insert(QStringLiteral("Variavel"), EntityRecord::withCurrent(co_await variables, fields.value(u"Variavel"),
                                                                             row.value(u"Descricao")));
    } else if (tab == EntityTab::Access) {
        // The levels are fixed in code and need no read; each code serves as its own description.
        lookups.insert(QStringLiteral("Nivel"), {{QStringLiteral("8"), QStringLiteral("8")},
                                                 {QStringLiteral("7"), QStringLiteral("7")}});
    }
    co_return lookups;
}

// Rereads the states after another country is chosen in an open dialog. It goes through
// EntityRecord::readLookup, so a failure gives an empty list here, whereas in dialogLookups() it
// raises an exception.
QCoro::Task<QList<LookupValue>> addressStates(Query query, QString country) {
    const EntityLookupSpec& states = EntityRecord::statesLookup();
    QCoro::Task<QList<Row>> reading = EntityRecord::readLookup(std::move(query), states.action, std::move(country));
    const QList<Row> rows = co_await reading;
    co_return NvLookup::lookupRows(rows, states.codeKeys, states.descriptionKeys);
}

// The counterpart for cities, with the same "country|state" text and the same empty list on
// failure.
QCoro::Task<QList<LookupValue>> addressCities(Query query, QString country, QString state) {
    const EntityLookupSpec& cities = EntityRecord::citiesLookup();
    QCoro::Task<QList<Row>> reading =
        EntityRecord::readLookup(std::move(query), cities.action, country + u'|' + state);
    const QList<Row> rows = co_await reading;
    co_return NvLookup::lookupRows(rows, cities.codeKeys, cities.descriptionKeys);
}

// Used both when the dialog opens and when another brand is picked. A failed read is not caught,
// unlike in addressStates().
QCoro::Task<QList<LookupValue>> brandModels(Query query, QString brand) {
    return readList(std::move(query), QStringLiteral("Lookup.Model"), std::move(brand),
                    list({"Codigo_MM", "Codigo", "Code"}), list({"Modelo", "Descricao", "Description"}));
}

// Returns the suggested values of a variable as plain texts, in the order answered. Duplicates are
// kept.
QCoro::Task<QStringList> variableValues(Query query, QString variable) {
    QCoro::Task<QList<Row>> reading = query(QStringLiteral("Lookup.EntityVariableValue"), std::move(variable));
    const QList<Row> rows = co_await reading;
    QStringList values;
    for (const Row& row : rows) {
        const QString value = row.value(u"Descricao");
        // Only a truly empty text is dropped; one made of blanks passes.
        if (!value.isEmpty())
            values.append(value);
    }
    co_return values;
}

QCoro::Task<QList<Row>> searchRelated(Query query, QString text) {
    return query(QStringLiteral("Entity.Query"), std::move(text));
}

QCoro::Task<QList<Row>> searchReference(Query query, QString text) {
    return query(QStringLiteral("Catalog.Query"), std::move(text));
}

// Trimmed because the code becomes part of a query text and of the saved fields, where stray
// blanks would make it a different code.
QString contactCode(const Row& contact) {
    return contact.firstNonBlank({u"Contacto", u"Numero_Contacto", u"Codigo_Contacto"}).trimmed();
}

// Entity "100" and contact " 7 " give "100|7". A contact without a code leaves the part after the
// bar empty.
QString contactMethodsQuery(const QString& entityCode, const Row& contact) {
    return entityCode + u'|' + contactCode(contact);
}

QString contactMethodTitle() { return QStringLiteral("Forma de contacto"); }

QString contactName(const Row& contact) { return contact.firstNonBlank({u"Nome", u"Nome_Contacto"}); }

// The types are read beforehand with contactTypes(). The row's own description names the current
// type if the list lacks it.
EntityLookups contactMethodLookups(const QList<LookupValue>& types, const Row& values, const Row& row) {
    EntityLookups lookups;
    lookups.insert(QStringLiteral("Tipo_Contacto"),
                   EntityRecord::withCurrent(types, values.value(u"Tipo_Contacto"), row.value(u"Descricao")));
    return lookups;
}

// The entity and contact codes come from the surroundings, not from the row, so a new method made
// from an empty row is still tied to its contact.
Row contactMethodFields(const QString& entityCode, const Row& contact, const Row& row) {
    return Row{{QStringLiteral("Entidade"), entityCode},
               {QStringLiteral("Contacto"), contactCode(contact)},
               {QStringLiteral("Tipo_Contacto"), row.value(u"Tipo_Contacto")},
               {QStringLiteral("Numero"), row.value(u"Numero")},
               {QStringLiteral("Extensao"), row.value(u"Extensao")},
               {QStringLiteral("Data"), row.value(u"Data")}};
}

QStringList contactMethodHiddenKeys() { return list({"Entidade", "Contacto", "Data"}); }

QCoro::Task<QList<LookupValue>> contactTypes(Query query) {
    return readList(std::move(query), QStringLiteral("Lookup.EntityContactType"), QString(),
                    list({"Tipo_Contacto"}), list({"Descricao"}));
}

QString contactMethodNotConfirmedText() { return QStringLiteral("O servidor não confirmou a forma de contacto."); }

// The kind is appended to the action as it stands, so it must be the English word: "Create" gives
// "Entity.ContactMethod.Create". Confirmation is required for every operation here, unlike
// write(), which asks for it on some tabs only.
QCoro::Task<void> writeContactMethod(Execute execute, QString kind, QString entityCode, Row fields) {
    QCoro::Task<QList<Row>> writing =
        execute(QStringLiteral("Entity.ContactMethod.") + kind, std::move(entityCode), std::move(fields));
    const QList<Row> answer = co_await writing;
    if (!confirmed(answer))
        throw NorvaneException(contactMethodNotConfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
}

// Judges by the name alone; the content is not inspected. Unlisted extensions fall back to the
// general binary type.
QString mediaType(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // Only the part after the last dot counts, in lower case: "nota.final.PDF" gives "pdf". A name
    // without a dot is compared whole, and one ending in a dot leaves an empty extension.
    const QString extension = (dot >= 0 ? fileName.mid(dot + 1) : fileName).toLower();
    if (extension == u"pdf")
        return QStringLiteral("application/pdf");
    if (extension == u"txt")
        return QStringLiteral("text/plain");
    if (extension == u"png")
        return QStringLiteral("image/png");
    if (extension == u"jpg" || extension == u"jpeg")
        return QStringLiteral("image/jpeg");
    if (extension == u"csv")
        return QStringLiteral("text/csv");
    return QStringLiteral("application/octet-stream");
}

// Zero bytes are refused, and a file of exactly the maximum is still accepted.
bool acceptsFileSize(qint64 bytes) { return bytes > 0 && bytes <= maxFileBytes; }

QString fileSizeText() { return QStringLiteral("Escolha um ficheiro não vazio até 25 MB."); }

// Builds the complete record for uploadFile(). The size is that of the raw bytes, not of the
// encoded text: 3 bytes are reported as "3" while their Base64 form takes 4 characters. The whole
// file is held in memory in both forms for a moment.
Row uploadFields(const QString& entityCode, const QString& fileName, const QString& description,
                 const QByteArray& content) {
    return Row{{QStringLiteral("Entidade"), entityCode},
               {QStringLiteral("Nome_Ficheiro"), fileName},
               {QStringLiteral("Descricao"), description},
               {QStringLiteral("Tipo_Ficheiro"), mediaType(fileName)},
               {QStringLiteral("Tamanho_Ficheiro"), QString::number(content.size())},
               {QStringLiteral("Conteudo"), QString::fromLatin1(content.toBase64())}};
}

QString uploadNotConfirmedText() {
    return QStringLiteral("O servidor não confirmou o ficheiro. Atualize antes de repetir.");
}

// Shares its action with a file creation through write(), but reports a missing confirmation with
// a message about the file.
QCoro::Task<void> uploadFile(Execute execute, QString entityCode, Row fields) {
    QCoro::Task<QList<Row>> writing =
        execute(QStringLiteral("Entity.File.Upload"), std::move(entityCode), std::move(fields));
    const QList<Row> answer = co_await writing;
    if (!confirmed(answer))
        throw NorvaneException(uploadNotConfirmedText(), QStringLiteral("SERVICE_ERROR"), false);
}

// Gives a link only when it passes every check below; nullopt tells the caller to show
// fileLinkText() or otherwise do without it.
std::optional<QUrl> fileLink(const Row& file) {
    QString link = file.value(u"HL").trimmed();
    if (link.isEmpty())
        return std::nullopt;
    // A link without a scheme gets HTTPS. One that names another scheme is left alone here and
    // refused below, so plain HTTP is not upgraded.
    if (!link.contains(QStringLiteral("://")))
        link.prepend(QStringLiteral("https://"));
    // Strict parsing rejects a malformed link, where Qt's tolerant mode would try to repair it.
    const QUrl url(link, QUrl::StrictMode);
    // The host check is needed because a URL can be valid without one. Links with a user name or
    // password before the host are refused as well.
    if (!url.isValid() || url.scheme() != u"https" || url.host().isEmpty() || !url.userInfo().isEmpty())
        return std::nullopt;
    return url;
}

QString fileLinkText() {
    return QStringLiteral("O servidor não devolveu uma ligação HTTPS válida para o ficheiro.");
}

// --- the steps of the form -------------------------------------------------------------

namespace {

// These words are the ones writeAction() compares against, so both must change together. Deletion
// leaves the switch for the final return, which gives the function a value on every path.
QString operationWord(EntityWrite operation) {
    switch (operation) {
        case EntityWrite::Create:
            return QStringLiteral("Criar");
        case EntityWrite::Update:
            return QStringLiteral("Alterar");
        case EntityWrite::Delete:
            break;
    }
    return QStringLiteral("Eliminar");
}

// English words for the contact methods, whose action name is built by direct appending and does
// not pass through writeAction().
QString methodWord(EntityWrite operation) {
    switch (operation) {
        case EntityWrite::Create:
            return QStringLiteral("Create");
        case EntityWrite::Update:
            return QStringLiteral("Update");
        case EntityWrite::Delete:
            break;
    }
    return QStringLiteral("Delete");
}

}  // namespace

QCoro::Task<QList<Row>> readTab(QPointer<NorvaneService> service, NorvaneSession session, int tab,
                                QString entityCode) {
    const QString action = readAction(tab);
    // The record and map tabs have no action, so they answer no rows without calling the service.
    if (action.isEmpty())
        co_return QList<Row>{};
    QCoro::Task<QList<Row>> reading = ErpRecords::lookup(service, std::move(session), action, std::move(entityCode));
    co_return co_await reading;
}

// The query text is built before the call returns, so the task does not depend on the contact row
// afterwards.
QCoro::Task<QList<Row>> readContactMethods(QPointer<NorvaneService> service, NorvaneSession session,
                                           QString entityCode, Row contact) {
    return ErpRecords::lookup(service, std::move(session), QStringLiteral("Entity.ContactMethod.Query"),
                              contactMethodsQuery(entityCode, contact));
}

// Binds the service and session into an Execute and hands over to the overload above, which does
// the checking. This is a plain function returning the inner task: the arguments move into that
// coroutine's by-value parameters, so none refers to a local of this call. The overloads below
// follow the same pattern.
QCoro::Task<void> write(QPointer<NorvaneService> service, NorvaneSession session, int tab, EntityWrite operation,
                        QString entityCode, Row fields) {
    return write(ErpRecords::executeOf(service, std::move(session)), tab, operationWord(operation),
                 std::move(entityCode), std::move(fields));
}

// Uses methodWord(), not operationWord(): a Portuguese word here would end up in the action name
// untranslated.
QCoro::Task<void> writeContactMethod(QPointer<NorvaneService> service, NorvaneSession session,
                                     EntityWrite operation, QString entityCode, Row fields) {
    return writeContactMethod(ErpRecords::executeOf(service, std::move(session)), methodWord(operation),
                              std::move(entityCode), std::move(fields));
}

QCoro::Task<void> uploadFile(QPointer<NorvaneService> service, NorvaneSession session, QString entityCode,
                             Row fields) {
    return uploadFile(ErpRecords::executeOf(service, std::move(session)), std::move(entityCode),
                      std::move(fields));
}

// Reading overloads bind lookupOf(), writing ones executeOf(). The exceptions of the inner call
// reach the caller through the returned task.
QCoro::Task<EntityLookups> dialogLookups(QPointer<NorvaneService> service, NorvaneSession session, int tab,
                                         Row fields, Row row, QString entityCode, QList<LookupValue> countries) {
    return dialogLookups(ErpRecords::lookupOf(service, std::move(session)), tab, std::move(fields),
                         std::move(row), std::move(entityCode), std::move(countries));
}

// Keeps the lenient behaviour of the overload it calls: a failed read shows up as an empty list,
// not as an error.
QCoro::Task<QList<LookupValue>> addressStates(QPointer<NorvaneService> service, NorvaneSession session,
                                              QString country) {
    return addressStates(ErpRecords::lookupOf(service, std::move(session)), std::move(country));
}

QCoro::Task<QList<LookupValue>> addressCities(QPointer<NorvaneService> service, NorvaneSession session,
                                              QString country, QString state) {
    return addressCities(ErpRecords::lookupOf(service, std::move(session)), std::move(country),
                         std::move(state));
}

QCoro::Task<QList<LookupValue>> brandModels(QPointer<NorvaneService> service, NorvaneSession session, QString brand) {
    return brandModels(ErpRecords::lookupOf(service, std::move(session)), std::move(brand));
}

QCoro::Task<QStringList> variableValues(QPointer<NorvaneService> service, NorvaneSession session, QString variable) {
    return variableValues(ErpRecords::lookupOf(service, std::move(session)), std::move(variable));
}

QCoro::Task<QList<Row>> searchRelated(QPointer<NorvaneService> service, NorvaneSession session, QString text) {
    return searchRelated(ErpRecords::lookupOf(service, std::move(session)), std::move(text));
}

QCoro::Task<QList<Row>> searchReference(QPointer<NorvaneService> service, NorvaneSession session, QString text) {
    return searchReference(ErpRecords::lookupOf(service, std::move(session)), std::move(text));
}

QCoro::Task<QList<LookupValue>> contactTypes(QPointer<NorvaneService> service, NorvaneSession session) {
    return contactTypes(ErpRecords::lookupOf(service, std::move(session)));
}

}  // namespace EntitySubRecords
