#pragma once

#include <QString>
#include <QUrl>

// Settings of the build and of the deployment. Each value is the one chosen when the
// program was built, unless the environment variable of the same name is set; the
// environment is read once, on first use.
class NorvaneConfig {
public:
    // The default service endpoint: https://<default host>/service.asmx.
    static QUrl api();
    // Host (optionally host:port) of the default back office.
    static QString defaultHost();
    // Namespace URI of the back-office operations, always ending in "/".
    static QString serviceNamespace();
    // The demo account; both empty when the build has none.
    static QString demoUser();
    static QString demoPassword();
    // PEM file of extra certificate authorities to trust (empty: none).
    static QString caCertificatesPath();
    // Web host (optionally host:port) of the public maps service; never empty.
    static QString mapsHost();
    // The AI assistant server (by default the default host on port 9000) and the address
    // that takes the ratings of its answers (by default api()). Only https addresses are
    // used; the client refuses any other.
    static QUrl assistantEndpoint();
    static QUrl assistantFeedbackEndpoint();
    // Host (optionally host:port) of the EU VAT-number check service; never empty.
    static QString viesHost();
    // Namespace URI of its checkVat types; never empty.
    static QString viesNamespace();

    // Adds the authorities of caCertificatesPath() (or of the given file) to the default
    // TLS configuration of the process. Certificate verification stays on.
    // Returns the number of certificates added.
    static int installCaCertificates();
    static int installCaCertificates(const QString& pemPath);

    // Re-reads the environment; for tests that change it.
    static void reload();

private:
    NorvaneConfig() = delete;
};
