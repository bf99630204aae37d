/*
 * Sends an address to a replaceable callback kept in one function-local static, and to
 * QDesktopServices::openUrl for as long as that callback is empty.
 */
#include "services/document_print_native.h"

#include <QDesktopServices>
#include <utility>

namespace {

DocumentPrintNative::Launcher& launcher() {
    static DocumentPrintNative::Launcher current;
    return current;
}

}  // namespace

bool DocumentPrintNative::openExternal(const QUrl& address) {
    const Launcher& custom = launcher();
    return custom ? custom(address) : QDesktopServices::openUrl(address);
}

void DocumentPrintNative::setLauncher(Launcher replacement) { launcher() = std::move(replacement); }
