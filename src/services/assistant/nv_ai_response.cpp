/*
 * Turns the text of a reply into one answer or an NvAiException. fromBody tries the text as a
 * single JSON value and otherwise walks its lines from the end; both ways pass through decodeLine,
 * which wraps bare values in an object, and meet in fromJson. That one looks for an error before
 * it reads any other member.
 */
#include "services/assistant/nv_ai_response.h"

#include <QRegularExpression>
#include <QStringList>

#include "services/assistant/nv_ai_exception.h"

namespace {

// The text form of a member that is present and not null.
std::optional<QString> memberText(const JsonTextValue& object, QStringView name) {
    const JsonTextValue* member = object.member(name);
    if (!member || member->isNull())
        return std::nullopt;
    return member->text();
}

// Takes off the field name of a server-sent event; a line without it comes back unchanged.
QString withoutDataPrefix(const QString& line) {
    static const QRegularExpression prefix(QStringLiteral("^data:\\s*"));
    QString out = line;
    out.remove(prefix);
    return out;
}

}  // namespace

NvAiResponse NvAiResponse::fromJson(const JsonTextValue& object) {
    const std::optional<QString> error = memberText(object, u"erro");
    // An "erro_texto" that is present but empty still wins, as value_or only stands in for a
    // missing or null one.
    if (error && !error->isEmpty() && *error != u"0")
        throw NvAiException(memberText(object, u"erro_texto").value_or(*error));
    NvAiResponse response;
    response.text = textFrom(object);
    response.sql = memberText(object, u"sql").value_or(QString());
    if (const std::optional<QString> took = memberText(object, u"took_ms")) {
        // Only plain digits count, so "12.5" or "+5" leaves the time unset, and so does a number
        // too large for 64 bits, for which toLongLong clears ok.
        static const QRegularExpression integer(QStringLiteral("^-?\\d+$"));
        bool ok = false;
        const qint64 ms = integer.match(*took).hasMatch() ? took->toLongLong(&ok) : 0;
        if (ok)
            response.tookMs = ms;
    }
    response.requestId = memberText(object, u"request_id").value_or(QString());
    if (const JsonTextValue* chart = object.member(u"chart_spec"); chart && chart->isObject())
        response.chartSpec = chart->toJson().toObject();
    response.fileName = memberText(object, u"file_name");
    response.fileBytes = memberText(object, u"file_bytes");
    return response;
}

std::optional<JsonTextValue> NvAiResponse::decodeLine(const QString& text) {
    const std::optional<JsonTextValue> value = JsonTextValue::parse(text);
    if (!value || value->isObject())
        return value;
    // A body of just "Sim" thus becomes {"resposta": "Sim"} and needs no path of its own.
    return JsonTextValue::object({{QStringLiteral("resposta"), JsonTextValue::string(value->text())}});
}

QString NvAiResponse::textFrom(const JsonTextValue& object) {
    for (const QStringView name : {QStringView(u"resposta"), QStringView(u"texto"), QStringView(u"message")}) {
        if (const std::optional<QString> text = memberText(object, name))
            return *text;
    }
    return {};
}

bool NvAiResponse::isStatus(const JsonTextValue& object) {
    const JsonTextValue* fim = object.member(u"fim");
    return fim && (fim->isText() || fim->isNumber()) && fim->text() == u"0";
}

NvAiResponse NvAiResponse::fromBody(const QString& text) {
    const QString body = text.trimmed();
    if (body.isEmpty())
        throw NvAiException(QStringLiteral("O serviço IA devolveu uma resposta vazia."));
    if (const std::optional<JsonTextValue> whole = decodeLine(body))
        return fromJson(*whole);
    const QStringList lines = body.split(QRegularExpression(QStringLiteral("\r?\n")));
    // The last answer counts. Blank lines and others that are not JSON are passed over, while an
    // error found in a line ends the search with its exception.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const std::optional<JsonTextValue> line = decodeLine(withoutDataPrefix(lines[i]));
        if (line && !isStatus(*line))
            return fromJson(*line);
    }
    throw NvAiException(QStringLiteral("O serviço IA devolveu uma resposta inválida."));
}
