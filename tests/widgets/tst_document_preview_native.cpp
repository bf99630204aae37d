/*
 * Builds the report preview dialog or the map panel while the plugin folder is empty, and checks
 * the message shown in place of the page. The test environment is set once before either widget is
 * made, and both data rows then go through one test body that differs only in the widget built.
 * The dialog is also closed through its button, to show that it stays usable without a page.
 */
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "widgets/document_preview_dialog.h"
#include "widgets/entity_google_map.h"
#include "widgets/norvane_theme.h"

// The report preview and the map panel when the web view plugin cannot be found: a message
// stands where the page would be, and the rest of the screen works.
class TestDocumentPreviewNative : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void viewWithoutThePlugin_data();
    void viewWithoutThePlugin();

private:
    QTemporaryDir m_empty;
};

void TestDocumentPreviewNative::initTestCase() {
    NorvaneTheme::apply(*qApp);
    QVERIFY(m_empty.isValid());
    // Must come before a view is made: the lookup then ends in an empty folder, whose path the
    // test expects to find in the message.
    qputenv("NORVANE_PLUGIN_DIR", m_empty.path().toUtf8());
}

void TestDocumentPreviewNative::viewWithoutThePlugin_data() {
    QTest::addColumn<bool>("map");
    QTest::addColumn<QString>("what");
    QTest::newRow("report preview") << false << "A pré-visualização";
    QTest::newRow("map panel") << true << "O mapa";
}

void TestDocumentPreviewNative::viewWithoutThePlugin() {
    QFETCH(bool, map);
    QFETCH(QString, what);
    QWidget window;
    window.resize(900, 640);
    // Owns the dialog only. Declared after the window, it deletes the dialog first, which leaves
    // the window's child list before the window goes. The map panel is left to the window.
    std::unique_ptr<QWidget> shown;
    if (map) {
        auto* panel = new EntityGoogleMap(QStringLiteral("Rua Augusta, Lisboa"), &window);
        panel->resize(600, 300);
        QVERIFY(!panel->mapView());
        window.show();
    } else {
        auto* dialog =
            new DocumentPreviewDialog(QUrl(QStringLiteral("https://127.0.0.1:1/reports")), &window);
        shown.reset(dialog);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QCOMPARE(dialog->preview()->objectName(), QStringLiteral("webViewUnavailable"));
    }
    auto* message = window.findChild<QLabel*>(QStringLiteral("webViewUnavailable"));
    QVERIFY(message);
    QTRY_VERIFY(message->isVisible());
    QCOMPARE(message->text(), QStringLiteral("%1 não está disponível: o módulo norvane_web_view não foi "
                                             "encontrado em %2.")
                                  .arg(what, QDir::toNativeSeparators(m_empty.path())));
    QCOMPARE(message->textFormat(), Qt::PlainText);
    if (!map) {
        // The dialog still closes.
        auto* dialog = static_cast<QDialog*>(shown.get());
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closePreview")), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
    }
}

QTEST_MAIN(TestDocumentPreviewNative)
#include "tst_document_preview_native.moc"
