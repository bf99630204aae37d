#include "widgets/document_preview_native.h"

#include <QCoreApplication>
#include <QLabel>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <unistd.h>

#include "plugins/norvane_plugins.h"
#include "plugins/web_view_plugin.h"

// The application object makes the shared OpenGL context at start when
// Qt::AA_ShareOpenGLContexts is set, and the web engine needs it. Made that way it would
// load OpenGL before the first window, so it is made just before the engine is loaded
// (Qt Gui exports both functions for this).
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

void disableSandboxForRoot() {
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

void shareOpenGLContexts() {
    if (qt_gl_global_share_context() || !QCoreApplication::instance())
        return;
    // Kept for the rest of the run, as the one made at start would be.
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    // As at start, the context is shared even when it cannot be made: the engine then
    // renders in software.
    context->create();
    qt_gl_set_global_share_context(context);
}

}  // namespace

void DocumentPreviewNative::prepareEnvironment() { disableSandboxForRoot(); }

WebViewPlugin* DocumentPreviewNative::webViews(QString* error) {
    // Before the engine is loaded and starts.
    disableSandboxForRoot();
    shareOpenGLContexts();
    return NorvanePlugins::load<WebViewPlugin>(QStringLiteral("norvane_web_view"), error);
}

QWidget* DocumentPreviewNative::documentPreview(const QUrl& address, QWidget* parent) {
    QString error;
    WebViewPlugin* plugin = webViews(&error);
    if (!plugin)
        return unavailable(QStringLiteral("A pré-visualização"), error, parent);
    return plugin->documentPreview(address, parent);
}

QWidget* DocumentPreviewNative::unavailable(const QString& what, const QString& reason, QWidget* parent) {
    auto* label = new QLabel(QStringLiteral("%1 não está disponível: %2.").arg(what, reason), parent);
    label->setObjectName(QStringLiteral("webViewUnavailable"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}
