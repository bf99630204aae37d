/*
 * Sends read requests to the till's SOAP service and turns the replies into a layout of categories
 * and articles, record rows, an open ticket or a verdict on a change. Replies may carry further
 * documents as text, so the parsers call themselves on each carried document down to a fixed
 * depth. Loading works on its own copy of the session data and returns a layout without storing
 * it; setLayout must store it before articles can find anything. Failures leave as exceptions with
 * a message for the user, except that a failed catalogue read merely costs the borrowed images.
 */
#include "pos/services/requests/classic_pos_repository.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QTime>
#include <QXmlStreamReader>
#include <exception>
#include <memory>
#include <utility>

#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_xml_tree.h"
#include "pos/services/requests/pos_service.h"
#include "pos/services/tickets/pos_temporary_service.h"
#include "services/base/norvane_log.h"

namespace {

const QString kNoReply = QStringLiteral("Sem resposta do servidor SOAP.");
// loadLayout recognises a SOAP fault by comparing this text, so it must stay different from
// kNoFamilies; otherwise a missing family list in a failed reply would be reported as a fault.
const QString kLayoutFault = QStringLiteral("Erro SOAP ao ler o XML do POS.");
const QString kNoFamilies = QStringLiteral("O servidor não devolveu as famílias de artigos.");
const QString kRowsFault = QStringLiteral("O servidor SOAP devolveu um erro.");
// Used where the outcome of a change is unknown: it may have been made although no usable answer
// came, so the user is told to refresh before repeating it.
const QString kNotConfirmed =
    QStringLiteral("Sem confirmação do servidor. Atualize o talão antes de repetir.");
const QString kChangeFault = QStringLiteral("O servidor devolveu um erro.");
const QString kRefused = QStringLiteral("O servidor recusou a operação.");

// The layout is followed down to six levels below the reply, the record rows to five.
constexpr int kLayoutMaxDepth = 6;
// This limit is tested with >= and kLayoutMaxDepth with >, so the same number gives different
// reach: with the reply at depth 0, rows are read at depths 0 to 5 and the layout at depths 0 to
// 6.
constexpr int kRowsDepthLimit = 6;

// Keys keep their namespace prefix, unlike element names, which are compared without it: an
// attribute written "p:Codigo" is not found under "Codigo".
Row attributesOf(const QXmlStreamAttributes& attributes) {
    Row row;
    row.reserve(attributes.size());
    for (const QXmlStreamAttribute& attribute : attributes)
        row.insert(attribute.qualifiedName().toString(), attribute.value().toString());
    return row;
}

// Cuts at the first colon: "s:Familias" gives "Familias", and a name without a colon comes back
// whole.
QString localNameOf(QStringView qualifiedName) {
    const qsizetype colon = qualifiedName.indexOf(u':');
    return (colon < 0 ? qualifiedName : qualifiedName.sliced(colon + 1)).toString();
}

// The families below the element numbered `familiasIndex` (pre-order, as PosXmlTree counts
// them) of a document already read once: the tree keeps no attributes, so they are read
// here, in a second pass that ends with that element.
QList<ClassicLayoutFamily> familiesOf(const QString& text, int familiasIndex) {
    QList<ClassicLayoutFamily> families;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    // Starts at -1 so that the root, the first start tag, becomes 0 as in PosXmlTree. The count
    // must advance on every start tag until the wanted element is reached, and the text must be
    // the very one the tree was built from, or the index would point at another element.
    int index = -1;
    bool inside = false;
    int level = 0;  // below the "Familias" element: 1 for its children
    bool inFamily = false;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++index;
            if (!inside) {
                if (index == familiasIndex) {
                    inside = true;
                    level = 0;
                }
                continue;
            }
            ++level;
            const QString name = localNameOf(reader.qualifiedName());
            if (level == 1) {
                // Recomputed for each direct child of "Familias", so a "Produto" below a sibling
                // of another name is not added to the family before it. While it is true, families
                // holds at least one entry, which last() below relies on.
                inFamily = name == u"Codigo_Familia";
                if (inFamily)
                    families.append(ClassicLayoutFamily{attributesOf(reader.attributes()), {}});
            } else if (level == 2 && inFamily && name == u"Produto") {
                families.last().products.append(attributesOf(reader.attributes()));
            }
        } else if (token == QXmlStreamReader::EndElement && inside) {
            // An end tag at level 0 closes "Familias" itself. A child raises the level to 1 and
            // its end tag brings it back to 0, so the loop stops only at the end tag after that.
            if (level == 0)
                break;
            --level;
        }
    }
    return families;
}

