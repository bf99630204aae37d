#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringView>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "pos/functions/shared_functions.h"
#include "pos/models/global_data.h"
#include "pos/services/tickets/pos_temporary_result.h"
#include "pos/services/parsers/pos_xml_element.h"
#include "pos/services/parsers/pos_xml_tree.h"

// The temporary ticket of the entry-only terminals ("POS.Entry"): the lines of a table or
// order card live as temporary entries in the back office until they are committed.
// "Read" gives the current lines, "Insert" adds, removes or clears lines and gives them as
// they are afterwards, "Commit" registers them.
//
// Every reply must echo its request: exactly one "PosEntry" element holding
// Entry_Contract "1", Status "OK", the request id as ComId, the operation as
// Entry_Operation and the table of the request, with the table's current lines. A reply
// of another request or another table is refused, so its lines are never shown.
//
// The compact envelope, its escape rule, the table rule and the single retry here are
// shared by the order-card registration (PosCommandService) and the layout reads.
class PosTemporaryService {
public:
    using Reply = std::optional<PosReply>;
    using Field = std::pair<QString, QString>;  // element name, value
    // One attempt of a post: the reply, or nothing when there was none.
    using Post = std::function<QCoro::Task<Reply>(QString envelope)>;

    // "Read": the current temporary lines of the table.
    static QCoro::Task<PosTemporaryResult> readTemporary(GlobalData data, QString table, QString position);
    // "Insert": command "I" (add), "E" (remove) or "R" (clear: quantity 0 and an empty
    // reference); gives the lines as they are afterwards.
    static QCoro::Task<PosTemporaryResult> insertTemporary(QString command, GlobalData data, QString table,
                                                           QString position, int quantity, QString reference,
                                                           QString price = QStringLiteral("0"),
                                                           QString discount = QStringLiteral("0"));
    // "Commit": registers the temporary entries; gives the committed lines.
    static QCoro::Task<PosTemporaryResult> commitTemporary(GlobalData data, QString table, QString position);

    // The table rule: the trimmed text must be one to six decimal digits; gives its value
    // without leading zeros ("007" -> "7", "000" -> "0"). Otherwise FormatException
    // "Mesa/comanda deve ter até 6 dígitos numéricos.".
    static QString normalizeTable(const QString& table);

    // Element text of the compact envelopes: "&" -> "&amp;", "<" -> "&lt;", the ">" of
    // "]]>" -> "&gt;", and U+0001-U+0008, U+000B, U+000C, U+000E-U+001F, U+007F-U+0084,
    // U+0086-U+009F as "&#x<upper-case hex>;". A lone ">" and quotes stay.
    // (SoapEnvelope::Escape::compactText, beside the ERP client's rule.)
    static QString escapeText(QStringView text);
    // escapeText, and every double quote as "&quot;".
    static QString escapeAttribute(QStringView text);

    // The one-line compact "Mob" envelope, without XML declaration:
    //   <soap:Envelope xmlns:soap="..."><soap:Body><Mob xmlns="<service namespace>">
    //   <Session>..</Session><job><xml ComId=".."><name>value</name>...</xml></job>
    //   </Mob></soap:Body></soap:Envelope>
    // with one element per field, in order, named as given (the request's own constants);
    // the session and every value escaped with escapeText, the request id with
    // escapeAttribute. An empty value is a start tag and an end tag.
    static QString compactEnvelope(const QString& sessionId, const QString& requestId,
                                   const QList<Field>& fields);

    // The envelope of one "POS.Entry" request: Action, Version, Query (the operation),
    // Empresa, User, Table, Command, Reference (trimmed), Quantity (three decimals),
    // Price, Discount, Position, RequestId. `table` is placed as given (callers pass it
    // through normalizeTable). Raises PosArgumentError "operation" for an operation other
    // than "Read", "Insert" and "Commit"; on "Insert", "command" for a command other than
    // "I", "E" and "R" and, unless the command is "R", "quantity" for a quantity outside
    // 1 to 999999.
    static QString buildEnvelope(const GlobalData& data, const QString& requestId, const QString& operation,
                                 const QString& table, const QString& position,
                                 const QString& command = QStringLiteral("I"), int quantity = 1,
                                 const QString& referencia = QString(),
                                 const QString& price = QStringLiteral("0"),
                                 const QString& discount = QStringLiteral("0"));

    // Runs `post` once; when it gave no reply (nothing, not an empty text), once more with
    // the same envelope, and gives that result whatever it is. SoapPost reports a time-out
    // as no reply; anything that `post` throws passes on without a second attempt.
    static QCoro::Task<Reply> postWithSingleRetry(QString envelope, Post post);

    // The confirmed reply of a request, or FormatException (PosXmlParseException when the
    // reply or the XML it carries is not a document; a DOCTYPE is refused). `table` is
    // compared after the table rule.
    static PosTemporaryResult parseResponse(const QString& text, const QString& requestId,
                                            const QString& table, const QString& operation);
    // The nested reply walk of the echo contracts: every element named `marker` (local
    // name, any prefix) of the reply and of the XML it carries, in the order the walk
    // meets them. XML is carried as text escaped once more (a text beginning with "&lt;"),
    // in the joined "XML_" leaves of a document, or in any other leaf whose trimmed text
    // begins with "<" or "&lt;"; it is followed down to six levels below the reply,
    // deeper raises FormatException `tooDeep`. A "Fault" element at any level raises
    // FormatException `fault`; text that is not a document raises PosXmlParseException.
    static QList<PosXmlElement> findEchoElements(const QString& text, QStringView marker,
                                                 const QString& tooDeep, const QString& fault);

    // PosXmlTree::parse of a document that has no document type declaration: a reply
    // never needs one, and refusing it keeps entity declarations out altogether. A
    // DOCTYPE raises PosXmlParseException.
    static std::shared_ptr<const PosXmlTree> parseDocument(const QString& text);

    // parseResponse of the reply's text (none counts as empty); a reply whose status is
    // not 200 never confirms the entry.
    static PosTemporaryResult checkReply(const Reply& reply, const QString& requestId, const QString& table,
                                         const QString& operation);

private:
    PosTemporaryService() = delete;

    static QCoro::Task<PosTemporaryResult> request(GlobalData data, QString table, QString operation,
                                                   QString position, QString command = QStringLiteral("I"),
                                                   QString discount = QStringLiteral("0"),
                                                   QString price = QStringLiteral("0"), int quantity = 1,
                                                   QString referencia = QString());
};
