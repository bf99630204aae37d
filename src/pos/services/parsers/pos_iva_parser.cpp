#include "pos/services/parsers/pos_iva_parser.h"

#include <QStringView>
#include <memory>

#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_xml_tree.h"

namespace {

// Levels of embedded XML that are read: the reply is level 0.
constexpr int kMaxSummaryDepth = 2;

const QList<QStringView> kImposto = {u"Impostos", u"Imposto"};
const QList<QStringView> kIncidencia = {u"Incidencia"};
const QList<QStringView> kTaxa = {u"Taxa"};
const QList<QStringView> kLei = {u"Lei"};
const QList<QStringView> kValor = {u"Valor"};

// Only children named like one of the values above can give a value; leaving the others
// out of an element's field map changes no lookup and keeps wide elements cheap.
bool namesSummaryValue(QStringView name) {
    const QString normalized = PosFiscalParser::normalize(name);
    return normalized == u"impostos" || normalized == u"imposto" || normalized == u"incidencia" ||
           normalized == u"taxa" || normalized == u"lei" || normalized == u"valor";
}

}  // namespace

QList<PosIvaSummary> PosIvaParser::parse(const QString& text) {
    QList<PosIvaSummary> rows;
    collectRows(text, rows, 0);
    QList<PosIvaSummary> filled;
    filled.reserve(rows.size());
    for (PosIvaSummary& row : rows) {
        if (row.hasAnyValue())
            filled.append(std::move(row));
    }
    return filled;
}

void PosIvaParser::collectRows(const QString& text, QList<PosIvaSummary>& rows, int depth) {
    if (depth > kMaxSummaryDepth || QStringView(text).trimmed().isEmpty())
        return;
    const std::shared_ptr<const PosXmlTree> tree = PosXmlTree::parse(text);
    const PosXmlTree& doc = *tree;
    for (int e = 0; e < doc.elementCount(); ++e) {
        if (!doc.isLeaf(e)) {
            Row fields;
            for (int child = doc.firstChild(e); child >= 0; child = doc.nextSibling(child)) {
                const QStringView name = QStringView(doc.localName(child)).trimmed();
                if (name.isEmpty() || !namesSummaryValue(name) || fields.contains(name))
                    continue;
                const QStringView value = doc.trimmedText(child);
                if (!value.isEmpty())
                    fields.insert(name.toString(), value.toString());
            }
            if (auto summary = fromFields(fields))
                rows.append(std::move(*summary));
        }
        // A summary document carried as text is reached from its holder and from every
        // element around it that holds nothing else; it is read from the holder alone, so
        // no rate is listed twice.
        const QStringView trimmed = doc.trimmedText(e);
        if (trimmed.startsWith(u'<') && !doc.hasChildWithSameText(e) && trimmed.contains(u'>')) {
            try {
                collectRows(trimmed.toString(), rows, depth + 1);
            } catch (const PosXmlParseException&) {
                // Not a document: plain text that begins with "<".
            }
        }
    }
}

std::optional<PosIvaSummary> PosIvaParser::fromFields(const Row& fields) {
    const auto imposto = PosFiscalParser::first(fields, kImposto);
    const auto incidencia = PosFiscalParser::first(fields, kIncidencia);
    const auto taxa = PosFiscalParser::first(fields, kTaxa);
    const auto lei = PosFiscalParser::first(fields, kLei);
    const auto valor = PosFiscalParser::first(fields, kValor);
    if (!imposto && !incidencia && !taxa && !valor)
        return std::nullopt;
    return PosIvaSummary{imposto.value_or(QString()), incidencia.value_or(QString()),
                         taxa.value_or(QString()), lei.value_or(QString()), valor.value_or(QString())};
}
