#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class QToolButton;

// A full page the workspace opens over itself for a tool that has no screen in this
// program yet: a bar with a back button and the title, and a sentence saying that the
// tool is not available. The page ends with a truth value or none, as the point-of-sale
// page does (true: the back-office session ended); its back button ends it with none.
class WorkspaceToolPage : public QWidget {
    Q_OBJECT

public:
    WorkspaceToolPage(const QString& title, const QString& message, const QString& backToolTip,
                      QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString message() const { return m_message; }
    std::optional<bool> result() const { return m_result; }

    // Closes the page (PageStack::closePage) with `result`; finished() comes first.
    void finish(std::optional<bool> result = std::nullopt);

signals:
    void finished();

private:
    QString m_title;
    QString m_message;
    std::optional<bool> m_result;
    bool m_finished = false;
};
