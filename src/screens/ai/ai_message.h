#pragma once

#include <QString>
#include <optional>

#include "services/assistant/nv_ai_response.h"

// One entry of the assistant's chat: a question of the user or an entry of the assistant
// (the welcome or an answer with its response), with the user's rating of an answer.
struct AiMessage {
    quint64 id = 0;  // the chat's own number of the entry, never reused
    bool isUser = false;
    QString text;
    QString question;  // for an answer, the question it replies to
    std::optional<NvAiResponse> response;
    std::optional<bool> liked;
    std::optional<QString> note;
};
