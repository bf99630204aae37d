#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

#include "pos/models/api_configuration.h"
#include "pos/models/app_config_enums.h"

class ConfigVoiceSection;
class ConfigurationPinService;
class PosSpeechEngine;
class PosText;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;

// The device's settings page: back-office addresses, thermal printer, voice and assistant,
// terminal kind, security (biometric entry, PIN lock) and updates. It edits one
// configuration record and stores it only when the user presses the save button; the PIN
// and the language act at once. Its texts follow the language chosen on the page itself.
// The page that shows it closes it on closeRequested() and reads the configuration again.
class ConfigScreen : public QWidget {
    Q_OBJECT

public:
    explicit ConfigScreen(QWidget* parent = nullptr);
    // With the speech engine the voice section uses (tests pass a fake one).
    explicit ConfigScreen(std::shared_ptr<PosSpeechEngine> engine, QWidget* parent = nullptr);
    ~ConfigScreen() override;

    bool isLoading() const { return m_loading; }
    bool isPinEnabled() const { return m_pinEnabled; }
    bool isUnlocked() const { return m_unlocked; }
    bool isSaving() const { return m_saving; }
    bool isPinBusy() const { return m_pinBusy; }
    // The language the page's texts are in.
    QString languageCode() const;
    // The text of the snack bar shown last (empty before the first one).
    QString lastSnackText() const { return m_lastSnack; }

signals:
    // The page wants to be closed: after a save, or from the locked view's back button.
    void closeRequested();
    // The stored configuration has been read and the page shows it (or its locked view).
    void loaded();
    // A PIN operation (unlock, switch, change) has ended.
    void pinOperationFinished();
    // A save has ended, successfully or not.
    void saveFinished(bool saved);
    // The list of paired Bluetooth printers has been read again (it may be empty).
    void pairedPrintersLoaded();
    void snackShown(const QString& text);

protected:
    void changeEvent(QEvent* event) override;

private:
    void build();
    QWidget* buildForm();
    QWidget* buildLockedView();
    QWidget* section(const QString& objectName, QLabel** title, QWidget* content);

    QCoro::Task<void> loadConfig();
    // Lists the printers paired with this computer's Bluetooth into the picker.
    QCoro::Task<void> loadPairedPrinters();
    QCoro::Task<void> unlockConfiguration();
    QCoro::Task<void> setConfigurationPinEnabled(bool value);
    QCoro::Task<void> changeConfigurationPin();
    QCoro::Task<void> save();
    void showSnack(const QString& text);
    PosText strings() const;

    void onApplicationStateChanged(Qt::ApplicationState state);
    void requestClose();

    // Refresh of the shown view and of every control from the state.
    void refresh();
    void retranslate();
    void refreshPrinter();
    void refreshSecurity();
    bool validateForm();

    // The back-office address list (in config_screen_addresses.cpp).
    QList<ApiConfiguration> updatedApiConfigurations() const;
    void selectApi(const QString& id, bool rebuild = true, bool preserveCurrent = true);
    // Makes the entry the selected one and shows it in the two fields.
    void showApi(const ApiConfiguration& entry);
    void addApi();
    void deleteApi(const QString& id);
    std::optional<QString> validateDescription(const QString& text) const;
    std::optional<QString> validateServer(const QString& text) const;
    QString apiPreview() const;
    QWidget* buildAddressEditor();
    void refreshAddresses();
    void retranslateAddresses();

    // State.
    QList<ApiConfiguration> m_apis;
    std::optional<QString> m_selectedApiId;
    PrinterType m_printerType = PrinterType::bluetooth;
    PrinterPaperSize m_paperSize = PrinterPaperSize::mm58;
    std::optional<QString> m_bluetoothPrinterMac;
    QList<std::pair<QString, QString>> m_pairedPrinters;  // name, MAC address
    bool m_loadingPrinters = false;
    int m_printerListRequest = 0;
    QString m_printerListKey;  // text key of the note under the picker; empty: none
    PosTerminal m_terminal = PosTerminal::restaurante;
    bool m_showUpdates = true;
    bool m_allowBiometricLogin = true;
    BiometricLoginMode m_biometricMode = BiometricLoginMode::button;
    TestCountry m_testCountry = TestCountry::automatic;
    AiMode m_aiMode = AiMode::app7;
    ScaleParity m_scaleParity = ScaleParity::none;
    ScaleProtocol m_scaleProtocol = ScaleProtocol::genericAsciiStable;
    QString m_scaleComPort;
    QString m_scaleBaudRate = QStringLiteral("9600");
    std::unique_ptr<ConfigurationPinService> m_pinService;
    bool m_loading = true;
    bool m_pinEnabled = false;
    bool m_unlocked = false;
    bool m_pinBusy = false;
    bool m_saving = false;
    bool m_updating = false;  // controls are being set from the state
    QString m_lastSnack;

