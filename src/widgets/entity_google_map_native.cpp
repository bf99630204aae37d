/*
 * Asks for the web view plugin first, so the map page is built only when there is a plugin to show
 * it.
 */
#include "widgets/entity_google_map_native.h"

#include "plugins/web_view_plugin.h"
#include "widgets/document_preview_native.h"
#include "widgets/entity_map_utils.h"

QWidget* EntityGoogleMapNative::entityMap(const QString& address, QWidget* parent, QString* error) {
    WebViewPlugin* plugin = DocumentPreviewNative::webViews(error);
    if (!plugin)
        return nullptr;
    return plugin->htmlView(EntityMapUtils::entityMapHtml(address).toUtf8(), parent);
}
