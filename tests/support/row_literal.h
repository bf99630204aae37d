#pragma once

#include <QString>
#include <initializer_list>
#include <utility>

#include "services/row.h"

namespace TestSupport {

// A row written in a test as {{"Referencia", "ART001"}, {"Preco", "5"}}, in that order.
inline Row rowOf(std::initializer_list<std::pair<const char*, const char*>> fields) {
    Row made;
    for (const auto& [key, value] : fields)
        made.insert(QString::fromUtf8(key), QString::fromUtf8(value));
    return made;
}

}  // namespace TestSupport
