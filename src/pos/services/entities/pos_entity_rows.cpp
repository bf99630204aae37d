/*
 * Reads the entity replies: it decides whether a reply can be used, finds the rows in its XML and
 * picks fields out of them. maps() parses the reply and leaves the rest to the recursive search(),
 * which looks for rows in the document itself before it opens XML carried as text. The field
 * readers work on the resulting rows, most of them through firstPresent(), so the order of the
 * names they pass decides which field wins.
 */
#include "pos/services/entities/pos_entity_rows.h"

#include <QRegularExpression>
#include <memory>

#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_xml_tree.h"
#include "services/entities/entity_tax_id_service.h"

namespace {

// The reply itself is depth 0, so XML may be nested three times inside it.
constexpr int kMaxDepth = 3;

QList<Row> search(const PosXmlTree& tree, int depth, bool entity) {
    QList<Row> rows;
    for (int i = 0; i < tree.elementCount(); ++i) {
        const QString& name = tree.localName(i);
        // A leaf of either name has no fields to make a row of; its text may still be opened as
        // XML further down.
        if ((name != u"Empresa" && name != u"Table") || tree.isLeaf(i))
            continue;
        Row row;
        for (int child = tree.firstChild(i); child >= 0; child = tree.nextSibling(child))
            row.insert(tree.localName(child), tree.trimmedText(child).toString());
        if (entity && PosEntityRows::codeOf(row).isEmpty())
            continue;
        rows.append(row);
    }
    // Rows of an outer level end the search. Rows dropped above for lack of a code don't count, so
    // a document holding only such rows is still searched deeper.
    if (!rows.isEmpty() || depth == kMaxDepth)
        return rows;
    for (int i = 0; i < tree.elementCount(); ++i) {
        if (!tree.isLeaf(i))
            continue;
        const QStringView text = tree.trimmedText(i);
        // Spares a parse for ordinary texts such as names and numbers.
        if (!text.startsWith(u'<'))
            continue;
        std::shared_ptr<const PosXmlTree> inner;
        try {
            inner = PosXmlTree::parse(text.toString());
        } catch (const PosXmlParseException&) {
            continue;  // text that only looks like markup
        }
        QList<Row> found = search(*inner, depth + 1, entity);
        // The first leaf that yields rows wins; rows of later leaves are not added.
        if (!found.isEmpty())
            return found;
    }
    return {};
}

}  // namespace

namespace PosEntityRows {

bool isSoapFault(const QString& text) {
    // Matched against lower-cased text. The name must end right after "fault", so "<soap:Fault>"
    // matches while "<faultcode>" does not.
    static const QRegularExpression faultElement(QStringLiteral("<([a-z0-9_.-]+:)?fault[\\s>/]"));
    const QString lower = text.toLower();
    return faultElement.match(lower).hasMatch() || lower.contains(u"sqlexception") ||
           lower.contains(u"too many arguments");
}

bool isSoapFault(const std::optional<PosReply>& reply) { return !reply || isSoapFault(reply->body); }

bool isUnusable(const std::optional<PosReply>& reply) {
    return !reply || !reply->isOk() || reply->body.trimmed().isEmpty() || isSoapFault(reply->body);
}

QList<Row> maps(const QString& xml, bool entity) {
    const std::shared_ptr<const PosXmlTree> tree = PosXmlTree::parse(xml);
    return search(*tree, 0, entity);
}

QString firstPresent(const Row& row, std::initializer_list<QStringView> names, const QString& fallback) {
    for (QStringView name : names) {
        // Presence decides, not content: with an empty Entidade and a Codigo of "7", codeOf()
        // gives the empty text.
        if (row.contains(name))
            return row.value(name);
    }
    return fallback;
}

QString codeOf(const Row& row) { return firstPresent(row, {u"Entidade", u"Codigo", u"Entity"}); }

QString ownCode(const Row& row) { return row.value(u"Entidade"); }

QString listName(const Row& row) { return firstPresent(row, {u"Nome", u"Descricao"}); }

QString listTaxId(const Row& row) { return firstPresent(row, {u"Contribuinte", u"VatNumber"}); }

QString entityEmail(const Row& row) {
    return row
        .firstNonBlank({u"Email", u"E_mail", u"E-mail", u"Mail", u"Correio_Electronico", u"Correio_Eletronico"})
        .trimmed();
}

PosEntitySearchResult resultOf(const Row& row, const GlobalData& data) {
    const QString country = firstPresent(row, {u"Pais", u"Country"}, data.companyCountry).trimmed();
    QString taxId = firstPresent(row, {u"Contribuinte", u"VatNumber", u"NIF"}).trimmed();
    // The company's country stands in only when the row has no country field at all; a field that
    // is present but blank stays blank, and the tax id then stays empty.
    if (taxId.isEmpty() && EntityTaxIdService::countryCode(country) == u"PT")
        taxId = QStringLiteral("999999990");
    return {codeOf(row), firstPresent(row, {u"Nome", u"Descricao", u"Name"}), taxId, entityEmail(row)};
}

Row newEntityRow(const GlobalData& data) {
    return Row{{QStringLiteral("Tipo_Entidade"), QStringLiteral("C")},
               {QStringLiteral("Activo"), QStringLiteral("1")},
               {QStringLiteral("Privado"), QStringLiteral("0")},
               {QStringLiteral("Pais"), data.companyCountry.isEmpty() ? QStringLiteral("PT") : data.companyCountry},
               {QStringLiteral("Actividade"), QStringLiteral("00")}};
}

Row withDetail(Row listRow, const QList<Row>& detailRows) {
    if (detailRows.isEmpty())
        return listRow;
    // Only the first detail row is used, and its fields win even when empty: a blank Nome there
    // replaces the name from the list.
    for (const auto& [name, value] : detailRows.first())
        listRow.insert(name, value);
    return listRow;
}

std::pair<QString, std::optional<QString>> lookupQuery(const QString& action, const QString& query) {
    if (action == u"Zidi_De.Ver_Municipios") {
        const qsizetype bar = query.indexOf(u'|');
        // "PT|11" gives "PT" and "11". "PT|" gives an empty state, which differs from the absent
        // state of a query without a bar.
        if (bar >= 0)
            return {query.left(bar), query.mid(bar + 1)};
    }
    return {query, std::nullopt};
}

}  // namespace PosEntityRows
