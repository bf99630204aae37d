#pragma once

#include <QCoro/QCoroTask>

class ConfigurationPinService;
class PosText;
class QWidget;

// The two modal PIN dialogs of the configuration screen. Both take their texts from the
// accessor the caller passes (the language chosen on the screen) and cannot be closed by
// a click outside them.
class ConfigurationPinDialog {
public:
    // True only when the dialog closed after a valid PIN.
    static QCoro::Task<bool> verify(QWidget* parent, ConfigurationPinService& service, PosText texts);
    // True only when a new PIN was stored.
    static QCoro::Task<bool> create(QWidget* parent, ConfigurationPinService& service, PosText texts);

private:
    ConfigurationPinDialog() = delete;
};
