#include "services/erp/documents/document_tab_commands.h"

#include "services/erp/documents/document_form_record.h"

namespace DocumentTabCommands {

bool needsDestination(const QString& action) {
    return action == u"Document.Move" || action == u"Document.Copy";
}

QString destinationMissingText() { return QStringLiteral("Selecione a entidade de destino."); }

QString question() { return QStringLiteral("Confirma a operação neste documento?"); }

Row fields(const DocumentFormRecord& record) {
    Row sent = record.values();
    sent.insert(QStringLiteral("Documento"), record.number());
    return sent;
}

}  // namespace DocumentTabCommands
