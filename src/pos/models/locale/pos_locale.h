#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "pos/models/locale/locale_id.h"

// One language of the catalogue as the rest of the program works with it.
struct PosLocaleDefinition {
    QString code;
    QString speechCode;
    QString nativeName;
    LocaleId locale;
    bool rtl = false;
    QStringList aliases;

    // "pt_PT", "zh_Hans", "es_MX", "pt": the language, then the script when there is one,
    // else the upper-cased country when there is one.
    QString localeKey() const;

    // Whether a normalised code (trimmed, "_" as "-", lower case) names this language by
    // its speech code, its locale key or one of its aliases.
    bool accepts(const QString& normalisedCode) const;
};

// The catalogue of supported languages. Every language code that enters the program
// resolves here to one definition, Portuguese (Portugal) by default.
class PosLocaleCatalog {
public:
    // All 72 definitions in catalogue order.
    static const QList<PosLocaleDefinition>& options();
    // The 61 offered on the configuration screen: all but the eleven bare codes that
    // have regional forms ("pt", "es", "en", ...).
    static const QList<PosLocaleDefinition>& visibleOptions();
    // The default of every resolution, "pt-PT".
    static const PosLocaleDefinition& ptPt();

    // A locale code as the catalogue compares codes: trimmed, "_" as "-", lower case.
    static QString normalizeLocaleCode(const QString& code);

    // The definition a code names (by code first, then by speech code, locale key or
    // alias in catalogue order), or nullptr. The pointer stays valid for the whole run.
    static const PosLocaleDefinition* tryResolve(const QString& code);
    static const PosLocaleDefinition& resolve(const QString& code);
    // A locale: language with script first, then language with country (or alone when
    // it has none), then language alone.
    static const PosLocaleDefinition* tryResolveLocale(const LocaleId& locale);
    static const PosLocaleDefinition& resolveLocale(const LocaleId& locale);

    // The key of the text tables for a code: a bare language, or one of the kept regional
    // forms "pt-BR", "es-419", "zh-Hans", "zh-Hant". Unknown codes give "pt".
    static QString translationCode(const QString& code);
    static QString normalizeConfiguredCode(const QString& code);
    // As normalizeConfiguredCode, with the bare codes turned into their regional forms so
    // that the result is always a visible option.
    static QString normalizeVisibleConfiguredCode(const QString& code);
    static QString normalizeSpeechCode(const QString& code);
    // The two-letter code the back office expects for document e-mails: "BR", "PT", "ES",
    // "FR", "IT", "DE" or "GB".
    static QString normalizeLookupLanguageCode(const QString& code);

    // The locales of the catalogue for which Qt ships translations of its own dialogs,
    // in catalogue order and without repeats.
    static QList<LocaleId> supportedLocales();
    // The locale whose Qt translations the program loads for a language tag: its own,
    // else its language alone, else English.
    static LocaleId materialLocale(const std::optional<QString>& languageTag);
    // Whether Qt ships translations of its own dialogs for a locale (English is Qt's own
    // language and always supported).
    static bool hasToolkitTranslations(const LocaleId& locale);
    // Where Qt's translations are looked for; tests point it elsewhere.
    static QString toolkitTranslationsPath();
    static void setToolkitTranslationsPath(const QString& path);

private:
    PosLocaleCatalog() = delete;
};
