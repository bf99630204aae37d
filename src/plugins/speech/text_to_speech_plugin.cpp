/*
 * Builds a separate speech engine for each call, moving both callbacks into it.
 */
#include "plugins/speech/text_to_speech_plugin.h"

#include <utility>

#include "plugins/speech/text_to_speech_engine.h"

std::unique_ptr<PosSpeechEngine> TextToSpeechPlugin::createEngine(const QString& engineName,
                                                                  TimeLimit timeLimit,
                                                                  PosSpeechEngine::Progress progress) {
    // Returns before the service has started; a failed start surfaces in later operations.
    return std::make_unique<TextToSpeechEngine>(engineName, std::move(timeLimit), std::move(progress));
}
