#pragma once

#include <QFrame>
#include <QString>

// The framed panel of the workspace lists and filter bars: white, corner radius 14, a
// thin border and a light shadow, painted by the panel itself (a graphics effect would
// render the whole table under it off screen on every repaint).
// The thin scroll bars of the workspace's lists and panels, as a style sheet.
QString workspaceScrollBarSheet();

class WorkspacePaper : public QFrame {
    Q_OBJECT

public:
    static constexpr int radius = 14;
    static constexpr int shadow = 3;  // the room the shadow takes around the card

    explicit WorkspacePaper(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
