#pragma once

#include <QString>
#include <QUrl>

class QWidget;
class WebViewPlugin;

// The embedded web views of the program (report preview and map panels). The web engine
// lives in the web view plugin (WebViewPlugin), loaded when the first view is made; without
// it a view is replaced by a short message saying that the page cannot be shown.
class DocumentPreviewNative {
public:
    // Call before the application object exists: the engine cannot run its sandbox as
    // root, so there (and only there) it is turned off unless the environment already
    // decides. Needs nothing of the engine itself; the shared OpenGL context the engine
    // wants is made when the first view is.
    static void prepareEnvironment();

    // The web view plugin, loaded on the first call after the shared OpenGL context has
    // been made; nullptr with the reason in *error.
    static WebViewPlugin* webViews(QString* error = nullptr);

    // The preview of a report: a web view that loads the address with a plain GET
    // request. An address that is not HTTPS is not loaded.
    static QWidget* documentPreview(const QUrl& address, QWidget* parent = nullptr);

    // What stands in a view's place without the plugin: `what` ("a pré-visualização") and
    // the reason, as a centred label named "webViewUnavailable".
    static QWidget* unavailable(const QString& what, const QString& reason, QWidget* parent = nullptr);

private:
    DocumentPreviewNative() = delete;
};
