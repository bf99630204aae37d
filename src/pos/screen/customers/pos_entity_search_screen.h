#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/services/entities/pos_entity_search_result.h"
#include "services/row.h"

class ClockTimer;
class PosEntityForm;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The page on which the till picks the customer of a ticket: it searches the customers
// as the user types, opens the POS entity form to create or edit one, and closes with
// the customer chosen. Leaving it by its back button gives no customer.
class PosEntitySearchScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int debounceMs = 400;

    explicit PosEntitySearchScreen(GlobalData data, QWidget* parent = nullptr);
    ~PosEntitySearchScreen() override;

    // Shows the page over `owner` (PageStack::show) and returns the customer chosen, or
    // none when the page was left without a choice.
    static QCoro::Task<std::optional<PosEntitySearchResult>> choose(QPointer<QWidget> owner, GlobalData data);

    const std::optional<PosEntitySearchResult>& result() const { return m_result; }
    bool isBusy() const { return m_busy || m_detailBusy; }
    const QList<Row>& rows() const { return m_rows; }
    // The form on show, else nullptr.
    PosEntityForm* form() const;

signals:
    // The page is closing; result() holds the customer chosen, if any.
    void finished();
    // A search, a detail read or a save has ended and the page shows its outcome.
    void settled();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildList();
    void textEdited();
    void runSearchNow();
    void clearSearch();
    QCoro::Task<void> load();
    QCoro::Task<void> edit(Row row);
    void startNew();
    void use(const Row& row);
    void showList();
    void openForm(const Row& row, bool isNew);
    QCoro::Task<void> save(Row values);
    void refresh();
    void finish();

    GlobalData m_data;
    std::optional<PosEntitySearchResult> m_result;
    bool m_finished = false;
    bool m_busy = false;        // the latest search runs
    bool m_detailBusy = false;  // a detail read or a save runs
    bool m_isNew = false;
    bool m_searched = false;
    bool m_firstShown = false;
    std::optional<QString> m_error;
    QList<Row> m_rows;
    quint64 m_searchGeneration = 0;

    ClockTimer* m_debounce = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_listView = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clear = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_newButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QLabel* m_noResults = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    QPointer<PosEntityForm> m_form;
};
