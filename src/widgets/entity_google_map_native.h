#pragma once

#include <QString>

class QWebEngineView;
class QWidget;

// The web view of a map panel.
class EntityGoogleMapNative {
public:
    // A web view whose content is the map page of the address (already trimmed), given
    // in memory as UTF-8 "text/html".
    static QWebEngineView* entityMap(const QString& address, QWidget* parent = nullptr);

private:
    EntityGoogleMapNative() = delete;
};
