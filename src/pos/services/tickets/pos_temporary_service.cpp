/*
 * Reads, changes and commits the temporary lines of a table through one request path. The three
 * public operations differ only in the values they hand to request, which normalises the table,
 * builds the envelope, posts it with at most one repeat and checks the answer. The check searches
 * the reply and the XML nested in it for a single confirmation element, compares its echoes with
 * what was sent, and only then reads the lines. The request id, the normalised table and the
 * operation therefore have to be the same values in the envelope and in the check.
 */
#include "pos/services/tickets/pos_temporary_service.h"

#include <QXmlStreamReader>
#include <utility>

#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/transport/pos_com_id.h"
#include "pos/services/transport/pos_envelope.h"
#include "pos/services/transport/pos_table_number.h"
#include "services/base/format_exception.h"
#include "services/transport/soap_envelope.h"

namespace {

// These texts are sent as Query and must come back unchanged, with the same case, as
// Entry_Operation.
const QString kRead = QStringLiteral("Read");
const QString kInsert = QStringLiteral("Insert");
const QString kCommit = QStringLiteral("Commit");

// Deepest level of embedded XML that a reply walk reads; the reply itself is level 0.
constexpr int kMaxDepth = 6;

void appendEscaped(QString& out, QStringView text, bool attribute) {
    SoapEnvelope::appendEscaped(
        out, attribute ? SoapEnvelope::Escape::compactAttribute : SoapEnvelope::Escape::compactText, text);
}

// The name is written without escaping, so it must already be a valid element name; only the value
// is escaped.
void appendElement(QString& out, QStringView name, QStringView value) {
    out += u'<';
    out += name;
    out += u'>';
    appendEscaped(out, value, false);
    out += u"</";
    out += name;
    out += u'>';
}

PosTemporaryService::Field field(const char* name, QString value) {
    return {QString::fromLatin1(name), std::move(value)};
}

// Depth-first walk that gathers matching elements over all levels of one reply. It holds a view of
// the marker and references to the two messages, so the caller's strings must outlive it.
class EchoWalk {
public:
    EchoWalk(QStringView marker, const QString& tooDeep, const QString& fault)
        : m_marker(marker), m_tooDeep(tooDeep), m_fault(fault) {}

    QList<PosXmlElement> found;

    void inspect(const QString& text, int depth) {
        // Checked before any parsing, which bounds the recursion: depth 6 is still read, depth 7
        // throws.
        if (depth > kMaxDepth)
            throw FormatException(m_tooDeep);

        // Escaped text is not yet a document, so it is unwrapped and inspected anew. Each
        // unwrapping uses up a level, so text escaped many times also ends at the limit.
        if (PosXmlTree::startsWithEscapedMarkup(text)) {
            inspect(PosXmlTree::unwrapEscaped(text), depth + 1);
            return;
        }

        const std::shared_ptr<const PosXmlTree> tree = PosTemporaryService::parseDocument(text);
        const PosXmlTree& doc = *tree;
        const int count = doc.elementCount();

        // A fault in a nested document throws as well, and matches already found further up are
        // then lost with the walk.
        if (doc.hasElement(u"Fault"))
            throw FormatException(m_fault);
        // Matches of this document are added before those of the documents it carries.
        for (int e = 0; e < count; ++e) {
            if (doc.localName(e) == m_marker)
                found.append(PosXmlElement(tree, e));
        }

        // The "XML_" leaves hold one document between them.
        if (const std::optional<QString> joined = doc.joinedXmlDocument())
            inspect(*joined, depth + 1);

        // Leaves hold disjoint parts of the text, so every level reads each character once.
        for (int e = 0; e < count; ++e) {
            // The "XML_" leaves were read above as one joined document. Read one by one, they
            // could be mere fragments or yield the same marker twice.
            if (!doc.isLeaf(e) || PosXmlTree::isXmlField(doc.localName(e)))
                continue;
            const QStringView trimmed = doc.trimmedText(e);
            // Ordinary values such as "12.50" are left alone, since parsing them as a document
            // would fail the whole reply.
            if (PosXmlTree::holdsMarkup(trimmed))
                inspect(trimmed.toString(), depth + 1);
        }
    }

private:
    QStringView m_marker;
    const QString& m_tooDeep;
    const QString& m_fault;
};

}  // namespace

QString PosTemporaryService::escapeText(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text, false);
    return out;
}

QString PosTemporaryService::escapeAttribute(QStringView text) {
    QString out;
    out.reserve(text.size() + 8);
    appendEscaped(out, text, true);
    return out;
}

// Shared builder of the compact form. Field names go in as they are, and the request id takes the
// attribute rule because it stands between double quotes.
QString PosTemporaryService::compactEnvelope(const QString& sessionId, const QString& requestId,
                                             const QList<Field>& fields) {
    QString content;
    content.reserve(128 + fields.size() * 32);
    appendElement(content, u"Session", sessionId);
    content += u"<job><xml ComId=\"";
    appendEscaped(content, requestId, true);
    content += u"\">";
    for (const auto& [name, value] : fields)
        appendElement(content, name, value);
    content += u"</xml></job>";
    return PosEnvelope::wrap(PosEnvelope::Form::compact, u"Mob", content);
}

