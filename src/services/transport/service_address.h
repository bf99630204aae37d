#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The address of the back office's web service as the requests use it, made from the text
// a user typed or a record carries.
class ServiceAddress {
public:
    // An https URI ending in /service.asmx, or nothing: the trimmed text must parse with a
    // host, without user information, with the scheme http or https (any case). http
    // becomes https. A path that ends in /service.asmx (any case) stays; otherwise one
    // trailing "/" goes and /service.asmx is appended, unless the path then ends in it
    // (".../service.asmx/" is the service, not a folder). Port, query and fragment stay.
    static std::optional<QUrl> normalize(const QString& text);

    // normalize of the trimmed text, or nothing when it is blank or unusable.
    static std::optional<QUrl> ofText(const QString& text);

private:
    ServiceAddress() = delete;
};
