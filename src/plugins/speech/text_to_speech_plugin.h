/*
 * Declares the Qt plugin object through which speech engines are made; it holds no state between
 * calls.
 */
#pragma once

#include <QObject>

#include "pos/services/speech/speech_engine_plugin.h"

// The speech plugin: engines over Qt's text-to-speech (TextToSpeechEngine).
class TextToSpeechPlugin : public QObject, public SpeechEnginePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NORVANE_SPEECH_ENGINE_PLUGIN_IID)
    Q_INTERFACES(SpeechEnginePlugin)

public:
    // The caller owns the engine; destroying it blocks until its thread ends.
    std::unique_ptr<PosSpeechEngine> createEngine(const QString& engineName, TimeLimit timeLimit,
                                                  PosSpeechEngine::Progress progress) override;
};
