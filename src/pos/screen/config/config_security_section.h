#pragma once

#include <QWidget>

#include "pos/models/app_config_enums.h"
#include "pos/services/texts/pos_text.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

// The "Segurança" section of the configuration screen: biometric entry and how it starts,
// then the PIN lock of the configuration with its change button. The biometric choices are
// values the save stores; the PIN switch and button only ask the screen, which runs the PIN
// dialogs and tells the section the PIN's state.
class ConfigSecuritySection : public QWidget {
    Q_OBJECT

public:
    explicit ConfigSecuritySection(QWidget* parent = nullptr);

    void setBiometricLogin(bool allowed, BiometricLoginMode mode);
    bool allowBiometricLogin() const { return m_allowBiometricLogin; }
    BiometricLoginMode biometricLoginMode() const { return m_biometricMode; }

    // The switch shows whether the PIN is set; while a PIN operation is busy the switch and
    // the change button are disabled.
    void setPinState(bool enabled, bool busy);

    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

signals:
    // The user turned the PIN switch on (true) or off; the switch keeps showing the PIN's
    // state until setPinState says otherwise.
    void pinLockRequested(bool on);
    void changePinRequested();

private:
    // Shows the state in every control.
    void refresh();

    PosText m_texts;
    bool m_allowBiometricLogin = true;
    BiometricLoginMode m_biometricMode = BiometricLoginMode::button;
    bool m_pinEnabled = false;
    bool m_pinBusy = false;

    QCheckBox* m_biometric = nullptr;
    QLabel* m_biometricHelp = nullptr;
    QWidget* m_biometricModeRow = nullptr;
    QLabel* m_biometricModeLabel = nullptr;
    QComboBox* m_biometricModeBox = nullptr;
    QCheckBox* m_protect = nullptr;
    QLabel* m_protectHelp = nullptr;
    QPushButton* m_changePin = nullptr;
};
