#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <optional>

#include "models/lookup_value.h"
#include "services/row.h"
#include "widgets/record_search.h"

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class ClockTimer;
class DocumentSearchModel;

// What a DocumentSearchDialog is opened with; fixed while it is open.
struct DocumentSearchSettings {
    // Searches the back office for the trimmed text (see RecordSearch::Function).
    using SearchFunction = RecordSearch::Function;

    QString title;
    QString hint;         // the label of the search field
    QString initialText;  // the search field's text on opening
    int minimumCharacters = 0;
    // A click only selects a row and "OK" answers with it; otherwise a click answers.
    bool requiresConfirmation = false;
    QString preferredCode;  // the code of the row to select first, with confirmation
    QList<Row> initialRows;
    SearchFunction search;
    // At least one: the first gives each line's title, the others its subtitle.
    QList<NvColumn> columns;
};

// The settings of the workspace's record searches; the caller adds the search function
// (and, where it applies, the initial text, rows and preferred code).
namespace DocumentSearchPresets {

// The customer filter of the document list: minimum 0.
DocumentSearchSettings customerWithOpenDocuments(bool requiresConfirmation);
// The customer of a new document: minimum 3.
DocumentSearchSettings newDocumentEntity(bool requiresConfirmation);
// The article of a document line: minimum 3, no confirmation.
DocumentSearchSettings documentLineArticle();
// The article of an entity's sub-record: minimum 3, no confirmation.
DocumentSearchSettings entityArticle();
// A related entity of an entity: minimum 3, no confirmation.
DocumentSearchSettings relatedEntity();

}  // namespace DocumentSearchPresets

// The dialog in which the user searches the back office for one record and picks it.
//
// Typing searches 300 ms after the last change once the trimmed text is at least the
// minimum long; Enter or "Pesquisar" search at once. A text of "%" never searches. The
// answer's rows are narrowed to those holding the typed text (ignoring case and
// Portuguese accents) unless none does, and at most 50 are shown. Without confirmation a
// click on a line answers with its row; with confirmation it selects the row, and "OK"
// answers with the selected row. "VOLTAR", Escape or closing the window answer nothing.
// A dialog whose initial text is long enough searches from its constructor (a search
// function that completes at once has then finished before the constructor returns).
class DocumentSearchDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int rowLimit = 50;
    static constexpr int debounceMs = 300;

    explicit DocumentSearchDialog(DocumentSearchSettings settings, QWidget* parent = nullptr);
    ~DocumentSearchDialog() override;

    // The row chosen, none before a choice or after "VOLTAR".
    std::optional<Row> answer() const { return m_answer; }

    // The first `rowLimit` rows.
    static QList<Row> rowsWithLimit(const QList<Row>& rows);

    QList<Row> rows() const { return m_rows; }
    // The row "OK" answers with (only with confirmation); it is kept while a too short
    // text empties the list.
    std::optional<Row> selectedRow() const { return m_selected; }
    // The shown row that is selected, -1 when none is shown.
    int selectedIndex() const { return m_selectedIndex; }
    bool isSearching() const { return m_searching; }
    // The error of the last failed search, empty when none.
    QString errorText() const { return m_errorText; }
    // The text shown instead of the list, empty while the list is shown.
    QString messageText() const;
    // The title and subtitle of the line of shown row `index`.
    QString lineTitle(int index) const;
    QString lineSubtitle(int index) const;

    QLineEdit* searchEdit() const { return m_searchEdit; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* okButton() const { return m_okButton; }  // nullptr without confirmation
    QListView* listView() const { return m_listView; }

    // What a click on the line of shown row `index` does.
    void clickRow(int index);

signals:
    // A search has ended (answered, dropped or failed).
    void searchFinished();

protected:
    void done(int result) override;

private:
    void scheduleSearch(const QString& text);
    void startSearch();
    QCoro::Task<void> search();
    int preferredSelectedRow(const QList<Row>& rows) const;
    void setRows(const QList<Row>& rows, int selectedIndex);
    void select(int index);
    void refresh();

    DocumentSearchSettings m_settings;
    QList<Row> m_rows;
    std::optional<Row> m_selected;
    int m_selectedIndex = -1;
    bool m_searching = false;
    QString m_errorText;
    std::optional<Row> m_answer;

    ClockTimer* m_timer = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    QPushButton* m_searchButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QStackedWidget* m_stack = nullptr;
    QListView* m_listView = nullptr;
    QLabel* m_messageLabel = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_okButton = nullptr;
    DocumentSearchModel* m_model = nullptr;
};

// Opens the dialog (window-modal over `parent`) and completes with the chosen row, or
// with none when it is closed without a choice or destroyed with its parent.
QCoro::Task<std::optional<Row>> showDocumentSearchDialog(QWidget* parent, DocumentSearchSettings settings);
