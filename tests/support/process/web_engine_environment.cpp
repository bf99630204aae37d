// Linked into every test program: any screen may show a web view (report preview, map),
// and the web engine reads its settings before the application object exists.

#include "widgets/document_preview_native.h"

namespace {

const bool kEnvironmentPrepared = [] {
    DocumentPreviewNative::prepareEnvironment();
    return true;
}();

}  // namespace
