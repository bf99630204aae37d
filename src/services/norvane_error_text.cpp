#include "services/norvane_error_text.h"

QString NorvaneErrorText::localize(const QString& rawMessage, const QString& code, bool fromServer) {
    // Only the Portuguese interface exists so far: messages pass as they are.
    Q_UNUSED(code);
    Q_UNUSED(fromServer);
    return rawMessage;
}
