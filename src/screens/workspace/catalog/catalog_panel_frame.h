#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "services/erp/catalog/catalog_panel_rules.h"
#include "services/row.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;
class CatalogPanelTableModel;

// What the article panels share: the sub-records of one article in a searchable, paged
// table, with "NOVO" and each row's "Alterar" opening an editor, "Eliminar" asking first,
// and after every write and delete a reload that confirms the change really happened.
// The panel never holds the client: every request goes through the execute callback. Its
// rules (actions, keys, columns, texts) come from the panel's own CatalogPanelRules.
//
// Busy counts the loads and writes in flight, so an older load that ends first does not
// enable "NOVO" while a newer one still runs.
class CatalogPanelFrame : public QWidget {
    Q_OBJECT

public:
    ~CatalogPanelFrame() override;

    QString reference() const { return m_reference; }
    // Another reference empties the rows, goes back to the first page and, when it is
    // not blank, loads.
    void setReference(const QString& reference);

    const QList<Row>& rows() const { return m_rows; }
    QString errorText() const { return m_error; }
    bool isBusy() const { return m_busy > 0; }
    int page() const { return m_page; }
    int pageSize() const { return m_pageSize; }
    const CatalogPanelRules& rules() const { return *m_rules; }

    // Loads the rows; true only when they were replaced by an answer for the current
    // reference (and rules). `full`: also what a panel loads besides its rows.
    QCoro::Task<bool> load(bool full = true);
    // A new row (none) or a change of `row`: its editor, the write, the reload and the
    // read-back.
    QCoro::Task<void> edit(std::optional<Row> row);
    // Asks, deletes, reloads and checks that the row is gone.
    QCoro::Task<void> remove(Row row);

    QTableView* table() const { return m_table; }
    QPushButton* newButton() const { return m_newButton; }

signals:
    // The panel's state changed (rows, busy, error).
    void changed();
    // A new row, a change or a delete has ended: sent, cancelled or refused.
    void writeFinished();

protected:
    CatalogPanelFrame(std::unique_ptr<CatalogPanelRules> rules, QString reference, CatalogExecute execute,
                      QWidget* parent);

    // The first load; called by the panel once it is built.
    void start();
    // Other rules for the same panel (the links panel's kind): a reset and a reload.
    void replaceRules(std::unique_ptr<CatalogPanelRules> rules);
    CatalogPanelRules& mutableRules() { return *m_rules; }

    // The editor of `row` (none: a new one); its result or none when cancelled.
    virtual QCoro::Task<std::optional<Row>> openEditor(std::optional<Row> row) = 0;
    // The rows of a load; a panel that loads more with its rows does it here and keeps it
    // until accepted() (only an answer that is still current is accepted).
    virtual QCoro::Task<QList<Row>> fetch(QString reference, bool full);
    virtual void accepted() {}
    // Whether "NOVO" may start a new row besides not being busy.
    virtual bool canCreate() const { return true; }

    CatalogExecute m_execute;
    // Brings the widgets up to date with the state.
    void refresh();

private:
    QString context() const { return m_reference + u'\n' + m_rules->prefix(); }
    QCoro::Task<bool> askDelete(const Row& row);
    void reset();
    QString failureText(std::exception_ptr error, const QString& fallback) const;
    // The text of a failed write or delete. One that got no reply may have been done: the
    // list is read again first, and the text says so.
    QCoro::Task<QString> writeFailureText(std::exception_ptr error, QString fallback);

    std::unique_ptr<CatalogPanelRules> m_rules;
    QString m_reference;
    QList<Row> m_rows;
    QString m_search;
    int m_busy = 0;
    QString m_error;
    int m_page = 0;
    int m_pageSize = 10;

    QStackedWidget* m_stack = nullptr;
    QLabel* m_blank = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QLabel* m_errorLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    CatalogPanelTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_empty = nullptr;
    QComboBox* m_pageSizeBox = nullptr;
    QPushButton* m_previous = nullptr;
    QLabel* m_pageText = nullptr;
    QPushButton* m_next = nullptr;
    QPushButton* m_newButton = nullptr;
};
