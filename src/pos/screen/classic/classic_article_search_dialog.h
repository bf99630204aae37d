#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/models/produto_pos.h"
#include "pos/services/texts/pos_text.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QToolButton;

// Finds an article that is not on the till's buttons: the user types a reference, an EAN
// or part of a description (or scans a barcode into the field), searches, and taps one of
// the hits, which closes the dialog with it. Only the newest search may change the
// dialog; an older one's reply or failure is dropped.
class ClassicArticleSearchDialog : public QDialog {
    Q_OBJECT

public:
    // `entity`: the code of the ticket's customer, empty when it has none.
    ClassicArticleSearchDialog(GlobalData data, QString entity, QWidget* parent = nullptr);
    ~ClassicArticleSearchDialog() override;

    // Shows the dialog over `context` and completes with the chosen article, or none when
    // it was cancelled (or `context` went away). The dialog is gone when it returns.
    static QCoro::Task<std::optional<ProdutoPos>> choose(QWidget* context, GlobalData data, QString entity);

    const QList<ProdutoPos>& results() const { return m_results; }
    bool isBusy() const { return m_busy; }
    // The line above the list, empty when none shows.
    QString message() const;
    const std::optional<ProdutoPos>& chosen() const { return m_chosen; }
    QLineEdit* searchField() const { return m_field; }
    QToolButton* scanButton() const { return m_scan; }
    QToolButton* searchButton() const { return m_search; }
    QListWidget* resultList() const { return m_list; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Searches the field's text (the search control, the field's return key, a scan).
    void runSearch();
    // Reads a barcode with the camera scanner into the field and searches it.
    void scan();

signals:
    // A search has ended and its result is shown (not sent for dropped ones).
    void searchFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> search(QString text);
    QCoro::Task<void> scanIntoField();
    void setBusy(bool busy);
    void setMessage(const QString& text);
    void fillList();
    void choose(int row);

    GlobalData m_data;
    QString m_entity;
    PosText m_text;
    QList<ProdutoPos> m_results;
    bool m_busy = false;
    bool m_focused = false;
    int m_requestSerial = 0;
    std::optional<ProdutoPos> m_chosen;
    QLineEdit* m_field;
    QToolButton* m_scan;
    QToolButton* m_search;
    QProgressBar* m_progress;
    QLabel* m_message;
    QListWidget* m_list;
    QPushButton* m_cancel;
};
