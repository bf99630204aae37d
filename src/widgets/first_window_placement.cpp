/*
 * Gives a window its opening geometry and stores its size and maximised state when it is asked to
 * close. place() reads the stored values, lets geometryFor() fit them to the screen, and then
 * installs an event filter that calls remember() on the close event. Both directions go through
 * the same three preference keys, and a store error is logged and leaves the window working with
 * defaults.
 */
#include "widgets/first_window_placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtDebug>

#include "pos/services/config/preferences_store.h"

namespace {

const QString kWidth = QStringLiteral("window_width");
const QString kHeight = QStringLiteral("window_height");
const QString kMaximized = QStringLiteral("window_maximized");

}  // namespace

// The window is the parent, so the filter lives as long as the window and eventFilter() can
// recognise it through parent().
FirstWindowPlacement::FirstWindowPlacement(QWidget* window) : QObject(window) {}

QRect FirstWindowPlacement::geometryFor(QSize preferred, const QRect& available, std::optional<QSize> remembered,
                                        QSize minimum) {
    QSize size = remembered && remembered->isValid() && !remembered->isEmpty() ? *remembered : preferred;
    if (available.isValid()) {
        // A work area of 1920 by 1080 leaves 1888 by 1048. The lower bound of 1 by 1 keeps the
        // size positive on an area smaller than the margins.
        const QSize room = (available.size() - QSize(2 * kMargin, 2 * kMargin)).expandedTo(QSize(1, 1));
        size = size.boundedTo(room);
    }
    // Applied after the bound, so a window with a large minimum may exceed the work area.
    size = size.expandedTo(minimum);
    QRect geometry(QPoint(0, 0), size);
    if (available.isValid())
        geometry.moveCenter(available.center());
    return geometry;
}

std::optional<QSize> FirstWindowPlacement::rememberedSize() {
    try {
        const std::optional<qint64> width = PreferencesStore::integer(kWidth);
        const std::optional<qint64> height = PreferencesStore::integer(kHeight);
        // Both values must be usable or neither is taken; the upper limit also keeps the casts to
        // int in range.
        if (!width || !height || *width <= 0 || *height <= 0 || *width > 100000 || *height > 100000)
            return std::nullopt;
        return QSize(int(*width), int(*height));
    } catch (const PreferencesStoreError& error) {
        qWarning().noquote() << QStringLiteral("Tamanho da janela não lido: ") + error.message();
        return std::nullopt;
    }
}

bool FirstWindowPlacement::rememberedMaximized() {
    try {
        return PreferencesStore::integer(kMaximized).value_or(0) == 1;
    } catch (const PreferencesStoreError& error) {
        qWarning().noquote() << QStringLiteral("Estado da janela não lido: ") + error.message();
        return false;
    }
}

void FirstWindowPlacement::place(QWidget* window, QSize preferred) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    window->setGeometry(geometryFor(preferred, available, rememberedSize(), window->minimumSize()));
    // Set after the geometry, so that leaving the maximised state returns to the size placed
    // above.
    if (rememberedMaximized())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    window->installEventFilter(new FirstWindowPlacement(window));
}

bool FirstWindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees the event before the window does, so the size is stored even if the window
    // then refuses to close.
    if (event->type() == QEvent::Close && watched == parent())
        remember(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

void FirstWindowPlacement::remember(const QWidget* window) {
    // Full screen counts as maximised, so such a window opens maximised the next time.
    const bool maximized = window->isMaximized() || window->isFullScreen();
    // A maximised window keeps the size it goes back to.
    const QSize size = maximized ? window->normalGeometry().size() : window->size();
    try {
        // Without a usable size the stored one stays as it was, but the maximised state is still
        // written.
        if (size.isValid() && !size.isEmpty()) {
            PreferencesStore::setInteger(kWidth, size.width());
            PreferencesStore::setInteger(kHeight, size.height());
        }
        PreferencesStore::setInteger(kMaximized, maximized ? 1 : 0);
    } catch (const PreferencesStoreError& error) {
        // A failed write skips those after it, and the close goes on.
        qWarning().noquote() << QStringLiteral("Tamanho da janela não guardado: ") + error.message();
    }
}
