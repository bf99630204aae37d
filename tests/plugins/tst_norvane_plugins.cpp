#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "plugins/norvane_plugins.h"
#include "plugins/speech_engine_plugin.h"
#include "plugins/web_view_plugin.h"
#include "pos/services/speech/pos_speech_engine.h"
#include "wait_for.h"

// The loader of the program's plugins, and what the speech engine does without its plugin.
class TestNorvanePlugins : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // First, before anything has found the speech plugin.
    void speechWithoutItsPluginFails_data();
    void speechWithoutItsPluginFails();
    void missingModuleIsNamed();
    void builtPluginIsLoadedOnce();
    void pluginOfAnotherInterfaceIsRefused();

private:
    QTemporaryDir m_empty;
};

void TestNorvanePlugins::initTestCase() { QVERIFY(m_empty.isValid()); }

void TestNorvanePlugins::cleanup() { qunsetenv("NORVANE_PLUGIN_DIR"); }

void TestNorvanePlugins::speechWithoutItsPluginFails_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("voice list") << "voices";
    QTest::newRow("language") << "language";
    QTest::newRow("voice") << "voice";
    QTest::newRow("volume") << "volume";
    QTest::newRow("speech") << "speak";
}

void TestNorvanePlugins::speechWithoutItsPluginFails() {
    QFETCH(QString, operation);
    qputenv("NORVANE_PLUGIN_DIR", m_empty.path().toUtf8());
    QtPosSpeechEngine engine;
    QString failure;
    try {
        if (operation == u"voices")
            TestSupport::waitFor(engine.voices());
        else if (operation == u"language")
            TestSupport::waitFor(engine.setLanguage(QStringLiteral("pt-PT")));
        else if (operation == u"voice")
            TestSupport::waitFor(engine.setVoice(QStringLiteral("Joana"), QStringLiteral("pt-PT")));
        else if (operation == u"volume")
            TestSupport::waitFor(engine.setVolume(1.0));
        else
            TestSupport::waitFor(engine.speak(QStringLiteral("Olá.")));
    } catch (const PosSpeechError& error) {
        failure = error.message();
    }
    QCOMPARE(failure, QStringLiteral("O serviço de voz não está disponível: o módulo norvane_speech não foi "
                                     "encontrado em %1.")
                          .arg(QDir::toNativeSeparators(m_empty.path())));
    // Nothing speaks, so stopping succeeds.
    TestSupport::waitFor(engine.stop());
}

void TestNorvanePlugins::missingModuleIsNamed() {
    QString error;
    QVERIFY(!NorvanePlugins::instance(QStringLiteral("norvane_no_such_module"), &error));
    QVERIFY2(error.startsWith(QStringLiteral("o módulo norvane_no_such_module não foi encontrado em ")),
             qPrintable(error));
    // Every directory of the search path is named.
    for (const QString& directory : NorvanePlugins::searchPath())
        QVERIFY2(error.contains(QDir::toNativeSeparators(directory)), qPrintable(error));
}

// Found beside the tests' directory in the build tree, without installing.
void TestNorvanePlugins::builtPluginIsLoadedOnce() {
    QCOMPARE(NorvanePlugins::searchPath().first(),
             QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins")));
    QString error = QStringLiteral("not cleared");
    auto* plugin = NorvanePlugins::load<SpeechEnginePlugin>(QStringLiteral("norvane_speech"), &error);
    QVERIFY2(plugin, qPrintable(error));
    QVERIFY(error.isEmpty());
    // Kept for the run, whatever the environment says afterwards.
    qputenv("NORVANE_PLUGIN_DIR", m_empty.path().toUtf8());
    QCOMPARE(NorvanePlugins::load<SpeechEnginePlugin>(QStringLiteral("norvane_speech")), plugin);
}

void TestNorvanePlugins::pluginOfAnotherInterfaceIsRefused() {
    QString error;
    QVERIFY(!NorvanePlugins::load<WebViewPlugin>(QStringLiteral("norvane_speech"), &error));
    QCOMPARE(error, QStringLiteral("o módulo norvane_speech não oferece a interface esperada"));
}

QTEST_GUILESS_MAIN(TestNorvanePlugins)
#include "tst_norvane_plugins.moc"
