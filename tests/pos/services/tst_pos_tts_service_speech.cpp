/*
 * Exercises the speech engine from end to end: listing voices, speaking, choosing a voice, running
 * past a time limit, asking for an engine that does not exist, and a preview started from the
 * voice section of the configuration. Except for that missing engine, the tests share one engine
 * through makeEngine, so a language or voice chosen in one slot is still set in the next; only the
 * time limit is put back each time. The engine's calls are asynchronous: TestSupport::waitFor
 * waits for each to end and hands on its result or its PosSpeechError.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QVariantMap>
#include <memory>

#include "pos/screen/config/config_voice_section.h"
#include "pos/services/pos_speech_engine.h"
#include "pos/services/pos_tts_service.h"
#include "wait_for.h"

// The speech-dispatcher engine itself, run by run_with_speech.sh with espeak-ng writing to
// libao's null driver, so that speech ends without an audio device.
class TestPosTtsServiceSpeech : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void listsVoices();
    void spokenPreviewCompletes();
    void setsAListedVoice();
    void speechThatOverrunsItsLimitFails();
    void missingEngineFails();
    void sectionPreviewWithTheRealEngine();

private:
    // One engine for all tests: starting one takes seconds.
    std::shared_ptr<QtPosSpeechEngine> makeEngine();

    // Empty until the first call of makeEngine, then kept until the test object goes.
    std::shared_ptr<QtPosSpeechEngine> m_engine;
};

// A skip in initTestCase makes QtTest skip all the other test functions, so a machine without
// speech-dispatcher reports skips and not failures.
void TestPosTtsServiceSpeech::initTestCase() {
    if (QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher")).isEmpty()) {
        QSKIP("speech-dispatcher is not installed (packages speech-dispatcher, speech-dispatcher-espeak-ng)");
    }
}

// Creates the engine on the first call and hands out the same one later. The limit is set again on
// each call because speechThatOverrunsItsLimitFails lowers it to 1 and leaves early when one of
// its checks fails.
std::shared_ptr<QtPosSpeechEngine> TestPosTtsServiceSpeech::makeEngine() {
    if (!m_engine) {
        m_engine = std::make_shared<QtPosSpeechEngine>();
    }
    // Never wait for ever, whatever the engine does.
    m_engine->setSpeechTimeLimit(20000);
    return m_engine;
}

void TestPosTtsServiceSpeech::listsVoices() {
    // An exception must not escape a test slot, so an engine error is caught here and reported as
    // a failure with the engine's own message.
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
            // Locales have to come in the form "en-GB". QLocale::name() would give "en_GB", and
            // the comparisons with "en-GB" and "pt-BR" would then find nothing.
            QVERIFY2(!locale.contains(QLatin1Char('_')), qPrintable(locale));
            locales.append(locale);
        }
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
        // 20000 ms is also the limit that makeEngine sets, so the speech must have ended by itself
        // and not by running into it.
        QVERIFY(timer.elapsed() < 20000);
    } catch (const PosSpeechError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

void TestPosTtsServiceSpeech::setsAListedVoice() {
    try {
        auto engine = makeEngine();
        const QVariantList voices = TestSupport::waitFor(engine->voices());
        QVariantMap english;
        for (const QVariant& voice : voices) {
            if (voice.toMap().value(QStringLiteral("locale")) == QStringLiteral("en-GB")) {
                english = voice.toMap();
                break;
            }
        }
        // An empty map means that no en-GB voice was listed; without this check an empty name
        // would go on to setVoice.
        QVERIFY(!english.isEmpty());
        TestSupport::waitFor(PosTtsService::prepare(engine));
        TestSupport::waitFor(
            engine->setVoice(english.value(QStringLiteral("name")).toString(), QStringLiteral("en-GB")));
        TestSupport::waitFor(engine->speak(QStringLiteral("Hello. This is the selected assistant voice.")));

        // A name that is not listed has to be refused with an error; falling back silently to
        // another voice would fail here.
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
        // Comes after makeEngine, which has just set the limit to 20000.
        engine->setSpeechTimeLimit(1);
        TestSupport::waitFor(PosTtsService::prepare(engine));
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(PosSpeechError,
                                 TestSupport::waitFor(engine->speak(QStringLiteral(
                                     "Esta frase demora muito mais do que um milissegundo a dizer."))));
        // The failure has to come soon after the limit of 1 ms; 5000 leaves room for a slow
        // machine and still lies well below the usual limit.
        QVERIFY(timer.elapsed() < 5000);
        // The engine is usable again afterwards.
        engine->setSpeechTimeLimit(20000);
        // A timed-out speech must not block the next one, so a short phrase has to be spoken to
        // its end.
        TestSupport::waitFor(engine->speak(QStringLiteral("Olá.")));
    } catch (const PosSpeechError& error) {
        QFAIL(qPrintable(error.message()));
    }
}

void TestPosTtsServiceSpeech::missingEngineFails() {
    // Has to stand before the engine is built, so that the message finds it in place. QtTest also
    // fails the test when an announced message never comes.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("no-such-engine")));
    auto engine = std::make_shared<QtPosSpeechEngine>(QStringLiteral("no-such-engine"));
    QVERIFY_THROWS_EXCEPTION(PosSpeechError, TestSupport::waitFor(engine->voices()));
    QVERIFY_THROWS_EXCEPTION(PosSpeechError, TestSupport::waitFor(engine->speak(QStringLiteral("Olá."))));
    // Stopping an engine that could not start has to end without an error: this call stands
    // outside the throwing checks.
    TestSupport::waitFor(engine->stop());
}

void TestPosTtsServiceSpeech::sectionPreviewWithTheRealEngine() {
    auto engine = makeEngine();
    ConfigVoiceSection section(engine);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    TestSupport::waitFor(section.loadVoices());
    // Attached after the voices are loaded, so that only messages from the preview count.
    QSignalSpy messages(&section, &ConfigVoiceSection::message);
    auto* preview = section.findChild<QPushButton*>(QStringLiteral("preview"));
    QVERIFY(preview);
    QTest::mouseClick(preview, Qt::LeftButton);
    // Checked straight after the click, before the event loop runs again: the click handler itself
    // has to disable the button. Its being enabled again marks the end of the preview.
    QVERIFY(!preview->isEnabled());
    // Longer than the engine's limit of 20000, so that a speech that hits the limit can still end
    // within this wait and show up as a message below.
    QTRY_VERIFY_WITH_TIMEOUT(preview->isEnabled(), 25000);
    QCOMPARE(messages.count(), 0);
}

QTEST_MAIN(TestPosTtsServiceSpeech)
#include "tst_pos_tts_service_speech.moc"
