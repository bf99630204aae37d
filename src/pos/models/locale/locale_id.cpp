/*
 * Converts between the catalogue's language, script and country triple and QLocale, and joins the
 * triple into a language tag. An empty script or country means unspecified in each direction.
 */
#include "pos/models/locale/locale_id.h"

#include <QStringList>
#include <utility>

LocaleId::LocaleId(QString language, QString script, QString country)
    : language(std::move(language)), script(std::move(script)), country(std::move(country)) {}

LocaleId LocaleId::fromQLocale(const QLocale& locale) {
    LocaleId id;
    id.language = QLocale::languageToCode(locale.language());
    if (locale.territory() != QLocale::AnyTerritory)
        id.country = QLocale::territoryToCode(locale.territory());
    // A QLocale made from the language alone reports that language's default script, which is what
    // the script is compared with.
    const QLocale languageAlone(locale.language());
    if (locale.script() != QLocale::AnyScript && locale.script() != languageAlone.script())
        id.script = QLocale::scriptToCode(locale.script());
    return id;
}

QLocale LocaleId::toQLocale() const {
    const QLocale::Language lang = QLocale::codeToLanguage(language);
    // An unknown language code gives the C locale, so callers can notice it by comparing
    // languages.
    if (lang == QLocale::AnyLanguage)
        return QLocale::c();
    const QLocale::Script scr = script.isEmpty() ? QLocale::AnyScript : QLocale::codeToScript(script);
    const QLocale::Territory ter =
        country.isEmpty() ? QLocale::AnyTerritory : QLocale::codeToTerritory(country);
    return QLocale(lang, scr, ter);
}

QString LocaleId::toLanguageTag() const {
    QStringList parts{language};
    if (!script.isEmpty())
        parts << script;
    if (!country.isEmpty())
        parts << country;
    // Empty parts were skipped, so "pt" with country "PT" gives "pt-PT" without a doubled hyphen.
    return parts.join(u'-');
}
