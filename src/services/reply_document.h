#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// A parsed XML reply: a compact element tree in document order, built in one pass of
// QXmlStreamReader. Names are local names (without namespace prefix). The subtree of a
// node is the contiguous range [index + 1, subtreeEnd), so every walk is iterative and
// deep documents cost no stack.
class ReplyDocument {
public:
    struct Node {
        QString name;        // local name; empty for a text node
        QString text;        // a text node's text, or a leaf element's whole text
        int subtreeEnd = 0;  // one past the last node of the subtree
        bool isText = false;
        bool hasElementChildren = false;
    };

    // Parses a reply body. The bytes must be strict UTF-8 and a well-formed document;
    // otherwise nothing is returned and `error` (when given) says why. An encoding named
    // by the XML declaration is not followed: the body is UTF-8.
    static std::optional<ReplyDocument> parse(const QByteArray& utf8, QString* error = nullptr);

    int size() const { return int(m_nodes.size()); }
    const Node& node(int index) const { return m_nodes[index]; }
    bool isElement(int index) const { return !m_nodes[index].isText; }

    // The first element named `localName` at or below `from` (the whole document when
    // `from` is -1), in document order; -1 when there is none.
    int findFirst(QStringView localName, int from = -1) const;
    // The index after `index` of the next element child of `parent`, or -1. Start with
    // firstChildElement(parent).
    int firstChildElement(int parent) const;
    int nextSiblingElement(int parent, int child) const;
    // All text and character data below the node, joined without separator.
    QString innerText(int index) const;

private:
    QList<Node> m_nodes;
};
