#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringView>
#include <QUrl>
#include <chrono>
#include <optional>

struct GlobalData;

// What the POS transport hands back: the HTTP status with the reply text. Only a reply of
// status 200 can confirm anything; any other status carries a body that is not empty (a
// SOAP fault, an error page) for the caller to read.
struct PosReply {
    int status = 0;
    QString body;

    bool isOk() const { return status == 200; }
    bool operator==(const PosReply& other) const = default;
};

// The one transport of every POS request.
class SharedFunctions {
public:
    static constexpr std::chrono::milliseconds defaultTimeout{25000};
    // The ticket close and the partial close.
    static constexpr std::chrono::milliseconds closeTimeout{120000};

    // Posts a SOAP envelope and gives the reply, or nothing when there is no usable reply.
    //
    // The address is `address` when given, else the configured one (configuredApiUri), and
    // normalizeApiUri of it in either case; without a valid address nothing is sent. The
    // body is compactXml of the envelope in UTF-8, posted with exactly the headers
    // SOAPAction (as given, no quotes), "Content-Type: text/xml; charset=utf-8" and
    // "Connection: close" (and what HTTP needs: Host, Content-Length), over a connection of
    // this request's own that is closed when the request ends (HttpPoster); no connection
    // is reused and the body is sent at most once. The reply must be complete within
    // `timeout`. Certificates are verified. The reply text is the body read as UTF-8.
    //
    // Every reply body, whatever its status, is scanned for the words of an expired
    // session (PosError). On such a reply the open POS page is told and closed, once for
    // all requests that meet the expiry at the same time (PosSessionNavigation), and then
    // PosSessionExpiredException is raised: it is the only error that leaves this call.
    // Otherwise a status 200 gives its body (even an empty one), another status gives its
    // body when the trimmed body is not empty and nothing when it is; a time-out, a
    // refused or broken connection and any other failure give nothing.
    static QCoro::Task<std::optional<PosReply>> soapPost(QString soapAction, QString envelope,
                                                         std::optional<QUrl> address,
                                                         std::chrono::milliseconds timeout = defaultTimeout);

    // Caps every time-out of soapPost at `limit` (none: the time-outs as given). For runs
    // against a misbehaving back office that must end quickly; the program never sets it.
    static void limitTimeouts(std::optional<std::chrono::milliseconds> limit);

    // The SOAPAction value of an operation: the service namespace followed at once by the
    // operation name ("Mob", "NV").
    static QString soapActionOf(QStringView operation);

    // The address of the back office's service made of a text (ServiceAddress::normalize).
    static std::optional<QUrl> normalizeApiUri(const QString& text);

    // The address of an address text (ServiceAddress::ofText): normalizeApiUri of the
    // trimmed text, or nothing when it is blank or unusable (the transport then takes the
    // configured address). The POS page makes its record's endpoint with it once, when the
    // record is made.
    static std::optional<QUrl> addressOf(const QString& apiUrl);

    // The address that a GlobalData carries, made when the record was made: PosService's
    // and PosNvEntityService's address rule.
    static std::optional<QUrl> apiOverride(const GlobalData& data);

    // The active address of the stored device configuration, normalised; nothing when no
    // configuration is stored, its address is blank or unusable, or the store fails.
    static QCoro::Task<std::optional<QUrl>> configuredApiUri();

    // The trimmed text with every run of white space between a ">" and the next "<"
    // removed. White space inside tags and inside other text stays.
    static QString compactXml(const QString& text);

    // What is wrong with a reply, for the log of a step that falls back without it: "no
    // reply", "HTTP status 500" or "blank reply" ("HTTP status 200" for a usable one).
    // Never its body.
    static QString replyState(const std::optional<PosReply>& reply);

private:
    SharedFunctions() = delete;
};
