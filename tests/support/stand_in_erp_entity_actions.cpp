#include "stand_in_erp_entity_actions.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QStringList>
#include <algorithm>
#include <memory>

#include "stand_in_back_office.h"
#include "stand_in_entity_addresses.h"
#include "stand_in_entity_store.h"
#include "stand_in_erp_actions.h"

namespace {

using Call = StandInBackOffice::ActionCall;

// The key that names a sub-record of each kind inside its entity.
const QHash<QString, QString> kCodeKeys = {
    {QStringLiteral("Contact"), QStringLiteral("Contacto")},
    {QStringLiteral("Address"), QStringLiteral("Codigo_Morada")},
    {QStringLiteral("BrandModel"), QStringLiteral("Codigo_MM")},
    {QStringLiteral("Related"), QStringLiteral("Relacionado")},
    {QStringLiteral("Variable"), QStringLiteral("Variavel")},
    {QStringLiteral("File"), QStringLiteral("Ficheiro")},
    {QStringLiteral("Access"), QStringLiteral("User")},
    {QStringLiteral("Price"), QStringLiteral("Referencia")},
    {QStringLiteral("ContactMethod"), QStringLiteral("Tipo_Contacto")},
};

// The elements of a request that are not the record's fields.
const QStringList kEnvelope = {QStringLiteral("Session"), QStringLiteral("Action"),  QStringLiteral("Version"),
                               QStringLiteral("Query"),   QStringLiteral("Page"),    QStringLiteral("Limite"),
                               QStringLiteral("Password"), QStringLiteral("ConfirmPassword"),
                               QStringLiteral("Conteudo")};

// The code is added only when one is given: creating a sub-record and saving an entity report
// theirs, while updating or deleting a sub-record answers the bare confirmation.
ScriptedReply confirmed(const QString& code = {}) {
    Row row{{QStringLiteral("Confirmado"), QStringLiteral("1")}};
    if (!code.isEmpty())
        row.insert(QStringLiteral("Codigo"), code);
    return ScriptedReply::withRows({row});
}

// Create and Update store what this returns, so an element named in kEnvelope cannot reach a kept
// row. That is how passwords and the content of a file stay out of the store; a new element of
// that sort has to be added to the list.
Row fieldsOf(const Call& call) {
    Row fields;
    for (const auto& [key, value] : call.content) {
        if (!kEnvelope.contains(key))
            fields.insert(key, value);
    }
    return fields;
}

// Each pair becomes one row, in the order given: "TOY" and "Toyota" with the key "Marca" give
// Marca = TOY and Descricao = Toyota. The texts are read as UTF-8 because several have accents.
QList<Row> lookup(std::initializer_list<std::pair<const char*, const char*>> entries, const char* codeKey) {
    QList<Row> out;
    for (const auto& [code, description] : entries)
        out.append(Row{{QString::fromUtf8(codeKey), QString::fromUtf8(code)},
                       {QStringLiteral("Descricao"), QString::fromUtf8(description)}});
    return out;
}

// The kinds of contact method, as their look-up lists them.
QList<Row> contactTypes() {
    // Creating a contact method takes its description from these same rows, so the stored text
    // agrees with the look-up.
    return lookup({{"TEL", "Telefone"}, {"EML", "E-mail"}, {"TLM", "Telemóvel"}}, "Tipo_Contacto");
}

// Most look-ups ignore the request. State, city, model and variable value depend on the query
// text, and answer no rows, not an error, when it names nothing they know.
void installLookups(StandInBackOffice& backOffice) {
    // The rows are built once, at installation, and copied into the handler, which goes on being
    // called after this function has returned.
    const auto fixed = [&backOffice](const char* action, QList<Row> answer) {
        backOffice.setActionHandler(QString::fromUtf8(action), [answer](const Call&) { return ScriptedReply::withRows(answer); });
    };
    fixed("Lookup.Country", ErpDemoData::countries());
    fixed("Lookup.Activity", lookup({{"00", "Geral"}, {"10", "Comércio"}, {"20", "Serviços"}}, "Actividade"));
    fixed("Lookup.EntityType", lookup({{"C", "Cliente"}, {"S", "Fornecedor"}, {"O", "Outro"}}, "Tipo_Entidade"));
    fixed("Lookup.PriceType", lookup({{"1", "Preço 1"}, {"2", "Preço 2"}}, "Tipo_Preco"));
    fixed("Lookup.PaymentTerm", lookup({{"0", "Pronto pagamento"}, {"30", "30 dias"}, {"60", "60 dias"}},
                                       "Prazo_Pagamento"));
    fixed("Lookup.Vat", lookup({{"NOR", "Normal 23%"}, {"INT", "Intermédia 13%"}, {"RED", "Reduzida 6%"}},
                               "Codigo_Iva_Empresa"));
    fixed("Lookup.EntityZone", lookup({{"N", "Norte"}, {"C", "Centro"}, {"S", "Sul"}}, "Zona"));
    fixed("Lookup.Seller", lookup({{"solo", "Vendedor Solo"}, {"ana", "Ana Vendas"}}, "Utilizador"));
    fixed("Lookup.Brand", lookup({{"TOY", "Toyota"}, {"REN", "Renault"}}, "Marca"));
    fixed("Lookup.Variable", lookup({{"TAM", "Tamanho"}, {"COR", "Cor preferida"}}, "Variavel"));
    fixed("Lookup.EntityContactType", contactTypes());
    backOffice.setActionHandler(QStringLiteral("Lookup.State"), [](const Call& call) {
        const QString country = call.query.trimmed();
        if (country == u"PT")
            return ScriptedReply::withRows(lookup({{"LX", "Lisboa"}, {"PO", "Porto"}}, "Estado"));
        if (country == u"ES")
            return ScriptedReply::withRows(lookup({{"MD", "Madrid"}, {"GA", "Galiza"}}, "Estado"));
        if (country == u"BR")
            return ScriptedReply::withRows(lookup({{"SP", "São Paulo"}, {"RJ", "Rio de Janeiro"}}, "Estado"));
        return ScriptedReply::withRows({});
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.City"), [](const Call& call) {
        // The state is all that follows the first bar: "PT|LX" gives "LX". A query without a bar
        // gives an empty state.
        const QString state = call.query.section(u'|', 1).trimmed();
        if (state == u"LX")
            return ScriptedReply::withRows(lookup({{"1106", "Lisboa"}, {"1110", "Sintra"}}, "Municipio"));
        if (state == u"PO")
            return ScriptedReply::withRows(lookup({{"1312", "Porto"}, {"1317", "Vila Nova de Gaia"}}, "Municipio"));
        // This has to come before the fallback below, or a request without a state would be
        // offered a city.
        if (state.isEmpty())
            return ScriptedReply::withRows({});
        // Any other state, "MD" for one, gets this single city, so an address in it can still be
        // completed.
        return ScriptedReply::withRows(lookup({{"0001", "Capital"}}, "Municipio"));
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.Model"), [](const Call& call) {
        if (call.query.trimmed() == u"TOY")
            return ScriptedReply::withRows(lookup({{"YAR", "Yaris"}, {"COR", "Corolla"}}, "Codigo_MM"));
        if (call.query.trimmed() == u"REN")
            return ScriptedReply::withRows(lookup({{"CLI", "Clio"}}, "Codigo_MM"));
        return ScriptedReply::withRows({});
    });
    // Of the variables listed above, "TAM" has a fixed set of values; "COR" gets an empty list.
    backOffice.setActionHandler(QStringLiteral("Lookup.EntityVariableValue"), [](const Call& call) {
        if (call.query.trimmed() == u"TAM")
            return ScriptedReply::withRows(lookup({{"P", "Pequeno"}, {"M", "Médio"}, {"G", "Grande"}}, "Codigo"));
        return ScriptedReply::withRows({});
    });
}

// Registers the same family of handlers for each kind in kCodeKeys. The order in which the hash
// yields the kinds does not matter, since the action names of one kind do not overlap those of
// another.
void installSubRecords(StandInBackOffice& backOffice, const std::shared_ptr<StandInEntityStore>& store) {
    for (auto it = kCodeKeys.cbegin(); it != kCodeKeys.cend(); ++it) {
        // The kind and its code key are copied out of the iterator because the handlers capture
        // them and outlive the loop.
        const QString kind = it.key();
        const QString codeKey = it.value();
        const QString prefix = QStringLiteral("Entity.") + kind + u'.';
        // The list a write changes: the entity's, or for a contact method its contact's.
        const auto listKey = [kind](const QString& entity, const Row& fields) {
            // Gives "Contact|C0001", or "ContactMethod|C0001|1" for the methods of contact 1. The
            // query handler below builds its key in the same form; if the two differed, a record
            // would be written where no read looks.
            QString key = kind + u'|' + entity.trimmed();
            if (kind == u"ContactMethod")
                key += u'|' + fields.value(u"Contacto").trimmed();
            return key;
        };
        if (kind == u"Address") {
            // The saved addresses answer for an entity that has a list of them.
            StandInEntityAddresses::addSavedBook(backOffice, store);
        } else
        backOffice.setActionHandler(prefix + QStringLiteral("Query"), [store, kind](const Call& call) {
            // A contact method is asked for as "C0001|1", entity and then contact. For the other
            // kinds anything after the bar is ignored.
            QString key = kind + u'|' + call.query.section(u'|', 0, 0).trimmed();
            if (kind == u"ContactMethod")
                key += u'|' + call.query.section(u'|', 1).trimmed();
            // Reading with value() answers an empty list for an entity without records and adds no
            // entry to the map.
            return ScriptedReply::withRows(store->subRecords.value(key));
        });
        const auto create = [store, kind, codeKey, listKey](const Call& call) {
            Row fields = fieldsOf(call);
            // The first record of an entity creates its list here. The reference stays good
            // because nothing else is inserted into the map before the append.
            QList<Row>& list = store->subRecords[listKey(call.query, fields)];
            // A code sent by the caller is kept as it is. A blank one is drawn from a single
            // counter that serves all kinds and entities, raised before use: with the counter at
            // 10 the new code is "11".
            if (fields.value(codeKey).trimmed().isEmpty())
                fields.insert(codeKey, QString::number(++store->lastSubRecord));
            // The date is the day of creation, whatever date the request carried.
            fields.insert(QStringLiteral("Data"), QDate::currentDate().toString(Qt::ISODate));
            // A file is listed with a name, taken from its description, and a link made from the
            // entity code and the file name. The content itself was already dropped by fieldsOf.
            if (kind == u"File") {
                fields.insert(QStringLiteral("NOME"), fields.value(u"Descricao"));
                fields.insert(QStringLiteral("HL"), QStringLiteral("https://ficheiros.exemplo.pt/") +
                                                        call.query.trimmed() + u'/' + fields.value(u"Nome_Ficheiro"));
            }
            if (kind == u"Access")
                fields.insert(QStringLiteral("Activo"), QStringLiteral("1"));
            if (kind == u"ContactMethod") {
                // A method lists with its kind's description.
                const QString type = fields.value(u"Tipo_Contacto").trimmed();
                // A type that is not in the look-up leaves the description as it was sent.
                for (const Row& kindRow : contactTypes()) {
                    if (kindRow.value(u"Tipo_Contacto") == type)
                        fields.insert(QStringLiteral("Descricao"), kindRow.value(u"Descricao"));
                }
            }
            list.append(fields);
            return confirmed(fields.value(codeKey));
        };
        backOffice.setActionHandler(prefix + (kind == u"File" ? QStringLiteral("Upload") : QStringLiteral("Create")),
                                    create);
        // An update names its record by the code as read (the "Original_" copy where it has
        // one, else the code itself); a contact method by its number and type as read.
        backOffice.setActionHandler(prefix + QStringLiteral("Update"), [store, codeKey, listKey](const Call& call) {
            const Row fields = fieldsOf(call);
            QList<Row>& list = store->subRecords[listKey(call.query, fields)];
            // The "Original_" value lets an update change the code itself: with Original_Contacto
            // = 1 and Contacto = 5, the row with code 1 is found and afterwards has code 5.
            const QString original = fields.value(QStringLiteral("Original_") + codeKey, fields.value(codeKey));
            for (Row& row : list) {
                if (row.value(codeKey) == original) {
                    // Only the fields sent are overwritten; the others, such as the creation date
                    // when it is not sent, keep their stored value. The first row that matches is
                    // the one changed.
                    for (const auto& [key, value] : fields)
                        row.insert(key, value);
                    return confirmed();
                }
            }
            return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                               {QStringLiteral("Erro_Texto"), QStringLiteral("Registo inexistente.")}});
        });
        backOffice.setActionHandler(prefix + QStringLiteral("Delete"), [store, codeKey, listKey](const Call& call) {
            const Row fields = fieldsOf(call);
            QList<Row>& list = store->subRecords[listKey(call.query, fields)];
            const QString code = fields.value(QStringLiteral("Original_") + codeKey, fields.value(codeKey));
            const qsizetype before = list.size();
            list.removeIf([&](const Row& row) { return row.value(codeKey) == code; });
            // An unchanged size means that no row had the code, and the caller gets an error
            // instead of a confirmation.
            if (list.size() == before)
                return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                                   {QStringLiteral("Erro_Texto"), QStringLiteral("Registo inexistente.")}});
            return confirmed();
        });
    }
}

}  // namespace

