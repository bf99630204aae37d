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

// The keys of the record that the form reads, writes or reacts to by name.
namespace PosEntityKey {
inline const QString entity = QStringLiteral("Entidade");
inline const QString name = QStringLiteral("Nome");
inline const QString alias = QStringLiteral("Alias");
inline const QString taxId = QStringLiteral("Contribuinte");
inline const QString country = QStringLiteral("Pais");
inline const QString activity = QStringLiteral("Actividade");
inline const QString priceType = QStringLiteral("Tipo_Preco");
inline const QString address = QStringLiteral("Morada1");
inline const QString number = QStringLiteral("Numero");
inline const QString address2 = QStringLiteral("Morada2");
inline const QString locality = QStringLiteral("Localidade");
inline const QString state = QStringLiteral("Estado");
inline const QString city = QStringLiteral("Municipio");
inline const QString stateRegistration = QStringLiteral("Inscricao_Estadual");
inline const QString cityRegistration = QStringLiteral("Inscricao_Municipal");
inline const QString postalCode = QStringLiteral("Codigo_Postal");
inline const QString postalDescription = QStringLiteral("Descricao_Postal");
inline const QString contact = QStringLiteral("Nome_Contacto");
inline const QString phone = QStringLiteral("Telefone");
inline const QString mobile = QStringLiteral("Telemovel");
inline const QString fax = QStringLiteral("Fax");
inline const QString email = QStringLiteral("E_Mail");
inline const QString paymentTerm = QStringLiteral("Prazo_Pagamento");
inline const QString companyVat = QStringLiteral("Codigo_Iva_Empresa");
inline const QString entityType = QStringLiteral("Tipo_Entidade");
inline const QString colour = QStringLiteral("Cor");
inline const QString creditLimit = QStringLiteral("Limite_Credito");
inline const QString discount1 = QStringLiteral("Desconto1");
inline const QString discount2 = QStringLiteral("Desconto2");
inline const QString notes = QStringLiteral("Observacoes");
inline const QString active = QStringLiteral("Activo");
inline const QString isPrivate = QStringLiteral("Privado");
}  // namespace PosEntityKey

// How a field of the record tab is edited, and for a list which list its refresh reads
// again.
enum class PosEntityFieldKind {
    text,
    readOnlyText,
    recordLookup,  // one of the record look-ups, read again all together
    stateLookup,
    cityLookup,
};

// A field of the record tab: its key, the key of its label in the form's texts (or the
// label itself), how it is edited, and whether the save needs it filled.
struct PosEntityFormField {
    QString key;
    QString labelKey;
    PosEntityFieldKind kind = PosEntityFieldKind::text;
    bool required = false;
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

// The fields of the record tab that are typed in or chosen from a list, in the order of
// the form (the tax id, the type, the colour and the notes have widgets of their own).
const QList<PosEntityFormField>& fields();
// The field of a key; a text field labelled by the key itself when the table has none.
PosEntityFormField field(const QString& key);
// The fields that the save needs filled, in the order of the form.
QList<PosEntityFormField> requiredFields();

// The type of a customer, given to a new record and to one without a type.
QString customerType();
// The types offered while the back office has not listed its own: customer and supplier.
QList<LookupValue> fallbackTypes();
// The colours of a record, and the one shown when the record names none.
const QList<LookupValue>& colours();
QString defaultColour();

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
