#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "services/base/logged_failure.h"

// A failure of the platform's text-to-speech service.
class PosSpeechError : public std::exception, public LoggedFailure {
public:
    QString logKind() const override { return QStringLiteral("speech error"); }
    QString logDetail() const override { return m_message; }
    // Defined here, so that the speech plugin throws it without linking the program.
    explicit PosSpeechError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

// The text-to-speech service of the device, as the point of sale and its configuration
// screen use it. Every operation throws PosSpeechError when the service fails.
class PosSpeechEngine {
public:
    virtual ~PosSpeechEngine() = default;

    // Told, on the engine's own thread, each time an operation reaches one of its points:
    // "starting" and "started" (the engine), "listing voices", "speaking" (the text has
    // been handed to the service). Tests use it to act at such a moment.
    using Progress = std::function<void(const QString& point)>;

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
//
// The engine itself lives in the speech plugin ("norvane_speech"), loaded when the first
// QtPosSpeechEngine is made, so that the program starts without Qt's text-to-speech. Starting
// the engine may start speech-dispatcher and take seconds, and listing its voices visits every
// locale, so the engine runs on a thread of its own: the constructor returns at once, and each
// operation is carried out on that thread while the caller's event loop keeps running. The
// operations are done one at a time, in the order they were asked for (the end of an awaited
// speech is watched while later ones run). When the engine is destroyed it stops speaking and
// waits for its thread; an operation still pending then fails with PosSpeechError. Without
// the plugin every operation fails with PosSpeechError saying so.
class QtPosSpeechEngine : public PosSpeechEngine {
public:
    // The longest a spoken text may take before speak() gives up: this base plus
    // speechTimePerCharacter for every character.
    static constexpr int speechTimeBaseMs = 15000;
    static constexpr int speechTimePerCharacterMs = 150;

    explicit QtPosSpeechEngine(const QString& engineName = QStringLiteral("speechd"), Progress progress = {});
    ~QtPosSpeechEngine() override;

    QtPosSpeechEngine(const QtPosSpeechEngine&) = delete;
    QtPosSpeechEngine& operator=(const QtPosSpeechEngine&) = delete;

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
    int timeLimitFor(const QString& text) const;

    // The plugin's engine, or none when the plugin could not be loaded (m_missing says why).
    std::unique_ptr<PosSpeechEngine> m_engine;
    QString m_missing;
    int m_timeLimitMs = 0;
};
