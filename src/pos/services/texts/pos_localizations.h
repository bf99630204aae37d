#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// The text tables built into the program: login and error texts, point-of-sale texts,
// configuration texts and language labels. Each family has a base table in Portuguese
// (Portugal); most other tables are copies of a base with some texts replaced, so a key
// a language does not translate keeps its base's text. The tables are data (JSON in the
// program's resources), built on first use.
class PosLocalizations {
public:
    enum class Family { login, ui, config, labels };
    using Table = QHash<QString, QString>;

    // How one table of a family is made.
    struct TableInfo {
        QString name;
        // The language keys under which the table is found ("fr", "fr_FR", ...).
        QStringList languageKeys;
        // The table it copies, or empty for a table of its own.
        QString copyOf;
        // Keys that keep the base's text on purpose.
        QStringList keeps;
        // For a copy: how many of its base's texts it replaces (-1: not fixed).
        int overrideCount = -1;
        // The texts the table's own file holds (for a copy: the replaced ones).
        Table ownTexts;
    };

    // The table under a language key ("pt_BR", "es_419", "de"), or nullptr when the
    // family has none. A table of its own that holds no text yet has no entry either.
    static const Table* table(Family family, const QString& languageKey);
    static const QList<TableInfo>& tables(Family family);
    // "login", "ui", "config" or "labels": the family's folder among the tables.
    static QString familyName(Family family);
    // The keys of the Portuguese (Portugal) table, which every table holds.
    static QStringList keys(Family family);

    // One of the error-text tables ("datedDocument", "invalidInput", "sessionExpired",
    // "sessionTitle"): language code to text.
    static const Table& errorTable(const QString& name);

private:
    PosLocalizations() = delete;
};
