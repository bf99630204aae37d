/*
 * Builds the Portuguese texts shown after a successful write; the one for a duplicate names the
 * new number when the answer carries one.
 */
#include "services/erp/documents/document_messages.h"

namespace DocumentMessages {

QString saved() { return QStringLiteral("Documento gravado."); }

QString duplicated(const QList<Row>& answer) {
    for (const Row& row : answer) {
        const QString number = row.value(u"Documento").trimmed();
        if (!number.isEmpty())
            return QStringLiteral("Documento duplicado: novo documento %1.").arg(number);
    }
    return QStringLiteral("Documento duplicado.");
}

}  // namespace DocumentMessages
