#pragma once

#include <QString>

// The table preview ("VM") stands for a company document of one of a few types; this
// decides under which type the preview is requested.
class PosTablePreviewContract {
public:
    // The trimmed, upper-cased type when it is "VB", "VR", "CF" or "CFE" ("CFE" being sent
    // as "CFe"). Any other type throws FormatException.
    static QString sourceDocumentType(const QString& documentType);

private:
    PosTablePreviewContract() = delete;
};