class LayoutWalk {
public:
    // Empty until a "Familias" element is found. An element without families still sets it, to an
    // empty list, which ends the search and counts as an answer.
    std::optional<QList<ClassicLayoutFamily>> result;

    void walk(const QString& text, int depth) {
        if (depth > kLayoutMaxDepth || result)
            return;
        if (PosXmlTree::startsWithEscapedMarkup(text)) {
            walk(PosXmlTree::unwrapEscaped(text), depth + 1);
            return;
        }
        const std::shared_ptr<const PosXmlTree> tree = PosTemporaryService::parseDocument(text);
        const PosXmlTree& doc = *tree;
        // Tested before the search for families, so a document holding both is a failure. The
        // exception leaves the whole recursion, even when the fault sits in a carried document.
        if (doc.hasElement(u"Fault"))
            throw PosStateError(kLayoutFault);
        for (int e = 0; e < doc.elementCount(); ++e) {
            if (doc.localName(e) == u"Familias") {
                result = familiesOf(text, e);
                return;
            }
        }
        // The joined document goes before the other leaves, so its families win when both carry
        // some.
        if (const std::optional<QString> joined = doc.joinedXmlDocument())
            walk(*joined, depth + 1);
        // Leaves hold disjoint parts of the text: each level reads every character once.
        for (int e = 0; e < doc.elementCount() && !result; ++e) {
            // An "XML_" leaf may hold just a piece of a document, which would not parse on its
            // own; the joined text above has already covered it.
            if (!doc.isLeaf(e) || PosXmlTree::isXmlField(doc.localName(e)))
                continue;
            const QStringView trimmed = doc.trimmedText(e);
            if (PosXmlTree::holdsMarkup(trimmed))
                walk(trimmed.toString(), depth + 1);
        }
    }
};

// Appends to rows in the order of discovery: first those of the joined "XML_" document, then those
// of this document and of its leaves as the loop meets them. A fault at any depth read throws, and
// the caller gets no partial list.
void collectRows(const QString& text, int depth, QList<Row>& rows) {
    if (depth >= kRowsDepthLimit)
        return;
    if (PosXmlTree::startsWithEscapedMarkup(text)) {
        collectRows(PosXmlTree::unwrapEscaped(text), depth + 1, rows);
        return;
    }
    const std::shared_ptr<const PosXmlTree> tree = PosTemporaryService::parseDocument(text);
    const PosXmlTree& doc = *tree;
    if (doc.hasElement(u"Fault"))
        throw PosStateError(kRowsFault);
    if (const std::optional<QString> joined = doc.joinedXmlDocument())
        collectRows(*joined, depth + 1, rows);
    for (int e = 0; e < doc.elementCount(); ++e) {
        const QString& name = doc.localName(e);
        if (PosXmlTree::isXmlField(name))
            continue;
        if (doc.isLeaf(e)) {
            const QStringView trimmed = doc.trimmedText(e);
            if (PosXmlTree::holdsMarkup(trimmed))
                collectRows(trimmed.toString(), depth + 1, rows);
            continue;
        }
        if (name != u"Table" && name != u"Empresa")
            continue;
        // An element with only nested elements is a container, not a record. A "Table" wrapping
        // two "Table" records is skipped here, and the loop then reaches the two inside it by
        // itself, because elements are numbered in pre-order.
        bool hasLeafChild = false;
        for (int child = doc.firstChild(e); child >= 0 && !hasLeafChild; child = doc.nextSibling(child))
            hasLeafChild = doc.isLeaf(child);
        if (!hasLeafChild)
            continue;
        Row row;
        bool carriesXml = false;
        for (int child = doc.firstChild(e); child >= 0; child = doc.nextSibling(child)) {
            const QString& field = doc.localName(child);
            carriesXml = carriesXml || PosXmlTree::isXmlField(field);
            // A child that has children of its own is stored too, with the text of its whole
            // subtree as the value.
            row.insert(field, doc.trimmedText(child).toString());
        }
        // An element with an "XML_" child is the wrapper of a carried document, whose rows were
        // collected above; adding it would put a false record among them. It is dropped even when
        // those fields are blank.
        if (!carriesXml)
            rows.append(std::move(row));
    }
}

