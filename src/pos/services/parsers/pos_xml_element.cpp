/*
 * Walks the direct children of one element through the tree's firstChild and nextSibling links,
 * which end at a negative index. Each element handed out holds the same shared tree.
 */
#include "pos/services/parsers/pos_xml_element.h"

#include <utility>

PosXmlElement::PosXmlElement(std::shared_ptr<const PosXmlTree> tree, int index)
    : m_tree(std::move(tree)), m_index(index) {}

QList<PosXmlElement> PosXmlElement::childElements() const {
    QList<PosXmlElement> children;
    for (int child = m_tree->firstChild(m_index); child >= 0; child = m_tree->nextSibling(child))
        children.append(PosXmlElement(m_tree, child));
    return children;
}

std::optional<PosXmlElement> PosXmlElement::firstChildElement(QStringView localName) const {
    for (int child = m_tree->firstChild(m_index); child >= 0; child = m_tree->nextSibling(child)) {
        // Prefixes are ignored but case counts: "a:Nome" matches "Nome", "nome" does not.
        if (m_tree->localName(child) == localName)
            return PosXmlElement(m_tree, child);
    }
    return std::nullopt;
}

QString PosXmlElement::childText(QStringView localName) const {
    const auto child = firstChildElement(localName);
    // A missing child and a blank one both give empty text; use firstChildElement to tell them
    // apart.
    return child ? child->trimmedText() : QString();
}

Row PosXmlElement::childRow() const {
    Row row;
    for (int child = m_tree->firstChild(m_index); child >= 0; child = m_tree->nextSibling(child))
        row.insert(m_tree->localName(child), m_tree->trimmedText(child).toString());
    return row;
}
