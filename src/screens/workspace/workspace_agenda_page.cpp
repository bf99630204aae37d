/*
 * Gives WorkspaceToolPage the agenda's title, a message that it is not available yet and the back
 * label.
 */
#include "screens/workspace/workspace_agenda_page.h"

WorkspaceAgendaPage::WorkspaceAgendaPage(QWidget* parent)
    : WorkspaceToolPage(QStringLiteral("Agenda"), QStringLiteral("A agenda ainda não está disponível."),
                        QStringLiteral("Voltar"), parent) {
    setObjectName(QStringLiteral("agendaPage"));
}