std::shared_ptr<StandInEntityStore> makeErpEntityStore() {
    auto store = std::make_shared<StandInEntityStore>();
    // Every made-up entity has the address its record needs to be saved.
    store->entities = ErpDemoData::entities();
    for (Row& row : store->entities) {
        row.insert(QStringLiteral("Morada1"), QStringLiteral("Rua Augusta"));
        // The house number comes from the digits after the code's first letter: "C0012" gives 12.
        // Where they are no number above zero it is 1, so the field is filled for every entity.
        row.insert(QStringLiteral("Numero"), row.value(u"Codigo").mid(1).toInt() > 0
                                                 ? QString::number(row.value(u"Codigo").mid(1).toInt())
                                                 : QStringLiteral("1"));
        row.insert(QStringLiteral("Localidade"), QStringLiteral("Lisboa"));
        // Country, state and city are codes that the look-ups above offer: PT lists LX, and LX
        // lists 1106. Change them together, or the form would show a code it cannot find in its
        // lists.
        row.insert(QStringLiteral("Pais"), QStringLiteral("PT"));
        row.insert(QStringLiteral("Estado"), QStringLiteral("LX"));
        row.insert(QStringLiteral("Municipio"), QStringLiteral("1106"));
        row.insert(QStringLiteral("Codigo_Postal"), QStringLiteral("1100-048"));
        row.insert(QStringLiteral("Descricao_Postal"), QStringLiteral("LISBOA"));
    }
    // The first customer has a contact and an address to begin with.
    store->subRecords.insert(QStringLiteral("Contact|C0001"),
                             {Row{{QStringLiteral("Contacto"), QStringLiteral("1")},
                                  {QStringLiteral("Nome"), QStringLiteral("Rita Lopes")},
                                  {QStringLiteral("Observacoes"), QStringLiteral("Compras")},
                                  {QStringLiteral("Data"), QStringLiteral("2026-01-10")}}});
    // The key must be spelled as listKey builds it, or the writes would work on another list.
    store->subRecords.insert(QStringLiteral("Address|C0001"),
                             {Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("2")},
                                  {QStringLiteral("Morada"), QStringLiteral("Rua do Armazém")},
                                  {QStringLiteral("Numero"), QStringLiteral("12")},
                                  {QStringLiteral("Localidade"), QStringLiteral("Lisboa")},
                                  {QStringLiteral("Pais"), QStringLiteral("PT")},
                                  {QStringLiteral("Codigo_Postal"), QStringLiteral("1100-001")},
                                  {QStringLiteral("Descricao_Postal"), QStringLiteral("Lisboa")},
                                  {QStringLiteral("Correspondencia"), QStringLiteral("1")}}});
    // Starting at 10 keeps generated codes clear of the "1" and "2" given above; the first is 11.
    store->lastSubRecord = 10;
    return store;
}

