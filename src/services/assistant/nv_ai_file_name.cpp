#include "services/assistant/nv_ai_file_name.h"

namespace NvAiFileName {

QString safeBaseName(const QString& suggested) {
    // The last part after any folder separator, of either system.
    QString name = suggested.mid(qMax(suggested.lastIndexOf(u'/'), suggested.lastIndexOf(u'\\')) + 1);
    QString kept;
    for (const QChar ch : name) {
        if (ch == u':' || ch.category() == QChar::Other_Control || ch.category() == QChar::Other_Format)
            continue;
        kept.append(ch);
    }
    while (kept.contains(QStringLiteral("..")))
        kept.replace(QStringLiteral(".."), QStringLiteral("."));
    kept = kept.trimmed();
    // A leading dot would hide the file, a lone dot names the folder itself.
    while (kept.startsWith(u'.'))
        kept.remove(0, 1);
    kept = kept.trimmed();
    return kept.isEmpty() ? QStringLiteral("resposta") : kept;
}

}  // namespace NvAiFileName
