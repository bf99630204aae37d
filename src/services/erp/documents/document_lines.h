#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "services/decimal_text.h"
#include "services/row.h"

// The lines of a document as the form holds them: one row of text per line, read from
// "Document.Line.Query" rows or from the numbered keys a header row carries, and the
// totals worked out from them. The lines table and the line editing build on these.
namespace DocumentLines {

// The thirteen keys a line carries in a header row ("Preco_2") and in the line dialog.
const QStringList& lineKeys();

// The number a line is shown with ("Linha") and its article's reference ("Referencia").
QString number(const Row& line);
QString reference(const Row& line);

// A line of the form from one "Document.Line.Query" row: eighteen keys, each the first of
// its row keys that the row has (even blank), untrimmed, else empty.
Row normaliseServerLine(const Row& row);

// The lines carried inside one row: its numbered keys ("Referencia_1", "Preco.2") grouped
// by number in ascending order, each line starting with "Linha"; else, when the row names
// one line itself ("Numero_Linha_Documento", "Numero_Linha", "Linha" or "Referencia" not
// blank), that single line; else none. The inverse of flatten().
QList<Row> extractLines(const Row& row);

// Every key of every line written as the key, "_" and the line number from 1, values
// unchanged, after "Total_Linhas" = the number of lines.
Row flatten(const QList<Row>& lines);

// The exact sum of the lines' values of `key`, read as the form reads numbers.
DecimalText::Literal sum(const QList<Row>& lines, const QString& key);

// The VAT rate of a line, as text: its stored rate ("Taxa_IVA", else "Iva", the first not
// blank), else the rate the VAT lookup gives for its code ("IVA"), else the code itself,
// which may be a bare rate ("23"); "" when the line has none of them. A line created in
// the form carries only its code.
QString rateText(const Row& line, const QHash<QString, QString>& vatRates);

// The totals of the lines, worked out exactly: each line's "Total_Linha" is rewritten as
// q × p × (1 − d/100) plus its VAT at rateText(), rounded once to cents half away from
// zero, and the header amounts are the sums of the unrounded values, rounded the same way.
struct Totals {
    QString subTotal;  // "Sub_Total"
    QString vat;       // "IVA_Total"
    QString total;     // "Total"
};
Totals recalculate(QList<Row>& lines, const QHash<QString, QString>& vatRates = {});

}  // namespace DocumentLines
