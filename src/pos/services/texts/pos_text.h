#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "pos/models/locale/locale_id.h"

struct PosLocaleDefinition;

// The text accessor of the point of sale, the configuration screen and its PIN dialogs,
// and of the few login and error texts the rest of the program borrows. A lookup never
// fails: it tries the translation files, the language's built-in table, English and
// Portuguese, and ends with the key itself.
class PosText {
public:
    // Placeholder name to value, filled in this order; a null value fills the empty text.
    using Parameters = QList<std::pair<QString, QVariant>>;

    PosText(LocaleId locale, std::optional<QString> configuredCode);

    // The accessor of the running interface: its locale and the configured code.
    static PosText of();
    // The accessor of a catalogue language, whatever the interface runs in.
    static PosText fromCode(const QString& code);

    const LocaleId& locale() const { return m_locale; }
    const std::optional<QString>& configuredCode() const { return m_configuredCode; }

    QString ui(const QString& key, const Parameters& parameters = {}) const;
    QString config(const QString& key, const Parameters& parameters = {}) const;
    // The name of a language in this accessor's language.
    QString localeLabel(const PosLocaleDefinition& definition) const;

    QString serverError() const;
    QString connectionError() const;
    QString badLogin() const;
    QString posAccessDenied() const;

    // The key of the text tables this accessor reads ("pt", "pt-BR", "es-419", ...).
    QString translationCode() const;

    // "label: value" as this accessor's language writes it (French puts a no-break space
    // before the colon).
    QString labelled(const QString& label, const QString& value) const;

    // Replaces every "{name}" with its value, parameter after parameter.
    static QString fill(QString text, const Parameters& parameters);

private:
    QString value(const QString& key) const;

    LocaleId m_locale;
    std::optional<QString> m_configuredCode;
};
