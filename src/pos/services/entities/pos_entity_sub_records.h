#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "models/lookup_value.h"
#include "pos/models/global_data.h"
#include "pos/services/entities/pos_entity_form_record.h"
#include "services/row.h"

// The back-office steps of the POS entity form, over the POS entity requests: the look-up
// lists of its record tab, the reads and writes of its sub-record tabs and the lists of
// their dialog. The form keeps what they return; they hold nothing.
namespace PosEntitySubRecords {

// The three writes of a sub-record: "Criar", "Alterar", "Eliminar".
enum class Operation { Create, Update, Delete };

// The look-up lists of the record tab by record key ("Pais", ..., "Tipo_Entidade"),
// read one after another; a list whose read fails in any way is empty.
QCoro::Task<QHash<QString, QList<LookupValue>>> recordLookups(GlobalData data);
// The states of a country, the cities of its state; empty when the read fails.
QCoro::Task<QList<LookupValue>> states(GlobalData data, QString country);
QCoro::Task<QList<LookupValue>> cities(GlobalData data, QString country, QString state);
// The rows of one look-up list, none when its read fails in any way.
QCoro::Task<QList<LookupValue>> lookup(GlobalData data, PosEntityLookupSpec spec);
// The sellers' list of the address dialog.
PosEntityLookupSpec sellersLookup();

// The rows of a sub-record tab for the entity; none for the record tab. Fails when the
// read has no usable answer (PosEntityGateway::execute).
QCoro::Task<QList<Row>> loadTab(GlobalData data, int tab, QString entityCode);

// The lists of the dialog of a tab for its field map: only the address tab has them
// ("Pais" from the record's `countries`, "Estado", "Municipio", "Vendedor"), each holding
// the map's current code. A list that cannot be read is empty; the others are still read.
QCoro::Task<QHash<QString, QList<LookupValue>>> tabDialogLookups(GlobalData data, int tab, Row fields,
                                                                 QList<LookupValue> countries);

// Writes a sub-record: the operation of the tab's kind for the entity. Any answer the POS entity requests accept counts; a write without a reply
// fails with PosWriteUnknownError, every other failure with its own error.
QCoro::Task<void> executeTab(GlobalData data, int tab, Operation operation, QString entityCode, Row fields);

}  // namespace PosEntitySubRecords
