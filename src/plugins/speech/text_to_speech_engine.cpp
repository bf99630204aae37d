#include "plugins/speech/text_to_speech_engine.h"

#include <QCoro/QCoroFuture>
#include <QDeadlineTimer>
#include <QFuture>
#include <QPromise>
#include <QTextToSpeech>
#include <QThread>
#include <QTimer>
#include <QVariantMap>
#include <QVoice>
#include <algorithm>
#include <atomic>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// "pt_PT" as "pt-PT". (QLocale::bcp47Name drops the country where it is the language's
// most likely one, which would make "pt-BR" and "en-US" voices look regionless.)
QString localeTag(const QLocale& locale) { return locale.name().replace(QLatin1Char('_'), QLatin1Char('-')); }

// How long an awaited speech goes at most without the engine being looked at again.
constexpr qint64 speechPollMs = 200;

std::exception_ptr closedError() {
    return std::make_exception_ptr(PosSpeechError(QStringLiteral("O serviço de voz foi fechado.")));
}

// What an operation on the engine's thread ended with. The failure travels as a value, not
// as the future's exception, so that the caller reads it only once the future has finished.
template <typename T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct Outcome<void> {
    std::exception_ptr error;
};

// The answer to one operation, given on the engine's thread and awaited on the caller's.
// One that is dropped unanswered (the engine went away first) answers with an error, so
// that its caller never waits for ever.
template <typename T>
class Reply {
public:
    Reply() { m_promise.start(); }
    ~Reply() {
        if (!m_answered) {
            fail(closedError());
        }
    }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;

    QFuture<Outcome<T>> future() { return m_promise.future(); }

    template <typename... Value>
    void succeed(Value&&... value) {
        Outcome<T> outcome;
        if constexpr (!std::is_void_v<T>) {
            outcome.value.emplace(std::forward<Value>(value)...);
        }
        answer(std::move(outcome));
    }
    void fail(std::exception_ptr error) {
        Outcome<T> outcome;
        outcome.error = std::move(error);
        answer(std::move(outcome));
    }

private:
    void answer(Outcome<T> outcome) {
        if (m_answered) {
            return;
        }
        m_answered = true;
        m_promise.addResult(std::move(outcome));
        m_promise.finish();
    }

    QPromise<Outcome<T>> m_promise;
    bool m_answered = false;
};

// The value of an outcome, or its failure thrown.
template <typename T>
T unwrap(Outcome<T> outcome) {
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}

}  // namespace

// Everything here runs on the engine's thread, except `closing`, which the engine sets.
class TextToSpeechEngine::Worker : public QObject {
public:
    Worker(QString engineName, Progress progress)
        : m_engineName(std::move(engineName)), m_progress(std::move(progress)) {}

    // Set when the engine is being destroyed: operations still queued fail without running.
    std::atomic<bool> closing{false};

    // Creates the QTextToSpeech (the slow part).
    void start();
    // Stops speaking, fails the awaited speeches, drops the QTextToSpeech and ends the thread.
    void shutDown();

    QVariantList voices();
    void setLanguage(const QString& code);
    void setVoice(const QString& name, const QString& localeCode);
    void setVolume(double volume);
    // Says text; with `ended`, answers it when the speech is over or has failed.
    void speak(const QString& text, std::shared_ptr<Reply<void>> ended, int timeLimitMs);
    void stop();

private:
    struct Speech {
        std::shared_ptr<Reply<void>> ended;
        QDeadlineTimer deadline;
        bool started = false;
    };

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
    // Answers the awaited speeches that have ended, failed or overrun their time.
    void watchSpeeches();
    void reached(const QString& point) const {
        if (m_progress)
            m_progress(point);
    }

    QString m_engineName;
    Progress m_progress;
    std::unique_ptr<QTextToSpeech> m_tts;
    QString m_startError;
    QString m_error;
    std::vector<Speech> m_speeches;
    QTimer* m_speechPoll = nullptr;
};

