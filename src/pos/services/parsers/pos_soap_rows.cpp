/*
 * Finds record rows and party rows in POS replies by parsing the reply and following the XML that
 * its leaves carry as text. The two searches differ in reach: the record search gathers rows from
 * every level into one list and lets a parse failure or a fault end the whole read, while the
 * party search stops at the first document that has rows and passes over embedded text that does
 * not parse. Both count depth from 0 at the reply.
 */
#include "pos/services/parsers/pos_soap_rows.h"

#include <QStringView>
#include <memory>

#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_xml_tree.h"
#include "services/base/format_exception.h"

namespace {

// Levels of embedded XML that readPosSoapRows reads: the reply is level 0.
constexpr int kMaxRowDepth = 8;
// Levels of embedding below which entitySearchRows stops following text.
constexpr int kEntityDepthLimit = 3;

bool isRowKey(QStringView name) {
    return name == u"Referencia" || name == u"Talao" || name == u"Tipo_Documento" ||
           name == u"Numero_Documento";
}

// A leaf that the back office uses to return a whole document as text.
bool isResultLeaf(QStringView name) {
    return name.endsWith(u"Result") || name == u"string" || name == u"return";
}

class RowReader {
public:
    QList<Row> rows;

    void read(const QString& text, int depth) {
        // Level 8 is still read and level 9 throws; unwrapping escaped text uses up a level too.
        if (depth > kMaxRowDepth)
            throw FormatException(QStringLiteral("Resposta SOAP demasiado aninhada."));

        // Must come before the parse: text that begins with "&lt;" has no root element until it is
        // unescaped.
        if (PosXmlTree::startsWithEscapedMarkup(text)) {
            read(PosXmlTree::unwrapEscaped(text), depth + 1);
            return;
        }

        const std::shared_ptr<const PosXmlTree> tree = PosXmlTree::parse(text);
        const PosXmlTree& doc = *tree;
        const int count = doc.elementCount();

        // Checked before this document gives a row or its embedded text is followed. The exception
        // also drops rows gathered at outer levels, so a caller gets the full list or none.
        if (doc.hasElement(u"Fault")) {
            if (doc.documentText().contains(u"POS_SESSION_EXPIRED"))
                throw FormatException(QStringLiteral("Sessão terminada. Volte a entrar no POS."));
            throw FormatException(QStringLiteral("O servidor devolveu um erro SOAP."));
        }

        // The "XML_" leaves hold one document between them; its rows come first.
        if (const std::optional<QString> joined = doc.joinedXmlDocument())
            read(*joined, depth + 1);

        for (int e = 0; e < count; ++e) {
            // The element's own row goes in before the rows of any document it carries, which
            // keeps document order.
            appendRowOf(doc, e);
            // An "XML_" leaf was read with the others above; reading it again here would
            // give its rows twice.
            if (doc.isLeaf(e) && isResultLeaf(doc.localName(e)) &&
                !PosXmlTree::isXmlField(doc.localName(e))) {
                const QStringView trimmed = doc.trimmedText(e);
                if (PosXmlTree::holdsMarkup(trimmed))
                    read(trimmed.toString(), depth + 1);
            }
        }
    }

private:
    void appendRowOf(const PosXmlTree& doc, int element) {
        bool isRow = false;
        // One direct leaf with a key name is enough, even an empty one; a key name on an element
        // with children does not count.
        for (int child = doc.firstChild(element); child >= 0 && !isRow; child = doc.nextSibling(child))
            isRow = doc.isLeaf(child) && isRowKey(doc.localName(child));
        if (!isRow)
            return;
        Row row;
        for (int child = doc.firstChild(element); child >= 0; child = doc.nextSibling(child)) {
            if (doc.isLeaf(child) && !PosXmlTree::isXmlField(doc.localName(child)))
                row.insert(doc.localName(child), doc.trimmedText(child).toString());
        }
        rows.append(std::move(row));
    }
};

// Only the names of direct children are tested, in lower case; their text may be blank.
bool isEntityRow(const PosXmlTree& doc, int element) {
    bool hasCode = false;
    bool hasIdentity = false;
    for (int child = doc.firstChild(element); child >= 0; child = doc.nextSibling(child)) {
        const QString name = doc.localName(child).toLower();
        if (name == u"entidade" || name == u"entity")
            hasCode = true;
        else if (name == u"nome" || name == u"name" || name == u"contribuinte" || name == u"vatnumber" ||
                 name == u"nif")
            hasIdentity = true;
    }
    return hasCode && hasIdentity;
}

// The qualified name is compared, so "a:Table" does not match. A single "Table" is enough for
// "Empresa" elements to be ignored.
QList<PosXmlElement> directRows(const std::shared_ptr<const PosXmlTree>& tree) {
    const PosXmlTree& doc = *tree;
    QList<PosXmlElement> rows;
    for (int e = 0; e < doc.elementCount(); ++e) {
        if (doc.qualifiedName(e) == u"Table")
            rows.append(PosXmlElement(tree, e));
    }
    if (!rows.isEmpty())
        return rows;
    for (int e = 0; e < doc.elementCount(); ++e) {
        if (doc.qualifiedName(e) == u"Empresa" && isEntityRow(doc, e))
            rows.append(PosXmlElement(tree, e));
    }
    return rows;
}

QList<PosXmlElement> rowsFromDocument(const std::shared_ptr<const PosXmlTree>& tree, int depth = 0) {
    QList<PosXmlElement> rows = directRows(tree);
    // A document at depth 3 can still give its own rows, but the text in its leaves is not
    // followed.
    if (!rows.isEmpty() || depth >= kEntityDepthLimit)
        return rows;
    const PosXmlTree& doc = *tree;
    for (int e = 0; e < doc.elementCount(); ++e) {
        if (!doc.isLeaf(e))
            continue;
        const QStringView trimmed = doc.trimmedText(e);
        // A cheap test that spares a parse. It also lets "<TableX" through, so the recursive call
        // decides whether there are rows.
        if (!trimmed.startsWith(u'<') || !(trimmed.contains(u"<Table") || trimmed.contains(u"<Empresa")))
            continue;
        std::shared_ptr<const PosXmlTree> inner;
        try {
            inner = PosXmlTree::parse(trimmed.toString());
        } catch (const PosXmlParseException&) {
            continue;
        }
        rows = rowsFromDocument(inner, depth + 1);
        if (!rows.isEmpty())
            return rows;
    }
    return {};
}

}  // namespace

QList<Row> readPosSoapRows(const QString& text) {
    RowReader reader;
    reader.read(text, 0);
    return std::move(reader.rows);
}

// This parse stands outside the try block used for embedded text, so a malformed reply reaches the
// caller as an exception.
QList<PosXmlElement> entitySearchRows(const QString& text) {
    return rowsFromDocument(PosXmlTree::parse(text));
}
