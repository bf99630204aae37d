#include "fake_speech_engine.h"

#include <QCoro/QCoroSignal>
#include <QPointer>

namespace {

// Waits until the engine emits `released`; fails when the engine goes first.
QCoro::Task<void> heldUntil(FakeSpeechEngine* engine, void (FakeSpeechEngine::*released)()) {
    QPointer<FakeSpeechEngine> self(engine);
    auto waiting = qCoro(engine, released);
    co_await std::move(waiting);
    if (!self) {
        throw PosSpeechError(QStringLiteral("engine gone"));
    }
}

}  // namespace

QVariantMap FakeSpeechEngine::voice(const QString& name, const QString& locale) {
    return QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("locale"), locale}};
}

QCoro::Task<QVariantList> FakeSpeechEngine::voices() {
    const int request = ++voiceRequests;
    calls.append(QStringLiteral("voices"));
    if (holdVoices) {
        QPointer<FakeSpeechEngine> self(this);
        for (;;) {
            auto released = qCoro(this, &FakeSpeechEngine::voicesReleased);
            const int which = co_await std::move(released);
            if (!self) {
                throw PosSpeechError(QStringLiteral("engine gone"));
            }
            if (which < 0 || which == request) {
                break;
            }
        }
    }
    if (failVoices) {
        throw PosSpeechError(QStringLiteral("no voices"));
    }
    // A copy: QCoro 0.8 moves from a non-const lvalue given to co_return.
    co_return QVariantList(installedVoices);
}

QCoro::Task<void> FakeSpeechEngine::setLanguage(QString code) {
    calls.append(QStringLiteral("language(%1)").arg(code));
    if (holdLanguage) {
        QCoro::Task<void> held = heldUntil(this, &FakeSpeechEngine::languageReleased);
        co_await std::move(held);
    }
    if (failLanguage) {
        throw PosSpeechError(QStringLiteral("language refused"));
    }
    languages.append(code);
    co_return;
}

QCoro::Task<void> FakeSpeechEngine::setVoice(QString name, QString locale) {
    calls.append(QStringLiteral("voice(%1|%2)").arg(name, locale));
    if (failVoice) {
        throw PosSpeechError(QStringLiteral("voice refused"));
    }
    voicesSet.append(name + QLatin1Char('|') + locale);
    co_return;
}

QCoro::Task<void> FakeSpeechEngine::setAwaitSpeakCompletion(bool await) {
    calls.append(
        QStringLiteral("awaitCompletion(%1)").arg(await ? QStringLiteral("true") : QStringLiteral("false")));
    awaitCompletion = await;
    co_return;
}

QCoro::Task<void> FakeSpeechEngine::setVolume(double value) {
    calls.append(QStringLiteral("volume(%1)").arg(value));
    volume = value;
    co_return;
}

QCoro::Task<void> FakeSpeechEngine::speak(QString text) {
    calls.append(QStringLiteral("speak(%1)").arg(text));
    if (holdSpeech) {
        QCoro::Task<void> held = heldUntil(this, &FakeSpeechEngine::speechReleased);
        co_await std::move(held);
    }
    if (failSpeak) {
        throw PosSpeechError(QStringLiteral("speech failed"));
    }
    spoken.append(text);
    co_return;
}

QCoro::Task<void> FakeSpeechEngine::stop() {
    calls.append(QStringLiteral("stop"));
    ++stops;
    co_return;
}
