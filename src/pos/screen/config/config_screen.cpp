/*
 * Runs the settings page as a small state machine over three stacked views: loading, locked and
 * form. Control starts in the constructor, which builds the widgets and then starts loadConfig()
 * from the event loop; this fills the sections from the stored record and decides whether the PIN
 * locks the page. User actions start coroutines that set a busy flag, await a dialog or the store,
 * and end in refresh(), which derives the visible view and button states from the flags. Saving
 * goes the other way, from the sections through editedRecord() to ConfigService. After an await
 * the page may be gone, so a QPointer is tested before members are touched.
 */
#include "pos/screen/config/config_screen.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <utility>

#include "models/connection_config.h"
#include "pos/models/locale/pos_locale.h"
#include "pos/models/locale/pos_locale_controller.h"
#include "pos/screen/config/config_api_section.h"
#include "pos/screen/config/config_document_output_section.h"
#include "pos/screen/config/config_form.h"
#include "pos/screen/config/config_locked_view.h"
#include "pos/screen/config/config_printer_section.h"
#include "pos/screen/config/config_security_section.h"
#include "pos/screen/config/config_terminal_section.h"
#include "pos/screen/config/config_updates_section.h"
#include "pos/screen/config/config_voice_section.h"
#include "pos/screen/config/configuration_pin_dialog.h"
#include "pos/services/config/config_service.h"
#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/texts/pos_text.h"
#include "services/base/norvane_config.h"
#include "services/base/norvane_log.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_theme.h"

namespace {

// How long a snack bar stays.
constexpr int snackMilliseconds = 4000;

// No text of the configuration table says that a save failed.
const QString saveFailedText = QStringLiteral("Não foi possível guardar a configuração. Tente novamente.");
const QString loadFailedText = QStringLiteral("Não foi possível ler a configuração guardada.");
}  // namespace

ConfigScreen::ConfigScreen(QWidget* parent) : ConfigScreen(std::shared_ptr<PosSpeechEngine>{}, parent) {}

// The voice section is made before build() because buildForm() moves it into its card, and because
// strings() asks it for the language. The connections to the printer and security sections come
// after build(), which creates those two.
ConfigScreen::ConfigScreen(std::shared_ptr<PosSpeechEngine> engine, QWidget* parent)
    : QWidget(parent), m_pinService(std::make_unique<ConfigurationPinService>()) {
    setObjectName(QStringLiteral("configScreen"));
    m_voice = new ConfigVoiceSection(std::move(engine), this);
    m_voice->setObjectName(QStringLiteral("voiceSection"));
    build();

    // The code in the signal is ignored: retranslate() reads the language from the voice section
    // again through strings(). Nothing is stored at this point; that waits for save().
    connect(m_voice, &ConfigVoiceSection::languageChanged, this, [this](const QString&) { retranslate(); });
    connect(m_voice, &ConfigVoiceSection::message, this, &ConfigScreen::showSnack);
    // Signal connected to signal: the page passes the section's news on to its own listeners.
    connect(m_printer, &ConfigPrinterSection::pairedPrintersLoaded, this,
            &ConfigScreen::pairedPrintersLoaded);
    // The task that the coroutine returns is dropped here. A QCoro coroutine starts at once and
    // runs on without its task object, so its end is known only through pinOperationFinished().
    connect(m_security, &ConfigSecuritySection::pinLockRequested, this,
            [this](bool on) { setConfigurationPinEnabled(on); });
    connect(m_security, &ConfigSecuritySection::changePinRequested, this,
            [this] { changeConfigurationPin(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &ConfigScreen::onApplicationStateChanged);

    // m_loading is still true here, so this first pass sets the texts and leaves the loading view
    // in front.
    retranslate();
    // Started from the event loop, so that whoever made the page sees all its signals.
    QTimer::singleShot(0, this, [this] { loadConfig(); });
}

// Defaulted here and not in the header, where ConfigurationPinService is only forward declared:
// the unique_ptr needs the complete type to delete it.
ConfigScreen::~ConfigScreen() = default;

// The choice in the voice section is the single source of the page's language, so the section must
// exist before any text is asked for.
QString ConfigScreen::languageCode() const { return m_voice->selectedLanguageCode(); }

PosText ConfigScreen::strings() const { return PosText::fromCode(languageCode()); }

// The three views share one stack, of which refresh() shows one at a time. The snack bar lies
// below the stack in the outer layout, so a message can be seen whichever view is in front.
void ConfigScreen::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_views = new QStackedWidget(this);
    layout->addWidget(m_views, 1);

    m_loadingView = new QWidget(m_views);
    m_loadingView->setObjectName(QStringLiteral("loadingView"));
    auto* loadingLayout = new QVBoxLayout(m_loadingView);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new BusyIndicator(m_loadingView, 40), 0, Qt::AlignHCenter);
    loadingLayout->addStretch(1);
    m_views->addWidget(m_loadingView);

    m_lockedView = new ConfigLockedView(m_views);
    connect(m_lockedView, &ConfigLockedView::unlockRequested, this, [this] { unlockConfiguration(); });
    connect(m_lockedView, &ConfigLockedView::backRequested, this, &ConfigScreen::requestClose);
    m_views->addWidget(m_lockedView);

    m_formView = new QScrollArea(m_views);
    m_formView->setObjectName(QStringLiteral("formView"));
    // Lets the form follow the width of the scroll area, so that only the height needs scrolling
    // when there is room for the column.
    m_formView->setWidgetResizable(true);
    m_formView->setFrameShape(QFrame::NoFrame);
    m_formView->setWidget(buildForm());
    m_views->addWidget(m_formView);

    m_snack = new QLabel(this);
    m_snack->setObjectName(QStringLiteral("snackBar"));
    m_snack->setTextFormat(Qt::PlainText);
    m_snack->setWordWrap(true);
    m_snack->setStyleSheet(QStringLiteral("background: #323232; color: #FFFFFF; padding: 12px 16px;"));
    m_snack->hide();
    layout->addWidget(m_snack);

    m_snackTimer = new QTimer(this);
    // Single shot: the bar is hidden once per message, and showSnack() starts the timer again for
    // the next one.
    m_snackTimer->setSingleShot(true);
    m_snackTimer->setInterval(snackMilliseconds);
    connect(m_snackTimer, &QTimer::timeout, m_snack, &QWidget::hide);
}

