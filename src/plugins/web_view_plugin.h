#pragma once

#include <QByteArray>
#include <QUrl>
#include <QtPlugin>

class QWidget;

// The interface of the web view plugin (module "norvane_web_view"), which holds the web
// engine so that the program loads it only when a report preview or a map is first shown.
//
// The views are QWebEngineViews on one off-the-record profile: nothing is written to disk,
// remote pages get no access to local files, no web channel is offered to page scripts,
// and certificates are those the rest of the program trusts (the system's authorities and
// those of the NORVANE_CA_CERTIFICATES setting). A view has the signal loadFinished(bool)
// and the property "url".
class WebViewPlugin {
public:
    virtual ~WebViewPlugin() = default;

    // A view with the built-in PDF viewer that loads the address with a plain GET request.
    // An address that is not HTTPS is not loaded.
    virtual QWidget* documentPreview(const QUrl& address, QWidget* parent) = 0;

    // A view whose content is the page `html`, given in memory as UTF-8 "text/html".
    virtual QWidget* htmlView(const QByteArray& html, QWidget* parent) = 0;
};

#define NORVANE_WEB_VIEW_PLUGIN_IID "org.norvane.WebViewPlugin/1.0"
Q_DECLARE_INTERFACE(WebViewPlugin, NORVANE_WEB_VIEW_PLUGIN_IID)