// A second pass changes nothing: "007" gives "7", and "7" stays "7". So request can normalise
// before sending and parseResponse can do it again.
QString PosTemporaryService::normalizeTable(const QString& table) {
    std::optional<QString> number = PosTableNumber::of(table);
    if (!number)
        throw FormatException(QStringLiteral("Mesa/comanda deve ter até 6 dígitos numéricos."));
    return *std::move(number);
}

QString PosTemporaryService::buildEnvelope(const GlobalData& data, const QString& requestId,
                                           const QString& operation, const QString& table,
                                           const QString& position, const QString& command, int quantity,
                                           const QString& referencia, const QString& price,
                                           const QString& discount) {
    if (operation != kRead && operation != kInsert && operation != kCommit) {
        throw PosArgumentError(QStringLiteral("operation"), operation,
                               QStringLiteral("Operação POS.Entry desconhecida."));
    }
    // Only an insert has its command and quantity checked. A read or a commit sends them too, as
    // the defaults "I" and 1 unless told otherwise.
    if (operation == kInsert) {
        if (command != u"I" && command != u"E" && command != u"R") {
            throw PosArgumentError(QStringLiteral("command"), command,
                                   QStringLiteral("Comando POS.Entry desconhecido."));
        }
        // "R" is exempt because clearing goes with quantity 0, which is sent as "0.000".
        if (command != u"R" && (quantity < 1 || quantity > 999999)) {
            throw PosArgumentError(QStringLiteral("quantity"), QString::number(quantity),
                                   QStringLiteral("A quantidade deve estar entre 1 e 999999."));
        }
    }
    // The request id is sent twice, as the ComId attribute and as the RequestId element.
    // Quantities are whole numbers, so the decimals are fixed text: 12 becomes "12.000".
    return compactEnvelope(data.sessionId, requestId,
                           {
                               field("Action", QStringLiteral("POS.Entry")),
                               field("Version", QStringLiteral("1.0")),
                               field("Query", operation),
                               field("Empresa", data.companyCode),
                               field("User", data.userName),
                               field("Table", table),
                               field("Command", command),
                               field("Reference", referencia.trimmed()),
                               field("Quantity", QString::number(quantity) + QStringLiteral(".000")),
                               field("Price", price),
                               field("Discount", discount),
                               field("Position", position),
                               field("RequestId", requestId),
                           });
}

QCoro::Task<PosTemporaryService::Reply> PosTemporaryService::postWithSingleRetry(QString envelope,
                                                                                 Post post) {
    QCoro::Task<Reply> first = post(envelope);
    Reply reply = co_await first;
    // Tests whether there is a reply at all, not its status, so an error reply is returned at once
    // and not repeated. Both attempts send the same envelope and so the same request id, which
    // lets the answer to either pass the echo check.
    if (reply)
        co_return reply;
    QCoro::Task<Reply> second = post(envelope);
    Reply repeated = co_await second;
    co_return repeated;
}

std::shared_ptr<const PosXmlTree> PosTemporaryService::parseDocument(const QString& text) {
    // Only the prolog can hold a document type declaration; it is read up to the first
    // element and nothing else is done with it.
    QXmlStreamReader prolog(text);
    while (!prolog.atEnd()) {
        const QXmlStreamReader::TokenType token = prolog.readNext();
        if (token == QXmlStreamReader::DTD) {
            throw PosXmlParseException(QStringLiteral("Document type declarations are not accepted."),
                                       prolog.lineNumber(), prolog.columnNumber());
        }
        // Malformed text also ends the loop here and is left to PosXmlTree::parse to report.
        if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::Invalid)
            break;
    }
    return PosXmlTree::parse(text);
}

QList<PosXmlElement> PosTemporaryService::findEchoElements(const QString& text, QStringView marker,
                                                           const QString& tooDeep, const QString& fault) {
    EchoWalk walk(marker, tooDeep, fault);
    walk.inspect(text, 0);
    return std::move(walk.found);
}

