/*
 * Turns the arriving chunks of a reply into lines and sorts each into an interim status, an answer
 * candidate or nothing of use. feed() decodes the bytes and hands each ended line to line(), which
 * reports statuses at once and keeps the latest other value. finish() has to come last: it flushes
 * a line left without an end, then builds the answer.
 */
#include "services/assistant/nv_ai_stream_reader.h"

#include <QRegularExpression>

#include "services/base/format_exception.h"

NvAiStreamReader::NvAiStreamReader(std::function<void(const QString&)> onStatus) : m_onStatus(std::move(onStatus)) {}

qsizetype NvAiStreamReader::feed(QByteArrayView bytes) {
    // The decoder holds back a character split between two chunks and completes it on the next
    // call.
    const QString text = m_decoder.decode(bytes);
    if (m_decoder.hasError())
        throw FormatException(QStringLiteral("A resposta do serviço IA não está em UTF-8 válido."));
    qsizetype ended = 0;
    for (const QChar c : text) {
        if (std::exchange(m_skipLineFeed, false) && c == u'\n')
            continue;  // the second half of "\r\n"
        if (c == u'\n' || c == u'\r') {
            // The line ends here already; the flag outlives this call, so a "\n" that opens the
            // next chunk is not taken for a second, empty line.
            m_skipLineFeed = c == u'\r';
            line(std::exchange(m_pending, QString()));
            ++ended;
            continue;
        }
        m_pending.append(c);
    }
    return ended;
}

void NvAiStreamReader::line(const QString& raw) {
    // Lines that are dropped below still count here, so finish() has the whole text for fromBody()
    // when no line gave an answer.
    m_body += raw + u'\n';
    QString text = raw;
    // JSON text sequences mark each record with U+001E.
    text.remove(QChar(0x1E));
    text = text.trimmed();
    static const QRegularExpression dataPrefix(QStringLiteral("^data:\\s*"));
    text.remove(dataPrefix);
    if (text.isEmpty() || text == u"[DONE]")
        return;
    std::optional<JsonTextValue> object = NvAiResponse::decodeLine(text);
    if (!object)
        return;
    if (NvAiResponse::isStatus(*object)) {
        const QString status = NvAiResponse::textFrom(*object);
        if (!status.isEmpty() && m_onStatus)
            m_onStatus(status);
        return;
    }
    m_candidate = std::move(object);
}

NvAiResponse NvAiStreamReader::finish() {
    if (!m_pending.isEmpty())
        line(std::exchange(m_pending, QString()));
    if (m_candidate)
        return NvAiResponse::fromJson(*m_candidate);
    return NvAiResponse::fromBody(m_body);
}
