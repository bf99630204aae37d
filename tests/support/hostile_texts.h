#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace TestSupport {

// Texts that anyone with a back-office account can type into a name or a description:
// markup, an image of a local file, a link, entities, control characters, line breaks and
// 100,000 characters. Each with the name of its test row.
QList<std::pair<QString, QString>> hostileTexts();
// In a test's _data function: the text column `column` and one row per hostile text.
void addHostileTextRows(const char* column);

// The text as it reaches the client inside a back-office reply: without the characters
// XML 1.0 cannot carry (the back office cannot send them), line ends read as line feeds.
QString asReadFromXml(const QString& text);

// Whether Qt shows `toolTip` as exactly `text` and nothing more: a tooltip that Qt reads as
// plain text and equals the text, or a rich-text frame ("<qt>" … "</qt>") whose only markup
// is the frame and line breaks and whose entities read back as the text. Otherwise false,
// with the reason in `why`.
bool showsAsPlainText(const QString& toolTip, const QString& text, QString* why = nullptr);

}  // namespace TestSupport
