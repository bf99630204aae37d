#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "pos/models/app_config_enums.h"

class PosSpeechEngine;
class PosText;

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
    // A short message for the screen's snack bar ("voiceError").
    void message(const QString& text);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