void TextToSpeechEngine::Worker::start() {
    if (closing) {
        return;
    }
    reached(QStringLiteral("starting"));
    m_tts = std::make_unique<QTextToSpeech>(m_engineName);
    // An engine that cannot reach its service is in Error straight from the constructor
    // and never signals again, so this is the only moment to learn it.
    if (m_tts->state() == QTextToSpeech::Error) {
        m_startError = m_tts->errorString();
        if (m_startError.isEmpty()) {
            m_startError = QStringLiteral("O serviço de voz \"%1\" não arrancou.").arg(m_engineName);
        }
    } else if (m_tts->engine() != m_engineName) {
        m_startError = QStringLiteral("O serviço de voz \"%1\" não está instalado.").arg(m_engineName);
    }
    // The engine stays in Error after any failure, even once it works again, so failures
    // are taken from this signal rather than from state().
    QObject::connect(m_tts.get(), &QTextToSpeech::errorOccurred, this,
                     [this](QTextToSpeech::ErrorReason, const QString& message) {
                         m_error = message.isEmpty() ? QStringLiteral("O serviço de voz falhou.") : message;
                     });
    QObject::connect(m_tts.get(), &QTextToSpeech::stateChanged, this, [this] { watchSpeeches(); });
    m_speechPoll = new QTimer(this);
    m_speechPoll->setSingleShot(true);
    QObject::connect(m_speechPoll, &QTimer::timeout, this, [this] { watchSpeeches(); });
    reached(QStringLiteral("started"));
}

void TextToSpeechEngine::Worker::shutDown() {
    delete m_speechPoll;
    m_speechPoll = nullptr;
    std::vector<Speech> speeches = std::move(m_speeches);
    m_speeches.clear();
    for (Speech& speech : speeches) {
        speech.ended->fail(closedError());
    }
    if (m_tts && m_startError.isEmpty()) {
        m_tts->stop();
    }
    m_tts.reset();
    thread()->quit();
}

void TextToSpeechEngine::Worker::checkStarted() const {
    if (!m_startError.isEmpty()) {
        throw PosSpeechError(m_startError);
    }
    if (!m_tts) {
        throw PosSpeechError(QStringLiteral("O serviço de voz foi fechado."));
    }
}

void TextToSpeechEngine::Worker::checkError() const {
    if (!m_error.isEmpty()) {
        throw PosSpeechError(m_error);
    }
}

std::optional<QLocale> TextToSpeechEngine::Worker::availableLocale(const QLocale& wanted) const {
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

bool TextToSpeechEngine::Worker::useLocale(const QLocale& wanted) {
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

QVariantList TextToSpeechEngine::Worker::voices() {
    checkStarted();
    clearError();
    reached(QStringLiteral("listing voices"));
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
    return result;
}

void TextToSpeechEngine::Worker::setLanguage(const QString& code) {
    checkStarted();
    clearError();
    if (!useLocale(QLocale(code.trimmed()))) {
        throw PosSpeechError(QStringLiteral("Não há voz instalada para a língua %1.").arg(code));
    }
    checkError();
}

void TextToSpeechEngine::Worker::setVoice(const QString& name, const QString& localeCode) {
    checkStarted();
    clearError();
    const QLocale wanted(localeCode.trimmed());
    if (wanted.language() != QLocale::C) {
        useLocale(wanted);
    }
    for (const QVoice& voice : m_tts->availableVoices()) {
        if (voice.name() == name) {
            m_tts->setVoice(voice);
            checkError();
            return;
        }
    }
    throw PosSpeechError(QStringLiteral("A voz \"%1\" (%2) não está instalada.").arg(name, localeCode));
}

void TextToSpeechEngine::Worker::setVolume(double volume) {
    checkStarted();
    clearError();
    m_tts->setVolume(volume);
    checkError();
}

void TextToSpeechEngine::Worker::speak(const QString& text, std::shared_ptr<Reply<void>> ended,
                                       int timeLimitMs) {
    checkStarted();
    if (text.trimmed().isEmpty()) {
        if (ended) {
            ended->succeed();
        }
        return;
    }
    const QDeadlineTimer deadline(timeLimitMs);
    clearError();
    m_tts->say(text);
    checkError();
    reached(QStringLiteral("speaking"));
    if (!ended) {
        return;
    }
    m_speeches.push_back(Speech{std::move(ended), deadline, false});
    watchSpeeches();
}

void TextToSpeechEngine::Worker::watchSpeeches() {
    if (!m_tts || !m_speechPoll) {
        return;
    }
    // A speech is done when the engine has been speaking and is ready again. Without an
    // audio device speech-dispatcher may never finish, hence the deadline.
    const QTextToSpeech::State state = m_tts->state();
    bool overrun = false;
    for (auto speech = m_speeches.begin(); speech != m_speeches.end();) {
        if (!m_error.isEmpty()) {
            speech->ended->fail(std::make_exception_ptr(PosSpeechError(m_error)));
            speech = m_speeches.erase(speech);
            continue;
        }
        if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Paused) {
            speech->started = true;
        } else if (speech->started && state == QTextToSpeech::Ready) {
            speech->ended->succeed();
            speech = m_speeches.erase(speech);
            continue;
        }
        if (speech->deadline.hasExpired()) {
            overrun = true;
            speech->ended->fail(
                std::make_exception_ptr(PosSpeechError(QStringLiteral("A voz não terminou a tempo."))));
            speech = m_speeches.erase(speech);
            continue;
        }
        ++speech;
    }
    if (overrun) {
        // May come back here through stateChanged; the list is consistent by now.
        m_tts->stop();
    }
    if (m_speeches.empty()) {
        m_speechPoll->stop();
        return;
    }
    qint64 wait = speechPollMs;
    for (const Speech& speech : m_speeches) {
        wait = std::min(wait, std::max<qint64>(0, speech.deadline.remainingTime()));
    }
    m_speechPoll->start(int(wait));
}

void TextToSpeechEngine::Worker::stop() {
    if (m_tts && m_startError.isEmpty()) {
        m_tts->stop();
    }
}

TextToSpeechEngine::TextToSpeechEngine(const QString& engineName, SpeechEnginePlugin::TimeLimit timeLimit,
                                       Progress progress)
    : m_timeLimit(std::move(timeLimit)),
      m_thread(std::make_unique<QThread>()),
      m_worker(new Worker(engineName, std::move(progress))) {
    m_thread->setObjectName(QStringLiteral("speech engine"));
    m_worker->moveToThread(m_thread.get());
    // Deleted on its own thread as that ends, with whatever is still queued for it.
    QObject::connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->start(); }, Qt::QueuedConnection);
    m_thread->start();
}

