#pragma once

#include <QString>

class QWidget;

// The web view of a map panel.
class EntityGoogleMapNative {
public:
    // A web view whose content is the map page of the address (already trimmed), given
    // in memory as UTF-8 "text/html"; nullptr, with the reason in *error, when the web
    // view plugin is missing.
    static QWidget* entityMap(const QString& address, QWidget* parent = nullptr, QString* error = nullptr);

private:
    EntityGoogleMapNative() = delete;
};
