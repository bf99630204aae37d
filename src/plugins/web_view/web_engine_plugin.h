#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>

#include "plugins/web_view_plugin.h"

class QWebEngineProfile;
class QWebEngineView;

// The web view plugin: QWebEngineViews on one off-the-record profile (see WebViewPlugin).
class WebEnginePlugin : public QObject, public WebViewPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID NORVANE_WEB_VIEW_PLUGIN_IID)
    Q_INTERFACES(WebViewPlugin)

public:
    QWidget* documentPreview(const QUrl& address, QWidget* parent) override;
    QWidget* htmlView(const QByteArray& html, QWidget* parent) override;

private:
    // The profile of every web view of the process (made on first use).
    QWebEngineProfile* profile();
    // A view on that profile; `pdfViewer` turns on the built-in PDF viewer and the plugins
    // it needs.
    QWebEngineView* webView(bool pdfViewer, QWidget* parent);
    // The engine checks certificates with NSS, whose store holds the system's authorities but
    // not those the program was given (NORVANE_CA_CERTIFICATES: a back office with a private
    // authority, the stand-in). These are added to NSS's store in memory, as authorities for
    // TLS servers, so that the engine trusts what the program trusts without first refusing
    // it; certificates NSS already holds keep their own trust.
    void shareAuthorities();

    QWebEngineProfile* m_profile = nullptr;
    QSet<QByteArray> m_shared;  // DER of the authorities handed to NSS
};
