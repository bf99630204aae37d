/*
 * Answers the customer actions of the point of sale from one in-memory store. The seeding step
 * turns the ERP demo entities into full records and adds one customer without a tax number, one
 * contact and one address. The installer then gives the handlers that need it a shared pointer to
 * that store, so a record created or changed by one action is seen by the next query or read.
 * Contacts and addresses lie outside the entity record, in lists keyed by kind and entity code.
 * The lookups need no store and answer constant lists.
 */
#include "stand_in_pos_entity_actions.h"

#include <QHash>
#include <memory>

#include "stand_in_back_office.h"
#include "stand_in_entity_addresses.h"
#include "stand_in_entity_store.h"
#include "stand_in_erp_actions.h"

namespace {

using Call = StandInBackOffice::ActionCall;

// The answer of every successful write here: one row with the flag and the code of the entity. For
// a contact or address write the code is the entity's, not the number given to the new sub-record.
ScriptedReply confirmed(const QString& code) {
    return ScriptedReply::withRows({Row{{QStringLiteral("Confirmado"), QStringLiteral("1")}, {QStringLiteral("Entidade"), code}}});
}

// Builds lookup rows in the order of the list. Descriptions are read as UTF-8 because they carry
// accents ("Restauração"); Latin-1 would garble them. The key of the code column differs from
// lookup to lookup, so the caller names it, while the text is under Descricao in all of them.
QList<Row> pairs(std::initializer_list<std::pair<const char*, const char*>> list, const char* codeKey) {
    QList<Row> made;
    for (const auto& [code, description] : list)
        made.append(Row{{QString::fromLatin1(codeKey), QString::fromUtf8(code)},
                        {QStringLiteral("Descricao"), QString::fromUtf8(description)}});
    return made;
}

std::shared_ptr<StandInEntityStore> seeded() {
    auto store = std::make_shared<StandInEntityStore>();
    for (const Row& demo : ErpDemoData::entities()) {
        // The code is written under both Entidade and Codigo, and the handlers below keep the two
        // equal.
        const QString code = demo.value(u"Codigo");
        // The digits after the first letter vary the address: C0001 gives 1, hence "Rua do
        // Comércio 1" and postal code "1100-001", padded to three digits. A code whose rest is not
        // a number gives 0.
        const int serial = code.mid(1).toInt();
        store->entities.append(Row{
            {QStringLiteral("Entidade"), code},
            {QStringLiteral("Codigo"), code},
            {QStringLiteral("Nome"), demo.value(u"Nome")},
            {QStringLiteral("Contribuinte"), demo.value(u"Contribuinte")},
            {QStringLiteral("Pais"), demo.value(u"Pais")},
            {QStringLiteral("Tipo_Entidade"), demo.value(u"Tipo")},
            {QStringLiteral("Activo"), QStringLiteral("1")},
            {QStringLiteral("Privado"), QStringLiteral("0")},
            {QStringLiteral("Actividade"), QStringLiteral("00")},
            {QStringLiteral("Morada1"), QStringLiteral("Rua do Comércio %1").arg(serial)},
            {QStringLiteral("Localidade"), QStringLiteral("Lisboa")},
            {QStringLiteral("Codigo_Postal"), QStringLiteral("1100-%1").arg(serial, 3, 10, QLatin1Char('0'))},
            {QStringLiteral("Descricao_Postal"), QStringLiteral("Lisboa")},
            {QStringLiteral("E_Mail"), code.toLower() + QStringLiteral("@exemplo.pt")},
            // The English copy, as every record saved through a form carries it.
            {QStringLiteral("Email"), code.toLower() + QStringLiteral("@exemplo.pt")},
            {QStringLiteral("Cor"), QString()},
        });
    }
    // A customer without tax id, one with contacts, addresses and a map point.
    store->entities.append(Row{{QStringLiteral("Entidade"), QStringLiteral("C0900")},
                               {QStringLiteral("Codigo"), QStringLiteral("C0900")},
                               {QStringLiteral("Nome"), QStringLiteral("Café Sem Contribuinte")},
                               {QStringLiteral("Contribuinte"), QString()},
                               {QStringLiteral("Pais"), QStringLiteral("PT")},
                               {QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
                               {QStringLiteral("Activo"), QStringLiteral("1")},
                               {QStringLiteral("Morada1"), QStringLiteral("Largo do Rato 3")},
                               {QStringLiteral("Localidade"), QStringLiteral("Lisboa")},
                               {QStringLiteral("Codigo_Postal"), QStringLiteral("1250-001")},
                               {QStringLiteral("Descricao_Postal"), QStringLiteral("Lisboa")}});
    // The key must have the form kind, bar, entity code, as writeSubRecord and the contact query
    // build it; a list stored under another form would not be found by them.
    store->subRecords.insert(QStringLiteral("Contact|C0001"),
                             {Row{{QStringLiteral("Contacto"), QStringLiteral("1")},
                                  {QStringLiteral("Nome"), QStringLiteral("Maria Gerente")},
                                  {QStringLiteral("Observacoes"), QStringLiteral("Manhãs")},
                                  {QStringLiteral("Data"), QStringLiteral("2026-01-05")},
                                  {QStringLiteral("Sistema"), QStringLiteral("0")}}});
    // An address with a map point holds its coordinates in X and Y as text with a decimal point.
    store->subRecords.insert(QStringLiteral("Address|C0001"),
                             {Row{{QStringLiteral("Codigo_Morada"), QStringLiteral("1")},
                                  {QStringLiteral("Morada"), QStringLiteral("Armazém Norte")},
                                  {QStringLiteral("Morada1"), QStringLiteral("Rua do Porto 8")},
                                  {QStringLiteral("Numero"), QStringLiteral("8")},
                                  {QStringLiteral("Localidade"), QStringLiteral("Porto")},
                                  {QStringLiteral("Pais"), QStringLiteral("PT")},
                                  {QStringLiteral("Codigo_Postal"), QStringLiteral("4000-001")},
                                  {QStringLiteral("Descricao_Postal"), QStringLiteral("Porto")},
                                  {QStringLiteral("Correspondencia"), QStringLiteral("1")},
                                  {QStringLiteral("X"), QStringLiteral("41.15")},
                                  {QStringLiteral("Y"), QStringLiteral("-8.61")},
                                  {QStringLiteral("Sistema"), QStringLiteral("0")}}});
    // New sub-records are numbered from 101, which keeps them clear of the number "1" used by the
    // two seeded ones.
    store->lastSubRecord = 100;
    return store;
}

// `kind`: "Contact" or "Address" (a map point is an address).
ScriptedReply writeSubRecord(StandInEntityStore& store, const QString& kind, const QString& keyName,
                             const Call& call, const QString& operation) {
    // The query names the owning entity, while the number of the contact or address travels in the
    // fields of the record.
    const QString entity = call.query.trimmed();
    // Tested before the list is looked up, so that an unknown entity gets no list of its own.
    if (!store.find(entity))
        return ScriptedReply::fault(QStringLiteral("Entidade desconhecida."));
    // A call without a record counts as one without fields: a create then adds a row with little
    // more than its number, and a change or removal ends in the fault at the bottom because no
    // number is given.
    const Row fields = call.entityRecord.value_or(Row{});
    // Taken by reference so that the edits below land in the store. The first write for an entity
    // starts from an empty list.
    QList<Row>& list = store.subRecords[kind + u'|' + entity];
    if (operation == u"Criar") {
        Row made = fields;
        // Replaces any number the caller sent. The counter serves both kinds, so a contact created
        // first gets 101 and an address created next gets 102.
        made.insert(keyName, QString::number(++store.lastSubRecord));
        made.insert(QStringLiteral("Sistema"), QStringLiteral("0"));
        // An address sent with only Morada gets the same text as Morada1. A Morada1 that was sent,
        // even empty, is left as it is.
        if (keyName == u"Codigo_Morada" && !made.contains(u"Morada1"))
            made.insert(QStringLiteral("Morada1"), fields.value(u"Morada"));
        list.append(made);
        return confirmed(entity);
    }
    // For a change or a removal the number must be among the fields; it is trimmed here and
    // compared as text.
    const QString code = fields.value(keyName).trimmed();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // An empty number matches nothing, so a row that lacks its key cannot be hit by a call
        // that lacks it too.
        if (code.isEmpty() || list[i].value(keyName) != code)
            continue;
        // Removing shifts the later rows down, which does no harm to the loop because the function
        // returns straight after this branch.
        if (operation == u"Eliminar") {
            list.removeAt(i);
        } else {
            // A change is a merge: a field that was not sent keeps its stored value, and a field
            // sent empty is stored empty.
            for (const auto& [name, value] : fields)
                list[i].insert(name, value);
        }
        return confirmed(entity);
    }
    return ScriptedReply::fault(QStringLiteral("Registo desconhecido."));
}

}  // namespace

