#pragma once

#include <QUrl>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;

// The embedded web views of the program (report preview and map panels) on one
// off-the-record profile: nothing is written to disk, remote pages get no access to
// local files, and no web channel is offered to page scripts.
class DocumentPreviewNative {
public:
    // Call before the application object exists: the engine cannot run its sandbox as
    // root, so there (and only there) it is turned off unless the environment already
    // decides; the engine also wants shared OpenGL contexts. Later calls only do the
    // first part, which still takes effect before the first web view starts the engine.
    static void prepareEnvironment();

    // The profile of every web view of the process (made on first use).
    static QWebEngineProfile* profile();

    // A web view on that profile. `pdfViewer` turns on the built-in PDF viewer and the
    // plugins it needs. Certificates are those the rest of the program trusts: the
    // system's authorities and those of the NORVANE_CA_CERTIFICATES setting.
    static QWebEngineView* webView(bool pdfViewer, QWidget* parent = nullptr);

    // The preview of a report: a web view that loads the address with a plain GET
    // request. An address that is not HTTPS is not loaded.
    static QWebEngineView* documentPreview(const QUrl& address, QWidget* parent = nullptr);

private:
    DocumentPreviewNative() = delete;
};
