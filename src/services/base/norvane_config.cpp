/*
 * Supplies the deployment's hosts, namespaces, demo account and service addresses from one
 * process-wide Settings object. readSettings() fills it on first access, taking each value through
 * fromEnvironment() and then putting in fallbacks where a value is empty. The getters return
 * copies, and the endpoint functions build URLs from them. installCaCertificates() changes Qt's
 * TLS defaults instead, so it has to run before the connections that need the extra authorities.
 */
#include "services/base/norvane_config.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include "norvane_build_settings.h"

namespace {

struct Settings {
    QString defaultHost;
    QString serviceNamespace;
    QString demoUser;
    QString demoPassword;
    QString caCertificates;
    QString mapsHost;
    QString assistant;
    QString assistantFeedback;
    QString viesHost;
    QString viesNamespace;
};

QString fromEnvironment(const char* name, const char* built) {
    // A variable that is set but empty still wins, so a deployment can blank out a built-in value.
    if (qEnvironmentVariableIsSet(name)) {
        return qEnvironmentVariable(name);
    }
    return QString::fromUtf8(built);
}

Settings readSettings() {
    Settings s;
    s.defaultHost = fromEnvironment("NORVANE_DEFAULT_HOST", NORVANE_BUILD_DEFAULT_HOST).trimmed();
    s.serviceNamespace =
        fromEnvironment("NORVANE_SERVICE_NAMESPACE", NORVANE_BUILD_SERVICE_NAMESPACE).trimmed();
    if (!s.serviceNamespace.endsWith(u'/')) {
        s.serviceNamespace += u'/';
    }
    // The demo account is taken as it stands, blanks included, while the other values are trimmed.
    s.demoUser = fromEnvironment("NORVANE_DEMO_USER", NORVANE_BUILD_DEMO_USER);
    s.demoPassword = fromEnvironment("NORVANE_DEMO_PASSWORD", NORVANE_BUILD_DEMO_PASSWORD);
    s.caCertificates = fromEnvironment("NORVANE_CA_CERTIFICATES", NORVANE_BUILD_CA_CERTIFICATES).trimmed();
    s.mapsHost = fromEnvironment("NORVANE_MAPS_HOST", NORVANE_BUILD_MAPS_HOST).trimmed();
    // Tested after trimming, so a value made only of blanks also gets the fallback.
    if (s.mapsHost.isEmpty()) {
        s.mapsHost = QStringLiteral("maps.google.com");
    }
    s.assistant = fromEnvironment("NORVANE_ASSISTANT_URL", NORVANE_BUILD_ASSISTANT_URL).trimmed();
    s.assistantFeedback =
        fromEnvironment("NORVANE_ASSISTANT_FEEDBACK_URL", NORVANE_BUILD_ASSISTANT_FEEDBACK_URL).trimmed();
    s.viesHost = fromEnvironment("NORVANE_VIES_HOST", NORVANE_BUILD_VIES_HOST).trimmed();
    if (s.viesHost.isEmpty()) {
        s.viesHost = QStringLiteral("ec.europa.eu");
    }
    s.viesNamespace = fromEnvironment("NORVANE_VIES_NAMESPACE", NORVANE_BUILD_VIES_NAMESPACE).trimmed();
    if (s.viesNamespace.isEmpty()) {
        s.viesNamespace = QStringLiteral("urn:ec.europa.eu:taxud:vies:services:checkVat:types");
    }
    return s;
}

Settings& settings() {
    // Initialised once, even if several threads make the first call together; the reference is not
    // const because reload() assigns through it.
    static Settings s = readSettings();
    return s;
}

}  // namespace

QUrl NorvaneConfig::api() {
    // The host may carry a port ("127.0.0.1:8443"); QUrl reads both.
    return QUrl(QStringLiteral("https://%1/service.asmx").arg(defaultHost()), QUrl::StrictMode);
}

QString NorvaneConfig::defaultHost() { return settings().defaultHost; }
QString NorvaneConfig::serviceNamespace() { return settings().serviceNamespace; }
QString NorvaneConfig::demoUser() { return settings().demoUser; }
QString NorvaneConfig::demoPassword() { return settings().demoPassword; }
QString NorvaneConfig::caCertificatesPath() { return settings().caCertificates; }
QString NorvaneConfig::mapsHost() { return settings().mapsHost; }
QString NorvaneConfig::viesHost() { return settings().viesHost; }
QString NorvaneConfig::viesNamespace() { return settings().viesNamespace; }

QUrl NorvaneConfig::assistantEndpoint() {
    // A configured address is parsed strictly: a malformed one gives an invalid QUrl rather than a
    // repaired guess.
    if (!settings().assistant.isEmpty())
        return QUrl(settings().assistant, QUrl::StrictMode);
    QUrl url = api();
    // Replaces a port that came with the default host: "host:8443" leads to port 9000 here, and
    // the path "/service.asmx" becomes "/".
    url.setPort(9000);
    url.setPath(QStringLiteral("/"));
    return url;
}

QUrl NorvaneConfig::assistantFeedbackEndpoint() {
    if (!settings().assistantFeedback.isEmpty())
        return QUrl(settings().assistantFeedback, QUrl::StrictMode);
    return api();
}

int NorvaneConfig::installCaCertificates() {
    const QString path = caCertificatesPath();
    return path.isEmpty() ? 0 : installCaCertificates(path);
}

int NorvaneConfig::installCaCertificates(const QString& pemPath) {
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(pemPath, QSsl::Pem);
    // A missing file, or one without a PEM certificate, gives an empty list, and the TLS defaults
    // stay untouched.
    if (certificates.isEmpty()) {
        return 0;
    }
    // Extends a copy of the current defaults, so the authorities already there remain; connections
    // made before the new default is set do not see it.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    QSslConfiguration::setDefaultConfiguration(configuration);
    return int(certificates.size());
}

// Certificates installed earlier stay in the TLS defaults; only the stored values are replaced.
void NorvaneConfig::reload() { settings() = readSettings(); }
