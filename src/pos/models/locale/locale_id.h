#pragma once

#include <QLocale>
#include <QString>

// A locale as the language catalogue names it: a language code with an optional script
// and country, kept exactly as given. QLocale fills in likely countries and scripts
// ("pt" becomes pt_BR) and knows no code it has no data for, so the catalogue keeps its
// own triple and turns it into a QLocale only to apply it.
struct LocaleId {
    QString language;
    QString script;
    QString country;

    LocaleId() = default;
    explicit LocaleId(QString language, QString script = {}, QString country = {});

    // The codes of a QLocale. The script is kept only when it differs from the one the
    // language is written in by default (zh_TW keeps "Hant"; pt_PT drops "Latn").
    static LocaleId fromQLocale(const QLocale& locale);
    QLocale toQLocale() const;

    bool isEmpty() const { return language.isEmpty(); }
    // "pt-PT", "zh-Hans", "fo".
    QString toLanguageTag() const;

    friend bool operator==(const LocaleId&, const LocaleId&) = default;
};
