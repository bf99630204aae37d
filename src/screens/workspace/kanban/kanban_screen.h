#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "services/kanban/kanban_board.h"
#include "services/kanban/kanban_board_view.h"
#include "services/kanban/kanban_service.h"
#include "services/norvane_session.h"
#include "services/row.h"

class ClockTimer;
class NorvaneService;
class NvValueList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;
class QToolButton;
class QWidget;

// The kanban boards of one board template side by side, as a full page over the
// workspace: the template, period and open-only choices that the back office filters by,
// the card filter and the view settings of each board that only this screen applies, the
// moves between boards (by drag and drop or a card's menu), the creation of a card and the
// card dialog. Every request goes through one KanbanService.
class KanbanScreen : public QWidget {
    Q_OBJECT

public:
    KanbanScreen(NorvaneService* client, NorvaneSession session, QWidget* parent = nullptr);
    ~KanbanScreen() override;

    // The state the page shows, for tests.
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }
    bool isDialogOpen() const { return m_dialogOpen; }
    const QList<KanbanBoard>& boards() const { return m_boards; }
    const QString& templateCode() const { return m_template; }
    std::optional<QString> error() const { return m_error; }
    std::optional<QString> pendingCreateId() const { return m_pendingCreateId; }
    int refreshMinutes() const { return m_refreshMinutes; }
    // The card ids a column shows now, in display order (hidden columns: empty).
    QStringList shownCards(const QString& boardId) const;

    // Steps of the screen (also what its buttons run).
    QCoro::Task<void> prepare();
    QCoro::Task<void> load();
    QCoro::Task<void> move(KanbanCard card, KanbanBoard board);
    QCoro::Task<void> create();
    QCoro::Task<void> open(KanbanCard card);
    void resetFilters();
    void setRefreshMinutes(int minutes);

signals:
    // The boards, the flags or the error changed (after every redraw).
    void changed();

private:
    void buildToolbar(class QVBoxLayout* layout);
    void refresh();
    void rebuildBoards();
    QWidget* column(const KanbanBoard& board);
    KanbanBoardView::Filter filter() const;
    void toggle(QSet<QString>& set, const QString& id);
    void tick();
    std::optional<KanbanCard> findCard(const QString& cardId, const QString& boardId) const;
    QCoro::Task<void> pickDate(QLineEdit* field);

    std::shared_ptr<KanbanService> m_service;
    NorvaneSession m_session;

    QString m_template;
    QList<Row> m_lookups;
    QList<KanbanBoard> m_boards;
    QString m_priority;
    int m_minimumProgress = 0;
    bool m_hideNonMatching = true;
    int m_refreshMinutes = 0;
    std::optional<QString> m_error;
    std::optional<QString> m_pendingCreateId;
    bool m_loading = true;
    bool m_busy = false;
    bool m_dialogOpen = false;
    bool m_preparing = false;
    quint64 m_generation = 0;
    QSet<QString> m_collapsed;
    QSet<QString> m_reversed;
    QSet<QString> m_wide;
    QSet<QString> m_hidden;
    QHash<QString, int> m_rotation;

    ClockTimer* m_refreshTimer = nullptr;
    NvValueList* m_templateList = nullptr;
    QCheckBox* m_openOnly = nullptr;
    QLineEdit* m_begin = nullptr;
    QLineEdit* m_end = nullptr;
    QCheckBox* m_hide = nullptr;
    NvValueList* m_priorityList = nullptr;
    QSlider* m_progressSlider = nullptr;
    QLabel* m_progressText = nullptr;
    QLineEdit* m_filterText = nullptr;
    QSlider* m_refreshSlider = nullptr;
    QLabel* m_refreshText = nullptr;
    QPushButton* m_createButton = nullptr;
    QPushButton* m_resetButton = nullptr;
    QToolButton* m_reloadButton = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QWidget* m_errorBanner = nullptr;
    QLabel* m_errorText = nullptr;
    QLabel* m_emptyText = nullptr;
    QWidget* m_boardArea = nullptr;
};
