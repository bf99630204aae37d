#pragma once

#include <QList>

#include "models/lookup_value.h"

// The columns the record searches show of the back office's rows, each with the fields
// that may hold it, tried in order.
namespace RecordColumns {

// "Código", "Nome", "NIF" of a customer row.
QList<NvColumn> customer();
// "Referência", "Descrição", "Preço" (an amount), "Existência" of an article row.
QList<NvColumn> article();
// "Código", "Nome", "NIF" of a related entity row.
QList<NvColumn> relatedEntity();

}  // namespace RecordColumns
