#pragma once

#include <QColor>
#include <QIcon>
#include <functional>

class QPainter;

// The program's line icons, drawn in code so they stay sharp at every size and follow
// the palette. Each icon is drawn in the given colour, or the palette's text colour.
class NorvaneIcons {
public:
    // Paints on a 24-unit square with a round 1.8-unit pen of the colour.
    using Drawing = std::function<void(QPainter&)>;

    // An icon from a drawing, rendered at the usual pixel sizes.
    static QIcon drawn(const Drawing& drawing, const QColor& colour = {});

    static QIcon mail(const QColor& colour = {});
    static QIcon lock(const QColor& colour = {});
    static QIcon eye(const QColor& colour = {});
    static QIcon eyeOff(const QColor& colour = {});
    static QIcon settings(const QColor& colour = {});
    static QIcon logout(const QColor& colour = {});
    static QIcon search(const QColor& colour = {});

private:
    NorvaneIcons() = delete;
};
