#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

#include "pos/models/global_data.h"
#include "services/decimal.h"

// One table with an open ticket, as the table selector shows it.
struct ClassicTableStatus {
    Money total;  // the open ticket's total; 0 when the reply has none or it does not read
    bool isOpen = true;

    friend bool operator==(const ClassicTableStatus&, const ClassicTableStatus&) = default;
};

// What the table selector offers: the table numbers in display order ("0" first) and the
// tables with an open ticket. When a read failed the selection says which: the tables
// offered are then the default ones (with every table the open tickets name), and without
// the open tickets no table is known to be free.
struct ClassicTableSelection {
    QStringList tables;
    QHash<QString, ClassicTableStatus> statuses;
    bool tablesRead = true;    // the table list came from the back office (or it has none)
    bool statusesRead = true;  // the open tickets came from the back office

    bool complete() const { return tablesRead && statusesRead; }
};

// The sorted, distinct table numbers (no leading zeros, above 0) of a "POS.Tables" reply.
QStringList classicTableNumbers(const QString& reply);
// The tables of an open-tickets reply whose newest open ticket has `documentType`, with
// the ticket's total ("Total", "Valor_Total", "Valor_Linha_Total", "Valor").
QHash<QString, ClassicTableStatus> classicOpenTableStatuses(const QString& reply, const QString& documentType);
// "0" to `tableCount`, the count kept within 1 to 999.
QStringList classicDefaultTables(int tableCount);
// The table a typed text names when it is among `tables` ("007" names "7"), else none.
std::optional<QString> classicOfferedTable(const QString& typed, const QStringList& tables);

namespace ClassicTableSelectionReader {

// "POS.Tables" and the open tickets ("POS.Get" "%"). A table list that is blank or
// without tables gives the default tables; "0" is always first. A read that gets no
// reply, an error status or a fault, or a reply that cannot be read, is a failed read:
// a failed table list gives the default tables and the tables of the open tickets, a
// failed open-ticket read leaves every table's state unknown. A session expiry passes.
QCoro::Task<ClassicTableSelection> load(GlobalData data, QString documentType, int tableCount);

}  // namespace ClassicTableSelectionReader
