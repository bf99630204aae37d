#pragma once

#include <QString>

// One selectable POS report.
struct PosReportDefinition {
    QString id{};     // the report number sent to the back office, "1" to "4"
    QString title{};  // shown to the user

    friend bool operator==(const PosReportDefinition&, const PosReportDefinition&) = default;
};
