#include "pos/services/pos_speech_engine.h"

#include <QCoro/QCoroSignal>
#include <QDeadlineTimer>
#include <QTextToSpeech>
#include <QVariantMap>
#include <QVoice>
#include <algorithm>
#include <chrono>

namespace {

// "pt_PT" as "pt-PT". (QLocale::bcp47Name drops the country where it is the language's
// most likely one, which would make "pt-BR" and "en-US" voices look regionless.)
QString localeTag(const QLocale& locale) { return locale.name().replace(QLatin1Char('_'), QLatin1Char('-')); }

// How long speak() sleeps at most before it looks at the engine again.
constexpr qint64 speechPollMs = 200;

}  // namespace

PosSpeechError::PosSpeechError(QString message) : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

const char* PosSpeechError::what() const noexcept { return m_what.constData(); }

QtPosSpeechEngine::QtPosSpeechEngine(const QString& engineName)
    : m_tts(std::make_unique<QTextToSpeech>(engineName)) {
    // An engine that cannot reach its service is in Error straight from the constructor
    // and never signals again, so this is the only moment to learn it.
    if (m_tts->state() == QTextToSpeech::Error) {
        m_startError = m_tts->errorString();
        if (m_startError.isEmpty()) {
            m_startError = QStringLiteral("O serviço de voz \"%1\" não arrancou.").arg(engineName);
        }
    } else if (m_tts->engine() != engineName) {
        m_startError = QStringLiteral("O serviço de voz \"%1\" não está instalado.").arg(engineName);
    }
    // The engine stays in Error after any failure, even once it works again, so failures
    // are taken from this signal rather than from state().
    QObject::connect(m_tts.get(), &QTextToSpeech::errorOccurred, m_tts.get(),
                     [this](QTextToSpeech::ErrorReason, const QString& message) {
                         m_error = message.isEmpty() ? QStringLiteral("O serviço de voz falhou.") : message;
                     });
}

QtPosSpeechEngine::~QtPosSpeechEngine() {
    if (m_startError.isEmpty()) {
        m_tts->stop();
    }
}

void QtPosSpeechEngine::checkStarted() const {
    if (!m_startError.isEmpty()) {
        throw PosSpeechError(m_startError);
    }
}

void QtPosSpeechEngine::checkError() const {
    if (!m_error.isEmpty()) {
        throw PosSpeechError(m_error);
    }
}

std::optional<QLocale> QtPosSpeechEngine::availableLocale(const QLocale& wanted) const {
    if (wanted.language() == QLocale::C) {
        return std::nullopt;
    }
    const QList<QLocale> locales = m_tts->availableLocales();
    std::optional<QLocale> sameCountry;
    std::optional<QLocale> sameLanguage;
    for (const QLocale& locale : locales) {
        if (locale.name() == wanted.name()) {
            return locale;
        }
        if (locale.language() != wanted.language()) {
            continue;
        }
        if (!sameCountry && locale.territory() == wanted.territory()) {
            sameCountry = locale;
        }
        if (!sameLanguage) {
            sameLanguage = locale;
        }
    }
    return sameCountry ? sameCountry : sameLanguage;
}

bool QtPosSpeechEngine::useLocale(const QLocale& wanted) {
    // Asking the engine for a locale it lacks puts it in Error, so only known ones are set.
    const std::optional<QLocale> locale = availableLocale(wanted);
    if (!locale) {
        return false;
    }
    if (m_tts->locale() != *locale) {
        m_tts->setLocale(*locale);
    }
    return true;
}

int QtPosSpeechEngine::timeLimitFor(const QString& text) const {
    if (m_timeLimitMs > 0) {
        return m_timeLimitMs;
    }
    return speechTimeBaseMs + speechTimePerCharacterMs * int(text.size());
}

QCoro::Task<QVariantList> QtPosSpeechEngine::voices() {
    checkStarted();
    clearError();
    // The engine lists the voices of its current locale only, so every locale is visited
    // and the current locale and voice are restored afterwards.
    const QLocale current = m_tts->locale();
    const QVoice currentVoice = m_tts->voice();
    QVariantList result;
    for (const QLocale& locale : m_tts->availableLocales()) {
        if (locale.language() == QLocale::C) {
            continue;
        }
        m_tts->setLocale(locale);
        const QString tag = localeTag(locale);
        for (const QVoice& voice : m_tts->availableVoices()) {
            result.append(
                QVariantMap{{QStringLiteral("name"), voice.name()}, {QStringLiteral("locale"), tag}});
        }
    }
    const QList<QLocale> available = m_tts->availableLocales();
    if (std::find(available.begin(), available.end(), current) != available.end()) {
        m_tts->setLocale(current);
        if (!currentVoice.name().isEmpty()) {
            m_tts->setVoice(currentVoice);
        }
    }
    checkError();
    co_return result;
}

QCoro::Task<void> QtPosSpeechEngine::setLanguage(QString code) {
    checkStarted();
    clearError();
    if (!useLocale(QLocale(code.trimmed()))) {
        throw PosSpeechError(QStringLiteral("Não há voz instalada para a língua %1.").arg(code));
    }
    checkError();
    co_return;
}

QCoro::Task<void> QtPosSpeechEngine::setVoice(QString name, QString locale) {
    checkStarted();
    clearError();
    const QLocale wanted(locale.trimmed());
    if (wanted.language() != QLocale::C) {
        useLocale(wanted);
    }
    for (const QVoice& voice : m_tts->availableVoices()) {
        if (voice.name() == name) {
            m_tts->setVoice(voice);
            checkError();
            co_return;
        }
    }
    throw PosSpeechError(QStringLiteral("A voz \"%1\" (%2) não está instalada.").arg(name, locale));
}

QCoro::Task<void> QtPosSpeechEngine::setAwaitSpeakCompletion(bool await) {
    m_awaitCompletion = await;
    co_return;
}

QCoro::Task<void> QtPosSpeechEngine::setVolume(double volume) {
    checkStarted();
    clearError();
    m_tts->setVolume(volume);
    checkError();
    co_return;
}

QCoro::Task<void> QtPosSpeechEngine::speak(QString text) {
    checkStarted();
    if (text.trimmed().isEmpty()) {
        co_return;
    }
    const QDeadlineTimer deadline(timeLimitFor(text));
    clearError();
    m_tts->say(text);
    checkError();
    if (!m_awaitCompletion) {
        co_return;
    }
    // Done when the engine has been speaking and is ready again. Without an audio device
    // speech-dispatcher may never finish, hence the deadline.
    bool started = false;
    for (;;) {
        checkError();
        const QTextToSpeech::State state = m_tts->state();
        if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused) {
            started = true;
        } else if (started && state == QTextToSpeech::Ready) {
            co_return;
        }
        const qint64 remaining = deadline.remainingTime();
        if (remaining <= 0) {
            m_tts->stop();
            throw PosSpeechError(QStringLiteral("A voz não terminou a tempo."));
        }
        auto changed = qCoro(m_tts.get(), &QTextToSpeech::stateChanged,
                             std::chrono::milliseconds(std::min(remaining, speechPollMs)));
        co_await std::move(changed);
    }
}

QCoro::Task<void> QtPosSpeechEngine::stop() {
    if (m_startError.isEmpty()) {
        m_tts->stop();
    }
    co_return;
}
