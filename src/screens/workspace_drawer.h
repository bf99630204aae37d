#pragma once

#include <QHash>
#include <QWidget>

class QPropertyAnimation;
class QPushButton;

// The module drawer of the workspace: a panel that slides in from the left over the whole
// screen, with a dimmed scrim over the rest. A header with the logo and "Norvane", the
// drawer sections with one entry per module (the selected one highlighted) and a last
// entry "Sair". A click on the scrim or Escape closes it.
class WorkspaceDrawer : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 304;
    static constexpr int slideMs = 200;

    explicit WorkspaceDrawer(QWidget* parent);

    void setSelectedModule(int index);
    void openDrawer();
    void closeDrawer();
    // True from openDrawer() until closeDrawer(), whether or not the slide has ended.
    bool isOpen() const { return m_open; }

    QWidget* panel() const { return m_panel; }
    QPushButton* entry(int module) const { return m_entries.value(module); }

signals:
    void moduleChosen(int index);
    void logoutChosen();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fitToParent();
    QPushButton* makeEntry(const QString& objectName, const QIcon& icon, const QString& label);

    QWidget* m_panel = nullptr;
    QPropertyAnimation* m_slide = nullptr;
    QHash<int, QPushButton*> m_entries;
    bool m_open = false;
};
