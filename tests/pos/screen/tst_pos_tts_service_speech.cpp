/*
 * Runs QtPosSpeechEngine against a real speech-dispatcher and checks that it does not hold up its
 * caller, that operations still pending at its destruction come to an end, and that voices, speech
 * and time limits work, up to the preview button of ConfigVoiceSection. Engine operations are
 * coroutine tasks: TestSupport::waitFor waits for one and passes on its PosSpeechError, while
 * recordEnding lets one run unattended. The tests of starting, destruction and a missing engine
 * make engines of their own; the others share the one from makeEngine, so settings made in one
 * test can meet the next.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVariantMap>
#include <algorithm>
#include <memory>

#include "pos/screen/config/config_voice_section.h"
#include "pos/services/speech/pos_speech_engine.h"
#include "pos/services/speech/pos_tts_service.h"
#include "wait_for.h"

// The speech-dispatcher engine itself, run by run_with_speech.sh with espeak-ng writing to
// libao's null driver, so that speech ends without an audio device.
class TestPosTtsServiceSpeech : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    // First, while speech-dispatcher has yet to be started by anyone.
    void startsWithoutHoldingTheCaller();
    // Qt Test runs the slots in the order declared here, so a new test that starts an engine
    // belongs below startsWithoutHoldingTheCaller.
    void destroyedWithAnOperationPending_data();
    void destroyedWithAnOperationPending();
    void listsVoices();
    void spokenPreviewCompletes();
    void setsAListedVoice();
    void speechThatOverrunsItsLimitFails();
    void missingEngineFails();
    void sectionPreviewWithTheRealEngine();

private:
    // One engine for all tests: starting one takes seconds.
    std::shared_ptr<QtPosSpeechEngine> makeEngine();

    std::shared_ptr<QtPosSpeechEngine> m_engine;
};

void TestPosTtsServiceSpeech::initTestCase() {
    // QSKIP in initTestCase skips the whole class, so a machine without speech-dispatcher reports
    // skipped tests and not failures.
    if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty()) {
        QSKIP("speech-dispatcher is not installed (packages speech-dispatcher, speech-dispatcher-espeak-ng)");
    }
}

namespace {

// How an operation left running ended, filled in whenever it ends.
struct Ending {
    // Set last by recordEnding, so once it is true the error is final too.
    bool ended = false;
    // Empty after a success. A failure without a message gets a placeholder text, so that it still
    // counts as a failure.
    QString error;
};

// The points the engine's operations have reached, told on the engine's thread.
struct Reached {
    // Guards points: the engine's thread adds to it while the test polls it from its own.
    QMutex mutex;
    QStringList points;

    void add(const QString& point) {
        QMutexLocker lock(&mutex);
        points.append(point);
    }
    bool has(const QString& point) {
        QMutexLocker lock(&mutex);
        return points.contains(point);
    }
};

// Follows an operation that nobody waits for. A QCoro task starts at once and goes on after its
// Task object is dropped, so callers may ignore the returned task. The operation and the shared
// Ending are taken by value and live in the coroutine's frame, which can outlast the test
// function.
template <typename T>
QCoro::Task<void> recordEnding(QCoro::Task<T> operation, std::shared_ptr<Ending> ending) {
    try {
        // The result is dropped; the way the operation ended is what counts.
        co_await std::move(operation);
    } catch (const PosSpeechError& error) {
        ending->error = error.message().isEmpty() ? QStringLiteral("(no message)") : error.message();
    }
    ending->ended = true;
}

}  // namespace

// Judges two things apart: the constructor alone must return within 100 ms, and during the start
// that follows the event loop may not pause for 250 ms. The total starting time is only logged, so
// a slow start passes as long as the loop keeps turning.
void TestPosTtsServiceSpeech::startsWithoutHoldingTheCaller() {
    QElapsedTimer timer;
    timer.start();
    auto engine = std::make_unique<QtPosSpeechEngine>();
    const qint64 constructedMs = timer.elapsed();
    qInfo() << "constructed in" << constructedMs << "ms";
    QVERIFY2(constructedMs < 100, qPrintable(QString::number(constructedMs)));

    // The caller's event loop keeps turning while the engine starts and lists its voices.
    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 longestPauseMs = 0;
    // Declared after the values its lambda captures by reference, so it is destroyed, and stops
    // ticking, before they are.
    QTimer ticker;
    ticker.setInterval(10);
    // restart() returns the time since the last tick and begins anew, so a loop blocked for 300 ms
    // gives one gap of about 300, which the maximum keeps.
    connect(&ticker, &QTimer::timeout, this,
            [&] { longestPauseMs = std::max(longestPauseMs, sinceTick.restart()); });
    ticker.start();
    timer.restart();
    try {
        const QVariantList voices = TestSupport::waitFor(engine->voices());
        QVERIFY(!voices.isEmpty());
    } catch (const PosSpeechError& error) {
        QFAIL(qPrintable(error.message()));
    }
    qInfo() << "started and listed in" << timer.elapsed() << "ms, event loop held at most" << longestPauseMs
            << "ms";
    QVERIFY2(longestPauseMs < 250, qPrintable(QString::number(longestPauseMs)));
}

void TestPosTtsServiceSpeech::destroyedWithAnOperationPending_data() {
    QTest::addColumn<QString>("operation");
    // Whether the engine has finished starting when the operation is asked for.
    QTest::addColumn<bool>("started");
    // The point the engine reaches before it is destroyed ("" for at once).
    QTest::addColumn<QString>("point");
    // Whether the operation is surely unfinished then, and so must fail.
    QTest::addColumn<bool>("mustFail");

    // Speech of forty sentences cannot be over in time, so its rows must fail. A voice list or a
    // language may be finished before the engine goes, so those rows accept success or failure as
    // long as the operation ends.
    QTest::newRow("voice list asked while the engine starts") << "voices" << false << "" << false;
    QTest::newRow("language asked while the engine starts") << "language" << false << "" << false;
    QTest::newRow("awaited speech asked while the engine starts") << "speech" << false << "" << true;
    // Unlike the first row, this one waits until the engine reports that it is starting, so the
    // destruction meets a start already under way.
    QTest::newRow("voice list asked, engine destroyed while starting")
        << "voices" << false << "starting" << false;
    QTest::newRow("voice list being made") << "voices" << true << "listing voices" << false;
    QTest::newRow("awaited speech being spoken") << "speech" << true << "speaking" << true;
}

// Leaves one operation running, waits for the row's point, destroys the engine and then requires
// the operation to end. An operation that never ended would leave whoever awaits it waiting for
// ever.
void TestPosTtsServiceSpeech::destroyedWithAnOperationPending() {
    QFETCH(QString, operation);
    QFETCH(bool, started);
    QFETCH(QString, point);
    QFETCH(bool, mustFail);

    // Shared with the engine's callback, so a point reported late still finds it alive.
    auto reached = std::make_shared<Reached>();
    auto engine = std::make_unique<QtPosSpeechEngine>(QStringLiteral("speechd"),
                                                      [reached](const QString& at) { reached->add(at); });
    if (started) {
        try {
            // The volume does not matter here: the end of this operation is taken as the sign that
            // the engine has started.
            TestSupport::waitFor(engine->setVolume(1.0));
        } catch (const PosSpeechError& error) {
            QFAIL(qPrintable(error.message()));
        }
    }
    auto ending = std::make_shared<Ending>();
    if (operation == QLatin1String("voices")) {
        recordEnding(engine->voices(), ending);
    } else if (operation == QLatin1String("language")) {
        recordEnding(engine->setLanguage(QStringLiteral("pt-PT")), ending);
    } else {
        // With completion awaited, the speak operation stays pending while the speech lasts, which
        // the mustFail rows depend on.
        TestSupport::waitFor(engine->setAwaitSpeakCompletion(true));
        QString text;
        // Forty times 59 characters make 2360, far more than can be spoken before the engine is
        // destroyed.
        for (int i = 0; i < 40; ++i) {
            text += QStringLiteral("Esta frase longa é dita muitas vezes para que a fala dure. ");
        }
        recordEnding(engine->speak(text), ending);
    }
    if (!point.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(reached->has(point), 20000);
    }
    // An operation already over would prove nothing about destruction, so this case gets a message
    // of its own.
    QVERIFY2(!mustFail || !ending->ended, "the operation ended before the engine was destroyed");

    QElapsedTimer timer;
    timer.start();
    engine.reset();
    qInfo() << "destroyed in" << timer.elapsed() << "ms";
    // A started engine stops speaking rather than waiting for the end of the speech; one
    // still starting is waited for.
    const qint64 limitMs = started ? 1000 : 10000;
    QVERIFY2(timer.elapsed() < limitMs, qPrintable(QString::number(timer.elapsed())));

    // The coroutine may be resumed through the event loop after reset() has returned, hence the
    // polling.
    QTRY_VERIFY_WITH_TIMEOUT(ending->ended, 5000);
    if (mustFail) {
        QVERIFY(!ending->error.isEmpty());
    }
    qInfo() << "ended with" << (ending->error.isEmpty() ? QStringLiteral("success") : ending->error);
}

// Makes the engine on the first call and hands out the same one later. The time limit is set on
// each call because speechThatOverrunsItsLimitFails lowers it to 1 ms and may stop at a failure
// before it puts it back.
std::shared_ptr<QtPosSpeechEngine> TestPosTtsServiceSpeech::makeEngine() {
    if (!m_engine) {
        m_engine = std::make_shared<QtPosSpeechEngine>();
    }
    // Never wait for ever, whatever the engine does.
    m_engine->setSpeechTimeLimit(20000);
    return m_engine;
}

void TestPosTtsServiceSpeech::listsVoices() {
    try {
        auto engine = makeEngine();
        QElapsedTimer timer;
        timer.start();
        const QVariantList voices = TestSupport::waitFor(engine->voices());
        qInfo() << voices.size() << "voices listed in" << timer.elapsed() << "ms";
        QVERIFY(!voices.isEmpty());
        QStringList locales;
        for (const QVariant& voice : voices) {
            const QVariantMap record = voice.toMap();
            QVERIFY(!record.value(QStringLiteral("name")).toString().trimmed().isEmpty());
            const QString locale = record.value(QStringLiteral("locale")).toString();
            QVERIFY(!locale.trimmed().isEmpty());
            // Locales are written with a hyphen, as in en-GB, not with the underscore of
            // QLocale::name(); setsAListedVoice looks its voice up in this form.
            QVERIFY2(!locale.contains(QLatin1Char('_')), qPrintable(locale));
            locales.append(locale);
        }
        // The list is searched for whole entries, so a bare "en" or "pt" without its region does
        // not pass.
        QVERIFY2(locales.contains(QStringLiteral("en-GB")), qPrintable(locales.join(QLatin1Char(' '))));
        QVERIFY2(locales.contains(QStringLiteral("pt-BR")), qPrintable(locales.join(QLatin1Char(' '))));
    } catch (const PosSpeechError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

void TestPosTtsServiceSpeech::spokenPreviewCompletes() {
    try {
        auto engine = makeEngine();
        TestSupport::waitFor(PosTtsService::prepare(engine));
        TestSupport::waitFor(engine->setLanguage(QStringLiteral("pt-PT")));
        QElapsedTimer timer;
        timer.start();
        TestSupport::waitFor(engine->speak(QStringLiteral("Olá. Esta é a voz escolhida para o assistente.")));
        qInfo() << "spoken in" << timer.elapsed() << "ms";
        // The bound equals the time limit from makeEngine, so speech that took the whole limit
        // does not pass as completed.
        QVERIFY(timer.elapsed() < 20000);
    } catch (const PosSpeechError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

void TestPosTtsServiceSpeech::setsAListedVoice() {
    try {
        auto engine = makeEngine();
        const QVariantList voices = TestSupport::waitFor(engine->voices());
        // The name comes from the engine's own list because it depends on the voices installed;
        // the first en-GB voice will do.
        QVariantMap english;
        for (const QVariant& voice : voices) {
            if (voice.toMap().value(QStringLiteral("locale")) == QStringLiteral("en-GB")) {
                english = voice.toMap();
                break;
            }
        }
        QVERIFY(!english.isEmpty());
        TestSupport::waitFor(PosTtsService::prepare(engine));
        TestSupport::waitFor(
            engine->setVoice(english.value(QStringLiteral("name")).toString(), QStringLiteral("en-GB")));
        TestSupport::waitFor(engine->speak(QStringLiteral("Hello. This is the selected assistant voice.")));

        // An unknown name must fail even though its locale exists, rather than fall back on
        // another en-GB voice without a word.
        QVERIFY_THROWS_EXCEPTION(
            PosSpeechError,
            TestSupport::waitFor(engine->setVoice(QStringLiteral("No such voice"), QStringLiteral("en-GB"))));
    } catch (const PosSpeechError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

void TestPosTtsServiceSpeech::speechThatOverrunsItsLimitFails() {
    try {
        auto engine = makeEngine();
        // No sentence can be spoken in 1 ms, so the speak below has to run into the limit.
        engine->setSpeechTimeLimit(1);
        TestSupport::waitFor(PosTtsService::prepare(engine));
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(PosSpeechError,
                                 TestSupport::waitFor(engine->speak(QStringLiteral(
                                     "Esta frase demora muito mais do que um milissegundo a dizer."))));
        // Far below the usual 20 s limit, which shows that the lowered one ended the speech.
        QVERIFY(timer.elapsed() < 5000);
        // The engine is usable again afterwards.
        engine->setSpeechTimeLimit(20000);
        TestSupport::waitFor(engine->speak(QStringLiteral("Olá.")));
    } catch (const PosSpeechError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

void TestPosTtsServiceSpeech::missingEngineFails() {
    // Has to come before the engine is made, as it covers later messages only; the test also fails
    // if the message never arrives.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("no-such-engine")));
    auto engine = std::make_shared<QtPosSpeechEngine>(QStringLiteral("no-such-engine"));
    QVERIFY_THROWS_EXCEPTION(PosSpeechError, TestSupport::waitFor(engine->voices()));
    QVERIFY_THROWS_EXCEPTION(PosSpeechError, TestSupport::waitFor(engine->speak(QStringLiteral("Olá."))));
    // Stopping must not throw without an engine, so a caller may stop without asking first whether
    // speech works.
    TestSupport::waitFor(engine->stop());
}

void TestPosTtsServiceSpeech::sectionPreviewWithTheRealEngine() {
    auto engine = makeEngine();
    ConfigVoiceSection section(engine);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    TestSupport::waitFor(section.loadVoices());
    // Attached after the voices are loaded, so messages sent during loading are not counted.
    QSignalSpy messages(&section, &ConfigVoiceSection::message);
    auto* preview = section.findChild<QPushButton*>(QStringLiteral("preview"));
    QVERIFY(preview);
    QTest::mouseClick(preview, Qt::LeftButton);
    // The click must disable the button at once. Without this check, the wait below would also
    // pass on a button that had never been disabled.
    QVERIFY(!preview->isEnabled());
    // Longer than the engine's 20 s limit, so speech that runs out of time still ends before this
    // wait gives up.
    QTRY_VERIFY_WITH_TIMEOUT(preview->isEnabled(), 25000);
    QCOMPARE(messages.count(), 0);
}

// The section is a widget, so the test needs the QApplication that QTEST_MAIN makes.
QTEST_MAIN(TestPosTtsServiceSpeech)
#include "tst_pos_tts_service_speech.moc"
