#pragma once

#include <QList>
#include <QWidget>

#include "services/norvane_session.h"

class QBoxLayout;
class QPushButton;
class QToolButton;
class WorkspaceElidedLabel;

// The workspace's top bar, from left to right: the module title, "TPV" and "IA", the
// shortcuts, the company over the user, refresh and "Sair". Narrower than
// WorkspaceScreen::textButtonsWidth, "TPV" and "IA" are icon buttons with tooltips.
//
// No control ever covers another: the bar lays its controls side by side and, when the
// shortcuts' labels would leave the title and the names too little room, shows the
// shortcuts as icon buttons with their labels as tooltips; the title and the names are
// cut with an ellipsis.
class WorkspaceTopBar : public QWidget {
    Q_OBJECT

public:
    // The room the title and the names keep before the shortcuts give up their labels.
    static constexpr int comfortableTextWidth = 120;
    // The widest the company and user names grow.
    static constexpr int maxNameWidth = 260;

    explicit WorkspaceTopBar(const NorvaneSession& session, QWidget* parent = nullptr);

    // An icon button of the workspace frame, whose tooltip and accessible name say what it
    // does (the bar's and the side rail's).
    static QToolButton* iconButton(const QIcon& icon, const QString& label, const QString& objectName,
                                   QWidget* parent);

    WorkspaceElidedLabel* title() const { return m_title; }
    QToolButton* refreshButton() const { return m_refresh; }
    // Whether the shortcuts show their labels (else only their icons).
    bool shortcutLabelsShown() const;

signals:
    void posChosen();
    void aiChosen();
    // The shortcut at that index of WorkspaceModules::topShortcuts().
    void shortcutChosen(int index);
    void refreshChosen();
    void logoutChosen();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The gap between the shortcuts and the names.
    static constexpr int namesGap = 12;
    // The least the names keep before the title is cut as well.
    static constexpr int namesFloor = 96;

    // Shows the controls that fit the bar's width and the window's, and gives the names
    // the room the title leaves.
    void arrange();
    // The width of everything but the title and the names, with "TPV" and "IA" as text
    // buttons or icons and the shortcuts with their labels or without.
    int widthBesideTexts(bool textButtons, bool labels) const;

    WorkspaceElidedLabel* m_title = nullptr;
    QPushButton* m_posText = nullptr;
    QPushButton* m_aiText = nullptr;
    QToolButton* m_posIcon = nullptr;
    QToolButton* m_aiIcon = nullptr;
    QList<QPushButton*> m_shortcutTexts;
    QList<QToolButton*> m_shortcutIcons;
    QWidget* m_names = nullptr;
    QToolButton* m_refresh = nullptr;
    QPushButton* m_leave = nullptr;
    QBoxLayout* m_layout = nullptr;
    QBoxLayout* m_rowLayout = nullptr;
};