// Wraps a section widget in a titled card and hands the title label back through the pointer, so
// that retranslate() can set its text later. The content must already have its parent, because the
// card is created under that same parent before it takes the content over. For "printer" the label
// is named "printerTitle".
QWidget* ConfigScreen::section(const QString& objectName, QLabel** title, QWidget* content) {
    auto* card = new QFrame(content->parentWidget());
    // The cards share this object name, so one style rule can reach them all; the "section"
    // property below tells them apart.
    card->setObjectName(QStringLiteral("configSection"));
    card->setProperty("section", objectName);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    *title = ConfigForm::label(card, objectName + QStringLiteral("Title"));
    (*title)->setProperty("role", QStringLiteral("sectionTitle"));
    layout->addWidget(*title);
    content->setParent(card);
    layout->addWidget(content);
    return card;
}

QWidget* ConfigScreen::buildForm() {
    // Made without a parent: build() passes it to QScrollArea::setWidget(), which takes ownership.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("configForm"));
    page->setStyleSheet(ConfigForm::styleSheet());
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(16, 20, 16, 24);

    auto* column = new QWidget(page);
    // The column grows to 680 pixels and no further. The stretches 1, 40 and 1 give it nearly all
    // the width until then, and afterwards share what is left. In a page 1000 wide, the margins
    // leave 968, the column takes 680 and each side gets 144.
    column->setMaximumWidth(680);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    outer->addStretch(1);
    outer->addWidget(column, 40, Qt::AlignTop);
    outer->addStretch(1);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_title = NorvaneTheme::heading(QString(), 1.6, column);
    m_title->setObjectName(QStringLiteral("configTitle"));
    layout->addWidget(m_title);
    m_subtitle = ConfigForm::help(column, QStringLiteral("configSubtitle"));
    layout->addWidget(m_subtitle);

    m_api = new ConfigApiSection(column);
    m_api->setObjectName(QStringLiteral("apiSettings"));
    layout->addWidget(section(QStringLiteral("apiSection"), &m_apiSectionTitle, m_api));
    m_printer = new ConfigPrinterSection(column);
    m_printer->setObjectName(QStringLiteral("printerSettings"));
    layout->addWidget(section(QStringLiteral("printer"), &m_printerSectionTitle, m_printer));
    m_documentOutput = new ConfigDocumentOutputSection(column);
    m_documentOutput->setObjectName(QStringLiteral("documentOutputSettings"));
    layout->addWidget(section(QStringLiteral("documentOutput"), &m_documentSectionTitle, m_documentOutput));
    // The one section that is not created here: the constructor made it with the speech engine,
    // and it only changes its parent.
    m_voice->setParent(column);
    layout->addWidget(section(QStringLiteral("voiceAi"), &m_voiceSectionTitle, m_voice));
    m_terminal = new ConfigTerminalSection(column);
    m_terminal->setObjectName(QStringLiteral("terminalSettings"));
    layout->addWidget(section(QStringLiteral("terminalSection"), &m_terminalSectionTitle, m_terminal));
    m_security = new ConfigSecuritySection(column);
    m_security->setObjectName(QStringLiteral("securitySettings"));
    layout->addWidget(section(QStringLiteral("security"), &m_securitySectionTitle, m_security));
    m_updates = new ConfigUpdatesSection(column);
    m_updates->setObjectName(QStringLiteral("updatesSettings"));
    layout->addWidget(section(QStringLiteral("updates"), &m_updatesSectionTitle, m_updates));

    m_saveButton = new QPushButton(column);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    layout->addWidget(m_saveButton);
    layout->addStretch(1);
    return page;
}

