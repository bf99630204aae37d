#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "services/row.h"
#include "widgets/record_search.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class ClockTimer;
class CatalogArticleModel;

// The dialog in which the user finds one active catalogue article by reference or
// description. From three characters on, the search runs 300 ms after the last change;
// every change makes the answers of earlier searches void. Rows without a reference,
// inactive rows and the excluded reference are not offered, and at most 100 rows are
// shown. A click on a line answers with its row; "Fechar", Escape or closing the window
// answer nothing. Rows are read as CatalogArticleChoice reads them.
class CatalogArticlePicker : public QDialog {
    Q_OBJECT

public:
    // Searches the catalogue for the trimmed text (see RecordSearch::Function).
    using SearchFunction = RecordSearch::Function;

    static constexpr int rowLimit = 100;
    static constexpr int minimumCharacters = 3;
    static constexpr int debounceMs = 300;

    explicit CatalogArticlePicker(SearchFunction search,
                                  std::optional<QString> excludeReference = std::nullopt,
                                  QWidget* parent = nullptr);
    ~CatalogArticlePicker() override;

    // CatalogArticleChoice's readers.
    static QString reference(const Row& row);
    static bool isActive(const Row& row);
    static QString title(const Row& row);

    // The row chosen, none before a choice or after "Fechar".
    std::optional<Row> answer() const { return m_answer; }

    QList<Row> rows() const { return m_rows; }
    bool isSearching() const { return m_searching; }
    QString errorText() const { return m_errorText; }

    QLineEdit* searchEdit() const { return m_searchEdit; }
    QListView* listView() const { return m_listView; }
    QLabel* errorLabel() const { return m_errorLabel; }

    // What a click on the line of row `index` does.
    void clickRow(int index);

signals:
    // A search that was still the current one has ended (answered or failed).
    void searchFinished();

protected:
    void done(int result) override;

private:
    void search(const QString& text);
    QCoro::Task<void> runSearch(quint64 request, QString text);
    void refresh();

    SearchFunction m_search;
    std::optional<QString> m_excludeReference;
    QList<Row> m_rows;
    bool m_searching = false;
    QString m_errorText;
    quint64 m_requestCounter = 0;
    std::optional<Row> m_answer;

    ClockTimer* m_timer = nullptr;
    QString m_pendingText;
    QLineEdit* m_searchEdit = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_errorLabel = nullptr;
    QListView* m_listView = nullptr;
    CatalogArticleModel* m_model = nullptr;
};

// Opens the picker (window-modal over `context`) and completes with the chosen catalogue
// row, or with none when it is closed without a choice or destroyed with its parent.
QCoro::Task<std::optional<Row>> showCatalogArticlePicker(
    QWidget* context, CatalogArticlePicker::SearchFunction search,
    std::optional<QString> excludeReference = std::nullopt);
