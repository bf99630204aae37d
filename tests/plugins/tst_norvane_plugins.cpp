#include <QCoreApplication>
#include <QImage>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "plugins/norvane_plugins.h"
#include "pos/services/speech/speech_engine_plugin.h"
#include "plugins/web_view_plugin.h"
#include "pos/models/pos_invoice.h"
#include "pos/services/barcode/pos_barcode_reader.h"
#include "pos/services/output/pos_email_delivery_service.h"
#include "pos/services/output/pos_qr_code.h"
#include "pos/services/output/qt_bluetooth_printer_link.h"
#include "pos/services/speech/pos_speech_engine.h"
#include "wait_for.h"

// The loader of the program's plugins, and what the speech engine does without its plugin.
class TestNorvanePlugins : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // First, before anything has found the plugins.
    void devicesWithoutTheirPluginsSaySo_data();
    void devicesWithoutTheirPluginsSaySo();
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

// The SMTP client, the QR encoder, the barcode decoder and Bluetooth live in plugins:
// without one, the step that needs it fails with a sentence that names the module and
// where it was looked for, and nothing else breaks.
void TestNorvanePlugins::devicesWithoutTheirPluginsSaySo_data() {
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("failure");  // %1: the plugin directory
    QTest::newRow("QR code") << "qr" << "O código QR não está disponível: o módulo norvane_qr não foi encontrado em %1.";
    QTest::newRow("e-mail") << "mail" << "O envio de email não está disponível: o módulo norvane_mail não foi encontrado em %1.";
    QTest::newRow("Bluetooth") << "bluetooth" << "o Bluetooth não está disponível: o módulo norvane_bluetooth não foi encontrado em %1";
    QTest::newRow("barcode reader") << "barcode" << "";
}

void TestNorvanePlugins::devicesWithoutTheirPluginsSaySo() {
    QFETCH(QString, device);
    QFETCH(QString, failure);
    qputenv("NORVANE_PLUGIN_DIR", m_empty.path().toUtf8());
    QString said;
    if (device == u"qr") {
        try {
            PosQrCode::encode(QStringLiteral("A:500000000*B:999999990"));
        } catch (const std::runtime_error& error) {
            said = QString::fromUtf8(error.what());
        }
    } else if (device == u"mail") {
        PosInvoice invoice;
        invoice.documentId = QStringLiteral("123");
        try {
            TestSupport::waitFor(PosEmailDeliveryService::sendInvoice(
                GlobalData{}, invoice, QStringLiteral("pt"), QByteArray("%PDF"), QStringLiteral("FS_1.pdf"),
                QStringLiteral("cliente@example.pt"), {}));
        } catch (const std::runtime_error& error) {
            said = QString::fromUtf8(error.what());
        }
    } else if (device == u"bluetooth") {
        QVERIFY(!QtBluetoothPrinterLink::hasAdapter());
        QtBluetoothPrinterLink link;
        try {
            TestSupport::waitFor(link.hasPermission());
        } catch (const BluetoothUnavailableError& error) {
            said = error.reason();
        }
        TestSupport::waitFor(link.disconnect());
    } else {
        QImage picture(120, 60, QImage::Format_Grayscale8);
        picture.fill(Qt::white);
        QCOMPARE(PosBarcodeReader::read(picture), QList<PosScannedCode>());
    }
    QCOMPARE(said, failure.isEmpty() ? QString() : failure.arg(QDir::toNativeSeparators(m_empty.path())));
}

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