// Hands the texts of the current language to the title, the cards and each section. It has to run
// after build(), since it uses the labels and sections without testing them.
void ConfigScreen::retranslate() {
    const PosText texts = strings();
    const auto t = [&texts](const char* key) { return texts.config(QString::fromLatin1(key)); };

    m_lockedView->setTexts(texts);

    m_title->setText(t("title"));
    m_subtitle->setText(t("subtitle"));
    m_apiSectionTitle->setText(t("apiSection"));
    m_api->setTexts(texts);
    m_printerSectionTitle->setText(t("printer"));
    m_printer->setTexts(texts);
    m_documentSectionTitle->setText(t("documentOutput"));
    m_documentOutput->setTexts(texts);
    m_voiceSectionTitle->setText(t("voiceAi"));
    m_voice->setTexts(texts);
    m_terminalSectionTitle->setText(t("terminalSection"));
    m_terminal->setTexts(texts);
    m_securitySectionTitle->setText(t("security"));
    m_security->setTexts(texts);
    m_updatesSectionTitle->setText(t("updates"));
    m_updates->setTexts(texts);

    // The save button's text depends on both the language and m_saving, so refresh() sets it and
    // must follow a change of language.
    refresh();
}

// Derives what is shown from the flags alone, so code that changes m_loading, m_pinEnabled,
// m_unlocked, m_pinBusy or m_saving has to call it afterwards. The order of the tests matters:
// loading hides everything else, and the lock goes before the form. With m_pinEnabled true and
// m_unlocked false the locked view appears; with the PIN off, m_unlocked has no influence.
void ConfigScreen::refresh() {
    if (m_loading) {
        m_views->setCurrentWidget(m_loadingView);
    } else if (m_pinEnabled && !m_unlocked) {
        m_views->setCurrentWidget(m_lockedView);
    } else {
        m_views->setCurrentWidget(m_formView);
    }
    // Also puts the PIN switch back after a cancelled dialog, because the section is told the real
    // state and not the one the user asked for.
    m_security->setPinState(m_pinEnabled, m_pinBusy);
    m_saveButton->setText(
        strings().config(m_saving ? QStringLiteral("saving") : QStringLiteral("saveEnter")));
    m_saveButton->setEnabled(!m_saving);
}

void ConfigScreen::showSnack(const QString& text) {
    m_lastSnack = text;
    m_snack->setText(text);
    m_snack->show();
    // Starting a running timer begins its interval again. A second message that comes 3 seconds
    // after the first therefore stays until second 7 and is not cut off at second 4.
    m_snackTimer->start();
    emit snackShown(text);
}

void ConfigScreen::requestClose() { emit closeRequested(); }

// Each state other than active locks the page, not only the suspended one. Nothing happens when no
// PIN is set, when the page is already locked, or while loading, as loadConfig() sets the lock
// itself at its end.
void ConfigScreen::onApplicationStateChanged(Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive || !m_pinEnabled || m_loading || !m_unlocked) {
        return;
    }
    // Back from the background, the user meets the locked view; the edits stay.
    m_unlocked = false;
    refresh();
}

