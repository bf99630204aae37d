#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "services/json_text_value.h"

// One answer of the assistant.
struct NvAiResponse {
    QString text;
    QString sql;
    std::optional<qint64> tookMs;
    QString requestId;
    std::optional<QJsonObject> chartSpec;
    std::optional<QString> fileName;
    std::optional<QString> fileBytes;  // Base64

    // The answer of one JSON object; an "erro" other than empty or "0" fails with
    // NvAiException ("erro_texto", else "erro").
    static NvAiResponse fromJson(const JsonTextValue& object);
    // A whole body: one JSON value, else its last line that is an answer (not a status).
    static NvAiResponse fromBody(const QString& text);
    // One line as JSON: an object as it is, any other value as {"resposta": its text};
    // none when the line is not JSON.
    static std::optional<JsonTextValue> decodeLine(const QString& text);
    // "resposta", else "texto", else "message" (present and not null); "" without any.
    static QString textFrom(const JsonTextValue& object);
    // A line of an interim status: its "fim" reads exactly "0".
    static bool isStatus(const JsonTextValue& object);
};
