/*
 * Turns the field rows of a confirmed entry reply into typed ticket lines. The rows stay the only
 * stored form, and each call builds a new list from them.
 */
#include "pos/services/tickets/pos_temporary_result.h"

#include <utility>

PosTemporaryResult::PosTemporaryResult(QString operation, QList<Row> lineRows)
    : m_operation(std::move(operation)), m_lineRows(std::move(lineRows)) {}

QList<LinhaPos> PosTemporaryResult::lines() const {
    // Default for the three numeric fields, so that a line without "Quantidade" carries "0" rather
    // than an empty text.
    const QString zero = QStringLiteral("0");
    QList<LinhaPos> lines;
    lines.reserve(m_lineRows.size());
    for (const Row& row : m_lineRows) {
        LinhaPos line;
        line.lineNumber = row.value(u"Numero_Linha");
        line.documentLineNumber = row.value(u"Numero_Linha_Documento");
        line.reference = row.value(u"Referencia");
        line.description = row.value(u"Descricao");
        line.quantity = row.value(u"Quantidade", zero);
        line.unitValue = row.value(u"Valor", zero);
        line.lineTotal = row.value(u"Valor_Linha_Total", zero);
        line.taxRate = row.value(u"Percentagem_Imposto");
        line.flavours = row.value(u"Flavours");
        line.law = row.value(u"Lei");
        lines.append(std::move(line));
    }
    return lines;
}
