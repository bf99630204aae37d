/*
 * Resolves language codes in many spellings to one entry of the POS language catalogue, and
 * derives from that entry the codes used for translations, speech, lookups and Qt's own texts.
 * Codes are first brought to one form, then looked up by entry code, and after that by speech
 * code, locale key and alias; the resolve functions fall back to pt-PT. The catalogue tables are
 * built once on first use and do not change. The translations path and the cache of probe results
 * do change, and they are shared by all callers.
 */
#include "pos/models/locale/pos_locale.h"

#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

#include "pos/models/locale/pos_supported_languages.h"

namespace {

QString normalizeLocaleCode(const QString& text) { return PosLocaleCatalog::normalizeLocaleCode(text); }

// The key is the catalogue code exactly as spelled there, and a code without aliases gives an
// empty list. The aliases may be in any spelling, since accepts normalises them.
QStringList aliasesOf(const QString& code) {
    static const QHash<QString, QStringList> aliases = {
        {QStringLiteral("gl-ES"), {QStringLiteral("es-ga")}},
        {QStringLiteral("ca-ES"), {QStringLiteral("es-ca")}},
        {QStringLiteral("en-GB"), {QStringLiteral("en-uk")}},
        {QStringLiteral("nl-NL"), {QStringLiteral("nl-nk")}},
        {QStringLiteral("ga-IE"), {QStringLiteral("ei-ie")}},
        {QStringLiteral("de-AT"), {QStringLiteral("de-au")}},
        {QStringLiteral("es-419"), {QStringLiteral("es-la"), QStringLiteral("es-latam")}},
    };
    return aliases.value(code);
}

// The bare codes that have regional forms, with the form offered in their place.
const QHash<QString, QString>& regionalCodes() {
    static const QHash<QString, QString> table = {
        {QStringLiteral("eu"), QStringLiteral("eu-ES")}, {QStringLiteral("ca"), QStringLiteral("ca-ES")},
        {QStringLiteral("nl"), QStringLiteral("nl-NL")}, {QStringLiteral("en"), QStringLiteral("en-GB")},
        {QStringLiteral("fr"), QStringLiteral("fr-FR")}, {QStringLiteral("gl"), QStringLiteral("gl-ES")},
        {QStringLiteral("de"), QStringLiteral("de-DE")}, {QStringLiteral("ga"), QStringLiteral("ga-IE")},
        {QStringLiteral("it"), QStringLiteral("it-IT")}, {QStringLiteral("pt"), QStringLiteral("pt-PT")},
        {QStringLiteral("es"), QStringLiteral("es-ES")},
    };
    return table;
}

// The pointers lead into the static list of options(), which is never altered after it is built,
// so they stay valid.
const QHash<QString, const PosLocaleDefinition*>& byCode() {
    static const QHash<QString, const PosLocaleDefinition*> table = [] {
        QHash<QString, const PosLocaleDefinition*> out;
        for (const PosLocaleDefinition& d : PosLocaleCatalog::options()) {
            const QString key = normalizeLocaleCode(d.code);
            // If two entries normalise to the same code, the first in catalogue order wins.
            if (!out.contains(key))
                out.insert(key, &d);
        }
        return out;
    }();
    return table;
}

// An empty path means Qt's own translations directory.
QString& translationsPathOverride() {
    static QString path;
    return path;
}

// The key is the language tag alone, without the directory, so the answers hold only for the
// current translations path.
QHash<QString, bool>& toolkitSupportCache() {
    static QHash<QString, bool> cache;
    return cache;
}

}  // namespace

// The script takes precedence over the country: zh with Hans gives "zh_Hans" even when a country
// is set.
QString PosLocaleDefinition::localeKey() const {
    if (!locale.script.isEmpty())
        return locale.language + u'_' + locale.script;
    if (!locale.country.isEmpty())
        return locale.language + u'_' + locale.country.toUpper();
    return locale.language;
}

// The argument must already be normalised, because only the entry's own codes are normalised here:
// "pt_PT" would match nothing, "pt-pt" can.
bool PosLocaleDefinition::accepts(const QString& normalisedCode) const {
    if (normalizeLocaleCode(speechCode) == normalisedCode)
        return true;
    if (normalizeLocaleCode(localeKey()) == normalisedCode)
        return true;
    for (const QString& alias : aliases) {
        if (normalizeLocaleCode(alias) == normalisedCode)
            return true;
    }
    return false;
}

