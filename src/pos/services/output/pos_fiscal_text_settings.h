#pragma once

#include <QString>

// The document-output settings that the printed fiscal text reads: the software
// certificate number ("1234/AT") and the ticket closing line (empty by default). The
// caller reads them from the configuration and hands them in.
struct PosFiscalTextSettings {
    QString softwareCertificate{};
    QString ticketClosingLine{};

    friend bool operator==(const PosFiscalTextSettings&, const PosFiscalTextSettings&) = default;
};
