/*
 * Works out which tables the selector offers and which of them have an open ticket. load() awaits
 * the table list and then the open tickets, each in its own try block, so that a failure of the
 * first does not prevent the second; an expired session leaves at once. Both replies bring table
 * numbers to one form through integerForm, which lets the two results be matched as text. The end
 * of load() merges them, falls back to the default tables where needed and puts "0" in front.
 */
#include "pos/services/till/classic_table_selection.h"

#include <QRegularExpression>
#include <algorithm>
#include <exception>

#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/requests/classic_pos_repository.h"
#include "pos/services/requests/pos_service.h"
#include "services/base/norvane_log.h"

namespace {

// Why a reply that raised nothing gave nothing to read, for the log.
QString unansweredText(const PosService::Reply& reply) {
    return reply ? QStringLiteral("HTTP status %1").arg(reply->status) : QStringLiteral("no reply");
}

// The integer form of an all-digit text, or none.
std::optional<QString> integerForm(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    QString form = text;
    // The number stays text, so its length cannot overflow an integer. The last digit is kept:
    // "007" becomes "7" and "000" becomes "0".
    while (form.size() > 1 && form.startsWith(u'0'))
        form.remove(0, 1);
    return form;
}

// Works only on texts without leading zeros, where more digits mean a larger number. "9" comes
// before "10", which a plain text comparison would reverse.
bool numericLess(const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

}  // namespace

QStringList classicTableNumbers(const QString& reply) {
    QStringList tables;
    for (const Row& row : ClassicPosRepository::rows(reply)) {
        // Rows whose "Mesa" is not all digits are skipped. "0" is left out because load() adds it
        // itself.
        const std::optional<QString> table = integerForm(row.value(u"Mesa").trimmed());
        if (table && *table != u"0" && !tables.contains(*table))
            tables.append(*table);
    }
    std::sort(tables.begin(), tables.end(), numericLess);
    return tables;
}

QHash<QString, ClassicTableStatus> classicOpenTableStatuses(const QString& reply, const QString& documentType) {
    const QList<Row> rows = ClassicPosRepository::rows(reply);
    QStringList tables;
    // The distinct tables are gathered first, because openTicket is given the whole set of rows
    // for each table. Table "0" is kept here, unlike in classicTableNumbers, so it can have a
    // status.
    for (const Row& row : rows) {
        const std::optional<QString> table = integerForm(row.value(u"Mesa").trimmed());
        if (table && !tables.contains(*table))
            tables.append(*table);
    }
    QHash<QString, ClassicTableStatus> statuses;
    for (const QString& table : tables) {
        const std::optional<Row> open = ClassicPosRepository::openTicket(rows, table, documentType);
        if (!open)
            continue;
        QString total = QStringLiteral("0");
        // The first field present decides, even if its text does not read as an amount; the total
        // is then 0 and later fields are not tried.
        for (const char16_t* key : {u"Total", u"Valor_Total", u"Valor_Linha_Total", u"Valor"}) {
            if (open->contains(QStringView(key))) {
                total = open->value(QStringView(key));
                break;
            }
        }
        statuses.insert(table, ClassicTableStatus{Money::read(total, DecimalText::Convention::Till).value_or(Money()), true});
    }
    return statuses;
}

QStringList classicDefaultTables(int tableCount) {
    // A count of 0 or less gives "0" and "1", and 5000 stops at "999". The loop includes both
    // ends, so a count of 3 gives four entries.
    const int count = std::clamp(tableCount, 1, 999);
    QStringList tables;
    for (int table = 0; table <= count; ++table)
        tables.append(QString::number(table));
    return tables;
}

std::optional<QString> classicOfferedTable(const QString& typed, const QStringList& tables) {
    const std::optional<QString> table = integerForm(typed.trimmed());
    if (!table || !tables.contains(*table))
        return std::nullopt;
    return table;
}

namespace ClassicTableSelectionReader {

QCoro::Task<ClassicTableSelection> load(GlobalData data, QString documentType, int tableCount) {
    ClassicTableSelection selection;
    // Empty means the read failed, while an empty list means the back office has no tables. Both
    // lead to the default tables, but only a failure clears `tablesRead` and lets the open tickets
    // add theirs.
    std::optional<QStringList> listed;
    QString tablesFailure;
    try {
        QCoro::Task<PosService::Reply> tablesRead = PosService::rezOreTables(data);
        const PosService::Reply tablesReply = co_await tablesRead;
        if (tablesReply && tablesReply->isOk())
            listed = tablesReply->body.trimmed().isEmpty() ? QStringList() : classicTableNumbers(tablesReply->body);
        else
            tablesFailure = unansweredText(tablesReply);
    } catch (const PosSessionExpiredException&) {
        throw;  // the page closes itself
    } catch (const std::exception&) {
        // An unreadable list: the default tables, said so below.
        tablesFailure = NorvaneLog::currentFailure();
    }
    if (!listed)
        qCWarning(lcPos).noquote() << "table list not read, default tables shown:" << tablesFailure;
    std::optional<QHash<QString, ClassicTableStatus>> open;
    QString openFailure;
    try {
        QCoro::Task<PosService::Reply> openRead = PosService::getMesasAbertas(data);
        const PosService::Reply openReply = co_await openRead;
        // The reply is parsed inside the try block, so one that cannot be read counts as a failed
        // read and leaves the states unknown.
        if (openReply && openReply->isOk())
            open = classicOpenTableStatuses(openReply->body, documentType);
        else
            openFailure = unansweredText(openReply);
    } catch (const PosSessionExpiredException&) {
        throw;
    } catch (const std::exception&) {
        // Unknown: no table is shown as free.
        openFailure = NorvaneLog::currentFailure();
    }
    if (!open)
        qCWarning(lcPos).noquote() << "open tickets not read, table states unknown:" << openFailure;
    selection.tablesRead = listed.has_value();
    selection.statusesRead = open.has_value();
    selection.tables = listed.value_or(QStringList());
    if (selection.tables.isEmpty())
        selection.tables = classicDefaultTables(tableCount);
    if (open) {
        selection.statuses = *open;
        // A table with an open ticket is offered even when the list could not be read.
        if (!selection.tablesRead) {
            // With default tables up to 3 and an open ticket on "12", the selector offers 0, 1, 2,
            // 3 and 12. A QHash has no defined order, so the sort below is needed.
            for (auto it = open->cbegin(); it != open->cend(); ++it) {
                if (!selection.tables.contains(it.key()))
                    selection.tables.append(it.key());
            }
            std::sort(selection.tables.begin(), selection.tables.end(), numericLess);
        }
    }
    // The default tables already hold "0" and a list that was read does not; removing it before
    // the prepend leaves exactly one, in front.
    selection.tables.removeAll(QStringLiteral("0"));
    selection.tables.prepend(QStringLiteral("0"));
    co_return selection;
}

}  // namespace ClassicTableSelectionReader
