#pragma once

#include <QString>

// The name under which a file returned by the assistant is offered for saving. The
// suggestion comes from outside, so only a bare base name is kept: no folder, no drive,
// no "..", no control characters; "resposta" when nothing is left.
namespace NvAiFileName {

QString safeBaseName(const QString& suggested);

}  // namespace NvAiFileName