TextToSpeechEngine::~TextToSpeechEngine() {
    // The worker never waits for this thread, so joining it cannot deadlock; at worst it
    // is still starting the engine.
    m_worker->closing = true;
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->shutDown(); }, Qt::QueuedConnection);
    m_thread->wait();
}

template <typename T, typename Job>
QCoro::Task<T> TextToSpeechEngine::runOnWorker(Job job) {
    auto reply = std::make_shared<Reply<T>>();
    QFuture<Outcome<T>> answered = reply->future();
    Worker* worker = m_worker;
    // The reply belongs to the queued call alone, so that it answers even if dropped unrun.
    QMetaObject::invokeMethod(
        worker,
        [worker, reply = std::move(reply), job = std::move(job)]() mutable {
            try {
                if (worker->closing) {
                    std::rethrow_exception(closedError());
                }
                if constexpr (std::is_void_v<T>) {
                    job(*worker);
                    reply->succeed();
                } else {
                    reply->succeed(job(*worker));
                }
            } catch (...) {
                reply->fail(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    // The engine may be gone by the time this resumes: nothing of it is used from here on.
    Outcome<T> outcome = co_await answered;
    co_return unwrap<T>(std::move(outcome));
}

QCoro::Task<QVariantList> TextToSpeechEngine::voices() {
    return runOnWorker<QVariantList>([](Worker& worker) { return worker.voices(); });
}

QCoro::Task<void> TextToSpeechEngine::setLanguage(QString code) {
    return runOnWorker<void>([code](Worker& worker) { worker.setLanguage(code); });
}

QCoro::Task<void> TextToSpeechEngine::setVoice(QString name, QString locale) {
    return runOnWorker<void>([name, locale](Worker& worker) { worker.setVoice(name, locale); });
}

QCoro::Task<void> TextToSpeechEngine::setAwaitSpeakCompletion(bool await) {
    m_awaitCompletion = await;
    co_return;
}

QCoro::Task<void> TextToSpeechEngine::setVolume(double volume) {
    return runOnWorker<void>([volume](Worker& worker) { worker.setVolume(volume); });
}

QCoro::Task<void> TextToSpeechEngine::speak(QString text) {
    const int timeLimitMs = m_timeLimit ? m_timeLimit(text) : std::numeric_limits<int>::max();
    std::shared_ptr<Reply<void>> ended;
    QFuture<Outcome<void>> speechEnded;
    if (m_awaitCompletion) {
        ended = std::make_shared<Reply<void>>();
        speechEnded = ended->future();
    }
    QCoro::Task<void> saying = runOnWorker<void>(
        [text, ended, timeLimitMs](Worker& worker) { worker.speak(text, ended, timeLimitMs); });
    // Held by the worker from here on, so that it is answered (if only as failed) once.
    ended.reset();
    co_await std::move(saying);
    if (speechEnded.isValid()) {
        Outcome<void> outcome = co_await speechEnded;
        unwrap<void>(std::move(outcome));
    }
}

QCoro::Task<void> TextToSpeechEngine::stop() {
    return runOnWorker<void>([](Worker& worker) { worker.stop(); });
}
