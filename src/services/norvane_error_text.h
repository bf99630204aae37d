#pragma once

#include <QString>
#include <exception>

// Turns an error or a raw back-office message into the text shown to the user, in the
// language of the interface. The Portuguese interface shows back-office messages as they
// came; other languages see known situations in their own words and a generic text where
// a Portuguese sentence would otherwise reach them. A bare error code is never shown.
class NorvaneErrorText {
public:
    // `code` is the error's code (empty: none); `fromServer` marks a message the back
    // office wrote for the user.
    static QString localize(const QString& text, const QString& code = {}, bool fromServer = false);

    // The text for any caught error. A format error counts as invalid input; a
    // NorvaneException shows its message as it is.
    static QString forDisplay(const std::exception& error);
    // The same for the error held by `error`; anything that is not a std::exception
    // shows the generic server-error text.
    static QString forDisplay(std::exception_ptr error);

    // The title of the session-ended dialog.
    static QString sessionTitle();

private:
    NorvaneErrorText() = delete;
};
