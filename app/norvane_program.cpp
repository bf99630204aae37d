#include "norvane_program.h"

#include <QLayout>
#include <QWidget>
#include <exception>

#include "norvane_app.h"
#include "services/base/norvane_config.h"
#include "widgets/document_preview_native.h"

bool NorvaneProgram::start(QWidget* window, QWidget* splash, QString* error) {
    try {
        // The embedded web views need their engine's settings before the engine starts.
        DocumentPreviewNative::prepareEnvironment();
        NorvaneConfig::installCaCertificates();

        auto* app = new NorvaneApp(window, splash);
        if (QLayout* layout = window->layout()) {
            layout->addWidget(app);
        } else {
            app->setGeometry(window->rect());
        }
        // Shown now rather than by the layout a moment later: the window is never drawn
        // without the splash.
        app->show();
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}