// Reads the record first, then the PIN state, and only then fills the sections and leaves the
// loading view. The two reads have their own handlers, so a record that cannot be read does not
// stop the PIN from being asked for.
QCoro::Task<void> ConfigScreen::loadConfig() {
    // The locals live in the coroutine's frame and outlast the page, while the members do not.
    // This pointer becomes null when the page is destroyed, so it must be tested after each
    // co_await before a member is used.
    QPointer<ConfigScreen> self(this);
    std::optional<AppConfig> stored;
    bool readFailed = false;
    try {
        QCoro::Task<std::optional<AppConfig>> reading = ConfigService::load();
        stored = co_await std::move(reading);
    } catch (...) {
        // stored stays empty here, as it is when no record exists, so the page falls back to the
        // same defaults. The flag keeps the two cases apart and later brings up the message.
        readFailed = true;
    }
    if (!self) {
        co_return;
    }

    bool pinEnabled = true;
    try {
        QCoro::Task<bool> asking = m_pinService->isEnabled();
        pinEnabled = co_await std::move(asking);
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "configuration PIN state not read, the PIN taken as set:" << NorvaneLog::currentFailure();
        // A PIN that cannot be read counts as set.
        pinEnabled = true;
    }
    if (!self) {
        co_return;
    }

    try {
        // With no record, the address list starts with one entry on the default host, which is
        // also the active one, and the test country comes from the device's locale. m_loaded keeps
        // its default values, and the sections not named here keep their own initial state.
        if (!stored) {
            m_api->setValues(
                {.apis = {ApiConfiguration{QStringLiteral("api_1"), QStringLiteral("POS"),
                                           NorvaneConfig::defaultHost(), true}},
                 .activeApiId = QStringLiteral("api_1"),
                 .testCountry = resolveTestCountry(PosLocaleController::deviceLocale().country)});
            m_voice->setValues(ConfigVoiceValues{});
        } else {
            const AppConfig& config = *stored;
            // Kept because editedRecord() takes from it the settings that no section holds.
            m_loaded = config;
            m_api->setValues({.apis = config.normalizedApiConfigurations(),
                              .activeApiId = config.activeApi().id,
                              .testCountry = config.testCountry});
            m_printer->setValues({.type = config.printerType,
                                  .paperSize = config.printerPaperSize,
                                  .bluetoothPrinterMac = config.bluetoothPrinterMac,
                                  .ip = config.printerIp.value_or(QString())});
            m_documentOutput->setValues({.softwareCertificateNumber = config.softwareCertificateNumber,
                                         .ticketClosingLine = config.ticketClosingLine,
                                         .documentClosingLine = config.documentClosingLine,
                                         .documentEmailFooter = config.documentEmailFooter});
            ConfigVoiceValues voice;
            voice.aiModelProfile = config.aiModelProfile;
            // The stored code goes through both normalising steps, the inner one first, before it
            // reaches the voice section, whose selection then sets the language of the page.
            voice.languageCode = PosLocaleCatalog::normalizeVisibleConfiguredCode(
                PosLocaleCatalog::normalizeConfiguredCode(config.speechLocale));
            voice.aiResource = config.aiResource;
            voice.inputMode = config.inputMode;
            voice.responseMode = config.responseMode;
            voice.ttsVoiceName = config.ttsVoiceName;
            voice.ttsVoiceLocale = config.ttsVoiceLocale;
            m_voice->setValues(voice);
            m_terminal->setTerminal(config.terminal);
            m_security->setBiometricLogin(config.allowBiometricLogin, config.biometricLoginMode);
            m_updates->setShowUpdates(config.showUpdates);
        }

        // The three flags are set together, before retranslate() ends in refresh() and picks the
        // view. With a PIN, m_unlocked becomes false and the locked view comes up; without one it
        // becomes true and the form appears.
        m_pinEnabled = pinEnabled;
        m_unlocked = !pinEnabled;
        m_loading = false;
        retranslate();
        // Shown after retranslate(), so the message meets the page in its final view and not the
        // busy indicator.
        if (readFailed) {
            showSnack(loadFailedText);
        }

        if (m_pinEnabled) {
            // The dialog is opened from the event loop, after the locked view has been put in
            // front. The flags are tested again because they may have changed before the call
            // runs.
            QTimer::singleShot(0, this, [this] {
                if (m_pinEnabled && !m_unlocked) {
                    unlockConfiguration();
                }
            });
        }

        // Loading the voices comes after the view has changed, so a slow speech engine does not
        // hold the page back. It does delay loaded(), which is sent only after this await.
        QCoro::Task<void> voices = m_voice->loadVoices();
        co_await std::move(voices);
        if (!self) {
            co_return;
        }
        // Asks for the paired devices only when the chosen printer needs them. The result is not
        // awaited and is announced by pairedPrintersLoaded(), possibly after loaded().
        if (m_printer->values().type == PrinterType::bluetooth) {
            m_printer->loadPairedPrinters();
        }
    } catch (...) {
        qCWarning(lcConfig).noquote() << "configuration not shown:" << NorvaneLog::currentFailure();
        if (!self) {
            co_return;
        }
        m_loading = false;
        refresh();
    }
    // Reached after a caught failure too, so that whoever waits for the end of loading is not left
    // waiting.
    emit loaded();
}

