#pragma once

#include <QString>
#include <QtPlugin>
#include <functional>
#include <memory>

#include "pos/services/speech/pos_speech_engine.h"

// The interface of the speech plugin (module "norvane_speech"), which holds the engine over
// Qt's text-to-speech so that the program loads that library only when it first speaks.
class SpeechEnginePlugin {
public:
    virtual ~SpeechEnginePlugin() = default;

    // The longest an awaited speech of a text may take, in milliseconds.
    using TimeLimit = std::function<int(const QString& text)>;

    // A new engine on the named Qt text-to-speech engine ("speechd"). It returns at once
    // and starts the engine on a thread of its own; see QtPosSpeechEngine. `progress`, when
    // set, is told the points its operations reach (PosSpeechEngine::Progress).
    virtual std::unique_ptr<PosSpeechEngine> createEngine(const QString& engineName, TimeLimit timeLimit,
                                                          PosSpeechEngine::Progress progress) = 0;
};

#define NORVANE_SPEECH_ENGINE_PLUGIN_IID "org.norvane.SpeechEnginePlugin/1.1"
Q_DECLARE_INTERFACE(SpeechEnginePlugin, NORVANE_SPEECH_ENGINE_PLUGIN_IID)
