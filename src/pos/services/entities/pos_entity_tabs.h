#pragma once

#include <QList>
#include <QString>

#include "models/lookup_value.h"
#include "services/row.h"

// The tabs of the POS entity form: the record tab (0) and the sub-record tabs of
// contacts (1), addresses (2), brands and models (3), prices (8) and maps (9), with the
// names of their reads and writes, their columns and the records their dialog edits.
struct PosEntityTab {
    int index = 0;
    QString titleKey;      // PosEntityFormTexts key
    QString readName;      // empty for the record tab
    QString newButtonKey;  // empty: the tab has no new button and no dialog
    QString kind;          // the dialog's title and the word of its writes
    QList<NvColumn> columns;

    bool editable() const { return !newButtonKey.isEmpty(); }
};

namespace PosEntityTabs {

// The six tabs in the order of the tab bar.
const QList<PosEntityTab>& all();
// The tab of an index; the record tab for any index not among the six.
const PosEntityTab& tab(int index);
bool isTab(int index);

// The record that the dialog of an editable tab edits, from the row opened (empty for a
// new record). Existing contacts and addresses keep their codes.
Row fieldMap(int tab, const Row& row, const QString& entityCode);
// The keys that the dialog shows read-only.
bool isReadOnlyKey(const QString& key);
// "Zidi_De.<operation>_<kind>": "Zidi_De.Criar_Contacto", "Zidi_De.Eliminar_Morada".
QString writeName(int tab, const QString& operation);
// Whether the dialog of a row offers deletion: an existing row that is not the system's.
bool canDelete(const Row& row);

}  // namespace PosEntityTabs
