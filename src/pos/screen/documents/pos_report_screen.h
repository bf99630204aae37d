#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "pos/models/global_data.h"
#include "pos/models/pos_report_row.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// The four sales reports of the POS, one at a time as a paper-like sheet (title, company,
// its tax number, "POS", the moment of display, then the report's table), and their
// print as plain text on the configured thermal printer. Printing is refused while the
// last load failed; a print takes the report on show when it starts.
class PosReportScreen : public QWidget {
    Q_OBJECT

public:
    enum class View { loading, failed, sheet };

    explicit PosReportScreen(GlobalData data, QWidget* parent = nullptr);
    ~PosReportScreen() override;

    View view() const { return m_view; }
    QString selectedId() const { return m_selectedId; }
    const QList<PosReportRow>& rows() const { return m_rows; }
    QString error() const { return m_error.value_or(QString()); }
    bool printing() const { return m_printing; }
    QString message() const;

    void loadReport(const QString& id);

signals:
    void loaded();
    void printFinished();

private:
    void build();
    void updateControls();
    void fillSheet();
    QCoro::Task<void> load(QString id);
    QCoro::Task<void> printCurrentReport();

    GlobalData m_data;
    QString m_selectedId = QStringLiteral("1");
    bool m_loading = true;
    bool m_printing = false;
    std::optional<QString> m_error;
    QList<PosReportRow> m_rows;
    View m_view = View::loading;
    quint64 m_generation = 0;

    QToolButton* m_back = nullptr;
    QToolButton* m_print = nullptr;
    QToolButton* m_refresh = nullptr;
    QList<QPushButton*> m_chips;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingView = nullptr;
    QWidget* m_errorView = nullptr;
    QLabel* m_errorText = nullptr;
    QScrollArea* m_sheetView = nullptr;
    QWidget* m_sheet = nullptr;
    QLabel* m_message = nullptr;
};