// A ticket's "Data_Talao": a date, or a date and a time of day separated by a blank or a
// "T"; 1 January 1900 when missing or unreadable.
QDateTime ticketDate(const QString& text) {
    // Each white space character inside the text becomes a "T", the separator of the ISO form:
    // "2024-03-05 14:30:00" is read as "2024-03-05T14:30:00".
    QString iso = text.trimmed();
    for (QChar& c : iso) {
        if (c.isSpace())
            c = u'T';
    }
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!moment.isValid()) {
        const QDate date = QDate::fromString(iso, Qt::ISODate);
        if (date.isValid())
            moment = date.startOfDay();
    }
    // The early date keeps the ticket eligible in openTicket while letting one with a later,
    // readable date win.
    if (!moment.isValid())
        moment = QDate(1900, 1, 1).startOfDay();
    return moment;
}

// Makes table numbers comparable whichever way they are written: "7" and " 07 " both give "07",
// "112" stays as it is, and a blank table gives "00", the same as "0".
QString paddedTable(const QString& table) { return table.trimmed().rightJustified(2, u'0'); }

// A relative or absolute address rebuilt from its parts, so that what reaches the image
// cache is https with its path encoded once and without user information.
std::optional<QUrl> safeImageUri(const QUrl& address) {
    QUrl rebuilt;
    rebuilt.setScheme(QStringLiteral("https"));
    rebuilt.setHost(address.host());
    if (address.port() >= 0)
        rebuilt.setPort(address.port());
    // Decoding fully and setting the path as decoded text avoids double encoding: "a b.png" and
    // "a%20b.png" both end as "a%20b.png".
    rebuilt.setPath(address.path(QUrl::FullyDecoded), QUrl::DecodedMode);
    // The query stays encoded, unlike the path: decoding "%26" to "&" would split one parameter
    // into two.
    if (address.hasQuery())
        rebuilt.setQuery(address.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!address.fragment().isEmpty())
        rebuilt.setFragment(address.fragment(QUrl::FullyEncoded), QUrl::StrictMode);
    if (rebuilt.isValid() && !rebuilt.host().isEmpty())
        return rebuilt;

    // Reached when the parts do not form a valid address with a host. The address is then edited
    // as a whole and read again strictly; if that fails too, the article has no image.
    QUrl fallback = address;
    fallback.setUserInfo(QString());
    fallback.setScheme(QStringLiteral("https"));
    QString text = fallback.toString(QUrl::FullyEncoded);
    text.replace(u' ', QStringLiteral("%20"));
    const QUrl reread(text, QUrl::StrictMode);
    if (!reread.isValid() || reread.host().isEmpty())
        return std::nullopt;
    return reread;
}

QString slashed(const QString& path) {
    QString text = path.trimmed();
    text.replace(u'\\', u'/');
    return text;
}

}  // namespace

ClassicPosRepository::ClassicPosRepository(GlobalData data) : m_data(std::move(data)) {}

