#include "pos/services/speech/pos_tts_service.h"

#include "pos/services/speech/pos_speech_engine.h"

namespace PosTtsService {

QCoro::Task<void> prepare(std::shared_ptr<PosSpeechEngine> engine) {
    QCoro::Task<void> completion = engine->setAwaitSpeakCompletion(true);
    co_await std::move(completion);
    QCoro::Task<void> volume = engine->setVolume(1.0);
    co_await std::move(volume);
}

}  // namespace PosTtsService
