#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

// A parsed POS reply: its elements in document order (pre-order) with their names, and
// all of its character data in one buffer. The text of an element (every text and CDATA
// node below it, entities decoded) is a contiguous range of that buffer, so reading the
// text of any element costs no copy and no walk, and every reader over the tree stays
// linear in the size of the reply however deep it nests.
//
// Elements are numbered from 0 (the root); the subtree of element i is [i + 1,
// subtreeEnd(i)).
class PosXmlTree {
public:
    // Parses a whole document: standard XML with the predefined entities and one root
    // element. Anything else throws PosXmlParseException. External entities are never
    // fetched, and the reader's limit on entity expansion applies.
    static std::shared_ptr<const PosXmlTree> parse(const QString& text);

    // Helpers of the readers that follow documents carried as text inside a reply.
    // True when the text, leading white space aside, is markup escaped once more than the
    // document around it ("&lt;...").
    static bool startsWithEscapedMarkup(QStringView text);
    // True when trimmed text holds a document: markup, or markup escaped once more.
    static bool holdsMarkup(QStringView trimmed);
    // Markup escaped once more: "<r>" + text + "</r>" read as a document, its root's text.
    static QString unwrapEscaped(const QString& text);
    // The "XML_" leaves, which the back office uses to split one document between them.
    static bool isXmlField(QStringView localName) { return localName.startsWith(u"XML_"); }

    int elementCount() const { return int(m_elements.size()); }

    // The name without its namespace prefix, and the name as written.
    const QString& localName(int element) const { return m_elements[element].localName; }
    const QString& qualifiedName(int element) const { return m_elements[element].qualifiedName; }

    QStringView text(int element) const;
    // The text without leading and trailing white space; no scan, however long the
    // white space between the elements.
    QStringView trimmedText(int element) const;
    // The character data of the whole document.
    QStringView documentText() const { return m_text; }
    // True when some element has this local name.
    bool hasElement(QStringView localName) const;
    // The text of the "XML_" leaves joined in document order, or nothing when the
    // document has none.
    std::optional<QString> joinedXmlFields() const;
    // joinedXmlFields, or nothing when the joined text is only white space: blank "XML_"
    // leaves carry no document, so the readers skip them instead of failing the reply.
    std::optional<QString> joinedXmlDocument() const;

    // True when the element has no child elements (it may hold text).
    bool isLeaf(int element) const { return m_elements[element].subtreeEnd == element + 1; }
    int subtreeEnd(int element) const { return m_elements[element].subtreeEnd; }
    int parent(int element) const { return m_elements[element].parent; }
    // The first child element, or -1; then the next sibling of a child, or -1.
    int firstChild(int element) const { return isLeaf(element) ? -1 : element + 1; }
    int nextSibling(int element) const;

    // True when the trimmed text of a child element is the trimmed text of `element`
    // itself: the other children hold nothing but white space. Text carried inside an
    // element is then also the text of all its ancestors; readers that follow such text
    // use this to follow it once, from the element that holds it.
    bool hasChildWithSameText(int element) const;

private:
    struct Element {
        QString localName;
        QString qualifiedName;
        int parent = -1;
        int subtreeEnd = 0;
        int textBegin = 0;  // the element's text in the buffer
        int textEnd = 0;
        int trimBegin = -1;  // the same without leading and trailing white space
        int trimEnd = 0;
    };

    QList<Element> m_elements;
    QString m_text;
};
