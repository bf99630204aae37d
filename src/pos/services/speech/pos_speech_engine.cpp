/*
 * Forwards each speech operation to an engine created by a plugin. The constructor settles which
 * state the object stays in: either m_engine is set, or it is null and m_missing holds the reason.
 * Without an engine, operations return a task that fails with that reason, except stop(), which
 * simply completes.
 */
#include "pos/services/speech/pos_speech_engine.h"

#include "plugins/norvane_plugins.h"
#include "pos/services/speech/speech_engine_plugin.h"

namespace {

// Fails like an engine that could not start.
template <typename T>
QCoro::Task<T> unavailable(QString message) {
    throw PosSpeechError(std::move(message));
    // Never reached, but it makes this function a coroutine: the exception is kept in the task and
    // surfaces when the caller awaits it, not at the call itself.
    co_return T();
}

template <>
QCoro::Task<void> unavailable<void>(QString message) {
    throw PosSpeechError(std::move(message));
    co_return;
}

QCoro::Task<void> nothing() { co_return; }

}  // namespace

// A load failure doesn't throw here; it is reported by the later operations. The callback given to
// the engine captures this object, so the object must stay at its address while the engine lives.
QtPosSpeechEngine::QtPosSpeechEngine(const QString& engineName, Progress progress) {
    QString error;
    SpeechEnginePlugin* plugin =
        NorvanePlugins::load<SpeechEnginePlugin>(QStringLiteral("norvane_speech"), &error);
    if (!plugin) {
        m_missing = QStringLiteral("O serviço de voz não está disponível: %1.").arg(error);
        return;
    }
    // Asked on the caller's thread as each speech starts, so the engine never outlives it.
    m_engine = plugin->createEngine(
        engineName, [this](const QString& text) { return timeLimitFor(text); }, std::move(progress));
}

QtPosSpeechEngine::~QtPosSpeechEngine() = default;

// A positive override wins; otherwise the limit grows with the length, so 20 characters give 15000
// + 150 * 20 = 18000 ms.
int QtPosSpeechEngine::timeLimitFor(const QString& text) const {
    if (m_timeLimitMs > 0) {
        return m_timeLimitMs;
    }
    return speechTimeBaseMs + speechTimePerCharacterMs * int(text.size());
}

QCoro::Task<QVariantList> QtPosSpeechEngine::voices() {
    return m_engine ? m_engine->voices() : unavailable<QVariantList>(m_missing);
}

QCoro::Task<void> QtPosSpeechEngine::setLanguage(QString code) {
    return m_engine ? m_engine->setLanguage(std::move(code)) : unavailable<void>(m_missing);
}

QCoro::Task<void> QtPosSpeechEngine::setVoice(QString name, QString locale) {
    return m_engine ? m_engine->setVoice(std::move(name), std::move(locale)) : unavailable<void>(m_missing);
}

QCoro::Task<void> QtPosSpeechEngine::setAwaitSpeakCompletion(bool await) {
    return m_engine ? m_engine->setAwaitSpeakCompletion(await) : unavailable<void>(m_missing);
}

QCoro::Task<void> QtPosSpeechEngine::setVolume(double volume) {
    return m_engine ? m_engine->setVolume(volume) : unavailable<void>(m_missing);
}

QCoro::Task<void> QtPosSpeechEngine::speak(QString text) {
    return m_engine ? m_engine->speak(std::move(text)) : unavailable<void>(m_missing);
}

QCoro::Task<void> QtPosSpeechEngine::stop() {
    // Nothing speaks without the plugin, so there is nothing to stop.
    return m_engine ? m_engine->stop() : nothing();
}
