#pragma once

#include <QList>
#include <QString>

#include "pos/models/locale/locale_id.h"

// One language of the catalogue, as listed: its code ("pt", "pt-PT", "zh-Hans",
// "es-419"), its name in itself, the tag that speech output and document e-mails use,
// and whether it is written right to left.
struct PosSupportedLanguage {
    QString code;
    QString nativeName;
    QString speechCode;
    bool rtl = false;

    // The locale of the code: "xx" is the language alone, "xx-Hans"/"xx-Hant" a language
    // with a script, "xx-419" is Spanish of Mexico, "xx-YY" a language with a country.
    LocaleId locale() const;
};

// The 72 supported languages in catalogue order; the order decides ties in resolution.
const QList<PosSupportedLanguage>& posSupportedLanguages();
