#pragma once

#include <QColor>
#include <QIcon>

// The small images of the finance rows, drawn at 15 × 15 logical pixels.
namespace FinanceIcons {

QIcon prohibition();   // a system document
QIcon cancelled();     // a cancelled document
QIcon active();        // a document in force
QIcon documentPdf();   // the document's report
QIcon calendar();      // the date picker
// The class of a debt: a filled circle of the colour, or barred for a system document.
QIcon debtClass(const QColor& colour, bool barred);
// "A" green, "B" blue, "C" red, anything else black.
QColor classColour(const QString& debtClass);

}  // namespace FinanceIcons
