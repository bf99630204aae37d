#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <optional>

class QWidget;

// Where the program's one window opens: on the screen it opens on, at the size it had when
// it was last closed (else the size the program prefers), never larger than that screen's
// work area, centred on it. The login, the workspace and the till all live in this window,
// so they all fit the screen. The size is kept in the device preferences when the window
// closes (with whether it was maximised).
class FirstWindowPlacement : public QObject {
    Q_OBJECT

public:
    // The margin kept free around a window that would fill the work area.
    static constexpr int kMargin = 16;

    // The geometry on a work area `available`: `remembered`, else `preferred`, bounded by
    // the area less the margin (the window's `minimum` wins over the bound, as the window
    // system would), centred on the area.
    static QRect geometryFor(QSize preferred, const QRect& available, std::optional<QSize> remembered,
                             QSize minimum = {});

    // The size kept by the last close, none when there is none (or it cannot be read).
    static std::optional<QSize> rememberedSize();
    static bool rememberedMaximized();

    // Gives `window` its first geometry on the screen it opens on, maximised again when it
    // was left so, and keeps its size from then on whenever it closes.
    static void place(QWidget* window, QSize preferred);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit FirstWindowPlacement(QWidget* window);
    static void remember(const QWidget* window);
};
