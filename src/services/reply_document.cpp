#include "services/reply_document.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace {

// Element names repeat all through a reply; sharing one QString per distinct name saves
// an allocation per element.
class NameTable {
public:
    const QString& intern(QStringView name) {
        const qsizetype n = m_names.size();
        for (qsizetype k = 0; k < n; ++k) {
            const qsizetype i = (m_last + k) % n;
            if (m_names[i] == name) {
                m_last = i + 1;
                return m_names[i];
            }
        }
        m_names.append(name.toString());
        m_last = 0;
        return m_names.last();
    }

private:
    QList<QString> m_names;
    qsizetype m_last = 0;
};

}  // namespace

std::optional<ReplyDocument> ReplyDocument::parse(const QByteArray& utf8, QString* error) {
    // The body is UTF-8 whatever its XML declaration says: decoded strictly first, the
    // reader then gets text, so a declaration of another encoding cannot re-read it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(utf8);
    if (decoder.hasError()) {
        if (error) {
            *error = QStringLiteral("reply is not valid UTF-8");
        }
        return std::nullopt;
    }

    ReplyDocument document;
    QList<Node>& nodes = document.m_nodes;
    nodes.reserve(utf8.size() / 24 + 16);
    QList<int> open;  // indices of the open elements
    NameTable names;

    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::StartElement: {
                if (!open.isEmpty()) {
                    Node& parent = nodes[open.last()];
                    if (!parent.hasElementChildren) {
                        parent.hasElementChildren = true;
                        // Text seen before the first child element becomes a text node of
                        // its own, so the document order of the text is kept.
                        if (!parent.text.isEmpty()) {
                            Node textNode;
                            textNode.text = std::move(parent.text);
                            parent.text = QString();
                            textNode.isText = true;
                            textNode.subtreeEnd = int(nodes.size()) + 1;
                            nodes.append(std::move(textNode));
                        }
                    }
                }
                Node element;
                element.name = names.intern(reader.name());
                open.append(int(nodes.size()));
                nodes.append(std::move(element));
                break;
            }
            case QXmlStreamReader::EndElement:
                nodes[open.last()].subtreeEnd = int(nodes.size());
                open.removeLast();
                break;
            case QXmlStreamReader::Characters:
                if (!open.isEmpty()) {
                    Node& parent = nodes[open.last()];
                    if (!parent.hasElementChildren) {
                        if (parent.text.isNull()) {
                            parent.text = reader.text().toString();
                        } else {
                            parent.text.append(reader.text());
                        }
                    } else {
                        Node textNode;
                        textNode.text = reader.text().toString();
                        textNode.isText = true;
                        textNode.subtreeEnd = int(nodes.size()) + 1;
                        nodes.append(std::move(textNode));
                    }
                }
                break;
            default:
                break;
        }
    }
    if (reader.hasError() || nodes.isEmpty()) {
        if (error) {
            *error = reader.hasError() ? reader.errorString() : QStringLiteral("reply has no element");
        }
        return std::nullopt;
    }
    return document;
}

int ReplyDocument::findFirst(QStringView localName, int from) const {
    const int begin = from < 0 ? 0 : from;
    const int end = from < 0 ? int(m_nodes.size()) : m_nodes[from].subtreeEnd;
    for (int i = begin; i < end; ++i) {
        const Node& n = m_nodes[i];
        if (!n.isText && n.name == localName) {
            return i;
        }
    }
    return -1;
}

int ReplyDocument::firstChildElement(int parent) const {
    const Node& p = m_nodes[parent];
    for (int i = parent + 1; i < p.subtreeEnd; i = m_nodes[i].subtreeEnd) {
        if (!m_nodes[i].isText) {
            return i;
        }
    }
    return -1;
}

int ReplyDocument::nextSiblingElement(int parent, int child) const {
    const int end = m_nodes[parent].subtreeEnd;
    for (int i = m_nodes[child].subtreeEnd; i < end; i = m_nodes[i].subtreeEnd) {
        if (!m_nodes[i].isText) {
            return i;
        }
    }
    return -1;
}

QString ReplyDocument::innerText(int index) const {
    const Node& n = m_nodes[index];
    if (!n.hasElementChildren) {
        return n.text;
    }
    // Elements with element children keep their text in text nodes; leaf elements below
    // keep theirs in `text`. Joining every node's text in order gives the inner text.
    QString joined;
    for (int i = index + 1; i < n.subtreeEnd; ++i) {
        joined.append(m_nodes[i].text);
    }
    return joined;
}
