#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include "services/erp/documents/document_tab_commands.h"

struct DocumentPanelLists;
class DocumentFieldBuilder;
class DocumentFormRecord;

// "COMANDOS": copy lines from another document, a final discount, delete all lines, and
// move, copy or duplicate the document. A button checks what its command needs (move and
// copy a destination entity), asks for the confirmation of the confirmed ones, then asks
// the form to run it.
class DocumentCommandsPanel : public QWidget {
    Q_OBJECT

public:
    // `record` (whose fields the panel shows) and the lists outlive the panel.
    DocumentCommandsPanel(DocumentFieldBuilder& builder, const DocumentFormRecord& record,
                          const DocumentPanelLists& lists, QWidget* parent = nullptr);

signals:
    // The command is to run now.
    void commandChosen(DocumentTabCommands::Command command);
    // The command lacks what it needs (the text says what).
    void refused(const QString& text);
    // The confirmation was declined.
    void declined();

private:
    // `title` empty: no confirmation.
    QCoro::Task<void> request(DocumentTabCommands::Command command, QString title);

    const DocumentFormRecord& m_record;
};
