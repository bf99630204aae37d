/*
 * Builds the text tables from the JSON resources and answers lookups by family and language key. A
 * family's manifest lists its tables in order; each is made from its own texts, laid over a copy
 * of an earlier table when it names one, and then filed under its language keys. The first lookup
 * loads all four families together, while the error texts load separately at their own first use.
 * Both stay unchanged afterwards, so returned pointers and references remain valid while the
 * program runs. A file that is missing or holds no JSON object is logged and counts as empty.
 */
#include "pos/services/texts/pos_localizations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>
#include <array>

#include "services/base/norvane_config.h"
#include "services/base/norvane_log.h"

namespace {

using Family = PosLocalizations::Family;
using Table = PosLocalizations::Table;
using TableInfo = PosLocalizations::TableInfo;

QJsonObject readObject(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcApp, "Text table %s is missing", qPrintable(path));
        return {};
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (!document.isObject()) {
        qCWarning(lcApp, "Text table %s is not a JSON object: %s", qPrintable(path),
                  qPrintable(error.errorString()));
        return {};
    }
    return document.object();
}

// A value that is absent or not an array gives an empty list, so a manifest entry may leave the
// field out.
QStringList toStringList(const QJsonValue& value) {
    QStringList out;
    for (const QJsonValue& item : value.toArray())
        out.append(item.toString());
    return out;
}

// Texts that name the demo account or the default back office take them from the
// settings of the build. The demo password is a credential of the back office: the
// texts that mention it show a mask, never the password itself.
QString fillSettings(QString text) {
    if (!text.contains(u"{@"))
        return text;
    text.replace(QStringLiteral("{@demoUser}"), NorvaneConfig::demoUser());
    // The mask has six bullets whatever the length of the password.
    text.replace(QStringLiteral("{@demoPassword}"), QString(6, QChar(0x2022)));
    text.replace(QStringLiteral("{@defaultHost}"), NorvaneConfig::defaultHost());
    return text;
}

// A value that is not a string becomes an empty text, but its key stays in the table and counts as
// found.
Table toTable(const QJsonObject& object) {
    Table table;
    table.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it)
        table.insert(it.key(), fillSettings(it.value().toString()));
    return table;
}

// `infos` keeps the order of the manifest and also lists tables that hold no text, which have no
// entry in `built`.
struct FamilyData {
    QList<TableInfo> infos;
    // Built tables by table name, then language keys pointing at them.
    QHash<QString, Table> built;
    QHash<QString, QString> tableOfLanguageKey;
};

FamilyData loadFamily(Family family) {
    const QString folder = QStringLiteral(":/texts/") + PosLocalizations::familyName(family) + u'/';
    FamilyData data;
    const QJsonObject manifest = readObject(folder + QStringLiteral("tables.json"));
    // The order matters: a copy listed before its base finds nothing in `built` and ends up with
    // its own texts alone.
    for (const QJsonValue& value : manifest.value(QStringLiteral("tables")).toArray()) {
        const QJsonObject entry = value.toObject();
        TableInfo info;
        info.name = entry.value(QStringLiteral("name")).toString();
        info.languageKeys = toStringList(entry.value(QStringLiteral("languageKeys")));
        info.copyOf = entry.value(QStringLiteral("copyOf")).toString();
        info.keeps = toStringList(entry.value(QStringLiteral("keeps")));
        info.overrideCount = entry.value(QStringLiteral("overrideCount")).toInt(-1);
        info.ownTexts = toTable(readObject(folder + info.name + QStringLiteral(".json")));

        // A copy starts from its base (listed before it); a table of its own holds only
        // its own texts.
        Table table = info.copyOf.isEmpty() ? Table() : data.built.value(info.copyOf);
        // Own texts win over copied ones: a base {a: A, b: B} with own texts {b: X} gives {a: A,
        // b: X}.
        for (auto it = info.ownTexts.cbegin(); it != info.ownTexts.cend(); ++it)
            table.insert(it.key(), it.value());
        // An empty table is not filed, so `table` returns nullptr for its language keys and
        // callers go on to their next source.
        if (!table.isEmpty()) {
            data.built.insert(info.name, table);
            for (const QString& key : info.languageKeys)
                data.tableOfLanguageKey.insert(key, info.name);
        }
        data.infos.append(info);
    }
    return data;
}

// The enum value is the index, so the array must follow the order of `Family`: `config` is 2 and
// takes the third entry.
const FamilyData& familyData(Family family) {
    static const std::array<FamilyData, 4> families = {loadFamily(Family::login), loadFamily(Family::ui),
                                                       loadFamily(Family::config),
                                                       loadFamily(Family::labels)};
    return families[static_cast<int>(family)];
}

}  // namespace

// The match is exact: a key written "pt-BR" does not find a table filed under "pt_BR", so callers
// convert the dash first.
const Table* PosLocalizations::table(Family family, const QString& languageKey) {
    const FamilyData& data = familyData(family);
    const auto name = data.tableOfLanguageKey.constFind(languageKey);
    if (name == data.tableOfLanguageKey.constEnd())
        return nullptr;
    const auto table = data.built.constFind(*name);
    return table == data.built.constEnd() ? nullptr : &*table;
}

QString PosLocalizations::familyName(Family family) {
    switch (family) {
        case Family::login:
            return QStringLiteral("login");
        case Family::ui:
            return QStringLiteral("ui");
        case Family::config:
            return QStringLiteral("config");
        case Family::labels:
            return QStringLiteral("labels");
    }
    return {};
}

const QList<TableInfo>& PosLocalizations::tables(Family family) { return familyData(family).infos; }

// The keys come in the arbitrary order of the hash; without a "pt" table the list is empty.
QStringList PosLocalizations::keys(Family family) {
    const Table* base = table(family, QStringLiteral("pt"));
    return base ? base->keys() : QStringList();
}

const Table& PosLocalizations::errorTable(const QString& name) {
    static const QHash<QString, Table> tables = [] {
        QHash<QString, Table> out;
        const QJsonObject root = readObject(QStringLiteral(":/texts/errors.json"));
        for (auto it = root.begin(); it != root.end(); ++it)
            out.insert(it.key(), toTable(it.value().toObject()));
        return out;
    }();
    // Static, because the function returns a reference that must outlive the call when the name is
    // unknown.
    static const Table empty;
    const auto it = tables.constFind(name);
    return it == tables.constEnd() ? empty : *it;
}