// The handlers use the store without checking the pointer, so it must not be null.
void installErpEntityActions(StandInBackOffice& backOffice, std::shared_ptr<StandInEntityStore> store) {
    backOffice.setActionHandler(QStringLiteral("Entity.Query"), [store](const Call& call) {
        QList<Row> found;
        for (const Row& row : store->entities) {
            if (ErpDemoData::matches(StandInEntityStore::codeOf(row), call.query) ||
                ErpDemoData::matches(row.value(u"Nome"), call.query) ||
                ErpDemoData::matches(row.value(u"Contribuinte"), call.query))
                found.append(row);
        }
        // A limit that is missing, unreadable, zero or negative falls back to 50 rows a page.
        bool ok = false;
        int size = call.content.value(u"Limite").trimmed().toInt(&ok);
        if (!ok || size <= 0)
            size = 50;
        QList<Row> page;
        // The total counts all matches, not the rows of this page, and goes out on every row.
        const QString total = QString::number(found.size());
        // Pages count from 0: page 2 of 50 starts at row 100. A negative page is read as the
        // first, and one past the end gives no rows. The page is widened to qsizetype first, so
        // the product is not computed in int.
        for (qsizetype i = qsizetype(std::max(call.page, 0)) * size; i < found.size() && page.size() < size; ++i) {
            Row row = found.at(i);
            row.insert(QStringLiteral("Total"), total);
            page.append(row);
        }
        return ScriptedReply::withRows(page);
    });
    backOffice.setActionHandler(QStringLiteral("Entity.Read"), [store](const Call& call) {
        const Row* entity = store->find(call.query.trimmed());
        return ScriptedReply::withRows(entity ? QList<Row>{*entity} : QList<Row>{});
    });
    // Create and update share this path; a create first adds a bare row and is then filled in like
    // an update.
    const auto save = [store](const Call& call, bool create) {
        // The name is checked before anything is changed, so a refused create leaves no half-made
        // entity behind.
        if (!call.entityRecord || call.entityRecord->firstNonBlank({u"Nome", u"Descricao"}).isEmpty())
            return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                               {QStringLiteral("Erro_Texto"), QStringLiteral("Indique o nome da entidade.")}});
        Row record = *call.entityRecord;
        QString code = call.query.trimmed();
        if (create) {
            const QString prefix = record.value(u"Tipo_Entidade") == u"S" ? QStringLiteral("F") : QStringLiteral("C");
            // Takes the highest number in use under the prefix, so customers and suppliers count
            // separately. With C0001 and C0007 present the next customer is C0008; gaps are not
            // filled.
            int last = 0;
            for (const Row& row : store->entities) {
                const QString existing = StandInEntityStore::codeOf(row);
                if (existing.startsWith(prefix))
                    last = std::max(last, existing.mid(1).toInt());
            }
            code = prefix + QStringLiteral("%1").arg(last + 1, 4, 10, QLatin1Char('0'));
            store->entities.append(Row{{QStringLiteral("Codigo"), code}});
        }
        // The pointer is taken after the append above, which may move the list's rows. An update
        // whose query names no stored entity stops at the check below.
        Row* entity = store->find(code);
        if (!entity)
            return ScriptedReply::errorRow(
                Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                    {QStringLiteral("Erro_Texto"), QStringLiteral("Escolha a entidade antes de alterar.")}});
        // The fields that name the entity are skipped, so a save cannot give it another code.
        // Fields that were not sent keep their value.
        for (const auto& [key, value] : record) {
            if (key != u"Codigo" && key != u"Entidade" && key != u"Entity")
                entity->insert(key, value);
        }
        entity->insert(QStringLiteral("Entidade"), code);
        return confirmed(code);
    };
    backOffice.setActionHandler(QStringLiteral("Entity.Create"), [save](const Call& call) { return save(call, true); });
    backOffice.setActionHandler(QStringLiteral("Entity.Update"), [save](const Call& call) { return save(call, false); });
    installLookups(backOffice);
    installSubRecords(backOffice, store);
}
