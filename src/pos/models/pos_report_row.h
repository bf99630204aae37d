#pragma once

#include "services/row.h"

// One row of a POS report: column name to text, in the report's column order.
struct PosReportRow {
    Row fields{};

    friend bool operator==(const PosReportRow&, const PosReportRow&) = default;
};
