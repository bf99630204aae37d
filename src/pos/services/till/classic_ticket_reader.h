#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "pos/models/app_config_enums.h"
#include "pos/models/global_data.h"
#include "pos/models/linha_pos.h"
#include "pos/services/texts/pos_text.h"
#include "pos/services/till/classic_ticket_line.h"
#include "services/decimal.h"
#include "services/row.h"

// The open ticket of a table or order card as one read of the back office gives it: the
// ticket row, the line rows, the ticket lines, the panel lines and the sums.
struct ClassicTicket {
    QString ticketId;               // empty: no ticket open
    std::optional<Row> ticketRow;   // the open ticket row, when one was found
    QList<Row> lineRows;            // the line rows as read
    QList<LinhaPos> rows;           // the ticket lines, blank rows left out
    QList<ClassicTicketLine> lines; // grouped for the panel
    std::optional<Money> subtotal;  // sum of "Valor_Linha"; none on the temporary tickets
    std::optional<Money> tax;       // sum of "Valor_Imposto"; none on the temporary tickets
    std::optional<Money> total;     // sum of "Valor_Linha_Total"
    std::optional<QDateTime> openedAt;  // found in the ticket row or the line rows
};

// What the till reads of the company at start: the document type of its tickets and the
// number of tables the selector offers.
struct ClassicTillSettings {
    QString documentType;  // trimmed, upper case, never blank
    int tableCount = 10;
};

// The reads of the till's ticket and settings, and the rules that turn their rows into
// what the till shows. The reads give values and touch no till: the till may be gone when
// the back office answers. Failures carry the till's texts in its language (`text`).
namespace ClassicTicketReader {

// A line row as a ticket line: each field from the first of its keys the row has
// ("Valor" the unit value, "Valor_Linha_Total" the line total); the description falls
// back on the reference.
LinhaPos linhaFromRow(const Row& row);
// The table count of a "POS.Config" row: the first of "Numero_Mesas", "Número_Mesas",
// "Mesas", "POS_Mesas", "POS.Numero_Mesas", "POS.Mesas" that reads as a whole number
// above 0, at most 999; else 10.
int readTableCount(const Row& row);
// The first of "Data_Talao", "DataTalao", "Data_Abertura", "DataAbertura", "Data" of the
// rows, in order, that reads as an ISO date-time once its blanks are "T" (local time
// without an offset).
std::optional<QDateTime> ticketDateFromRows(const QList<Row>& rows);
std::optional<QDateTime> ticketDate(const std::optional<Row>& row);

// The ticket of line rows: rows with neither reference, description nor detail are left
// out; a row's "Talao" becomes the ticket id; the three sums start at 0.
ClassicTicket fromLineRows(const QList<Row>& lineRows, QString ticketId);
// The ticket of the temporary entry store's lines: no subtotal or tax, the total is the
// sum of the line totals.
ClassicTicket fromTemporaryLines(const QList<LinhaPos>& lines);

// "POS.Config": the document type and the table count. Fails with
// companyDocumentTypeReadFailed without a reply and companyDocumentTypeNotConfigured
// when the type is blank.
QCoro::Task<ClassicTillSettings> readSettings(GlobalData data, PosText text);

// The open ticket of `table` (already the till's active table). On the entry-only kinds
// the temporary lines of the store; else "POS.Get" of the table (ticketConfirmFailed
// without a reply), the open tickets of all tables when it has no rows, the ticket's
// lines by its id, and "POS.Lines" of the table when those are none
// (ticketLinesConfirmFailed without a reply, when a ticket is open; with none, no lines).
QCoro::Task<ClassicTicket> load(GlobalData data, PosTerminal terminal, QString table, QString documentType,
                                PosText text);

}  // namespace ClassicTicketReader
