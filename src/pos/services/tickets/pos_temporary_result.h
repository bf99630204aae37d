#pragma once

#include <QList>
#include <QString>

#include "pos/models/linha_pos.h"
#include "services/row.h"

// A confirmed "POS.Entry" reply: the operation that was asked for and the table's current
// lines in reply order, each line the fields of one "Line" element (local name to
// trimmed text). Every line has a "Referencia" and a "Numero_Linha_Documento".
class PosTemporaryResult {
public:
    PosTemporaryResult() = default;
    PosTemporaryResult(QString operation, QList<Row> lineRows);

    const QString& operation() const { return m_operation; }
    const QList<Row>& lineRows() const { return m_lineRows; }

    // The lines as ticket lines, in order. A missing field is empty, except the quantity,
    // the unit value and the line total, which are "0".
    QList<LinhaPos> lines() const;

    bool operator==(const PosTemporaryResult& other) const = default;

private:
    QString m_operation;
    QList<Row> m_lineRows;
};
