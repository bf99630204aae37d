#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <memory>
#include <optional>

#include "services/row.h"

class KanbanService;
class QStackedWidget;

// What one user may do on a card, as the kanban service reads its permissions: one
// line per permission with a check mark or a cross. It only shows them; the card dialog
// does not consult them before a write. The request is sent once per opening.
class KanbanPermissionsDialog : public QDialog {
    Q_OBJECT

public:
    KanbanPermissionsDialog(std::shared_ptr<KanbanService> service, QString cardId, QString user,
                            QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }

signals:
    void loaded();

private:
    QCoro::Task<void> request();
    void showRow(const Row& row);
    void showError(const QString& text);

    std::shared_ptr<KanbanService> m_service;
    QString m_cardId;
    QString m_user;
    bool m_loading = true;
    QStackedWidget* m_content = nullptr;
};
