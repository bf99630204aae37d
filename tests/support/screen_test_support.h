#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSize>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "screens/login_screen.h"
#include "screens/workspace_screen.h"
#include "screen_test_setup.h"
#include "widgets/page_stack.h"

// Widget helpers shared by the tests that drive the screens through the stand-in back
// office. The support library links the core only, so these are defined here and compiled
// into the screen tests, which link the UI; the rest is in screen_test_setup.h.
namespace TestSupport {

// Types like a user: one key at a time, non-ASCII letters included.
inline void typeText(QWidget* field, const QString& text) {
    for (const QChar ch : text) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(field, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// A page stack filling `window`, as the application shows its pages.
inline PageStack* addPageStack(QWidget* window) {
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* stack = new PageStack(window);
    layout->addWidget(stack);
    return stack;
}

// Puts `login` on `stack`, shows `window` at `size` and waits until the login page has
// loaded its connections. False when the window was not shown or nothing loaded in time.
inline bool showLoginPage(QWidget* window, PageStack* stack, LoginScreen* login, QSize size) {
    QSignalSpy loaded(login, &LoginScreen::configurationLoaded);
    stack->addWidget(login);
    window->resize(size);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return false;
    return login->isLoaded() || !loaded.isEmpty() || loaded.wait(5000);
}

// Signs in on the login page shown in `window` and waits up to 5 s for the workspace to
// become the current page of `stack`, then up to 10 s in all for its first load. The
// workspace may still be loading when the time ran out; nullptr when it never came.
inline WorkspaceScreen* signInToWorkspace(QWidget* window, PageStack* stack, const QString& user,
                                          const QString& password) {
    typeText(window->findChild<QLineEdit*>(QStringLiteral("userName")), user);
    typeText(window->findChild<QLineEdit*>(QStringLiteral("password")), password);
    QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("signIn")), Qt::LeftButton);
    QElapsedTimer waited;
    waited.start();
    (void)QTest::qWaitFor([stack] { return qobject_cast<WorkspaceScreen*>(stack->currentWidget()) != nullptr; },
                          5000);
    auto* workspace = qobject_cast<WorkspaceScreen*>(stack->currentWidget());
    if (workspace)
        (void)QTest::qWaitFor([workspace] { return !workspace->isLoading(); }, int(10000 - waited.elapsed()));
    return workspace;
}

// Whether what `widget` shows holds more than one colour: a web view or viewer has drawn
// its page (a blank one is a single colour).
inline bool showsMoreThanOneColour(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    if (image.isNull())
        return false;
    const QRgb first = image.pixel(0, 0);
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if (image.pixel(x, y) != first)
                return true;
        }
    }
    return false;
}

// Saves a picture of `widget` as `fileName` in NORVANE_SCREENSHOT_DIR when that is set.
// False when the picture could not be saved.
inline bool saveScreenshot(QWidget* widget, const QString& fileName) {
    const QString directory = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        return true;
    QDir().mkpath(directory);
    return widget->grab().save(QDir(directory).filePath(fileName));
}

}  // namespace TestSupport
