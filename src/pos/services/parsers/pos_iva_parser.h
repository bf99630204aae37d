#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "pos/services/parsers/pos_iva_summary.h"
#include "services/row.h"

// Reads the VAT summary rows of a document from a POS reply: every element whose child
// elements name a tax ("Impostos"/"Imposto"), a taxable base ("Incidencia"), a rate
// ("Taxa") or an amount ("Valor"), in document order, with XML carried as text read down
// to two levels of embedding. A document carried as text is read once, from the element
// that holds it, so each of its rows comes once however many elements enclose it.
class PosIvaParser {
public:
    // A blank reply gives no rows. Embedded text that does not parse is skipped. Throws
    // PosXmlParseException when the reply itself is not an XML document.
    static QList<PosIvaSummary> parse(const QString& text);

private:
    PosIvaParser() = delete;

    static void collectRows(const QString& text, QList<PosIvaSummary>& rows, int depth);
    static std::optional<PosIvaSummary> fromFields(const Row& fields);
};