const QList<PosLocaleDefinition>& PosLocaleCatalog::options() {
    static const QList<PosLocaleDefinition> list = [] {
        QList<PosLocaleDefinition> out;
        out.reserve(posSupportedLanguages().size());
        for (const PosSupportedLanguage& entry : posSupportedLanguages())
            out.append({entry.code, entry.speechCode, entry.nativeName, entry.locale(), entry.rtl,
                        aliasesOf(entry.code)});
        return out;
    }();
    return list;
}

// Leaves out the bare codes that have a regional form, so "pt" is not offered beside "pt-PT". They
// stay in options() and can still be resolved.
const QList<PosLocaleDefinition>& PosLocaleCatalog::visibleOptions() {
    static const QList<PosLocaleDefinition> list = [] {
        QList<PosLocaleDefinition> out;
        for (const PosLocaleDefinition& d : options()) {
            if (!regionalCodes().contains(d.code))
                out.append(d);
        }
        return out;
    }();
    return list;
}

// For example, " PT_br " becomes "pt-br".
QString PosLocaleCatalog::normalizeLocaleCode(const QString& text) {
    QString code = text.trimmed();
    code.replace(u'_', u'-');
    return code.toLower();
}

// The last resort of resolve and resolveLocale. It depends on the catalogue holding an entry whose
// code normalises to "pt-pt", so that entry must not be removed.
const PosLocaleDefinition& PosLocaleCatalog::ptPt() {
    static const PosLocaleDefinition* definition = byCode().value(QStringLiteral("pt-pt"));
    return *definition;
}

const PosLocaleDefinition* PosLocaleCatalog::tryResolve(const QString& code) {
    const QString normalised = normalizeLocaleCode(code);
    if (normalised.isEmpty())
        return nullptr;
    // Entry codes are tried before the wider search, so an alias or speech code of one entry
    // cannot hide another entry's own code.
    if (const PosLocaleDefinition* d = byCode().value(normalised))
        return d;
    // The first entry that accepts the code wins, so catalogue order decides when several share a
    // speech code. "es_LA" arrives as "es-la", an alias of es-419.
    for (const PosLocaleDefinition& d : options()) {
        if (d.accepts(normalised))
            return &d;
    }
    return nullptr;
}

const PosLocaleDefinition& PosLocaleCatalog::resolve(const QString& code) {
    const PosLocaleDefinition* d = tryResolve(code);
    return d ? *d : ptPt();
}

// Goes from the most telling part to the least: zh with Hant and TW tries "zh-Hant", then "zh-TW",
// then "zh". Script and country are not tried together.
const PosLocaleDefinition* PosLocaleCatalog::tryResolveLocale(const LocaleId& locale) {
    const QString& language = locale.language;
    const QString script = locale.script.trimmed();
    if (!script.isEmpty()) {
        if (const PosLocaleDefinition* d = tryResolve(language + u'-' + script))
            return d;
    }
    const QString country = locale.country.trimmed();
    if (const PosLocaleDefinition* d = tryResolve(country.isEmpty() ? language : language + u'-' + country))
        return d;
    return tryResolve(language);
}

const PosLocaleDefinition& PosLocaleCatalog::resolveLocale(const LocaleId& locale) {
    const PosLocaleDefinition* d = tryResolveLocale(locale);
    return d ? *d : ptPt();
}

// Four codes keep their full form and the others are cut at the first hyphen, so "en-GB" gives
// "en". An unknown code resolves to pt-PT and gives "pt".
QString PosLocaleCatalog::translationCode(const QString& code) {
    const QString& resolved = resolve(code).code;
    if (resolved == u"zh-Hans" || resolved == u"zh-Hant" || resolved == u"pt-BR" || resolved == u"es-419")
        return resolved;
    return resolved.section(u'-', 0, 0);
}

QString PosLocaleCatalog::normalizeConfiguredCode(const QString& code) { return resolve(code).code; }

QString PosLocaleCatalog::normalizeVisibleConfiguredCode(const QString& code) {
    const QString configured = normalizeConfiguredCode(code);
    // A bare code is replaced by its regional form, "pt" by "pt-PT"; the second argument returns a
    // code outside the table unchanged.
    return regionalCodes().value(configured, configured);
}

QString PosLocaleCatalog::normalizeSpeechCode(const QString& code) { return resolve(code).speechCode; }

