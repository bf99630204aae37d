#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "models/lookup_value.h"
#include "services/row.h"

// One key of the POS customer record: the row keys its first text is read from (the key
// itself first) and the copy that the save adds.
struct PosEntityRecordKey {
    QString key;
    QStringList readFrom;
    QString copy;
};

// A look-up list of the record tab: the back-office name, its query text and the keys
// of its rows.
struct PosEntityLookupSpec {
    QString name;
    QString query;
    QStringList codeKeys;
    QStringList descriptionKeys;
};

// The record of the POS entity form: its 32 keys, the first texts, the record that the
// save sends, the look-up lists and the rules of the tax id and postal fields.
namespace PosEntityFormRecord {

const QList<PosEntityRecordKey>& keys();

// The first text of a key: the row's own value when not empty (blanks count), else the
// first of the other keys it is read from that the row holds (even empty), else empty
// ("Green" for Cor).
QString initialValue(const Row& row, const QString& key);
// A flag of the row in lower case, untrimmed: "1", "true", "sim" are true; missing or
// empty gives the fallback; any other text false.
bool flag(const Row& row, const QString& key, bool fallback);

// The record sent: every key with its text untrimmed, the copies, "Type" and
// "Tipo_Entidade" ("C" for a new customer, else `type`), "Activo" and "Privado".
Row values(const QHash<QString, QString>& texts, bool isNew, const QString& type, bool active, bool isPrivate);

// The six record look-ups, in the order they are read.
struct RecordLookup {
    QString key;  // the list's record key ("Pais", ...; "Tipo_Entidade" for the types)
    PosEntityLookupSpec spec;
};
const QList<RecordLookup>& recordLookups();
PosEntityLookupSpec statesLookup(const QString& country);
PosEntityLookupSpec citiesLookup(const QString& country, const QString& state);

// Entries of the rows: the first non-blank code key, the first non-blank description
// key or else the code; rows without a code are left out.
QList<LookupValue> parseLookup(const QList<Row>& rows, const QStringList& codeKeys,
                               const QStringList& descriptionKeys);
// The values with the trimmed current code first (described by itself) when no entry
// has it (case ignored); an empty current code changes nothing.
QList<LookupValue> withCurrent(const QList<LookupValue>& values, const QString& current);

// The note that records a number that VIES confirmed: "IVA intracomunitário (VIES): "
// followed by the country code and the normalised number.
QString viesNote(const QString& country, const QString& taxId);
// The notes with the note added on a line of its own, unless they hold it already.
QString withViesNote(const QString& notes, const QString& note);
// The notes without any VIES note line, trimmed.
QString withoutViesNotes(const QString& notes);

// A postal code with more than ten digits: the code up to its 11th digit (trailing
// blanks removed) and the description with the rest in front of it. None otherwise.
std::optional<std::pair<QString, QString>> splitPostal(const QString& code, const QString& description);

}  // namespace PosEntityFormRecord
