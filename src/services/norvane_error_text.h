#pragma once

#include <QString>

// Turns an error or a raw back-office message into the text shown to the user.
class NorvaneErrorText {
public:
    // The text of an error in the interface language. The Portuguese interface shows
    // every message as it was produced or received.
    static QString localize(const QString& rawMessage, const QString& code, bool fromServer);

private:
    NorvaneErrorText() = delete;
};
