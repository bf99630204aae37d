#pragma once

#include <QString>
#include <exception>

// The text the till shows for a failed step: the message of the project's errors (state,
// format, argument, session expiry, back office), else the error's own description.
QString classicFailureText(const std::exception& error);
