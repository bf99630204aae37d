#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include "startup/startup_splash.h"

// The program's one window as the executable opens it, with the start-up splash. Once the
// splash's first frame is drawn, the window loads the program module (`programModule`,
// looked for as the plugins are, see NorvanePlugins) and hands itself over to it; the
// application then lives in this window until the program ends. A module that cannot be
// loaded or cannot start is told in a dialog over the splash, and once the user closes
// the dialog the window emits abandoned().
class StartupWindow : public QWidget {
    Q_OBJECT

public:
    static QString programModule() { return QStringLiteral("norvane_program"); }

    explicit StartupWindow(QWidget* parent = nullptr);

    // The splash, until the application removes it for the login.
    StartupSplash* splash() const { return m_splash.data(); }
    // True once the program module has taken the window over.
    bool isHandedOver() const { return m_handedOver; }

signals:
    void handedOver();
    // The program could not start, and the user has read why.
    void abandoned();

private:
    void startProgram();
    void tellFailure(const QString& reason);

    QPointer<StartupSplash> m_splash;
    bool m_handedOver = false;
};
