/*
 * Converts between the address list of the device configuration record and the login's connection
 * list. Loading takes the record when there is one; otherwise it reads the older preferences text
 * and saves that list into a new record before returning it, so the next load finds the record.
 * Saving loads the record again and changes a copy of it, so settings the login does not handle
 * are carried over.
 */
#include "models/connection_config.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include "pos/models/api_configuration.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/preferences_store.h"
#include "services/base/format_exception.h"
#include "services/base/norvane_config.h"
#include "services/base/norvane_log.h"

namespace {

// A missing key gives an undefined value, which is not a string, so an absent field, a null and a
// number are all refused alike. An empty text is accepted.
QString requiredText(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        throw FormatException(
            QStringLiteral("Ligação guardada inválida: o campo \"%1\" não é um texto.").arg(key));
    }
    return value.toString();
}

// The older list: none when it has no connections; FormatException when it is not JSON
// or holds a value of the wrong kind.
std::optional<ConnectionConfig> readLegacy(const QString& text) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        throw FormatException(
            QStringLiteral("Lista de ligações guardada inválida: %1.").arg(error.errorString()));
    }
    if (!document.isObject()) {
        throw FormatException(QStringLiteral("Lista de ligações guardada inválida: não é um objeto."));
    }
    const QJsonObject object = document.object();
    const QJsonValue list = object.value(QStringLiteral("connections"));
    if (!list.isArray()) {
        throw FormatException(QStringLiteral("Lista de ligações guardada inválida: faltam as ligações."));
    }
    ConnectionConfig config;
    for (const QJsonValue& element : list.toArray()) {
        if (!element.isObject()) {
            throw FormatException(QStringLiteral("Lista de ligações guardada inválida: ligação ilegível."));
        }
        // One bad entry throws out of the loop, so the older list is read whole or not at all.
        config.connections.append(ApiConnection::fromJson(element.toObject()));
    }
    // This comes before activeId is required: an object holding only an empty "connections" array
    // means no list, not a format error.
    if (config.connections.isEmpty()) {
        return std::nullopt;
    }
    config.activeId = requiredText(object, QStringLiteral("activeId"));
    config.testCountry = readTestCountry(object.value(QStringLiteral("testCountry")));
    return config;
}

// Takes the list by value because the coroutine suspends while the record loads, and a reference
// could outlive the caller's list.
QCoro::Task<void> saveConnections(ConnectionConfig connections) {
    // (g++ 12 may destroy the temporaries of a full expression that holds a co_await
    // twice: each co_await here awaits a named value and makes no temporaries.)
    const std::optional<AppConfig> stored = co_await ConfigService::load();
    // Without a record the changes are applied to a default AppConfig, which is how the first
    // record is made.
    const AppConfig config = stored ? *stored : AppConfig{};
    QList<ApiConfiguration> entries;
    entries.reserve(connections.connections.size());
    for (const ApiConnection& connection : connections.connections) {
        entries.append(ApiConfiguration{connection.id, connection.description, connection.server, true});
    }
    // active() still gives a server when activeId names no entry or the list is empty, so this
    // needs no check of its own.
    AppConfig updated =
        config.copyWith(connections.activeId, entries, connections.active().server, connections.testCountry);
    QCoro::Task<void> saving = ConfigService::save(std::move(updated));
    co_await std::move(saving);
}

}  // namespace

// The server field is kept as stored, so it is normalised here at each call and not when the entry
// is built.
QUrl ApiConnection::uri() const {
    return QUrl(QStringLiteral("https://%1/service.asmx")
                    .arg(ApiConfiguration::withoutUserQueryFragment(normalizeServer(server))));
}

// The server is written normalised while == compares it as stored, so a connection written and
// read back may differ from the original.
QJsonObject ApiConnection::toJson() const {
    return QJsonObject{{QStringLiteral("id"), id},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("server"), normalizeServer(server)}};
}

// Braced initialisers run from left to right, so when several fields are wrong the exception names
// the first of them.
ApiConnection ApiConnection::fromJson(const QJsonObject& object) {
    return ApiConnection{requiredText(object, QStringLiteral("id")),
                         requiredText(object, QStringLiteral("description")),
                         requiredText(object, QStringLiteral("server"))};
}

QString ApiConnection::normalizeServer(const QString& text) {
    return ApiConfiguration::normalizeServerUntrimmed(text);
}

// With entries "a" and "b" and activeId "x", the result is "a". If two entries share the id, the
// earlier one wins.
ApiConnection ConnectionConfig::active() const {
    for (const ApiConnection& connection : connections) {
        if (connection.id == activeId) {
            return connection;
        }
    }
    // first() needs a non-empty list; defaults() holds one connection, so an empty list still
    // gives a usable answer.
    return connections.isEmpty() ? defaults().connections.first() : connections.first();
}

// The id is not checked against the list; an unknown one makes active() fall back to the first
// entry.
ConnectionConfig ConnectionConfig::withActiveId(const QString& id) const {
    ConnectionConfig copy = *this;
    copy.activeId = id;
    return copy;
}

QCoro::Task<ConnectionConfig> ConnectionConfig::load() {
    const std::optional<AppConfig> config = co_await ConfigService::load();
    if (config) {
        co_return fromPos(*config);
    }
    const std::optional<QString> stored = PreferencesStore::text(legacyKey);
    if (!stored) {
        co_return defaults();
    }
    std::optional<ConnectionConfig> migrated;
    // A damaged older text must not stop the login, so only its format error is caught. Nothing is
    // saved in that case, and the text is tried again at each load until a record exists.
    try {
        migrated = readLegacy(*stored);
    } catch (const FormatException&) {
        qCWarning(lcConfig).noquote()
            << "stored connections not read, defaults used:" << NorvaneLog::currentFailure();
        migrated.reset();
    }
    if (!migrated) {
        co_return defaults();
    }
    // The list is returned only after the save has finished; a failure of the store is thrown to
    // the caller instead.
    QCoro::Task<void> saving = saveConnections(*migrated);
    co_await std::move(saving);
    co_return *migrated;
}

QCoro::Task<void> ConnectionConfig::save() const {
    // The list is copied into the coroutine, so a temporary list may be saved.
    return saveConnections(*this);
}

ConnectionConfig ConnectionConfig::defaults() {
    return ConnectionConfig{
        {ApiConnection{QStringLiteral("api_1"), QStringLiteral("POS"), NorvaneConfig::defaultHost()}},
        QStringLiteral("api_1"),
        TestCountry::automatic};
}

// Entries get their label and normalised server here, so the list can differ from the raw texts in
// the record.
ConnectionConfig ConnectionConfig::fromPos(const AppConfig& config) {
    ConnectionConfig result;
    for (const ApiConfiguration& entry : config.normalizedApiConfigurations()) {
        result.connections.append(ApiConnection{entry.id, entry.label(), entry.normalizedServer()});
    }
    result.activeId = config.activeApi().id;
    result.testCountry = config.testCountry;
    return result;
}

// A missing code gives Portugal, and " br " gives Brazil; the result is never automatic.
TestCountry resolveTestCountry(const std::optional<QString>& code) {
    return code && code->trimmed().toUpper() == u"BR" ? TestCountry::brazil : TestCountry::portugal;
}
