#pragma once

#include <QList>
#include <QString>

#include "services/row.h"

// What the document form tells after a write went through, in its snack bar.
namespace DocumentMessages {

// After "GRAVAR" of an open document.
QString saved();
// After "Duplicar": the new document's number from the answer ("Documento" of its first
// row that names one); without a number, that the document was duplicated.
QString duplicated(const QList<Row>& answer);

}  // namespace DocumentMessages
