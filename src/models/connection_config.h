#pragma once

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "pos/models/app_config.h"
#include "pos/models/app_config_enums.h"

// One saved connection of the login: an entry of the device configuration's address list.
struct ApiConnection {
    QString id;
    QString description;  // shown in the login's connection list
    QString server;       // as stored

    // https://<normalised server>/service.asmx. Always HTTPS, whatever the HTTPS flag of
    // the configuration entry says.
    QUrl uri() const;

    // {"id", "description", "server" (normalised)}.
    QJsonObject toJson() const;
    // "id", "description" and "server" must each be present and texts; otherwise
    // FormatException.
    static ApiConnection fromJson(const QJsonObject& object);

    // As ApiConfiguration::normalizeServer, without the final trim.
    static QString normalizeServer(const QString& text);

    bool operator==(const ApiConnection& other) const = default;
};

// The login's view of the device configuration's address list: the connections, the
// active one and the country of the demo access. Read from the configuration record and
// written back into it; nothing is cached.
struct ConnectionConfig {
    // Where versions before the configuration record kept the list. Read once, moved into
    // the record and left as it was.
    static inline const QString legacyKey = QStringLiteral("norvane_connections");

    QList<ApiConnection> connections;  // never empty in a list built here
    QString activeId;
    TestCountry testCountry = TestCountry::automatic;

    // The connection named by activeId, else the first one.
    ApiConnection active() const;
    // The same list with another active connection.
    ConnectionConfig withActiveId(const QString& id) const;

    // The list of the configuration record; without a record, the older list (moved into
    // a new record) or the default list. A missing or damaged store gives the default
    // list; a failure of the store itself (PreferencesStoreError) reaches the caller.
    static QCoro::Task<ConnectionConfig> load();
    // Writes the list into the configuration record (every entry over HTTPS), keeping the
    // record's other settings. Throws PreferencesStoreError when the store fails.
    QCoro::Task<void> save() const;

    // One connection "api_1" / "POS" on the default back-office host.
    static ConnectionConfig defaults();
    // The usable entries of a record, labelled, with the record's active entry and country.
    static ConnectionConfig fromPos(const AppConfig& config);

    bool operator==(const ConnectionConfig& other) const = default;
};

// The demo country for a country code: "BR" (trimmed, any case) is Brazil, anything else
// Portugal.
TestCountry resolveTestCountry(const std::optional<QString>& code);
