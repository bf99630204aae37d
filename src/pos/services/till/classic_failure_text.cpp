/*
 * Turns a caught exception into the text shown at the till by trying the project's error types in
 * turn and taking the message of the first that matches.
 */
#include "pos/services/till/classic_failure_text.h"

#include "pos/services/errors/pos_argument_error.h"
#include "pos/services/errors/pos_session_expired_exception.h"
#include "pos/services/errors/pos_state_error.h"
#include "services/base/format_exception.h"
#include "services/norvane_exception.h"

QString classicFailureText(const std::exception& error) {
    // A pointer dynamic_cast gives null on a mismatch instead of throwing, so each test falls
    // through to the next.
    if (const auto* state = dynamic_cast<const PosStateError*>(&error))
        return state->message();
    if (const auto* format = dynamic_cast<const FormatException*>(&error))
        return format->message();
    if (const auto* argument = dynamic_cast<const PosArgumentError*>(&error))
        return argument->message();
    if (const auto* expired = dynamic_cast<const PosSessionExpiredException*>(&error))
        return expired->message();
    if (const auto* norvane = dynamic_cast<const NorvaneException*>(&error))
        return norvane->message();
    return QString::fromUtf8(error.what());
}
