#include <QApplication>

#include "startup/startup_window.h"
#include "widgets/first_window_placement.h"
#include "widgets/norvane_theme.h"

// The executable links Qt Widgets and little else: it shows the window with the start-up
// splash, which then loads the rest of the program as a module (StartupWindow).
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    NorvaneTheme::apply(application);

    StartupWindow window;
    // Landscape by its size (a desktop window has no screen orientation to ask for), within
    // the screen it opens on, or the size it was left at.
    FirstWindowPlacement::place(&window, QSize(1280, 800));
    QObject::connect(&window, &StartupWindow::abandoned, &application, [] { QCoreApplication::exit(1); });
    window.show();
    return QApplication::exec();
}
