#include "plugins/web_view/web_engine_plugin.h"

#include <QCoreApplication>
#include <QSslCertificate>
#include <QSslError>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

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

QWebEngineProfile* WebEnginePlugin::profile() {
    if (!m_profile) {
        // No storage name: an off-the-record profile, kept in memory only.
        m_profile = new QWebEngineProfile(QCoreApplication::instance());
        m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
        QWebEngineSettings* settings = m_profile->settings();
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
        settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
        settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    }
    return m_profile;
}

QWebEngineView* WebEnginePlugin::webView(bool pdfViewer, QWidget* parent) {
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

QWidget* WebEnginePlugin::documentPreview(const QUrl& address, QWidget* parent) {
    QWebEngineView* view = webView(true, parent);
    if (address.isValid() && address.scheme() == u"https" && !address.host().isEmpty())
        view->load(QWebEngineHttpRequest(address));
    return view;
}

QWidget* WebEnginePlugin::htmlView(const QByteArray& html, QWidget* parent) {
    QWebEngineView* view = webView(false, parent);
    view->setContent(html, QStringLiteral("text/html;charset=UTF-8"));
    return view;
}
