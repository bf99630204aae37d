#pragma once

#include <QObject>
#include <QString>
#include <optional>

#include "pos/models/locale/locale_id.h"

// The language state of the whole program, in memory only: the locale the interface
// runs in (none: the device's) and the catalogue code chosen for the texts (none: the
// texts follow the locale). The application and every text accessor follow it.
class PosLocaleController : public QObject {
    Q_OBJECT

public:
    static PosLocaleController* instance();

    static std::optional<LocaleId> current();
    static std::optional<QString> configuredCode();

    // Resolves the code through the catalogue and applies its locale and code (the
    // locale first, so listeners of the locale see it before the code changes).
    static void useConfiguredCode(const QString& code);
    // The language code of a login's access row: "PT", "BR", "GB" and "US" name their
    // regional forms, other codes go through the catalogue, unknown ones give "en-GB".
    static void useAccessLanguageCode(const QString& code);
    // Back to the device locale and no configured code.
    static void followDevice();

    // The locale of the device: the system locale unless a test has set one.
    static LocaleId deviceLocale();
    static void setDeviceLocale(std::optional<LocaleId> locale);
    // The locale the interface runs in: current(), else the device's.
    static LocaleId effectiveLocale();

signals:
    void currentChanged();
    void configuredCodeChanged();

private:
    PosLocaleController() = default;
    void setCurrent(std::optional<LocaleId> locale);
    void setConfiguredCode(std::optional<QString> code);

    std::optional<LocaleId> m_current;
    std::optional<QString> m_configuredCode;
    std::optional<LocaleId> m_deviceLocale;
};
