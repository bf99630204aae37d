/*
 * Turns the device configuration into JSON text and back around one preferences entry: load passes
 * the stored text to decode, and save overwrites the entry.
 */
#include "pos/services/config/config_service.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <exception>

#include "pos/services/config/preferences_store.h"
#include "services/base/norvane_log.h"

namespace {

std::optional<AppConfig> decode(const QString& text) {
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A JSON array parses without error but is no record, so it reads as none too.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    // Well-formed JSON can still be refused by fromJson; the failure is logged and reads as none.
    try {
        return AppConfig::fromJson(document.object());
    } catch (const std::exception&) {
        qCWarning(lcConfig).noquote() << "stored configuration not read:" << NorvaneLog::currentFailure();
        return std::nullopt;
    }
}

}  // namespace

QCoro::Task<std::optional<AppConfig>> ConfigService::load() {
    const std::optional<QString> stored = PreferencesStore::text(key);
    co_return stored ? decode(*stored) : std::nullopt;
}

QCoro::Task<void> ConfigService::save(AppConfig config) {
    PreferencesStore::setText(key, QString::fromUtf8(config.toJsonText()));
    co_return;
}
