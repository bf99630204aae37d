#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QLocale>
#include <QString>
#include <QVariantList>
#include <exception>
#include <memory>
#include <optional>

class QTextToSpeech;

// A failure of the platform's text-to-speech service.
class PosSpeechError : public std::exception {
public:
    explicit PosSpeechError(QString message);

    const QString& message() const { return m_message; }
    const char* what() const noexcept override;

private:
    QString m_message;
    QByteArray m_what;
};

// The text-to-speech service of the device, as the point of sale and its configuration
// screen use it. Every operation throws PosSpeechError when the service fails.
class PosSpeechEngine {
public:
    virtual ~PosSpeechEngine() = default;

    // The installed voices: one record per voice, with the texts "name" and "locale"
    // (a BCP 47 tag such as "pt-PT").
    virtual QCoro::Task<QVariantList> voices() = 0;
    // The language of what is spoken next ("pt-PT").
    virtual QCoro::Task<void> setLanguage(QString code) = 0;
    // The voice of what is spoken next, by the name and locale voices() reported.
    virtual QCoro::Task<void> setVoice(QString name, QString locale) = 0;
    // With true, speak() completes only when the speech has ended.
    virtual QCoro::Task<void> setAwaitSpeakCompletion(bool await) = 0;
    virtual QCoro::Task<void> setVolume(double volume) = 0;
    virtual QCoro::Task<void> speak(QString text) = 0;
    virtual QCoro::Task<void> stop() = 0;
};

// PosSpeechEngine over Qt's text-to-speech with the speech-dispatcher engine.
class QtPosSpeechEngine : public PosSpeechEngine {
public:
    // The longest a spoken text may take before speak() gives up: this base plus
    // speechTimePerCharacter for every character.
    static constexpr int speechTimeBaseMs = 15000;
    static constexpr int speechTimePerCharacterMs = 150;

    explicit QtPosSpeechEngine(const QString& engineName = QStringLiteral("speechd"));
    ~QtPosSpeechEngine() override;

    QCoro::Task<QVariantList> voices() override;
    QCoro::Task<void> setLanguage(QString code) override;
    QCoro::Task<void> setVoice(QString name, QString locale) override;
    QCoro::Task<void> setAwaitSpeakCompletion(bool await) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> speak(QString text) override;
    QCoro::Task<void> stop() override;

    // Overrides the time limit of speak() (tests); 0 goes back to the length rule.
    void setSpeechTimeLimit(int milliseconds) { m_timeLimitMs = milliseconds; }

private:
    // Throws when the engine could not be started.
    void checkStarted() const;
    // Throws the error the engine reported since `clearError`.
    void clearError() { m_error.clear(); }
    void checkError() const;
    // The engine's locale for a wanted one: the same, else one of the same language and
    // country, else one of the same language.
    std::optional<QLocale> availableLocale(const QLocale& wanted) const;
    // Sets the locale when the engine has it; false when it has none of that language.
    bool useLocale(const QLocale& wanted);
    int timeLimitFor(const QString& text) const;

    std::unique_ptr<QTextToSpeech> m_tts;
    QString m_startError;
    QString m_error;
    bool m_awaitCompletion = false;
    int m_timeLimitMs = 0;
};
