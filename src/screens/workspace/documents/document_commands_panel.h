#pragma once

#include <QList>
#include <QWidget>

#include "models/lookup_value.h"
#include "services/erp/documents/document_tab_commands.h"

class DocumentFieldBuilder;

// "COMANDOS": copy lines from another document, a final discount, delete all lines, and
// move, copy or duplicate the document. A button asks the form to run its command, with
// the confirmation title when the command is confirmed first.
class DocumentCommandsPanel : public QWidget {
    Q_OBJECT

public:
    DocumentCommandsPanel(DocumentFieldBuilder& builder, const QList<LookupValue>* documentTypes,
                          const QList<LookupValue>* destinations, QWidget* parent = nullptr);

signals:
    // `title` empty: run at once.
    void commandRequested(DocumentTabCommands::Command command, const QString& title);
};
