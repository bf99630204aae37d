#pragma once

#include <QList>
#include <QString>
#include <optional>

#include "services/row.h"

// How the article picker reads the rows of a catalogue search.
namespace CatalogArticleChoice {

// A row's reference: its "Referencia", or its "Codigo" when it has no "Referencia" field
// at all.
QString reference(const Row& row);
// Active when its "Activo", trimmed and in lower case, is "1", "true", "sim" or "yes",
// or when it has no "Activo".
bool isActive(const Row& row);
// The line's text: "Descricao" (or "Nome" without a "Descricao" field), else
// "Artigo sem descrição".
QString title(const Row& row);
// The rows offered, in order: active rows with a reference that is not blank and not
// `excluded`, at most `limit` of them.
QList<Row> offered(const QList<Row>& rows, const std::optional<QString>& excluded, int limit);

}  // namespace CatalogArticleChoice
