/*
 * Passes the message on to PosStateError; the type of its own lets a handler tell this failure
 * from the others.
 */
#include "pos/services/errors/pos_write_unknown_error.h"

#include <utility>

PosWriteUnknownError::PosWriteUnknownError(QString message) : PosStateError(std::move(message)) {}
