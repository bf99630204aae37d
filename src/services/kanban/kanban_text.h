#pragma once

#include <QString>

#include "services/json_text_value.h"

// The plain text of a kanban value for the screen: its text form (empty for null) without
// markup tags, with "&nbsp;", "&amp;", "&lt;" and "&gt;" decoded in that order, trimmed.
// The result is shown as plain text, never read as markup.
QString kanbanText(const JsonTextValue& value);
QString kanbanText(const QString& text);