    // Views.
    QStackedWidget* m_views = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_lockedView = nullptr;
    QScrollArea* m_formView = nullptr;

    // Locked view.
    QLabel* m_lockedTitle = nullptr;
    QLabel* m_lockedHelp = nullptr;
    QPushButton* m_unlockButton = nullptr;
    QPushButton* m_lockedBack = nullptr;

    // Form.
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_apiSectionTitle = nullptr;
    QLabel* m_savedApis = nullptr;
    QLabel* m_singleApiNote = nullptr;
    QLabel* m_activeApiLabel = nullptr;
    QComboBox* m_activeApi = nullptr;
    QPushButton* m_addApi = nullptr;
    QToolButton* m_deleteApi = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_descriptionCounter = nullptr;
    QLabel* m_descriptionError = nullptr;
    QLabel* m_serverLabel = nullptr;
    QLineEdit* m_server = nullptr;
    QLabel* m_serverError = nullptr;
    QCheckBox* m_useHttps = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_testCountryLabel = nullptr;
    QComboBox* m_testCountryBox = nullptr;
    QLabel* m_testCountryHelp = nullptr;

    QLabel* m_printerSectionTitle = nullptr;
    QButtonGroup* m_printerKind = nullptr;
    QButtonGroup* m_paperWidth = nullptr;
    QWidget* m_bluetoothPicker = nullptr;
    QLabel* m_pairedPrinterLabel = nullptr;
    QComboBox* m_pairedPrinter = nullptr;
    QPushButton* m_refreshPrinters = nullptr;
    QWidget* m_printerListBusy = nullptr;
    QWidget* m_ipPicker = nullptr;
    QLabel* m_printerIpLabel = nullptr;
    QLineEdit* m_printerIp = nullptr;
    QLabel* m_printerListNote = nullptr;

    // Document output; the fields hold the values until the save.
    QLabel* m_documentSectionTitle = nullptr;
    QLabel* m_certificateLabel = nullptr;
    QLineEdit* m_certificate = nullptr;
    QLabel* m_ticketClosingLabel = nullptr;
    QLineEdit* m_ticketClosing = nullptr;
    QLabel* m_documentClosingLabel = nullptr;
    QLineEdit* m_documentClosing = nullptr;
    QLabel* m_emailFooterLabel = nullptr;
    QPlainTextEdit* m_emailFooter = nullptr;
    QLabel* m_emailFooterHelp = nullptr;

    QLabel* m_voiceSectionTitle = nullptr;
    ConfigVoiceSection* m_voice = nullptr;

    QLabel* m_terminalSectionTitle = nullptr;
    QLabel* m_terminalLabel = nullptr;
    QComboBox* m_terminalBox = nullptr;

    QLabel* m_securitySectionTitle = nullptr;
    QCheckBox* m_biometric = nullptr;
    QLabel* m_biometricHelp = nullptr;
    QWidget* m_biometricModeRow = nullptr;
    QLabel* m_biometricModeLabel = nullptr;
    QComboBox* m_biometricModeBox = nullptr;
    QCheckBox* m_protect = nullptr;
    QLabel* m_protectHelp = nullptr;
    QPushButton* m_changePin = nullptr;

    QLabel* m_updatesSectionTitle = nullptr;
    QCheckBox* m_showUpdatesBox = nullptr;
    QLabel* m_updatesHelp = nullptr;

    QPushButton* m_saveButton = nullptr;
    QLabel* m_snack = nullptr;
    QTimer* m_snackTimer = nullptr;
};
