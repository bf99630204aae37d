/*
 * Judges the server's reply to a close request and turns the result into a message for the user
 * and a short console line. `structureOf` extracts the few fields that matter from the body.
 * `readClose` gives a verdict only on clear evidence and otherwise leaves it at its initial value,
 * while `stepAccepted` answers yes or no and tolerates a missing status. `refusalText` and
 * `consoleExcerpt` then work from the reading alone.
 */
#include "pos/services/tickets/classic_close_reply.h"

#include <QRegularExpression>

#include "pos/services/errors/pos_xml_parse_exception.h"
#include "pos/services/parsers/pos_fiscal_parser.h"
#include "pos/services/texts/pos_text.h"

namespace {

constexpr qsizetype kExcerptLength = 120;

// The optional fields tell an absent element from an empty one: a missing status is no objection,
// but an empty one is not "OK" and counts as a refusal.
struct Structure {
    bool readable = false;
    std::optional<QString> status;
    QString error;
    QString fault;
    std::optional<QString> comId;
};

Structure structureOf(const QString& body) {
    Structure structure;
    PosFieldMap fields;
    try {
        fields = PosFiscalParser::parseFields(body);
    } catch (const PosXmlParseException&) {
        // `readable` is still false here, which keeps the empty fields from passing for a reply
        // without errors.
        return structure;
    }
    structure.readable = true;
    if (fields.contains(QStringLiteral("Status")))
        structure.status = fields.value(QStringLiteral("Status")).trimmed();
    structure.error = fields.value(QStringLiteral("Error")).trimmed();
    structure.fault = fields.value(QStringLiteral("faultstring")).trimmed();
    if (fields.contains(QStringLiteral("ComId")))
        structure.comId = fields.value(QStringLiteral("ComId")).trimmed();
    return structure;
}

bool isOkStatus(const QString& status) { return status.compare(u"OK", Qt::CaseInsensitive) == 0; }

}  // namespace

ClassicCloseReply::Reading ClassicCloseReply::readClose(const std::optional<PosReply>& reply,
                                                        const QString& requestId) {
    Reading reading;
    if (!reply || reply->body.trimmed().isEmpty())
        return reading;
    const Structure structure = structureOf(reply->body);
    reading.status = structure.status.value_or(QString());
    // Filled in before any verdict, so the console line can show them for an undecided reply too.
    // The fault text serves only when there is no error text.
    reading.error = structure.error.isEmpty() ? structure.fault : structure.error;
    if (!structure.readable || !reply->isOk() || !structure.fault.isEmpty())
        return reading;
    // An error text outweighs the status: "OK" together with an error is a refusal.
    if (!structure.error.isEmpty() || (structure.status && !isOkStatus(*structure.status))) {
        reading.verdict = Verdict::refused;
        return reading;
    }
    // Acceptance needs an explicit "OK". The identifiers are compared only when both sides have
    // one: request "A1" answered with "A2" stays undecided. Without a status the reply is
    // undecided as well.
    if (structure.status && isOkStatus(*structure.status) &&
        (requestId.isEmpty() || !structure.comId || *structure.comId == requestId))
        reading.verdict = Verdict::accepted;
    return reading;
}

bool ClassicCloseReply::stepAccepted(const std::optional<PosReply>& reply) {
    if (!reply || !reply->isOk() || reply->body.trimmed().isEmpty())
        return false;
    // More lenient than `readClose`: a readable body without status, error or fault passes, and
    // the identifier is not compared.
    const Structure structure = structureOf(reply->body);
    return structure.readable && structure.fault.isEmpty() && structure.error.isEmpty() &&
           (!structure.status || isOkStatus(*structure.status));
}

QString ClassicCloseReply::refusalText(const Reading& reading) {
    const PosText text = PosText::of();
    // Lowercased to match the codes below in any letter case; they may also stand inside a longer
    // error text.
    const QString code = reading.error.toLower();
    if (code.contains(u"erro_talao_contribuinte_obrigatorio"))
        return text.labelled(text.ui(QStringLiteral("taxId")), text.ui(QStringLiteral("required")));
    // The four names share one label, in English for instance "Document type, Series, Number,
    // Reason: required".
    if (code.contains(u"erro_nota_credito_referencia_obrigatoria"))
        return text.labelled(QStringList{text.ui(QStringLiteral("documentType")), text.ui(QStringLiteral("series")),
                                         text.ui(QStringLiteral("number")), text.ui(QStringLiteral("reason"))}
                                 .join(QStringLiteral(", ")),
                             text.ui(QStringLiteral("required")));
    if (code.contains(u"erro_alterar_documento_erro_numeracao") || code.contains(u"erro_talao_serie_nula"))
        return text.ui(QStringLiteral("serverCloseNumberingError"));
    return text.ui(QStringLiteral("serverCloseError"));
}

QString ClassicCloseReply::consoleExcerpt(const Reading& reading) {
    QString line = QStringLiteral("status=") + (reading.status.isEmpty() ? QStringLiteral("-") : reading.status);
    if (!reading.error.isEmpty())
        line += QStringLiteral(" error=") + reading.error;
    static const QRegularExpression kBlanks(QStringLiteral("\\s+"));
    static const QRegularExpression kMail(QStringLiteral("\\S+@\\S+"));
    static const QRegularExpression kDigits(QStringLiteral("\\d{3,}"));
    line.replace(kBlanks, QStringLiteral(" "));
    line.replace(kMail, QStringLiteral("<e-mail>"));
    // Runs of three or more digits become one "#", so "serie 12 numero 4567" keeps the 12 and
    // hides the 4567.
    line.replace(kDigits, QStringLiteral("#"));
    // Cut only after the masking, as an address cut before its "@" would no longer match. 119
    // characters and the ellipsis make 120.
    if (line.size() > kExcerptLength)
        line = line.left(kExcerptLength - 1) + QChar(0x2026);
    return line;
}
