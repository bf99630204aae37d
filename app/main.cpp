#include <QApplication>

#include "norvane_app.h"
#include "services/norvane_config.h"
#include "widgets/document_preview_native.h"
#include "widgets/first_window_placement.h"
#include "widgets/norvane_theme.h"

int main(int argc, char* argv[]) {
    // The embedded web views need their engine's settings before the application exists.
    DocumentPreviewNative::prepareEnvironment();
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Norvane"));
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    NorvaneConfig::installCaCertificates();
    NorvaneTheme::apply(application);

    NorvaneApp app;
    // Landscape by its size (a desktop window has no screen orientation to ask for), within
    // the screen it opens on, or the size it was left at.
    FirstWindowPlacement::place(&app, QSize(1280, 800));
    app.show();
    return QApplication::exec();
}
