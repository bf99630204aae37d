#pragma once

#include <QFrame>
#include <QString>
#include <functional>

// One board on the kanban screen. It takes a dragged card when `accepts` allows it for the
// card's own board, shows that by its background, and hands the drop to `dropped`.
class KanbanBoardColumn : public QFrame {
    Q_OBJECT

public:
    using Accepts = std::function<bool(const QString& cardId, const QString& fromBoard)>;
    using Dropped = std::function<void(const QString& cardId, const QString& fromBoard)>;

    KanbanBoardColumn(QString boardId, Accepts accepts, Dropped dropped, QWidget* parent = nullptr);

    const QString& boardId() const { return m_boardId; }
    bool highlighted() const { return m_highlighted; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void setHighlighted(bool on);

    QString m_boardId;
    Accepts m_accepts;
    Dropped m_dropped;
    bool m_highlighted = false;
};
