/*
 * Scans the entities in order, so the first of duplicate codes wins; the pointer lasts until the
 * list changes.
 */
#include "stand_in_entity_store.h"

QString StandInEntityStore::codeOf(const Row& row) { return row.firstNonBlank({u"Codigo", u"Entidade"}); }

Row* StandInEntityStore::find(const QString& code) {
    if (code.trimmed().isEmpty())
        return nullptr;
    for (Row& row : entities) {
        if (codeOf(row).compare(code, Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}
