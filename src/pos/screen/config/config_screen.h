#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>

#include "pos/models/app_config.h"

class ConfigApiSection;
class ConfigDocumentOutputSection;
class ConfigLockedView;
class ConfigPrinterSection;
class ConfigSecuritySection;
class ConfigTerminalSection;
class ConfigUpdatesSection;
class ConfigVoiceSection;
class ConfigurationPinService;
class PosSpeechEngine;
class PosText;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;

// The device's settings page: back-office addresses, thermal printer, document output,
// voice and assistant, terminal kind, security (biometric entry, PIN lock) and updates, each
// a section widget of its own. It edits one configuration record and stores it only when
// the user presses the save button; the PIN and the language act at once. The page keeps
// the flow: it reads the record into the sections, locks itself behind the PIN, runs the PIN
// dialogs and writes what the sections hold. Its texts follow the language chosen on the
// page itself. The page that shows it closes it on closeRequested() and reads the
// configuration again.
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

private:
    void build();
    QWidget* buildForm();
    // A section as a card with its title in bold above its controls.
    QWidget* section(const QString& objectName, QLabel** title, QWidget* content);

    QCoro::Task<void> loadConfig();
    QCoro::Task<void> unlockConfiguration();
    QCoro::Task<void> setConfigurationPinEnabled(bool value);
    QCoro::Task<void> changeConfigurationPin();
    QCoro::Task<void> save();
    // The record the save writes, from the sections and what has no control here.
    AppConfig editedRecord() const;
    void showSnack(const QString& text);
    PosText strings() const;

    void onApplicationStateChanged(Qt::ApplicationState state);
    void requestClose();

    // Shows the view the state calls for, the PIN's state and the save button.
    void refresh();
    void retranslate();

    // The record as read (the defaults when nothing is stored): the settings that have no
    // control here (assistant mode, scale) are written back as they came.
    AppConfig m_loaded;
    std::unique_ptr<ConfigurationPinService> m_pinService;
    bool m_loading = true;
    bool m_pinEnabled = false;
    bool m_unlocked = false;
    bool m_pinBusy = false;
    bool m_saving = false;
    QString m_lastSnack;

    // Views.
    QStackedWidget* m_views = nullptr;
    QWidget* m_loadingView = nullptr;
    ConfigLockedView* m_lockedView = nullptr;
    QScrollArea* m_formView = nullptr;

    // Form: the title, the sections in their cards, the save button.
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_apiSectionTitle = nullptr;
    ConfigApiSection* m_api = nullptr;
    QLabel* m_printerSectionTitle = nullptr;
    ConfigPrinterSection* m_printer = nullptr;
    QLabel* m_documentSectionTitle = nullptr;
    ConfigDocumentOutputSection* m_documentOutput = nullptr;
    QLabel* m_voiceSectionTitle = nullptr;
    ConfigVoiceSection* m_voice = nullptr;
    QLabel* m_terminalSectionTitle = nullptr;
    ConfigTerminalSection* m_terminal = nullptr;
    QLabel* m_securitySectionTitle = nullptr;
    ConfigSecuritySection* m_security = nullptr;
    QLabel* m_updatesSectionTitle = nullptr;
    ConfigUpdatesSection* m_updates = nullptr;
    QPushButton* m_saveButton = nullptr;

    QLabel* m_snack = nullptr;
    QTimer* m_snackTimer = nullptr;
};
