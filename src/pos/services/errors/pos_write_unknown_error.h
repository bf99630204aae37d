#pragma once

#include <QString>

#include "pos/services/errors/pos_state_error.h"

// A write of the point of sale that got no reply at all (a time-out, a refused or broken
// connection): the back office may have carried it out, so it is not simply repeated.
class PosWriteUnknownError : public PosStateError {
public:
    explicit PosWriteUnknownError(QString message);
};
