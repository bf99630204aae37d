#pragma once

#include <QString>

class PosText;

// The texts of the POS entity form: the titles of its tabs and the texts of their new
// buttons from a table of its own, in eleven languages (English for any other); the
// labels and buttons from the POS text tables; any other key as it stands.
namespace PosEntityFormTexts {

// `language`: the language code of the screen's locale (the region plays no part).
QString text(const QString& language, const QString& key, const PosText& posText);
// The same in the language of the running interface.
QString text(const QString& key);

}  // namespace PosEntityFormTexts
