/*
 * Keeps two tables for the whole program, the translated texts and the language names, and answers
 * lookups in them. `load` reads the two JSON files and passes their bytes to `decode`, which
 * builds new tables and puts them in place of the old ones. Before that, or after `clear`, the
 * tables are empty and lookups give no value, which sends callers to their own fallbacks. No lock
 * guards the tables, so they must not be replaced or cleared while another thread reads them.
 */
#include "pos/services/texts/pos_translation_assets.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QJsonValue>
#include <QLocale>
#include <utility>

#include "pos/models/locale/pos_locale.h"
#include "services/base/format_exception.h"

namespace {

using Section = PosTranslationAssets::Section;
using Language = PosTranslationAssets::Language;

// Returns a reference that can be written to: `decode` and `clear` change the table through it,
// and the lookups read the same one.
QHash<QString, Language>& translations() {
    static QHash<QString, Language> table;
    return table;
}

QHash<QString, Section>& languageNames() {
    static QHash<QString, Section> table;
    return table;
}

// A file that cannot be opened throws, so `load` stops before `decode` touches a table.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatException(QStringLiteral("Não foi possível ler o ficheiro de traduções %1.").arg(path));
    return file.readAll();
}

// Gives any JSON value a text form, so a number or a flag in the files does not reject them. Null
// gives an empty text whose key still counts as found.
QString textOf(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::String:
            return value.toString();
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return {};
        case QJsonValue::Bool:
            return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        case QJsonValue::Double: {
            // Integers print without a decimal part, as JSON wrote them. The range is
            // checked first: converting a larger number to qint64 is undefined.
            const double number = value.toDouble();
            // 12.0 equals its whole part and prints as "12"; 12.5 does not and goes on to the line
            // below. Under 1e15 a double holds every whole number exactly.
            if (qAbs(number) < 1e15 && number == static_cast<double>(static_cast<qint64>(number)))
                return QString::number(static_cast<qint64>(number));
            // Uses the fewest digits that read back as the same number, so 0.1 stays "0.1".
            return QString::number(number, 'g', QLocale::FloatingPointShortest);
        }
        case QJsonValue::Array:
        case QJsonValue::Object: {
            const QJsonDocument document =
                value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
            return QString::fromUtf8(document.toJson(QJsonDocument::Compact));
        }
    }
    return {};
}

QJsonObject decodeObject(const QByteArray& bytes, const QString& name) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Checked before the type, so that broken JSON and valid JSON of another kind, such as an
    // array, each get their own message.
    if (error.error != QJsonParseError::NoError)
        throw FormatException(
            QStringLiteral("O ficheiro %1 não é JSON válido: %2.").arg(name, error.errorString()));
    if (!document.isObject())
        throw FormatException(QStringLiteral("O ficheiro %1 não contém um objeto JSON.").arg(name));
    return document.object();
}

// One member that is not an object rejects the whole file; `name` serves only the message.
Section decodeSection(const QJsonValue& value, const QString& name) {
    if (!value.isObject())
        throw FormatException(QStringLiteral("O ficheiro %1 tem um membro que não é um objeto.").arg(name));
    Section section;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        section.insert(it.key(), textOf(it.value()));
    return section;
}

// Three levels deep: {"fr": {"ui": {"yes": "Oui"}}} puts "Oui" under "fr", "ui", "yes". The result
// is built apart from the table in use, so an exception halfway changes nothing there.
QHash<QString, Language> decodeTranslations(const QByteArray& bytes) {
    const QString name = QStringLiteral("pos_translations.json");
    const QJsonObject root = decodeObject(bytes, name);
    QHash<QString, Language> out;
    for (auto language = root.begin(); language != root.end(); ++language) {
        if (!language.value().isObject())
            throw FormatException(
                QStringLiteral("O ficheiro %1 tem um membro que não é um objeto.").arg(name));
        Language sections;
        const QJsonObject object = language.value().toObject();
        for (auto section = object.begin(); section != object.end(); ++section)
            sections.insert(section.key(), decodeSection(section.value(), name));
        out.insert(language.key(), sections);
    }
    return out;
}

