/*
 * Holds the catalogue's languages as a constant table and turns it once into a list of Qt strings.
 * Each row gives a code, the language's own name, a speech tag and the writing direction. The
 * locale is not stored but worked out from the code on request, so the spelling of the code
 * decides whether its second part is read as a script, a region or a country.
 */
#include "pos/models/locale/pos_supported_languages.h"

#include <QStringList>
#include <iterator>

namespace {

struct Entry {
    const char16_t* code;
    const char16_t* nativeName;
    const char16_t* speechCode;
    bool rtl;
};

// Row order matters. A bare code stands before its regional forms and can share a speech tag with
// one of them: "pt" and "pt-PT" both carry "pt-PT", so a search by speech tag in this order meets
// "pt" first. A new regional row belongs after its bare code.
constexpr Entry entries[] = {
    {u"az", u"Azərbaycanca", u"az-AZ", false},
    {u"sq", u"Shqip", u"sq-AL", false},
    {u"ar", u"العربية", u"ar-SA", true},
    {u"hy", u"Հայերեն", u"hy-AM", false},
    {u"eu", u"Euskara", u"eu-ES", false},
    {u"eu-ES", u"Euskara (Espainia)", u"eu-ES", false},
    {u"be", u"Беларуская", u"be-BY", false},
    {u"bs", u"Bosanski", u"bs-BA", false},
    {u"bg", u"Български", u"bg-BG", false},
    {u"ca", u"Català", u"ca-ES", false},
    {u"ca-ES", u"Català (Espanya)", u"ca-ES", false},
    {u"zh-Hans", u"简体中文", u"zh-CN", false},
    {u"zh-Hant", u"繁體中文", u"zh-TW", false},
    {u"hr", u"Hrvatski", u"hr-HR", false},
    {u"cs", u"Čeština", u"cs-CZ", false},
    {u"da", u"Dansk", u"da-DK", false},
    {u"nl", u"Nederlands", u"nl-NL", false},
    {u"nl-NL", u"Nederlands (Nederland)", u"nl-NL", false},
    {u"nl-BE", u"Nederlands (België)", u"nl-BE", false},
    {u"en", u"English", u"en-GB", false},
    {u"en-GB", u"English (United Kingdom)", u"en-GB", false},
    {u"en-US", u"English (United States)", u"en-US", false},
    {u"et", u"Eesti", u"et-EE", false},
    {u"fo", u"Føroyskt", u"fo-FO", false},
    {u"fi", u"Suomi", u"fi-FI", false},
    {u"fr", u"Français", u"fr-FR", false},
    {u"fr-FR", u"Français (France)", u"fr-FR", false},
    {u"fr-BE", u"Français (Belgique)", u"fr-BE", false},
    {u"fr-CH", u"Français (Suisse)", u"fr-CH", false},
    {u"fy", u"Frysk", u"fy-NL", false},
    {u"gl", u"Galego", u"gl-ES", false},
    {u"gl-ES", u"Galego (España)", u"gl-ES", false},
    {u"ka", u"ქართული", u"ka-GE", false},
    {u"de", u"Deutsch", u"de-DE", false},
    {u"de-DE", u"Deutsch (Deutschland)", u"de-DE", false},
    {u"de-AT", u"Deutsch (Österreich)", u"de-AT", false},
    {u"de-CH", u"Deutsch (Schweiz)", u"de-CH", false},
    {u"el", u"Ελληνικά", u"el-GR", false},
    {u"hu", u"Magyar", u"hu-HU", false},
    {u"is", u"Íslenska", u"is-IS", false},
    {u"ga", u"Gaeilge", u"ga-IE", false},
    {u"ga-IE", u"Gaeilge (Éire)", u"ga-IE", false},
    {u"it", u"Italiano", u"it-IT", false},
    {u"it-IT", u"Italiano (Italia)", u"it-IT", false},
    {u"it-CH", u"Italiano (Svizzera)", u"it-CH", false},
    {u"ja", u"日本語", u"ja-JP", false},
    {u"la", u"Latina", u"la", false},
    {u"lv", u"Latviešu", u"lv-LV", false},
    {u"lt", u"Lietuvių", u"lt-LT", false},
    {u"lb", u"Lëtzebuergesch", u"lb-LU", false},
    {u"mk", u"Македонски", u"mk-MK", false},
    {u"mt", u"Malti", u"mt-MT", false},
    {u"no", u"Norsk", u"nb-NO", false},
    {u"pl", u"Polski", u"pl-PL", false},
    {u"pt", u"Português", u"pt-PT", false},
    {u"pt-PT", u"Português (Portugal)", u"pt-PT", false},
    {u"pt-BR", u"Português (Brasil)", u"pt-BR", false},
    {u"ro", u"Română", u"ro-RO", false},
    {u"rm", u"Rumantsch", u"rm-CH", false},
    {u"se", u"Davvisámegiella", u"se-NO", false},
    {u"ru", u"Русский", u"ru-RU", false},
    {u"sr", u"Српски", u"sr-RS", false},
    {u"sk", u"Slovenčina", u"sk-SK", false},
    {u"sl", u"Slovenščina", u"sl-SI", false},
    {u"es", u"Castellano", u"es-ES", false},
    {u"es-ES", u"Castellano (España)", u"es-ES", false},
    {u"es-419", u"Español latinoamericano", u"es-MX", false},
    {u"sv", u"Svenska", u"sv-SE", false},
    {u"tr", u"Türkçe", u"tr-TR", false},
    {u"uk", u"Українська", u"uk-UA", false},
    {u"cy", u"Cymraeg", u"cy-GB", false},
    {u"yi", u"ייִדיש", u"yi-IL", true},
};

}  // namespace

LocaleId PosSupportedLanguage::locale() const {
    const QStringList parts = code.split(u'-');
    // A code without a hyphen, such as "la", is a language alone. An empty code also ends here and
    // gives an empty language.
    if (parts.size() < 2)
        return LocaleId(parts.value(0));
    const QString& second = parts.at(1);
    // The comparison is case-sensitive, so the script must be written exactly as in the table.
    // Written "hans", it would be taken for a country below.
    if (second == u"Hans" || second == u"Hant")
        return LocaleId(parts.at(0), second);
    // 419 is the UN number for Latin America, not a country. Mexico stands in for it, in line with
    // the "es-MX" speech tag of that row. The language is fixed to "es" whatever the first part
    // says.
    if (second == u"419")
        return LocaleId(QStringLiteral("es"), {}, QStringLiteral("MX"));
    // "pt-BR" gives language "pt", an empty script and country "BR". Parts after the second are
    // ignored.
    return LocaleId(parts.at(0), {}, second);
}

const QList<PosSupportedLanguage>& posSupportedLanguages() {
    // Built on the first call and kept for the rest of the run, so callers may hold references to
    // its elements. The initialisation of a local static is thread-safe.
    static const QList<PosSupportedLanguage> list = [] {
        QList<PosSupportedLanguage> out;
        out.reserve(std::size(entries));
        // fromUtf16 gets no length and reads up to the terminating zero, which each literal in the
        // table has. The values follow the field order of PosSupportedLanguage.
        for (const Entry& e : entries)
            out.append({QString::fromUtf16(e.code), QString::fromUtf16(e.nativeName),
                        QString::fromUtf16(e.speechCode), e.rtl});
        return out;
    }();
    return list;
}
