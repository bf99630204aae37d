#pragma once

#include <QUrl>
#include <functional>

// The platform's way of opening an address in an external application (the default
// browser). Tests replace the launcher so that no browser starts.
class DocumentPrintNative {
public:
    // Answers whether the system has opened the address.
    using Launcher = std::function<bool(const QUrl& address)>;

    // Hands the address to the launcher (QDesktopServices by default).
    static bool openExternal(const QUrl& address);

    // Replaces the launcher; an empty one restores QDesktopServices.
    static void setLauncher(Launcher launcher);

private:
    DocumentPrintNative() = delete;
};
