#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/models/pos_history_document.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressDialog;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The POS's last documents as the back office returns them, narrowed by a free search;
// tapping one opens its second copy in the document preview, from which it can be
// printed, saved or e-mailed again.
class PosHistoryScreen : public QWidget {
    Q_OBJECT

public:
    enum class View { loading, failed, empty, list };

    explicit PosHistoryScreen(GlobalData data, QWidget* parent = nullptr);
    ~PosHistoryScreen() override;

    View view() const { return m_view; }
    const QList<PosHistoryDocument>& documents() const { return m_documents; }
    QList<PosHistoryDocument> filteredDocuments() const;
    QString error() const { return m_error.value_or(QString()); }
    QString message() const;

    // Reloads the list (the refresh control and the retry button).
    void reload();
    // Opens the second copy of a listed document.
    void openDocument(const PosHistoryDocument& document);

signals:
    // A load has ended (list or error).
    void loaded();
    // A second copy has been pushed, or its failure shown.
    void documentOpened();

private:
    void build();
    void show(View view);
    void fillList();
    QWidget* card(const PosHistoryDocument& document);
    QCoro::Task<void> loadHistory();
    QCoro::Task<void> openSecondCopy(PosHistoryDocument document);

    GlobalData m_data;
    View m_view = View::loading;
    bool m_loading = true;
    std::optional<QString> m_error;
    QList<PosHistoryDocument> m_documents;
    quint64 m_generation = 0;

    QToolButton* m_back = nullptr;
    QToolButton* m_refresh = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    QLabel* m_emptyView = nullptr;
    QWidget* m_listView = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_results = nullptr;
    QListWidget* m_list = nullptr;
    QLabel* m_noneFound = nullptr;
    QLabel* m_message = nullptr;
    QProgressDialog* m_progress = nullptr;
};
