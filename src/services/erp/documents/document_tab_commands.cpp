/*
 * Maps each whole-document command to the back-office action it runs under, and builds its request
 * from the form's values and the document's number.
 */
#include "services/erp/documents/document_tab_commands.h"

#include "services/erp/documents/document_form_record.h"

namespace DocumentTabCommands {

QString action(Command command) {
    switch (command) {
    case Command::CopyLines:
        return QStringLiteral("Document.Line.Copy");
    case Command::FinalDiscount:
        return QStringLiteral("Document.Discount.Save");
    case Command::DeleteLines:
        return QStringLiteral("Document.Lines.Delete");
    case Command::Move:
        return QStringLiteral("Document.Move");
    case Command::Copy:
        return QStringLiteral("Document.Copy");
    case Command::Duplicate:
        return QStringLiteral("Document.Duplicate");
    }
    // The switch has no default, so this is reached only by a value outside the enumeration, which
    // gets an empty action name.
    return {};
}

bool needsDestination(Command command) { return command == Command::Move || command == Command::Copy; }

QString destinationMissingText() { return QStringLiteral("Selecione a entidade de destino."); }

QString question() { return QStringLiteral("Confirma a operação neste documento?"); }

Row fields(const DocumentFormRecord& record) {
    Row sent = record.values();
    // Inserted after the copy, so the record's own number wins over a "Documento" among the form's
    // values.
    sent.insert(QStringLiteral("Documento"), record.number());
    return sent;
}

}  // namespace DocumentTabCommands