// The caller holds the returned store and passes it to installPosEntityActions, so it can look at
// or prepare the same records that the handlers work on.
std::shared_ptr<StandInEntityStore> makePosEntityStore() { return seeded(); }

// Each handler that needs the store captures the shared pointer by value, which keeps the store
// alive as long as the handler, even after the caller has let go of its own pointer.
void installPosEntityActions(StandInBackOffice& backOffice, std::shared_ptr<StandInEntityStore> store) {
    backOffice.setActionHandler(QStringLiteral("Entity.Query"), [store](const Call& call) {
        QList<Row> found;
        for (const Row& row : store->entities) {
            const QString code = StandInEntityStore::codeOf(row);
            // One hit in the code, the name or the tax number is enough, and a record that hits in
            // several is still listed once.
            if (ErpDemoData::matches(code, call.query) ||
                ErpDemoData::matches(row.value(u"Nome"), call.query) ||
                ErpDemoData::matches(row.value(u"Contribuinte"), call.query)) {
                // The list row is a short form of the record, and its Email is filled from the
                // stored E_Mail field, not from the stored Email copy. A change to the stored
                // Email alone therefore does not show here.
                found.append(Row{{QStringLiteral("Entidade"), code},
                                 {QStringLiteral("Codigo"), code},
                                 {QStringLiteral("Nome"), row.value(u"Nome")},
                                 {QStringLiteral("Contribuinte"), row.value(u"Contribuinte")},
                                 {QStringLiteral("Pais"), row.value(u"Pais")},
                                 {QStringLiteral("Email"), row.value(u"E_Mail")}});
            }
        }
        // A missing, unreadable, zero or negative limit falls back to 50 rows.
        bool ok = false;
        const int limit = call.content.value(u"Limite").toInt(&ok);
        const qsizetype size = ok && limit > 0 ? limit : 50;
        // Pages count from 0: with a limit of 10, page 2 starts at the 21st hit. A page past the
        // end is empty.
        QList<Row> shown = found.mid(qsizetype(call.page) * size, size);
        // The total counts all hits before paging, so 23 hits shown ten at a time carry "23" on
        // each row. An empty page has no row to carry it.
        for (Row& row : shown)
            row.insert(QStringLiteral("Total"), QString::number(found.size()));
        return ScriptedReply::withRows(shown);
    });
    backOffice.setActionHandler(QStringLiteral("Entity.Read"), [store](const Call& call) {
        // An unknown code answers an empty list here, where Entity.Update answers a fault.
        const Row* row = store->find(call.query.trimmed());
        return ScriptedReply::withRows(row ? QList<Row>{*row} : QList<Row>{});
    });
    backOffice.setActionHandler(QStringLiteral("Entity.Create"), [store](const Call& call) {
        // A name of blanks only counts as missing. This is tested before a number is drawn, so a
        // refused call uses up no code.
        if (!call.entityRecord || call.entityRecord->value(u"Nome").trimmed().isEmpty())
            return ScriptedReply::fault(QStringLiteral("Indique o nome da entidade."));
        // The next number that no customer has (the workspace's may have taken some).
        QString code;
        // The counter moves on before each test and is kept in the store, so the search resumes
        // after the last code tried: if it stands at 9001 and C9002 is taken, the new customer
        // becomes C9003.
        do {
            code = QStringLiteral("C%1").arg(++store->lastTillCustomer);
        } while (store->find(code));
        // The codes are set after the copy so that they replace whatever the form sent under those
        // names.
        Row record = *call.entityRecord;
        record.insert(QStringLiteral("Entidade"), code);
        record.insert(QStringLiteral("Codigo"), code);
        store->entities.append(record);
        return confirmed(code);
    });
    backOffice.setActionHandler(QStringLiteral("Entity.Update"), [store](const Call& call) {
        // The pointer leads into the store itself, so the inserts below change the kept record.
        Row* row = store->find(call.query.trimmed());
        if (!row || !call.entityRecord)
            return ScriptedReply::fault(QStringLiteral("Escolha a entidade antes de alterar."));
        // The code fields are skipped because contacts and addresses are keyed by the entity code;
        // a renamed record would lose them. Fields that were not sent keep their values.
        for (const auto& [name, value] : *call.entityRecord) {
            if (name != u"Entidade" && name != u"Codigo")
                row->insert(name, value);
        }
        return confirmed(StandInEntityStore::codeOf(*row));
    });

    // The handler keeps its own copy of the list, since the argument is gone once this helper
    // returns. The back office is held by reference only for the calls made during installation.
    const auto fixed = [&backOffice](const QString& action, QList<Row> list) {
        backOffice.setActionHandler(action, [list](const Call&) { return ScriptedReply::withRows(list); });
    };
    fixed(QStringLiteral("Lookup.Country"), ErpDemoData::countries());
    fixed(QStringLiteral("Lookup.Activity"),
          pairs({{"00", "Geral"}, {"01", "Restauração"}, {"02", "Comércio"}}, "Actividade"));
    fixed(QStringLiteral("Lookup.EntityType"), pairs({{"C", "Cliente"}, {"F", "Fornecedor"}}, "Tipo_Entidade"));
    fixed(QStringLiteral("Lookup.PriceType"), pairs({{"1", "Preço 1"}, {"2", "Preço 2"}}, "Tipo_Preco"));
    fixed(QStringLiteral("Lookup.PaymentTerm"),
          pairs({{"0", "Pronto pagamento"}, {"30", "30 dias"}, {"60", "60 dias"}}, "Prazo_Pagamento"));
    fixed(QStringLiteral("Lookup.Vat"), pairs({{"NOR", "Normal"}, {"ISE", "Isento"}}, "Codigo_Iva_Empresa"));
    fixed(QStringLiteral("Lookup.Seller"), pairs({{"demo", "Utilizador demo"}}, "Utilizador"));
    // The state codes answered here are the second half of the query that Lookup.City expects. The
    // country is accepted in any letter case, and a country not listed has no states.
    backOffice.setActionHandler(QStringLiteral("Lookup.State"), [](const Call& call) {
        const QString country = call.query.trimmed().toUpper();
        if (country == u"PT")
            return ScriptedReply::withRows(pairs({{"11", "Lisboa"}, {"13", "Porto"}}, "Estado"));
        if (country == u"BR")
            return ScriptedReply::withRows(pairs({{"SP", "São Paulo"}, {"RJ", "Rio de Janeiro"}}, "Estado"));
        if (country == u"ES")
            return ScriptedReply::withRows(pairs({{"M", "Madrid"}}, "Estado"));
        return ScriptedReply::withRows({});
    });
    backOffice.setActionHandler(QStringLiteral("Lookup.City"), [](const Call& call) {
        // Country and state are joined by a bar: "pt|11" becomes "PT|11" and answers Lisboa and
        // Sintra. A pair not listed, such as "ES|M", answers no rows though its state exists.
        const QString query = call.query.trimmed().toUpper();
        if (query == u"PT|11")
            return ScriptedReply::withRows(pairs({{"1106", "Lisboa"}, {"1110", "Sintra"}}, "Municipio"));
        if (query == u"PT|13")
            return ScriptedReply::withRows(pairs({{"1312", "Porto"}}, "Municipio"));
        if (query == u"BR|SP")
            return ScriptedReply::withRows(pairs({{"3550308", "São Paulo"}}, "Municipio"));
        return ScriptedReply::withRows({});
    });

    backOffice.setActionHandler(QStringLiteral("Entity.Contact.Query"), [store](const Call& call) {
        // Reading with value() adds no list to the store; an unknown entity and one without
        // contacts both answer no rows.
        return ScriptedReply::withRows(store->subRecords.value(QStringLiteral("Contact|") + call.query.trimmed()));
    });
    StandInEntityAddresses::addSavedBook(backOffice, store);
    // Every known entity gets the same row; the store is asked only whether the entity exists.
    backOffice.setActionHandler(QStringLiteral("Ver_Marca_Modelo"), [store](const Call& call) {
        if (!store->find(call.query.trimmed()))
            return ScriptedReply::withRows({});
        return ScriptedReply::withRows({Row{{QStringLiteral("Marca_Modelo"), QStringLiteral("Delta Q / Qool")},
                         {QStringLiteral("Observacoes"), QStringLiteral("Máquina de café")},
                         {QStringLiteral("Data"), QStringLiteral("2025-11-02")}}});
    });
    // As with the brands, the row is the same for each known entity. The price is text with a
    // decimal comma.
    backOffice.setActionHandler(QStringLiteral("Ver_Precos"), [store](const Call& call) {
        if (!store->find(call.query.trimmed()))
            return ScriptedReply::withRows({});
        return ScriptedReply::withRows({Row{{QStringLiteral("Referencia"), QStringLiteral("CAF001")},
                         {QStringLiteral("Descricao"), QStringLiteral("Café expresso")},
                         {QStringLiteral("Preco"), QStringLiteral("0,70")},
                         {QStringLiteral("Data"), QStringLiteral("2026-01-01")}}});
    });
    // Three operations on three kinds make nine actions. The operation is captured by value
    // because the loop variable does not outlive its round, while the handlers do.
    for (const QString& operation : {QStringLiteral("Criar"), QStringLiteral("Alterar"), QStringLiteral("Eliminar")}) {
        backOffice.setActionHandler(operation + QStringLiteral("_Contacto"),
                                    [store, operation](const Call& call) {
                                        return writeSubRecord(*store, QStringLiteral("Contact"),
                                                              QStringLiteral("Contacto"), call, operation);
                                    });
        backOffice.setActionHandler(
            operation + QStringLiteral("_Morada"), [store, operation](const Call& call) {
                return writeSubRecord(*store, QStringLiteral("Address"), QStringLiteral("Codigo_Morada"),
                                      call, operation);
            });
        // The map actions work on the address list and its numbers, so a point created here also
        // appears as an address, and removing it removes that address.
        backOffice.setActionHandler(
            operation + QStringLiteral("_Maps"), [store, operation](const Call& call) {
                return writeSubRecord(*store, QStringLiteral("Address"), QStringLiteral("Codigo_Morada"),
                                      call, operation);
            });
    }
}
