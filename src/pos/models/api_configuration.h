#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

// One saved back-office address of the device configuration.
struct ApiConfiguration {
    // Longest description kept, in characters.
    static constexpr qsizetype maxDescriptionLength = 15;

    QString id;           // "api_1", "api_2", ...; unique within the list by convention
    QString description;  // the label of the entry
    QString server;       // host, optionally with a path; no scheme, no "/service.asmx"
    bool useHttps = true;

    // The server normalised (normalizeServer).
    QString normalizedServer() const;
    // "https://<normalised server>/service.asmx", or "http://..." when useHttps is off.
    // The login never posts over http: it uses ApiConnection::uri.
    QString apiUrl() const;
    // The description, or "Configuração" when it is blank.
    QString label() const;

    // The entry with a trimmed id (else fallbackId when given, else "api_1"), a trimmed
    // description of at most 15 characters and the server normalised.
    ApiConfiguration normalized(const std::optional<QString>& fallbackId = std::nullopt) const;

    // The normalised entry as {"id", "description", "server", "useHttps"}.
    QJsonObject toJson() const;
    // The same object as JSON text with the keys in that order.
    QByteArray toJsonText() const;

    // An entry from a URL or a host text. A text with an http or https scheme sets
    // useHttps from it and keeps only host and path (port, user, query and fragment are
    // dropped). Blank values give id "api_1", description "POS" and the default host.
    // The server that fromUrl takes from a text before the default host applies: empty when
    // the text names none.
    static QString serverOfUrl(const QString& text);
    static ApiConfiguration fromUrl(const QString& text,
                                    const std::optional<QString>& description = std::nullopt,
                                    bool useHttps = true, const std::optional<QString>& id = std::nullopt);
    // An entry of the stored list: "server" (or "apiUrl"), "id", "description" and the
    // boolean "useHttps" (true when it is not a boolean), read through fromUrl.
    static ApiConfiguration fromJson(const QJsonObject& object);
    // The address text of a stored entry: the text form of "server", else of "apiUrl",
    // else empty.
    static QString storedAddress(const QJsonObject& object);

    // Trims, drops a leading "http://" or "https://" and a trailing "/service.asmx" (with
    // one slash after it or none), then trailing slashes, and trims again.
    static QString normalizeServer(const QString& text);
    // The same steps without the final trim (what the login's connections use).
    static QString normalizeServerUntrimmed(const QString& text);
    // Whether a normalised server is a host with an optional port and nothing else: no
    // user information, path, query or fragment ("loja.pt", "127.0.0.1:8443", "[::1]").
    static bool isHostAndPort(const QString& server);
    // A server text without user information, query and fragment ("ana@loja.pt/erp?x#y"
    // gives "loja.pt/erp"): what a stored address may place in the service URL.
    static QString withoutUserQueryFragment(const QString& server);

    bool operator==(const ApiConfiguration& other) const = default;
};
