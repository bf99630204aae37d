#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>
#include <optional>

// The translation files shipped beside the program. Their texts take precedence over
// the built-in tables, for every language. Both files may hold empty objects.
//  - pos_translations.json: translation code -> section ("ui", "config", "login") -> key -> text
//  - pos_language_names.json: translation code -> catalogue code -> language name
class PosTranslationAssets {
public:
    using Section = QHash<QString, QString>;
    using Language = QHash<QString, Section>;

    // Reads both files from the program's assets and replaces the tables. Throws a
    // FormatException when a file cannot be read or decoded; a table not yet replaced
    // then keeps what it held.
    static QCoro::Task<void> load();
    // The same from another folder (tests, or a deployment's own files).
    static QCoro::Task<void> load(QString folder);
    // Decodes the contents of both files and replaces the tables, as load does once the
    // files are read: the translations first, then the language names.
    static void decode(const QByteArray& translationBytes, const QByteArray& nameBytes);

    static std::optional<QString> text(const QString& code, const QString& section, const QString& key);
    static std::optional<QString> languageName(const QString& code, const QString& requestedCode);

    // Empties both tables (as before the first load).
    static void clear();

private:
    PosTranslationAssets() = delete;
};
