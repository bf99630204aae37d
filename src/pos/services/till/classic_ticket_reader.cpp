#include "pos/services/till/classic_ticket_reader.h"

#include <QRegularExpression>
#include <initializer_list>

#include "pos/services/errors/pos_state_error.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_temporary_service.h"
#include "pos/services/till/classic_terminal_rules.h"
#include "services/base/norvane_log.h"
#include "services/decimal_text.h"

namespace ClassicTicketReader {

namespace {

QString firstOf(const Row& row, std::initializer_list<const char16_t*> keys, const QString& fallback = {}) {
    for (const char16_t* key : keys) {
        if (row.contains(QStringView(key)))
            return row.value(QStringView(key));
    }
    return fallback;
}

// A sum's term: the till's number reader, 0 when the text does not read.
Money amountOf(const QString& text) {
    return Money::read(text, DecimalText::Convention::Till).value_or(Money());
}

}  // namespace

LinhaPos linhaFromRow(const Row& row) {
    LinhaPos line;
    line.lineNumber = firstOf(row, {u"Numero_Linha", u"Numero_Linha_Talao", u"Linha"});
    line.documentLineNumber = firstOf(row, {u"Numero_Linha_Documento"});
    line.reference = firstOf(row, {u"Referencia"});
    line.description = firstOf(row, {u"Descricao"}, line.reference);
    line.quantity = firstOf(row, {u"Quantidade"}, QStringLiteral("0"));
    line.unitValue = firstOf(row, {u"Valor"}, QStringLiteral("0"));
    line.lineTotal = firstOf(row, {u"Valor_Linha_Total"}, QStringLiteral("0"));
    line.taxRate = firstOf(row, {u"Iva", u"Taxa_Imposto"});
    line.flavours = firstOf(row, {u"Flavours", u"Flavour", u"Flavor"});
    return line;
}

int readTableCount(const Row& row) {
    for (const char16_t* key : {u"Numero_Mesas", u"Número_Mesas", u"Mesas", u"POS_Mesas", u"POS.Numero_Mesas",
                                u"POS.Mesas"}) {
        bool ok = false;
        const qlonglong count = row.value(QStringView(key)).trimmed().toLongLong(&ok);
        if (ok && count > 0)
            return int(qMin<qlonglong>(count, 999));
    }
    return 10;
}

std::optional<QDateTime> ticketDateFromRows(const QList<Row>& rows) {
    static const QRegularExpression blanks(QStringLiteral("\\s"));
    for (const Row& row : rows) {
        for (const char16_t* key : {u"Data_Talao", u"DataTalao", u"Data_Abertura", u"DataAbertura", u"Data"}) {
            QString value = row.value(QStringView(key)).trimmed();
            if (value.isEmpty())
                continue;
            value.replace(blanks, QStringLiteral("T"));
            const QDateTime read = QDateTime::fromString(value, Qt::ISODateWithMs);
            if (read.isValid())
                return read;
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> ticketDate(const std::optional<Row>& row) {
    return row ? ticketDateFromRows({*row}) : std::nullopt;
}

ClassicTicket fromLineRows(const QList<Row>& lineRows, QString ticketId) {
    ClassicTicket ticket;
    ticket.lineRows = lineRows;
    Money subtotal, tax, total;
    for (const Row& row : lineRows) {
        if (const QString id = row.value(u"Talao").trimmed(); !id.isEmpty())
            ticketId = id;
        const LinhaPos line = linhaFromRow(row);
        if (line.reference.isEmpty() && line.description.isEmpty() && line.flavours.isEmpty())
            continue;
        subtotal += amountOf(row.value(u"Valor_Linha"));
        tax += amountOf(row.value(u"Valor_Imposto"));
        total += amountOf(row.value(u"Valor_Linha_Total"));
        ticket.rows.append(line);
    }
    ticket.ticketId = ticketId;
    ticket.lines = ClassicTicketLine::fromRows(ticket.rows);
    ticket.subtotal = subtotal;
    ticket.tax = tax;
    ticket.total = total;
    ticket.openedAt = ticketDateFromRows(lineRows);
    return ticket;
}

ClassicTicket fromTemporaryLines(const QList<LinhaPos>& lines) {
    ClassicTicket ticket;
    ticket.rows = lines;
    ticket.lines = ClassicTicketLine::fromRows(lines);
    Money total;
    for (const LinhaPos& line : lines)
        total += amountOf(line.lineTotal);
    ticket.total = total;
    return ticket;
}

QCoro::Task<ClassicTillSettings> readSettings(GlobalData data, PosText text) {
    QCoro::Task<PosService::Reply> reading = PosService::rezOreConfig(data);
    const PosService::Reply reply = co_await reading;
    if (!reply || reply->body.trimmed().isEmpty())
        throw PosStateError(text.ui(QStringLiteral("companyDocumentTypeReadFailed")));
    const QList<Row> rows = ClassicPosRepository::rows(reply->body);
    const Row row = rows.isEmpty() ? Row() : rows.first();
    ClassicTillSettings settings;
    settings.documentType = row.value(u"Tipo_Documento").trimmed().toUpper();
    settings.tableCount = readTableCount(row);
    if (settings.documentType.isEmpty())
        throw PosStateError(text.ui(QStringLiteral("companyDocumentTypeNotConfigured")));
    co_return settings;
}

QCoro::Task<ClassicTicket> load(GlobalData data, PosTerminal terminal, QString table, QString documentType,
                                PosText text) {
    if (ClassicTerminalRules::entryOnly(terminal)) {
        QCoro::Task<PosTemporaryResult> reading =
            PosTemporaryService::readTemporary(data, table, ClassicTerminalRules::positionCode(terminal));
        const PosTemporaryResult result = co_await reading;
        co_return fromTemporaryLines(result.lines());
    }

    QCoro::Task<PosService::Reply> tableRead =
        PosService::getMesaTalao(data, table, ClassicTerminalRules::orderCard(terminal));
    const PosService::Reply tableReply = co_await tableRead;
    // Only an answer of status 200 tells which ticket is open: an error read as "no ticket"
    // would show a ticket as gone (and a close read back as done) while it is still open.
    if (!tableReply || !tableReply->isOk())
        throw PosStateError(text.ui(QStringLiteral("ticketConfirmFailed")));
    QList<Row> ticketRows = ClassicPosRepository::rows(tableReply->body);
    if (ticketRows.isEmpty()) {
        QCoro::Task<PosService::Reply> allRead = PosService::getMesasAbertas(data);
        const PosService::Reply allReply = co_await allRead;
        if (!allReply || !allReply->isOk())
            throw PosStateError(text.ui(QStringLiteral("ticketConfirmFailed")));
        ticketRows = ClassicPosRepository::rows(allReply->body);
    }
    const std::optional<Row> open = ClassicPosRepository::openTicket(ticketRows, table, documentType);
    const QString ticketId = open ? open->value(u"Talao").trimmed() : QString();

    QList<Row> lineRows;
    if (!ticketId.isEmpty()) {
        QCoro::Task<PosService::Reply> linesRead = PosService::getTalaoCompleto(data, ticketId);
        const PosService::Reply linesReply = co_await linesRead;
        if (linesReply && linesReply->isOk())
            lineRows = ClassicPosRepository::rows(linesReply->body);
        else
            qCWarning(lcPos).noquote() << "ticket lines not read, the table's lines read instead:"
                                       << SharedFunctions::replyState(linesReply);
    }
    if (lineRows.isEmpty()) {
        QCoro::Task<PosService::Reply> tableLinesRead = PosService::getMesaLinhas(data, table);
        const PosService::Reply tableLines = co_await tableLinesRead;
        const bool read = tableLines && tableLines->isOk();
        // No ticket is open on the position: there are no lines to confirm, and an
        // unanswered look at the table's loose lines is no failure of the cashier's.
        if (!read && !ticketId.isEmpty())
            throw PosStateError(text.ui(QStringLiteral("ticketLinesConfirmFailed")));
        if (read)
            lineRows = ClassicPosRepository::rows(tableLines->body);
        else
            qCWarning(lcPos).noquote() << "table lines not read, the table taken as empty:"
                                       << SharedFunctions::replyState(tableLines);
    }

    ClassicTicket ticket = fromLineRows(lineRows, ticketId);
    ticket.ticketRow = open;
    if (const std::optional<QDateTime> started = ticketDate(open))
        ticket.openedAt = started;
    co_return ticket;
}

}  // namespace ClassicTicketReader