// Called both by loadConfig() and by the button of the locked view. The test of m_pinBusy keeps
// the second call from opening another dialog over the first. A PIN that is not confirmed leaves
// m_unlocked false, so refresh() keeps the locked view and the user can try again.
QCoro::Task<void> ConfigScreen::unlockConfiguration() {
    if (!m_pinEnabled || m_unlocked || m_pinBusy) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    m_pinBusy = true;
    try {
        QCoro::Task<bool> asking = ConfigurationPinDialog::verify(this, *m_pinService, strings());
        const bool valid = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (valid) {
            m_unlocked = true;
        }
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "configuration unlock ended by a failure:" << NorvaneLog::currentFailure();
        if (!self) {
            co_return;
        }
    }
    m_pinBusy = false;
    refresh();
    emit pinOperationFinished();
}

// Switching on creates a PIN; switching off first asks for the present one. The flags follow the
// outcome and not the wish: if the user switches off and cancels, valid is false, m_pinEnabled
// stays true and the last refresh() turns the switch back on.
QCoro::Task<void> ConfigScreen::setConfigurationPinEnabled(bool value) {
    if (m_pinBusy) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    m_pinBusy = true;
    // Tells the security section that a PIN operation is running before the dialog opens.
    refresh();
    bool storeFailed = false;
    try {
        if (value) {
            QCoro::Task<bool> creating = ConfigurationPinDialog::create(this, *m_pinService, strings());
            const bool created = co_await std::move(creating);
            if (!self) {
                co_return;
            }
            // A cancelled creation gives false, so the PIN stays off.
            m_pinEnabled = created;
        } else {
            QCoro::Task<bool> asking = ConfigurationPinDialog::verify(this, *m_pinService, strings());
            const bool valid = co_await std::move(asking);
            if (!self) {
                co_return;
            }
            if (valid) {
                QCoro::Task<void> disabling = m_pinService->disable();
                co_await std::move(disabling);
                if (!self) {
                    co_return;
                }
            }
            // When valid is true this line is reached only after disable() has returned without an
            // exception, so the flag does not run ahead of the store.
            m_pinEnabled = !valid;
        }
        // The request comes from the open form. Were m_unlocked false once a new PIN is set,
        // refresh() would lock the user out of the page they are working on.
        m_unlocked = true;
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "configuration PIN not switched, its stored state shown:" << NorvaneLog::currentFailure();
        // C++ does not allow co_await inside a catch handler, so the failure is only noted here
        // and the store is asked again below.
        storeFailed = true;
    }
    // Needed after the handler as well: an exception can arrive from an await during which the
    // page was destroyed. Until here the handler has used no member.
    if (!self) {
        co_return;
    }
    if (storeFailed) {
        // The store failed part way: show what it holds now.
        bool enabled = true;
        try {
            QCoro::Task<bool> asking = m_pinService->isEnabled();
            enabled = co_await std::move(asking);
        } catch (...) {
            qCWarning(lcConfig).noquote()
                << "configuration PIN state not read, the PIN taken as set:" << NorvaneLog::currentFailure();
            enabled = true;
        }
        if (!self) {
            co_return;
        }
        m_pinEnabled = enabled;
        m_unlocked = true;
    }
    m_pinBusy = false;
    refresh();
    emit pinOperationFinished();
}

// Asks for the present PIN and then for a new one. Neither m_pinEnabled nor m_unlocked changes,
// since a PIN is set before and after, whatever the user does in the dialogs.
QCoro::Task<void> ConfigScreen::changeConfigurationPin() {
    if (m_pinBusy || !m_pinEnabled) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    m_pinBusy = true;
    refresh();
    try {
        QCoro::Task<bool> asking = ConfigurationPinDialog::verify(this, *m_pinService, strings());
        const bool valid = co_await std::move(asking);
        if (!self) {
            co_return;
        }
        if (valid) {
            // Cancelling the new PIN keeps the old one.
            QCoro::Task<bool> creating = ConfigurationPinDialog::create(this, *m_pinService, strings());
            // The result is not needed: whether a new PIN was made or the dialog was cancelled,
            // the flags stay as they are.
            co_await std::move(creating);
            if (!self) {
                co_return;
            }
        }
    } catch (...) {
        qCWarning(lcConfig).noquote()
            << "configuration PIN change ended by a failure:" << NorvaneLog::currentFailure();
        if (!self) {
            co_return;
        }
    }
    m_pinBusy = false;
    refresh();
    emit pinOperationFinished();
}

