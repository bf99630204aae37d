/*
 * Sends one message to an SMTP server through libcurl and returns an empty string on success or
 * the reason on failure. send() sets up a new handle per call, and curl_easy_perform() blocks
 * while libcurl pulls the message text through readMessage(), whose position is kept in an Upload
 * on the stack of send(). The message, the recipient list and the certificate data are not copied
 * for libcurl, so they must live until that call returns.
 */
#include "plugins/mail/curl_mail_plugin.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include <curl/curl.h>

namespace {

struct Upload {
    const QByteArray& message;
    qsizetype sent = 0;
};

// Copies the next piece, at most size × count bytes. With room for 16384, a message of 20000 goes
// as 16384, then 3616, then 0, which tells libcurl that the upload is complete.
size_t readMessage(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = std::min(room, upload->message.size() - upload->sent);
    std::memcpy(buffer, upload->message.constData() + upload->sent, size_t(n));
    upload->sent += n;
    return size_t(n);
}

}  // namespace

QString CurlMailPlugin::send(const SmtpMessage& message) {
    // A function-local static runs the global set-up once per process, even when threads call
    // send() together; a failure is kept as well.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        return QStringLiteral("o cliente SMTP não arrancou");
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl)
        return QStringLiteral("o cliente SMTP não arrancou");
    char errors[CURL_ERROR_SIZE] = {};
    curl_slist* recipients = curl_slist_append(nullptr, message.recipient.constData());
    Upload upload{message.message};
    QByteArray authoritiesCopy = message.authorities;
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, message.url.constData());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    // Keeps libcurl from using signals for its timeouts, which do not suit a program with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 0L);
    // Never in the clear: STARTTLS is required when the connection does not start encrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob authorities{authoritiesCopy.data(), size_t(authoritiesCopy.size()), CURL_BLOB_NOCOPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &authorities);
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(c, CURLOPT_USERNAME, message.user.constData());
    curl_easy_setopt(c, CURLOPT_PASSWORD, message.password.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, message.from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(message.connect.count()));
    // This option takes whole seconds, so the limit is rounded up: 30000 ms gives 30 and 1500 ms
    // gives 2.
    curl_easy_setopt(c, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((message.response.count() + 999) / 1000));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(message.total.count()));
    const CURLcode result = curl_easy_perform(c);
    curl_slist_free_all(recipients);
    // The handle keeps copies of the login; they go with it.
    curl_easy_setopt(c, CURLOPT_PASSWORD, "");
    if (result == CURLE_OK)
        return {};
    // libcurl's texts name the step that failed, never the login's values.
    const QString detail = QString::fromUtf8(errors).trimmed();
    QString error = QString::fromUtf8(curl_easy_strerror(result));
    if (!detail.isEmpty() && detail != error)
        error += QStringLiteral(" (") + detail + u')';
    return error;
}