// Gives back any reply with a body, whatever its status, so callers must test isOk themselves. The
// parameters are taken by value because the coroutine may outlive the caller's arguments.
QCoro::Task<PosReply> ClassicPosRepository::read(QString action,
                                                 QList<std::pair<QString, QString>> fields) const {
    QList<PosTemporaryService::Field> all;
    all.reserve(fields.size() + 2);
    all.append({QStringLiteral("Action"), action});
    all.append({QStringLiteral("Version"), QStringLiteral("1.0")});
    all.append(fields);
    const QString envelope =
        PosTemporaryService::compactEnvelope(m_data.sessionId, PosService::newComId(m_data), all);
    QCoro::Task<std::optional<PosReply>> posting = SharedFunctions::soapPost(
        SharedFunctions::soapActionOf(u"Mob"), envelope, SharedFunctions::apiOverride(m_data));
    const std::optional<PosReply> reply = co_await posting;
    if (!reply || reply->body.trimmed().isEmpty())
        throw PosStateError(kNoReply);
    co_return *reply;
}

// Hands a copy of the session data to the other overload, so the load does not depend on this
// object while it waits.
QCoro::Task<ClassicLayout> ClassicPosRepository::loadLayout() const { return loadLayout(m_data); }

QCoro::Task<ClassicLayout> ClassicPosRepository::loadLayout(GlobalData data) {
    // The frame's own reader: the repository that asked may be gone when a reply comes.
    const ClassicPosRepository reader(std::move(data));
    QCoro::Task<PosReply> reading = reader.read(QStringLiteral("POS.XML"), {});
    const PosReply layout = co_await reading;
    QList<ClassicLayoutFamily> families;
    try {
        families = parseLayout(layout.body);
    } catch (const PosStateError& e) {
        // In a reply of a failed status, only a SOAP fault keeps its own message. Status 500 with
        // a fault gives kLayoutFault, status 500 without families gives kNoReply, and status 200
        // without families gives kNoFamilies.
        if (!layout.isOk() && e.message() != kLayoutFault)
            throw PosStateError(kNoReply);
        throw;
    } catch (const FormatException&) {
        if (!layout.isOk())
            throw PosStateError(kNoReply);
        throw;
    }
    // A layout in a reply of another status than 200 is no answer the till can rely on.
    if (!layout.isOk())
        throw PosStateError(kNoReply);

    // The catalogue only lends images to articles whose layout has none; without it the
    // layout is shown as it is.
    QHash<QString, QString> catalogueImages;
    // Nothing thrown here except an expired session may stop the load. A catalogue of another
    // status is skipped without a log line, leaving the map empty.
    try {
        QCoro::Task<PosReply> cataloguing =
            reader.read(QStringLiteral("POS.Catalog"), {{QStringLiteral("Category"), QString()}});
        const PosReply catalogue = co_await cataloguing;
        if (catalogue.isOk()) {
            const QList<Row> catalogueRows = rows(catalogue.body);
            catalogueImages.reserve(catalogueRows.size());
            // When a reference occurs twice, the later row replaces the earlier one, even if its
            // image is blank.
            for (const Row& row : catalogueRows)
                catalogueImages.insert(row.value(u"Referencia"), row.value(u"Imagem"));
        }
    } catch (const PosSessionExpiredException&) {
        // The page is closing; nothing more of this load matters.
        throw;
    } catch (const std::exception&) {
        qCWarning(lcPos).noquote() << "catalogue not read, the layout keeps its own images:"
                                   << NorvaneLog::currentFailure();
    }

    ClassicLayout loaded;
    QList<ClassicCategory>& categories = loaded.categories;
    QList<ClassicArticle>& articles = loaded.articles;
    categories.reserve(families.size());
    for (const ClassicLayoutFamily& family : std::as_const(families)) {
        ClassicCategory category;
        // The fallback is the family's position counted from 0: with two categories before it, a
        // family without the attribute gets "2". An attribute that is present but empty is kept as
        // it is.
        category.code = family.attributes.contains(u"Codigo") ? family.attributes.value(u"Codigo")
                                                              : QString::number(categories.size());
        category.description = family.attributes.value(u"Descricao");
        categories.append(category);
        for (const Row& product : family.products) {
            ClassicArticle article;
            article.code = product.value(u"Codigo_Produto");
            article.description = product.value(u"Descricao_Produto");
            // The link that articles() filters on; it must be the category's final code, fallback
            // included.
            article.categoryCode = category.code;
            QString image = product.value(u"Imagem");
            if (image.trimmed().isEmpty())
                image = catalogueImages.value(article.code);
            article.imageUri = reader.imageUri(image);
            articles.append(std::move(article));
        }
    }
    co_return loaded;
}

