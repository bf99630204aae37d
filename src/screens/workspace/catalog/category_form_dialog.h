#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "models/lookup_value.h"
#include "screens/workspace/workspace_record_form.h"
#include "services/erp/catalog/catalog_category_record.h"
#include "services/norvane_session.h"

class NorvaneService;
class NvValueList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The category form the workspace shows in place of the categories' list: code,
// description, parent ("Pai", the active categories but itself), order 0..99, "POS" and
// "Activo". A failed save is shown under the buttons.
class CategoryFormDialog : public QWidget {
    Q_OBJECT

public:
    CategoryFormDialog(const WorkspaceRecordRequest& request, QPointer<NorvaneService> service, NorvaneSession session,
                       QWidget* parent = nullptr);

    const CatalogCategory& category() const { return m_category; }
    const QList<LookupValue>& parents() const { return m_parents; }
    bool isBusy() const { return m_busy; }
    QString errorText() const { return m_error; }

    // "SALVAR".
    QCoro::Task<void> save();

signals:
    void parentsFinished();
    void saveFinished();

private:
    QCoro::Task<void> loadParents();
    void refresh();

    WorkspaceRecordRequest m_request;
    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    CatalogCategory m_category;
    QList<LookupValue> m_parents;
    bool m_busy = false;
    QString m_error;

    QLineEdit* m_code = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_codeError = nullptr;
    QLabel* m_descriptionError = nullptr;
    NvValueList* m_parent = nullptr;
    NvValueList* m_order = nullptr;
    NvValueList* m_pos = nullptr;
    QCheckBox* m_active = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_save = nullptr;
    QLabel* m_errorLabel = nullptr;
};
