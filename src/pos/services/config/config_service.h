#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "pos/models/app_config.h"

// Reads and writes the device configuration record, JSON text under "app_config" in the
// preferences store. A missing or damaged record reads as none; a failure of the store
// itself (PreferencesStoreError) reaches the caller. Nothing is cached: every load reads
// the store again, and the last save wins.
class ConfigService {
public:
    static inline const QString key = QStringLiteral("app_config");

    static QCoro::Task<std::optional<AppConfig>> load();
    static QCoro::Task<void> save(AppConfig config);

private:
    ConfigService() = delete;
};
