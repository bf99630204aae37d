#pragma once

#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "pos/services/parsers/pos_xml_tree.h"
#include "services/row.h"

// One element of a parsed POS reply. It shares the parsed document, so it stays valid
// for as long as it is kept, whatever became of the reader that found it.
class PosXmlElement {
public:
    PosXmlElement(std::shared_ptr<const PosXmlTree> tree, int index);

    QString localName() const { return m_tree->localName(m_index); }
    QString qualifiedName() const { return m_tree->qualifiedName(m_index); }
    // Every text and CDATA node below the element, in document order.
    QString text() const { return m_tree->text(m_index).toString(); }
    QString trimmedText() const { return m_tree->trimmedText(m_index).toString(); }
    bool isLeaf() const { return m_tree->isLeaf(m_index); }

    QList<PosXmlElement> childElements() const;
    // The first direct child with that local name, or none.
    std::optional<PosXmlElement> firstChildElement(QStringView localName) const;
    // The trimmed text of the first direct child with that local name; empty when none.
    QString childText(QStringView localName) const;
    // The direct children as a row: local name to trimmed text, in document order; a
    // repeated name keeps its first position and takes the later text.
    Row childRow() const;

    const std::shared_ptr<const PosXmlTree>& tree() const { return m_tree; }
    int index() const { return m_index; }

    bool operator==(const PosXmlElement& other) const {
        return m_tree == other.m_tree && m_index == other.m_index;
    }

private:
    std::shared_ptr<const PosXmlTree> m_tree;
    int m_index = 0;
};