// Reduces a code to one of seven short codes: BR, ES, PT, FR, IT, DE or GB. Fixed spellings are
// tested first, with separators and blanks removed, and the catalogue is asked only after that.
QString PosLocaleCatalog::normalizeLookupLanguageCode(const QString& code) {
    QString u;
    for (QChar c : code) {
        if (c != u'-' && c != u'_' && !c.isSpace())
            u.append(c);
    }
    u = u.toUpper();
    // Tested before the catalogue, so "br" alone gives BR whatever entry might carry that code.
    if (u == u"BR" || u == u"PTBR")
        return QStringLiteral("BR");
    static const QStringList spanish = {
        QStringLiteral("ES"),   QStringLiteral("ESES"), QStringLiteral("ESG"),  QStringLiteral("ESC"),
        QStringLiteral("ESEK"), QStringLiteral("ESGA"), QStringLiteral("ESCA"), QStringLiteral("ES419"),
        QStringLiteral("GLES"), QStringLiteral("CAES"), QStringLiteral("EUES")};
    if (spanish.contains(u))
        return QStringLiteral("ES");
    const PosLocaleDefinition* d = tryResolve(code);
    // A code the catalogue does not know gives PT, whereas a known language without a rule below
    // gives GB.
    if (!d)
        return QStringLiteral("PT");
    // Catches pt-BR when it was reached by another of its spellings. It must come before the
    // language test, which would cut it to "pt" and give PT.
    if (d->code == u"pt-BR")
        return QStringLiteral("BR");
    const QString language = d->code.section(u'-', 0, 0).toLower();
    if (language == u"pt")
        return QStringLiteral("PT");
    if (language == u"es" || language == u"gl" || language == u"ca" || language == u"eu")
        return QStringLiteral("ES");
    if (language == u"fr")
        return QStringLiteral("FR");
    if (language == u"it")
        return QStringLiteral("IT");
    if (language == u"de")
        return QStringLiteral("DE");
    return QStringLiteral("GB");
}

QList<LocaleId> PosLocaleCatalog::supportedLocales() {
    QList<LocaleId> out;
    for (const PosLocaleDefinition& d : options()) {
        // Two entries can share a locale, so repeats are dropped; the rest keep catalogue order.
        if (hasToolkitTranslations(d.locale) && !out.contains(d.locale))
            out.append(d.locale);
    }
    return out;
}

// Tries the full locale, then its language alone, then English. No tag becomes an empty text,
// which resolves to pt-PT.
LocaleId PosLocaleCatalog::materialLocale(const std::optional<QString>& languageTag) {
    const LocaleId locale = resolve(languageTag.value_or(QString())).locale;
    if (hasToolkitTranslations(locale))
        return locale;
    const LocaleId languageAlone(locale.language);
    if (hasToolkitTranslations(languageAlone))
        return languageAlone;
    return LocaleId(QStringLiteral("en"));
}

bool PosLocaleCatalog::hasToolkitTranslations(const LocaleId& locale) {
    // Qt's built-in texts are English, so no translation file is needed. This also means the last
    // fallback of materialLocale is itself a supported locale.
    if (locale.language == u"en")
        return true;
    const QLocale::Language language = QLocale::codeToLanguage(locale.language);
    if (language == QLocale::AnyLanguage)
        return false;
    const QString key = locale.toLanguageTag();
    auto& cache = toolkitSupportCache();
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // For a language Qt has no locale data for, QLocale hands back the default locale,
    // whose translations say nothing about this language.
    const QLocale qlocale = locale.toQLocale();
    // The translator is only a probe: it is never installed and goes away on return. Its load also
    // tries shorter names, so a file for the language alone can satisfy a regional locale.
    QTranslator probe;
    const bool found =
        qlocale.language() == language &&
        probe.load(qlocale, QStringLiteral("qtbase"), QStringLiteral("_"), toolkitTranslationsPath());
    // Failures are kept too, so a file added later goes unnoticed until setToolkitTranslationsPath
    // clears the cache.
    cache.insert(key, found);
    return found;
}

QString PosLocaleCatalog::toolkitTranslationsPath() {
    const QString& path = translationsPathOverride();
    return path.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : path;
}

void PosLocaleCatalog::setToolkitTranslationsPath(const QString& path) {
    translationsPathOverride() = path;
    // The stored answers were found in the former directory and would be wrong for the new one.
    toolkitSupportCache().clear();
}
