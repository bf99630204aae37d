#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <memory>
#include <optional>
#include <utility>

#include "pos/models/app_config_enums.h"
#include "pos/services/texts/pos_text.h"

class PosSpeechEngine;
class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The values of the voice and assistant section, as the configuration record holds them.
struct ConfigVoiceValues {
    AiModelProfile aiModelProfile = AiModelProfile::rapido;
    QString languageCode = QStringLiteral("pt-PT");
    AiResource aiResource = AiResource::googleSpeech;
    VoiceInputMode inputMode = VoiceInputMode::button;
    ResponseMode responseMode = ResponseMode::voiceAndText;
    std::optional<QString> ttsVoiceName;
    std::optional<QString> ttsVoiceLocale;
};

// The "Voz e IA" section of the configuration screen: speech resource, input and response
// modes, language and accent, reading voice with a spoken preview, model profile. It owns
// the speech engine and stops it when destroyed. A language change is applied to the whole
// application at once and announced with languageChanged, so the screen can follow.
class ConfigVoiceSection : public QWidget {
    Q_OBJECT

public:
    // Without an engine the section makes the platform's ("speechd").
    explicit ConfigVoiceSection(std::shared_ptr<PosSpeechEngine> engine = {}, QWidget* parent = nullptr);
    ~ConfigVoiceSection() override;

    // The loaded values (chosen, not effective); does not apply the language.
    void setValues(const ConfigVoiceValues& values);
    // What the save stores: the effective resource and input mode, the rest as chosen.
    ConfigVoiceValues values() const;
    QString selectedLanguageCode() const;

    // Fills the voice list for the selected language.
    QCoro::Task<void> loadVoices(bool clearSelection = false);
    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

signals:
    void languageChanged(const QString& code);
    // A short message for the screen's snack bar ("voiceError", "voiceTimeout",
    // "voicesTimeout").
    void message(const QString& text);

private:
    // A voice as the engine reported it, trimmed.
    struct VoiceOption {
        QString name;
        QString locale;
        // locale + "::" + name
        QString id() const;
    };

    // The resource and input mode the save stores, and whether a reading voice applies.
    AiResource effectiveAiResource() const;
    VoiceInputMode effectiveInputMode() const;
    bool voiceReadingEnabled() const;
    // The id of the chosen voice when the list holds it, else the empty text.
    QString selectedVoiceId() const;

    // The engine's voices for the speech code, kept when `generation` is still the latest.
    QCoro::Task<void> listVoices(int generation, QString speech);
    void selectVoice(const QString& value);
    // The spoken sample, given up (with a message) when it has not ended within its limit.
    QCoro::Task<void> previewVoice();
    // The steps of one preview; they stop once `preview` is no longer the latest one.
    QCoro::Task<void> speakSample(int preview);
    // The sentence the preview speaks for a speech code.
    static QString voiceSample(const QString& code);
    // The voices of `answer` for the speech code: those of its region when there are any,
    // else those of its language, by name.
    static QList<VoiceOption> voicesFor(const QVariantList& answer, const QString& speechCode);

    void chooseLanguage(const QString& code);
    void chooseResponseMode(ResponseMode mode);
    void chooseResource(AiResource resource);
    void chooseInputMode(VoiceInputMode mode);
    void chooseModelProfile(AiModelProfile profile);

    QButtonGroup* addSegments(const QString& name, const QList<std::pair<int, QString>>& segments);
    void fillLanguages();
    void fillVoices();
    // Shows the state in every control.
    void refresh();

    std::shared_ptr<PosSpeechEngine> m_engine;
    PosText m_texts;

    AiModelProfile m_aiModelProfile = AiModelProfile::rapido;
    QString m_languageCode = QStringLiteral("pt-PT");
    AiResource m_aiResource = AiResource::googleSpeech;
    VoiceInputMode m_inputMode = VoiceInputMode::button;
    ResponseMode m_responseMode = ResponseMode::voiceAndText;
    std::optional<QString> m_ttsVoiceName;
    std::optional<QString> m_ttsVoiceLocale;
    QList<VoiceOption> m_voices;
    bool m_loadingVoices = false;
    bool m_previewPlaying = false;
    // Raised by every voice-list load; only the latest one shows its answer.
    int m_voiceGeneration = 0;
    // Raised by every preview and when one is given up; a step of an older one goes no
    // further.
    int m_previewGeneration = 0;

    QButtonGroup* m_resource = nullptr;
    QButtonGroup* m_inputModes = nullptr;
    QButtonGroup* m_responseModes = nullptr;
    QButtonGroup* m_modelProfiles = nullptr;
    QLabel* m_languageLabel = nullptr;
    QComboBox* m_language = nullptr;
    QLabel* m_voiceLabel = nullptr;
    QComboBox* m_voice = nullptr;
    QProgressBar* m_voiceProgress = nullptr;
    QPushButton* m_preview = nullptr;
};
