#pragma once

#include <QColor>
#include <QIcon>

// The program's line icons, drawn in code so they stay sharp at every size and follow
// the palette. Each icon is drawn in the given colour, or the palette's text colour.
class NorvaneIcons {
public:
    static QIcon mail(const QColor& colour = {});
    static QIcon lock(const QColor& colour = {});
    static QIcon eye(const QColor& colour = {});
    static QIcon eyeOff(const QColor& colour = {});
    static QIcon settings(const QColor& colour = {});
    static QIcon logout(const QColor& colour = {});

private:
    NorvaneIcons() = delete;
};