// Starts from a default AppConfig and not from m_loaded. A field added to AppConfig must therefore
// be copied here too, from a section or from m_loaded, or each save will set it back to its
// default.
AppConfig ConfigScreen::editedRecord() const {
    const ConfigApiValues api = m_api->values();
    const ApiConfiguration active = api.activeApi();
    const ConfigPrinterValues printer = m_printer->values();
    const ConfigDocumentOutputValues documents = m_documentOutput->values();
    const ConfigVoiceValues voice = m_voice->values();

    AppConfig record;
    // The active address is written twice: here as server and HTTPS flag, and below as an entry of
    // the list that activeApiId points to. Both come from the same object, so they agree.
    record.server = active.server;
    record.useHttps = active.useHttps;
    record.showUpdates = m_updates->showUpdates();
    record.allowBiometricLogin = m_security->allowBiometricLogin();
    record.biometricLoginMode = m_security->biometricLoginMode();
    record.testCountry = api.testCountry;
    record.apiConfigurations = api.apis;
    record.activeApiId = active.id;
    record.printerType = printer.type;
    record.printerPaperSize = printer.paperSize;
    record.bluetoothPrinterName = m_printer->chosenPrinterName();
    record.bluetoothPrinterMac = printer.bluetoothPrinterMac;
    record.printerIp = printer.ip;
    record.terminal = m_terminal->terminal();
    record.aiMode = m_loaded.aiMode;
    record.aiModelProfile = voice.aiModelProfile;
    // The same source as languageCode(), so the language stored is the one the page is shown in.
    record.speechLocale = m_voice->selectedLanguageCode();
    record.aiResource = voice.aiResource;
    record.inputMode = voice.inputMode;
    record.responseMode = voice.responseMode;
    record.ttsVoiceName = voice.ttsVoiceName;
    record.ttsVoiceLocale = voice.ttsVoiceLocale;
    // Spaces around the port name are dropped on the way back: " COM3 " is stored as "COM3".
    record.scaleComPort = m_loaded.scaleComPort.trimmed();
    record.scaleBaudRate = m_loaded.scaleBaudRate;
    record.scaleParity = m_loaded.scaleParity;
    record.scaleProtocol = m_loaded.scaleProtocol;
    record.softwareCertificateNumber = documents.softwareCertificateNumber;
    record.ticketClosingLine = documents.ticketClosingLine;
    record.documentClosingLine = documents.documentClosingLine;
    record.documentEmailFooter = documents.documentEmailFooter;
    return record;
}

// Checks, builds, writes, then asks to be closed. While the page exists, each way out after the
// first guard sends saveFinished() once; a call during a running save returns without a signal.
QCoro::Task<void> ConfigScreen::save() {
    if (m_saving) {
        co_return;
    }
    QPointer<ConfigScreen> self(this);
    try {
        // The address section judges its own fields, so no snack is shown here. This comes before
        // editedRecord(), which reads the same fields.
        if (!m_api->validate()) {
            emit saveFinished(false);
            co_return;
        }
        AppConfig record = editedRecord();
        if (!record.isComplete()) {
            showSnack(strings().config(QStringLiteral("requiredConfig")));
            emit saveFinished(false);
            co_return;
        }

        // Set only after both checks have passed, so the early returns above have no flag to put
        // back.
        m_saving = true;
        refresh();
        // Copied out because the record is moved into the save on the next line, while the
        // language is still needed after the write.
        const QString language = record.speechLocale;
        QCoro::Task<void> writing = ConfigService::save(std::move(record));
        co_await std::move(writing);
        // The stored language applies at once, also when the screen has closed meanwhile.
        PosLocaleController::useConfiguredCode(language);
        if (!self) {
            co_return;
        }
        m_saving = false;
        refresh();
        emit saveFinished(true);
        // Only asks for closing, and after saveFinished(true), so listeners learn the result
        // first.
        requestClose();
    } catch (...) {
        // The record was not written: the user may try again.
        if (!self) {
            co_return;
        }
        m_saving = false;
        refresh();
        showSnack(saveFailedText);
        emit saveFinished(false);
    }
}
