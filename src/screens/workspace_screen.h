#pragma once

#include <QWidget>

#include "services/norvane_session.h"

class NorvaneService;

// The workspace of one company, shown over the login once the user has entered. Closing
// it ("Sair") returns to the login.
class WorkspaceScreen : public QWidget {
    Q_OBJECT

public:
    WorkspaceScreen(NorvaneService* service, NorvaneSession session, QWidget* parent = nullptr);

    const NorvaneSession& session() const { return m_session; }

private:
    NorvaneService* m_service;
    NorvaneSession m_session;
};