void ClassicPosRepository::setLayout(ClassicLayout layout) {
    m_categories = std::move(layout.categories);
    m_articles = std::move(layout.articles);
}

// Matches the code exactly and keeps the layout's order. Two families sharing a code would each
// show the articles of both; an unknown code gives an empty list.
QList<ClassicArticle> ClassicPosRepository::articles(const QString& categoryCode) const {
    QList<ClassicArticle> found;
    for (const ClassicArticle& article : m_articles) {
        if (article.categoryCode == categoryCode)
            found.append(article);
    }
    return found;
}

std::optional<QUrl> ClassicPosRepository::imageUri(const QString& path) const {
    return imageUri(path, m_data.imageBasePath);
}

std::optional<QUrl> ClassicPosRepository::imageUri(const QString& path, const QString& imageBasePath) {
    QString text = slashed(path);
    if (text.isEmpty() || text == u".")
        return std::nullopt;
    const QUrl address(text, QUrl::TolerantMode);
    if (!address.isValid())
        return std::nullopt;
    // An absolute address keeps its own host and does not need the image base. Other schemes than
    // http and https are refused.
    if (!address.scheme().isEmpty()) {
        const QString scheme = address.scheme().toLower();
        if ((scheme != u"http" && scheme != u"https") || address.host().isEmpty())
            return std::nullopt;
        return safeImageUri(address);
    }

    QUrl base(slashed(imageBasePath), QUrl::TolerantMode);
    if (!base.isValid() || base.host().isEmpty())
        return std::nullopt;
    base.setScheme(QStringLiteral("https"));
    base.setUserInfo(QString());
    // Only the host and port of the base count, its own path is dropped: with a base path of
    // "/app/", the image "fotos\7.png" resolves to "/fotos/7.png".
    base.setPath(QStringLiteral("/"));
    if (text.startsWith(u'/'))
        text.remove(0, 1);
    const QUrl relative(text, QUrl::TolerantMode);
    // "a:b/c.png" reads as a scheme, "//host/x" as another server: neither is a path of
    // the base.
    if (!relative.isValid() || !relative.scheme().isEmpty() || !relative.host().isEmpty())
        return std::nullopt;
    return safeImageUri(base.resolved(relative));
}

QList<Row> ClassicPosRepository::rows(const QString& reply) {
    QList<Row> found;
    collectRows(reply, 0, found);
    return found;
}

// Picks the newest row of the table and document type that no flag excludes, or nothing. The type
// is compared without regard to case or surrounding blanks.
std::optional<Row> ClassicPosRepository::openTicket(const QList<Row>& rows, const QString& table,
                                                    const QString& documentType) {
    const QString wantedTable = paddedTable(table);
    const QString wantedType = documentType.trimmed().toUpper();
    std::optional<Row> newest;
    QDateTime newestDate;
    for (const Row& row : rows) {
        if (paddedTable(row.value(u"Mesa")) != wantedTable)
            continue;
        if (row.value(u"Tipo_Documento").trimmed().toUpper() != wantedType)
            continue;
        if (row.value(u"Anulado").trimmed() == u"1" || row.value(u"Fechado").trimmed() == u"1")
            continue;
        if (row.value(u"Estado").trimmed().toUpper() == u"F" || row.value(u"Talao").isEmpty())
            continue;
        const QDateTime date = ticketDate(row.value(u"Data_Talao"));
        // The strict comparison keeps the first of several rows with the same date.
        if (!newest || date > newestDate) {
            newest = row;
            newestDate = date;
        }
    }
    return newest;
}

