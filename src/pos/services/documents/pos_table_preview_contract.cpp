/*
 * Maps a document type to the spelling used for table previews: " cfe " gives "CFe", "vb" gives
 * "VB", and unlisted types throw, quoting the normalised text.
 */
#include "pos/services/documents/pos_table_preview_contract.h"

#include "services/base/format_exception.h"

QString PosTablePreviewContract::sourceDocumentType(const QString& documentType) {
    const QString type = documentType.trimmed().toUpper();
    if (type == u"CFE")
        return QStringLiteral("CFe");
    if (type == u"VB" || type == u"VR" || type == u"CF")
        return type;
    throw FormatException(
        QStringLiteral("Visualização de mesa não suportada para o tipo de documento %1.").arg(type));
}
