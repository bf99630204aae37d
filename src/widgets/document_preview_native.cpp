#include "widgets/document_preview_native.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSslCertificate>
#include <QSslError>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <unistd.h>

namespace {

void disableSandboxForRoot() {
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

// The engine checks certificates against the system's store only, while the rest of
// the program also trusts the authorities of the NORVANE_CA_CERTIFICATES setting (a back
// office with a private authority, the stand-in). An unknown-authority complaint is
// therefore put to the program's own check: the chain must verify, with the
// authorities the program trusts, for the host of the page. Every other complaint, and
// a chain that fails that check, stops the page.
void acceptIfTrustedByProgram(const QWebEngineCertificateError& error) {
    const QList<QSslCertificate> chain = error.certificateChain();
    if (chain.isEmpty() || error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid ||
        !error.isOverridable())
        return;  // not handled: the engine refuses the certificate
    if (!QSslCertificate::verify(chain, error.url().host()).isEmpty())
        return;
    QWebEngineCertificateError accepted = error;
    accepted.acceptCertificate();
}

}  // namespace

void DocumentPreviewNative::prepareEnvironment() {
    disableSandboxForRoot();
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QWebEngineProfile* DocumentPreviewNative::profile() {
    static QPointer<QWebEngineProfile> shared;
    if (!shared) {
        disableSandboxForRoot();
        // No storage name: an off-the-record profile, kept in memory only.
        shared = new QWebEngineProfile(QCoreApplication::instance());
        shared->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        shared->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings* settings = shared->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    }
    return shared;
}

QWebEngineView* DocumentPreviewNative::webView(bool pdfViewer, QWidget* parent) {
    auto* view = new QWebEngineView(parent);
    auto* page = new QWebEnginePage(profile(), view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, pdfViewer);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, pdfViewer);
    QObject::connect(page, &QWebEnginePage::certificateError, page, &acceptIfTrustedByProgram);
    view->setPage(page);
    return view;
}

QWebEngineView* DocumentPreviewNative::documentPreview(const QUrl& address, QWidget* parent) {
    QWebEngineView* view = webView(true, parent);
    if (address.isValid() && address.scheme() == u"https" && !address.host().isEmpty())
        view->load(QWebEngineHttpRequest(address));
    return view;
}
