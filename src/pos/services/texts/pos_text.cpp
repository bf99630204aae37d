/*
 * Finds the text for a key in the accessor's language and fills in its placeholders.
 * `translationCode` turns the configured code, or else the locale, into the code that the lookups
 * use. The point-of-sale and configuration texts share one chain of sources, while login texts and
 * language names have chains of their own. Each chain starts with the loaded translation files,
 * goes on to the built-in tables and ends with a value that needs no table. Found texts are not
 * kept, so newly loaded files take effect at the next call.
 */
#include "pos/services/texts/pos_text.h"

#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/services/texts/pos_localizations.h"
#include "pos/services/texts/pos_translation_assets.h"

namespace {

using Family = PosLocalizations::Family;

// The built-in table of a translation code: "pt-BR" is found as "pt_BR", and a code
// without a table of its own falls to its bare language.
const PosLocalizations::Table* legacyStrings(Family family, const QString& translationCode) {
    QString key = translationCode;
    key.replace(u'-', u'_');
    if (const auto* table = PosLocalizations::table(family, key))
        return table;
    // Only a missing table leads here: for "de-AT" without a "de_AT" table this tries "de". A key
    // absent from an existing regional table is not searched under the bare language.
    return PosLocalizations::table(family, translationCode.section(u'-', 0, 0));
}

// Tells a missing key from an empty text: an empty text is an answer and ends the search of the
// caller.
std::optional<QString> textIn(const PosLocalizations::Table* table, const QString& key) {
    if (!table)
        return std::nullopt;
    const auto it = table->constFind(key);
    if (it == table->constEnd())
        return std::nullopt;
    return *it;
}

// `section` selects the part of the translation files and `family` the built-in tables, so the two
// must name the same group of texts. The key returned at the end makes a missing text visible on
// the screen.
QString lookup(const PosText& accessor, Family family, const QString& section, const QString& key) {
    const QString code = accessor.translationCode();
    if (auto text = PosTranslationAssets::text(code, section, key))
        return *text;
    if (auto text = textIn(legacyStrings(family, code), key))
        return *text;
    if (auto text = textIn(PosLocalizations::table(family, QStringLiteral("en")), key))
        return *text;
    if (auto text = textIn(PosLocalizations::table(family, QStringLiteral("pt")), key))
        return *text;
    return key;
}

// Gives the spelling under which the label tables are searched. Six codes have special forms;
// others are only lowercased, as "pt-BR" to "pt-br". The comparison respects case, so "GL-ES"
// would become "gl-es" and not "es-ga".
QString legacyRequestedCode(const QString& code) {
    if (code == u"gl-ES")
        return QStringLiteral("es-ga");
    if (code == u"ca-ES")
        return QStringLiteral("es-ca");
    if (code == u"en-GB")
        return QStringLiteral("en-uk");
    if (code == u"nl-NL")
        return QStringLiteral("nl-nk");
    if (code == u"ga-IE")
        return QStringLiteral("ei-ie");
    if (code == u"de-AT")
        return QStringLiteral("de-au");
    return code.toLower();
}

}  // namespace

PosText::PosText(LocaleId locale, std::optional<QString> configuredCode)
    : m_locale(std::move(locale)), m_configuredCode(std::move(configuredCode)) {}

// The accessor holds the locale and code of this moment; one kept across a change of language goes
// on in the old one.
PosText PosText::of() {
    return PosText(PosLocaleController::effectiveLocale(), PosLocaleController::configuredCode());
}

PosText PosText::fromCode(const QString& code) {
    const PosLocaleDefinition& d = PosLocaleCatalog::resolve(code);
    return PosText(d.locale, d.code);
}

QString PosText::translationCode() const {
    if (m_configuredCode && !m_configuredCode->trimmed().isEmpty())
        return PosLocaleCatalog::translationCode(*m_configuredCode);
    // The script goes before the country, and only one of them is used: language "zh", script
    // "Hant" and country "TW" give "zh-Hant".
    QString tag = m_locale.language;
    if (!m_locale.script.isEmpty())
        tag += u'-' + m_locale.script;
    else if (!m_locale.country.isEmpty())
        tag += u'-' + m_locale.country;
    return PosLocaleCatalog::translationCode(tag);
}

QString PosText::labelled(const QString& label, const QString& value) const {
    // Only the part before the dash is compared, so "fr-CA" is written the French way too.
    const bool french = translationCode().section(u'-', 0, 0).compare(u"fr", Qt::CaseInsensitive) == 0;
    return label + (french ? QStringLiteral("\u00a0: ") : QStringLiteral(": ")) + value;
}

QString PosText::ui(const QString& key, const Parameters& parameters) const {
    return fill(lookup(*this, Family::ui, QStringLiteral("ui"), key), parameters);
}

QString PosText::config(const QString& key, const Parameters& parameters) const {
    return fill(lookup(*this, Family::config, QStringLiteral("config"), key), parameters);
}

// Unlike `lookup`, this has no English step: login texts fall from the accessor's language
// straight to Portuguese.
QString PosText::value(const QString& key) const {
    const QString code = translationCode();
    if (auto text = PosTranslationAssets::text(code, QStringLiteral("login"), key))
        return *text;
    if (auto text = textIn(legacyStrings(Family::login, code), key))
        return *text;
    if (auto text = textIn(PosLocalizations::table(Family::login, QStringLiteral("pt_PT")), key))
        return *text;
    return key;
}

QString PosText::serverError() const { return value(QStringLiteral("serverError")); }

QString PosText::connectionError() const { return value(QStringLiteral("connectionError")); }

QString PosText::badLogin() const { return value(QStringLiteral("badLogin")); }

QString PosText::posAccessDenied() const { return value(QStringLiteral("posAccessDenied")); }

QString PosText::localeLabel(const PosLocaleDefinition& definition) const {
    const QString language = m_locale.language.toLower();
    // The label tables are searched by the locale itself, not by `translationCode`: language "pt"
    // and country "br" give "pt_BR".
    const QString localeKey =
        m_locale.country.isEmpty() ? language : language + u'_' + m_locale.country.toUpper();
    const QString legacy = legacyRequestedCode(definition.code);

    std::optional<QString> label = PosTranslationAssets::languageName(translationCode(), definition.code);
    if (!label)
        label = textIn(PosLocalizations::table(Family::labels, localeKey), legacy);
    if (!label)
        label = textIn(PosLocalizations::table(Family::labels, language), legacy);
    // A blank label ends the search above but is not shown; the language's own name takes its
    // place.
    if (label && !label->trimmed().isEmpty())
        return *label;
    return definition.nativeName;
}

QString PosText::fill(QString text, const Parameters& parameters) {
    // Later parameters also act on values already filled in: "{a}" with a = "{b}" and then b = "2"
    // gives "2". A placeholder without a parameter stays as it is.
    for (const auto& [name, value] : parameters) {
        const QString placeholder = u'{' + name + u'}';
        text.replace(placeholder, value.isNull() ? QString() : value.toString());
    }
    return text;
}
