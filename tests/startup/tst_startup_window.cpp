#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "startup/startup_splash.h"
#include "startup/startup_window.h"
#include "widgets/norvane_theme.h"

// The executable's side of the program, linked as the executable is (Qt Widgets, no core or
// UI library): the window opens with the splash and hands itself over to the program
// module of the build tree, which puts the login in the splash's place.
class TestStartupWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // Runs before the module is loaded into this process (a loaded module stays loaded).
    void programThatCannotLoadIsTold_data();
    void programThatCannotLoadIsTold();
    void handsTheWindowToTheProgram();
};

void TestStartupWindow::initTestCase() { NorvaneTheme::apply(*qApp); }

void TestStartupWindow::cleanup() { qunsetenv("NORVANE_PLUGIN_DIR"); }

void TestStartupWindow::programThatCannotLoadIsTold_data() {
    QTest::addColumn<QByteArray>("content");  // of the module's file; empty: no file
    QTest::addColumn<QString>("reason");

    QTest::newRow("no module in the directory") << QByteArray() << QStringLiteral("não foi encontrado em");
    QTest::newRow("a file that is no library") << QByteArray("not a shared object\n")
                                               << QStringLiteral("não carregou");
}

// The window keeps its splash and says plainly why the program cannot go on; once the
// message is closed, the window gives up (the executable then ends with an error status).
void TestStartupWindow::programThatCannotLoadIsTold() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QTemporaryDir directory;
    QVERIFY(directory.isValid());
    if (!content.isEmpty()) {
        QFile module(directory.filePath(QStringLiteral("lib%1.so").arg(StartupWindow::programModule())));
        QVERIFY(module.open(QIODevice::WriteOnly));
        module.write(content);
    }
    qputenv("NORVANE_PLUGIN_DIR", QFile::encodeName(directory.path()));

    StartupWindow window;
    QSignalSpy abandoned(&window, &StartupWindow::abandoned);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QMessageBox* box = nullptr;
    QTRY_VERIFY((box = window.findChild<QMessageBox*>(QStringLiteral("programStartFailure"))) && box->isVisible());
    const QString text = box->text();
    QVERIFY2(text.startsWith(QStringLiteral("O Norvane não pode arrancar: o módulo norvane_program ")), qPrintable(text));
    QVERIFY2(text.contains(reason), qPrintable(text));
    if (content.isEmpty())
        QVERIFY2(text.contains(QDir::toNativeSeparators(directory.path())), qPrintable(text));
    QVERIFY(!window.isHandedOver());
    QVERIFY(window.splash() && window.splash()->isVisible());
    QCOMPARE(abandoned.count(), 0);

    QCOMPARE(box->buttons().size(), 1);
    QCOMPARE(box->buttons().first()->text(), QStringLiteral("Sair"));
    box->buttons().first()->click();
    QTRY_COMPARE(abandoned.count(), 1);
}

// After its first frame the splash goes on showing, unchanged, inside the application the
// module has put into the window; the login takes its place when start-up is over.
void TestStartupWindow::handsTheWindowToTheProgram() {
    StartupWindow window;
    QSignalSpy handedOver(&window, &StartupWindow::handedOver);
    window.resize(1000, 640);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(handedOver.count(), 1);
    QVERIFY(window.isHandedOver());
    QCOMPARE(window.windowTitle(), QStringLiteral("Norvane"));

    QPointer<StartupSplash> splash = window.splash();
    QVERIFY(splash);
    QWidget* app = splash->parentWidget();
    while (app && app->parentWidget() != &window)
        app = app->parentWidget();
    QVERIFY2(app && app != splash.data(), "the splash is inside the application");
    QTRY_VERIFY(splash->isVisible());
    QCOMPARE(splash->size(), window.size());
    QCOMPARE(splash->accessibleName(), QStringLiteral("Norvane"));

    // What the window shows is the splash as it was drawn at first.
    StartupSplash alone;
    alone.resize(window.size());
    const QImage expected = alone.grab().toImage();
    QCOMPARE(window.grab().toImage().convertToFormat(expected.format()), expected);

    QTRY_VERIFY_WITH_TIMEOUT(!splash || !splash->isVisible(), 15000);
    auto* login = window.findChild<QWidget*>(QStringLiteral("loginScreen"));
    QVERIFY(login);
    QTRY_VERIFY(login->isVisible());
    QCOMPARE(login->window(), &window);
    QCOMPARE(app->size(), window.size());
}

QTEST_MAIN(TestStartupWindow)
#include "tst_startup_window.moc"
