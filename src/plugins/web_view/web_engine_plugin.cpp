#include "plugins/web_view/web_engine_plugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QWebEngineCertificateError>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

// NSS names a member "slots", which Qt defines as a keyword.
#pragma push_macro("slots")
#undef slots
#include <cert.h>
#include <certdb.h>
#include <nss.h>
#pragma pop_macro("slots")

namespace {

// Should the engine still not know an authority the program trusts (see
// WebEnginePlugin::shareAuthorities), its unknown-authority complaint is put to the program's
// own check: the chain must verify, with the authorities the program trusts, for the host of
// the page. Every other complaint, and a chain that fails that check, stops the page.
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

void WebEnginePlugin::shareAuthorities() {
    if (!NSS_IsInitialized()) {
        // The engine opens this database itself when it first checks a certificate, after
        // a load has begun; opened first here, the engine goes on with it.
        const QString folder = QDir::homePath() + QStringLiteral("/.pki/nssdb");
        QDir().mkpath(folder);
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        if (NSS_InitReadWrite(QByteArray("sql:" + QFile::encodeName(folder)).constData()) != SECSuccess)
            return;
    }
    CERTCertDBHandle* database = CERT_GetDefaultCertDB();
    CERTCertTrust trust;
    CERT_DecodeTrustString(&trust, "C,,");  // an authority for TLS servers, nothing else
    for (const QSslCertificate& authority : QSslConfiguration::defaultConfiguration().caCertificates()) {
        QByteArray der = authority.toDer();
        if (m_shared.contains(der))
            continue;
        m_shared.insert(der);
        SECItem item{siBuffer, reinterpret_cast<unsigned char*>(der.data()), unsigned(der.size())};
        CERTCertificate* certificate = CERT_NewTempCertificate(database, &item, nullptr, PR_FALSE, PR_TRUE);
        if (!certificate)
            continue;
        // One the database already holds keeps its own trust: nothing is written to disk.
        if (certificate->isperm) {
            CERT_DestroyCertificate(certificate);
            continue;
        }
        // Kept referenced, so that it stays in memory for the rest of the run.
        CERT_ChangeCertTrust(database, certificate, &trust);
    }
}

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
    // Authorities may have been added since the last view (tests add theirs as they go).
    shareAuthorities();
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
