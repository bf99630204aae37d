#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

#include "models/lookup_value.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// One text of the entity record: its key, how the record tab labels it and the keys it is
// read from when the key itself is empty.
struct EntityRecordKey {
    QString key;
    QString label;        // empty for a key the record tab does not show
    QStringList aliases;  // tried in order when the key's own value is empty
    bool required = false;
    int maxLength = 0;  // 0: no limit
};

// One pick list of the record tab read from the back office.
struct EntityLookupSpec {
    QString name;  // "countries", "states", ...
    QString action;
    QStringList codeKeys;
    QStringList descriptionKeys;
    QString currentKey;  // the record key whose code the list keeps; "Tipo_Entidade" for the types
};

// The entity record of the customers and suppliers form: its 37 texts and two flags,
// how they are read from the entity row and written back, and the look-ups of its pick
// lists. The form keeps the texts; these rules turn them into the saved record.
namespace EntityRecord {

using Query = std::function<QCoro::Task<QList<Row>>(QString action, QString text)>;

// The 37 keys, in the order of the controllers and of the saved record.
const QList<EntityRecordKey>& keys();
const EntityRecordKey* key(const QString& name);
// The keys that must not be blank on save.
QStringList requiredKeys();
// "Obrigatório" for a required key whose trimmed text is empty, else "".
QString validate(const QString& key, const QString& text);

// The initial text of a key: the row's own value when not empty (blanks included), else
// the first alias present in the row (even empty), else "" ("Green" for "Cor").
QString initialText(const Row& row, const QString& key);
// Every key's initial text, in key order.
Row initialTexts(const Row& row);
// A flag of the row, in lower case and untrimmed: missing or empty gives `fallback`, "1",
// "true" and "sim" true, anything else false.
bool flag(const Row& row, QStringView key, bool fallback);
// The entity type: the initial "Tipo_Entidade" text, or "C" when empty.
QString initialType(const Row& row);

// The record that is saved: every key with its text (untrimmed) in key order, the English
// copies in their own fixed order ("Codigo", "Entity", "Name", "Country", "Activity",
// "VatNumber", "Address", ...), "Type" and "Tipo_Entidade" as `type`, "Activo" and
// "Privado" as "1"/"0".
Row values(const Row& texts, const QString& type, bool active, bool isPrivate);

// The seven look-ups read when the form opens, in their order, and the two that follow
// the country and the state.
const QList<EntityLookupSpec>& recordLookups();
const EntityLookupSpec& statesLookup();
const EntityLookupSpec& citiesLookup();
// The query texts of the states and the cities look-ups: the trimmed country, and
// country "|" state.
QString statesQuery(const QString& country);
QString citiesQuery(const QString& country, const QString& state);

// Each row's first non-blank code and description (trimmed; "Sem descrição" for none);
// rows without a code are dropped, duplicates kept.
QList<LookupValue> parseLookup(const QList<Row>& rows, const QStringList& codeKeys,
                               const QStringList& descriptionKeys);
// The list holding the current code: an unknown code (case ignored) comes first with the
// description (or "Sem descrição"); a known one keeps its place and takes the
// description when one is given.
QList<LookupValue> withCurrent(const QList<LookupValue>& values, const QString& current,
                               const QString& description = {});
// The trimmed description of the code in the list (case ignored), the trimmed code when
// the list lacks it, "" for an empty code.
QString lookupDescription(const QList<LookupValue>& values, const QString& code);

// The answers of the seven record look-ups, read one after another; a look-up that fails
// in any way counts as answering no rows.
QCoro::Task<QList<QList<Row>>> readRecordLookups(Query query);
// The rows of one look-up, none when it fails.
QCoro::Task<QList<Row>> readLookup(Query query, QString action, QString text);

// The same look-ups through the workspace's client and session (the look-up rule of the
// entity form): the seven of the record, the states of a country and the cities of its
// state, each none when it fails.
QCoro::Task<QList<QList<Row>>> readRecordLookups(QPointer<NorvaneService> service, NorvaneSession session);
QCoro::Task<QList<Row>> readStates(QPointer<NorvaneService> service, NorvaneSession session, QString country);
QCoro::Task<QList<Row>> readCities(QPointer<NorvaneService> service, NorvaneSession session, QString country,
                                   QString state);

// The parts of the map address: street, number, complement, place, the descriptions of
// the municipality, the state and the country (a description the look-up lacks, or the
// "Sem descrição" placeholder, gives the code itself), the postal code and description.
QStringList mapAddressParts(const Row& texts, const QList<LookupValue>& cities, const QList<LookupValue>& states,
                            const QList<LookupValue>& countries);

// The code of the entity being edited: the record tab's "Entidade" text when not blank,
// else the row's "Codigo" when present, else its "Entidade"; trimmed.
QString entityCode(const QString& entityText, const Row& row);

// The pick lists with fixed entries: the colours, the tax regimes, and the two entity
// types offered before the types look-up answers.
QList<LookupValue> colours();
QList<LookupValue> taxRegimes();
QList<LookupValue> defaultEntityTypes();

}  // namespace EntityRecord