// One level less than the translations: each language leads straight to its names, so an entry is
// read as a single section.
QHash<QString, Section> decodeLanguageNames(const QByteArray& bytes) {
    const QString name = QStringLiteral("pos_language_names.json");
    const QJsonObject root = decodeObject(bytes, name);
    QHash<QString, Section> out;
    for (auto language = root.begin(); language != root.end(); ++language)
        out.insert(language.key(), decodeSection(language.value(), name));
    return out;
}

// "pt-BR" gives "pt"; a code without a dash comes back whole.
QString beforeDash(const QString& code) { return code.section(u'-', 0, 0); }

}  // namespace

QCoro::Task<void> PosTranslationAssets::load() { return load(QStringLiteral(":/assets")); }

// The body awaits nothing; `co_return` makes it a coroutine, so an exception from reading or
// decoding is kept in the task and reaches the caller when it awaits the task.
QCoro::Task<void> PosTranslationAssets::load(QString folder) {
    // Both files are read before either table is replaced.
    const QByteArray translationBytes = readFile(folder + QStringLiteral("/pos_translations.json"));
    const QByteArray nameBytes = readFile(folder + QStringLiteral("/pos_language_names.json"));
    decode(translationBytes, nameBytes);
    co_return;
}

void PosTranslationAssets::decode(const QByteArray& translationBytes, const QByteArray& nameBytes) {
    // Decoding ends before the assignment, so a failure here leaves both tables alone. A failure
    // in the names comes after the translations have already changed.
    translations() = decodeTranslations(translationBytes);
    languageNames() = decodeLanguageNames(nameBytes);
}

std::optional<QString> PosTranslationAssets::text(const QString& code, const QString& section,
                                                  const QString& key) {
    const QString c = PosLocaleCatalog::translationCode(code);
    const auto& table = translations();
    if (const auto language = table.constFind(c); language != table.constEnd()) {
        if (const auto s = language->constFind(section); s != language->constEnd()) {
            if (const auto text = s->constFind(key); text != s->constEnd())
                return *text;
        }
    }
    // Reached when the full code lacks the language, the section or the key, so a regional entry
    // such as "pt-BR" may hold only what differs from "pt".
    if (const auto language = table.constFind(beforeDash(c)); language != table.constEnd()) {
        if (const auto s = language->constFind(section); s != language->constEnd()) {
            if (const auto text = s->constFind(key); text != s->constEnd())
                return *text;
            return std::nullopt;
        }
    }
    // Other languages are left to the caller, which first tries its built-in table for this one.
    return std::nullopt;
}

// `code` is the language to answer in and `requestedCode` the language to be named.
std::optional<QString> PosTranslationAssets::languageName(const QString& code, const QString& requestedCode) {
    const QString c = PosLocaleCatalog::translationCode(code);
    const QString r = PosLocaleCatalog::normalizeConfiguredCode(requestedCode);
    const auto& table = languageNames();
    // The outer optional is empty when the language has no names at all, the inner one when it has
    // names but not the one asked for.
    const auto lookup = [&](const QString& language) -> std::optional<std::optional<QString>> {
        const auto names = table.constFind(language);
        if (names == table.constEnd())
            return std::nullopt;
        if (const auto name = names->constFind(r); name != names->constEnd())
            return std::optional<QString>(*name);
        return std::optional<QString>();
    };
    // A language that has names but not this one falls through, except English, whose
    // answer is final.
    if (const auto found = lookup(c); found && *found)
        return *found;
    if (const auto found = lookup(beforeDash(c)); found && *found)
        return *found;
    // Only the outer optional is tested: if English has names but not this one, the empty inner
    // value is returned and the caller uses its own labels.
    if (const auto found = lookup(QStringLiteral("en")))
        return *found;
    return std::nullopt;
}

void PosTranslationAssets::clear() {
    translations().clear();
    languageNames().clear();
}
