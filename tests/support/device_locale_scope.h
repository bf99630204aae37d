#pragma once

#include <QString>
#include <optional>

#include "pos/models/locale/pos_locale_controller.h"

namespace TestSupport {

// Runs the interface as on a device set to a language (Portuguese of Portugal unless told)
// while it lives; afterwards the interface follows the real device again.
class DeviceLocaleScope {
public:
    explicit DeviceLocaleScope(LocaleId locale = LocaleId(QStringLiteral("pt"), {}, QStringLiteral("PT"))) {
        PosLocaleController::setDeviceLocale(std::move(locale));
        PosLocaleController::followDevice();
    }
    ~DeviceLocaleScope() {
        PosLocaleController::setDeviceLocale(std::nullopt);
        PosLocaleController::followDevice();
    }

    DeviceLocaleScope(const DeviceLocaleScope&) = delete;
    DeviceLocaleScope& operator=(const DeviceLocaleScope&) = delete;
};

}  // namespace TestSupport