PosTemporaryResult PosTemporaryService::parseResponse(const QString& text, const QString& requestId,
                                                      const QString& table, const QString& operation) {
    if (text.trimmed().isEmpty())
        throw FormatException(QStringLiteral("Sem confirmação da entrada pelo servidor."));

    const QList<PosXmlElement> found =
        findEchoElements(text, u"PosEntry", QStringLiteral("Resposta POS.Entry demasiado aninhada."),
                         QStringLiteral("O servidor devolveu um erro na entrada."));
    // None means that the contract was not confirmed; with two or more it would be unclear which
    // one answers the request.
    if (found.size() != 1)
        throw FormatException(QStringLiteral("O servidor não confirmou o contrato POS.Entry."));
    const PosXmlElement& entry = found.first();

    const QString expectedTable = normalizeTable(table);
    // The reply's texts are compared exactly, and only the expected table is normalised here: for
    // a request on "007" the reply must say "7".
    if (entry.childText(u"Entry_Contract") != u"1" || entry.childText(u"Status") != u"OK" ||
        entry.childText(u"ComId") != requestId || entry.childText(u"Entry_Operation") != operation ||
        entry.childText(u"Table") != expectedTable) {
        throw FormatException(QStringLiteral("A confirmação POS.Entry não corresponde ao pedido."));
    }

    const std::optional<PosXmlElement> lines = entry.firstChildElement(u"Lines");
    // A missing list is refused, while an empty one is a valid answer and gives a result without
    // lines.
    if (!lines)
        throw FormatException(QStringLiteral("Resposta POS.Entry sem lista de linhas."));

    QList<Row> rows;
    for (const PosXmlElement& line : lines->childElements()) {
        if (line.localName() != u"Line")
            continue;
        Row row = line.childRow();
        // One incomplete line refuses the whole reply, so a caller never gets a shortened list
        // that looks complete.
        if (row.value(u"Referencia").isEmpty() || row.value(u"Numero_Linha_Documento").isEmpty())
            throw FormatException(QStringLiteral("Resposta POS.Entry contém uma linha inválida."));
        rows.append(std::move(row));
    }
    return PosTemporaryResult(operation, std::move(rows));
}

PosTemporaryResult PosTemporaryService::checkReply(const Reply& reply, const QString& requestId,
                                                   const QString& table, const QString& operation) {
    // Having no reply is treated as an empty text, which parseResponse refuses. The body is parsed
    // before the status is looked at, so an error reply with an unreadable body reports the
    // parsing problem.
    PosTemporaryResult result = parseResponse(reply ? reply->body : QString(), requestId, table, operation);
    // A reply that is not a success never confirms a change, whatever its body says.
    if (!reply || !reply->isOk())
        throw FormatException(QStringLiteral("O servidor devolveu um erro na entrada."));
    return result;
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::request(GlobalData data, QString table,
                                                             QString operation, QString position,
                                                             QString command, QString discount, QString price,
                                                             int quantity, QString referencia) {
    // Made once per request, then used in the envelope and in the check of the reply. A bad table,
    // operation, command or quantity throws before anything is posted, and the caller meets the
    // exception when awaiting the task.
    const QString requestId = PosComId::make(data);
    const QString mesa = normalizeTable(table);
    // Price comes before discount here, but after it in this method's own parameters. Both are
    // QString, so a swap would compile unnoticed.
    const QString envelope = buildEnvelope(data, requestId, operation, mesa, position, command, quantity,
                                           referencia, price, discount);
    const std::optional<QUrl> address = SharedFunctions::apiOverride(data);
    // The address is looked up once and captured by value, so a repeat goes to the same place and
    // the function does not depend on this scope. Each attempt receives its own envelope text to
    // move from.
    Post attempt = [address](QString body) {
        return SharedFunctions::soapPost(SharedFunctions::soapActionOf(u"Mob"), std::move(body), address);
    };
    QCoro::Task<Reply> posting = postWithSingleRetry(envelope, std::move(attempt));
    const Reply reply = co_await posting;
    co_return checkReply(reply, requestId, mesa, operation);
}

// Gives only the position; command, quantity, reference, price and discount keep the defaults of
// request and are still written into the envelope.
QCoro::Task<PosTemporaryResult> PosTemporaryService::readTemporary(GlobalData data, QString table,
                                                                   QString position) {
    QCoro::Task<PosTemporaryResult> requesting =
        request(std::move(data), std::move(table), kRead, std::move(position));
    PosTemporaryResult result = co_await requesting;
    co_return result;
}

QCoro::Task<PosTemporaryResult> PosTemporaryService::insertTemporary(QString command, GlobalData data,
                                                                     QString table, QString position,
                                                                     int quantity, QString reference,
                                                                     QString price, QString discount) {
    // The arguments follow the order of request, with discount ahead of price, unlike this
    // method's own signature.
    QCoro::Task<PosTemporaryResult> requesting =
        request(std::move(data), std::move(table), kInsert, std::move(position), std::move(command),
                std::move(discount), std::move(price), quantity, std::move(reference));
    PosTemporaryResult result = co_await requesting;
    co_return result;
}

// Takes the same path as a read and differs only in the operation, which the reply must echo. An
// answer to a read therefore cannot pass as a commit.
QCoro::Task<PosTemporaryResult> PosTemporaryService::commitTemporary(GlobalData data, QString table,
                                                                     QString position) {
    QCoro::Task<PosTemporaryResult> requesting =
        request(std::move(data), std::move(table), kCommit, std::move(position));
    PosTemporaryResult result = co_await requesting;
    co_return result;
}
