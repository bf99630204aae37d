#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <memory>

#include "pos/services/speech/speech_engine_plugin.h"
#include "pos/services/speech/pos_speech_engine.h"

class QThread;

// PosSpeechEngine over Qt's text-to-speech.
//
// Starting the engine may start speech-dispatcher and take seconds, and listing its voices
// visits every locale, so the engine runs on a thread of its own: the constructor returns at
// once, and each operation is carried out on that thread while the caller's event loop keeps
// running. The operations are done one at a time, in the order they were asked for (the end
// of an awaited speech is watched while later ones run). When the engine is destroyed it
// stops speaking and waits for its thread; an operation still pending then fails with
// PosSpeechError.
class TextToSpeechEngine : public PosSpeechEngine {
public:
    // speak() gives up on an awaited speech after the time `timeLimit` gives for its text;
    // `progress` is told the points the operations reach, on the engine's thread.
    TextToSpeechEngine(const QString& engineName, SpeechEnginePlugin::TimeLimit timeLimit,
                       Progress progress = {});
    ~TextToSpeechEngine() override;

    TextToSpeechEngine(const TextToSpeechEngine&) = delete;
    TextToSpeechEngine& operator=(const TextToSpeechEngine&) = delete;

    QCoro::Task<QVariantList> voices() override;
    QCoro::Task<void> setLanguage(QString code) override;
    QCoro::Task<void> setVoice(QString name, QString locale) override;
    QCoro::Task<void> setAwaitSpeakCompletion(bool await) override;
    QCoro::Task<void> setVolume(double volume) override;
    QCoro::Task<void> speak(QString text) override;
    QCoro::Task<void> stop() override;

private:
    // Owns the QTextToSpeech; lives on m_thread and is deleted there when it ends.
    class Worker;

    // Runs job(Worker&) -> T on the engine's thread and returns its result, or throws what
    // it threw.
    template <typename T, typename Job>
    QCoro::Task<T> runOnWorker(Job job);

    SpeechEnginePlugin::TimeLimit m_timeLimit;
    std::unique_ptr<QThread> m_thread;
    Worker* m_worker = nullptr;
    bool m_awaitCompletion = false;
};
