#include "pos/services/parsers/pos_xml_tree.h"

#include <QXmlStreamReader>
#include <utility>

#include "pos/services/errors/pos_xml_parse_exception.h"

std::shared_ptr<const PosXmlTree> PosXmlTree::parse(const QString& text) {
    auto tree = std::make_shared<PosXmlTree>();
    QList<Element>& elements = tree->m_elements;
    QString& buffer = tree->m_text;
    elements.reserve(text.size() / 24 + 4);
    buffer.reserve(text.size() / 2);

    QList<int> open;
    // Elements that have no non-blank text yet; the next non-blank character begins the
    // trimmed text of all of them. They are always the last ones opened.
    QList<int> unresolved;
    int lastNonBlankEnd = 0;  // one past the last non-blank character of the buffer

    QXmlStreamReader reader(text);
    // Prefixes are read as written: an embedded document copied out of its envelope may
    // use a prefix whose declaration stayed behind, and readers only look at local names.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                Element element;
                element.qualifiedName = reader.qualifiedName().toString();
                const qsizetype colon = element.qualifiedName.indexOf(u':');
                element.localName =
                    colon < 0 ? element.qualifiedName : element.qualifiedName.sliced(colon + 1);
                element.parent = open.isEmpty() ? -1 : open.last();
                element.textBegin = int(buffer.size());
                open.append(int(elements.size()));
                unresolved.append(int(elements.size()));
                elements.append(std::move(element));
                break;
            }
            case QXmlStreamReader::EndElement: {
                const int index = open.takeLast();
                Element& element = elements[index];
                element.subtreeEnd = int(elements.size());
                element.textEnd = int(buffer.size());
                if (element.trimBegin < 0) {
                    // Blank throughout, like every element opened inside it.
                    element.trimBegin = element.trimEnd = element.textEnd;
                    while (!unresolved.isEmpty() && unresolved.last() >= index)
                        unresolved.removeLast();
                } else {
                    element.trimEnd = lastNonBlankEnd;
                }
                break;
            }
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference: {
                // Only white space can stand outside the root element; it is no element's text.
                if (open.isEmpty())
                    break;
                const QStringView chunk = reader.text();
                const int base = int(buffer.size());
                buffer.append(chunk);
                qsizetype first = 0;
                while (first < chunk.size() && chunk[first].isSpace())
                    ++first;
                if (first == chunk.size())
                    break;
                qsizetype last = chunk.size() - 1;
                while (chunk[last].isSpace())
                    --last;
                for (int index : std::as_const(unresolved))
                    elements[index].trimBegin = base + int(first);
                unresolved.clear();
                lastNonBlankEnd = base + int(last) + 1;
                break;
            }
            default:
                break;
        }
    }
    if (reader.hasError())
        throw PosXmlParseException(reader.errorString(), reader.lineNumber(), reader.columnNumber());
    if (elements.isEmpty())
        throw PosXmlParseException(QStringLiteral("Premature end of document."), reader.lineNumber(),
                                   reader.columnNumber());
    return tree;
}

bool PosXmlTree::startsWithEscapedMarkup(QStringView text) { return text.trimmed().startsWith(u"&lt;"); }

bool PosXmlTree::holdsMarkup(QStringView trimmed) {
    return trimmed.startsWith(u'<') || trimmed.startsWith(u"&lt;");
}

QString PosXmlTree::unwrapEscaped(const QString& text) {
    // The wrapper starts with its root element, so it can hold no prolog to inspect.
    return parse(QStringLiteral("<r>") + text + QStringLiteral("</r>"))->text(0).toString();
}

bool PosXmlTree::hasElement(QStringView localName) const {
    for (const Element& e : m_elements) {
        if (e.localName == localName)
            return true;
    }
    return false;
}

std::optional<QString> PosXmlTree::joinedXmlFields() const {
    std::optional<QString> joined;
    for (int e = 0; e < elementCount(); ++e) {
        if (isLeaf(e) && isXmlField(localName(e))) {
            if (!joined)
                joined.emplace();
            joined->append(text(e));
        }
    }
    return joined;
}

std::optional<QString> PosXmlTree::joinedXmlDocument() const {
    std::optional<QString> joined = joinedXmlFields();
    if (joined && QStringView(*joined).trimmed().isEmpty())
        return std::nullopt;
    return joined;
}

QStringView PosXmlTree::text(int element) const {
    const Element& e = m_elements[element];
    return QStringView(m_text).sliced(e.textBegin, e.textEnd - e.textBegin);
}

QStringView PosXmlTree::trimmedText(int element) const {
    const Element& e = m_elements[element];
    return QStringView(m_text).sliced(e.trimBegin, e.trimEnd - e.trimBegin);
}

int PosXmlTree::nextSibling(int element) const {
    const int next = m_elements[element].subtreeEnd;
    const int parentIndex = m_elements[element].parent;
    if (parentIndex < 0 || next >= m_elements[parentIndex].subtreeEnd)
        return -1;
    return next;
}

bool PosXmlTree::hasChildWithSameText(int element) const {
    const Element& own = m_elements[element];
    if (own.trimBegin == own.trimEnd)
        return false;
    for (int child = firstChild(element); child >= 0; child = nextSibling(child)) {
        // A child's text lies inside the element's, so only equal ranges hold equal text.
        const Element& c = m_elements[child];
        if (c.trimBegin == own.trimBegin && c.trimEnd == own.trimEnd)
            return true;
    }
    return false;
}
