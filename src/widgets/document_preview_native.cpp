#include "widgets/document_preview_native.h"

#include <QCoreApplication>
#include <QLabel>
#include <unistd.h>

#include "plugins/norvane_plugins.h"
#include "plugins/web_view_plugin.h"

namespace {

void disableSandboxForRoot() {
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace

void DocumentPreviewNative::prepareEnvironment() {
    disableSandboxForRoot();
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

WebViewPlugin* DocumentPreviewNative::webViews(QString* error) {
    // Before the engine starts, which loading the plugin does not do yet.
    disableSandboxForRoot();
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
