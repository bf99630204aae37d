#include "widgets/entity_google_map_native.h"

#include <QWebEngineView>

#include "widgets/document_preview_native.h"
#include "widgets/entity_map_utils.h"

QWebEngineView* EntityGoogleMapNative::entityMap(const QString& address, QWidget* parent) {
    QWebEngineView* view = DocumentPreviewNative::webView(false, parent);
    view->setContent(EntityMapUtils::entityMapHtml(address).toUtf8(),
                     QStringLiteral("text/html;charset=UTF-8"));
    return view;
}