namespace {

enum class Refusal { none, fault, refused };

// A fault or a refusal ("Status" ERROR, ERRO or FAIL) in the document, or in a document
// that it carries as text (markup in a leaf, or markup escaped once more), the usual form
// of the POS replies; down to eight levels. Carried text that is not XML is no document
// (a description may hold a "<"): it tells nothing either way.
Refusal refusalIn(const PosXmlTree& doc, int depth) {
    // A fault outranks a refusal in the same document, and the document's own verdict comes before
    // those of the documents it carries.
    if (doc.hasElement(u"Fault"))
        return Refusal::fault;
    for (int e = 0; e < doc.elementCount(); ++e) {
        if (doc.localName(e) != u"Status")
            continue;
        const QString status = doc.trimmedText(e).toString().toUpper();
        if (status == u"ERROR" || status == u"ERRO" || status == u"FAIL")
            return Refusal::refused;
    }
    // Placed after the checks above, so a document at depth 8 is still judged itself; only what it
    // carries is left unread.
    if (depth >= 8)
        return Refusal::none;
    for (int e = 0; e < doc.elementCount(); ++e) {
        if (!doc.isLeaf(e))
            continue;
        const QString text = doc.trimmedText(e).toString();
        if (!PosXmlTree::holdsMarkup(text))
            continue;
        try {
            const std::shared_ptr<const PosXmlTree> inner = PosXmlTree::parse(
                PosXmlTree::startsWithEscapedMarkup(text) ? PosXmlTree::unwrapEscaped(text) : text);
            // The first carried document with a verdict decides, and later leaves are not read.
            const Refusal found = refusalIn(*inner, depth + 1);
            if (found != Refusal::none)
                return found;
        } catch (const PosXmlParseException&) {
            continue;  // text, not a document
        }
    }
    return Refusal::none;
}

}  // namespace

// Returns normally only for a readable reply of status 200 without a fault or refusal; every other
// outcome throws.
void ClassicPosRepository::requireNoFault(const std::optional<PosReply>& reply) {
    if (!reply || reply->body.trimmed().isEmpty())
        throw PosStateError(kNotConfirmed);
    std::shared_ptr<const PosXmlTree> tree;
    try {
        tree = PosTemporaryService::parseDocument(reply->body);
    } catch (const PosXmlParseException&) {
        // An error page of another status is not XML; it confirms nothing either way.
        if (!reply->isOk())
            throw PosStateError(kNotConfirmed);
        throw;
    }
    // Judged before the status, so the more precise message wins: status 500 with a fault gives
    // kChangeFault, and status 500 without one gives kNotConfirmed further down.
    switch (refusalIn(*tree, 0)) {
    case Refusal::fault:
        throw PosStateError(kChangeFault);
    case Refusal::refused:
        throw PosStateError(kRefused);
    case Refusal::none:
        break;
    }
    // Without a fault or a refusal, only a reply of status 200 tells that the change was made.
    if (!reply->isOk())
        throw PosStateError(kNotConfirmed);
}

// Throws only when no "Familias" element was found within the depth limit; one that is present but
// empty gives an empty list.
QList<ClassicLayoutFamily> ClassicPosRepository::parseLayout(const QString& reply) {
    LayoutWalk walk;
    walk.walk(reply, 0);
    if (!walk.result)
        throw PosStateError(kNoFamilies);
    return *walk.result;
}
