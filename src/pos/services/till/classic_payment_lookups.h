#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "services/row.h"

// The choices of the payment screen that come from the back office: the series of a
// document type, the sellers and the warehouses, each one "NV" look-up. The reads give
// values; the screen keeps its request counter and drops stale ones.
class ClassicPaymentLookups {
public:
    // A warehouse code and the text shown for it (its description, else the code).
    using Warehouse = std::pair<QString, QString>;

    // The rows of a look-up reply: the "Table" or "Empresa" elements with child elements,
    // each child's local name to its trimmed text; without any, the first leaf that holds
    // a document with rows, down to five levels. A blank or unreadable text gives none.
    static QList<Row> lookupRows(const QString& text);

    // The series of `documentType`, each once in the reply's order; "A" alone for "TL"
    // and "VM" when the reply names none. Errors of the request pass.
    static QCoro::Task<QStringList> loadSeries(GlobalData data, QString documentType);
    static QStringList seriesOf(const std::optional<PosReply>& reply, const QString& documentType);
    // The sellers, each once, sorted by their character codes.
    static QCoro::Task<QStringList> loadSellers(GlobalData data);
    static QStringList sellersOf(const std::optional<PosReply>& reply);
    // The warehouses by code in the reply's order; a later row of a code replaces the text
    // of the earlier one.
    static QCoro::Task<QList<Warehouse>> loadWarehouses(GlobalData data);
    static QList<Warehouse> warehousesOf(const std::optional<PosReply>& reply);

    // What the payment screen shows of a seller: the part before the first "@".
    static QString sellerText(const QString& seller);

private:
    ClassicPaymentLookups() = delete;

    static QList<Row> rowsAt(const QString& text, int level);
};
