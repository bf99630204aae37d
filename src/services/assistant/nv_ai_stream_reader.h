#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <functional>
#include <optional>

#include "services/assistant/nv_ai_response.h"
#include "services/json_text_value.h"

// Reads an assistant answer that comes as lines (line-delimited JSON, JSON text
// sequences or an event stream) while it arrives: interim statuses go to `onStatus`, the
// last other line is the answer. Lines end at "\n", "\r\n" or "\r", whichever part of the
// body they arrive in.
class NvAiStreamReader {
public:
    explicit NvAiStreamReader(std::function<void(const QString&)> onStatus = {});

    // The next bytes of the body; how many lines they ended. Malformed UTF-8 fails with
    // FormatException.
    qsizetype feed(QByteArrayView bytes);
    // The body has ended: the answer of the last answer line, else of the whole body.
    NvAiResponse finish();

private:
    void line(const QString& raw);

    std::function<void(const QString&)> m_onStatus;
    QStringDecoder m_decoder{QStringDecoder::Utf8};
    QString m_pending;
    QString m_body;
    bool m_skipLineFeed = false;
    std::optional<JsonTextValue> m_candidate;
};
