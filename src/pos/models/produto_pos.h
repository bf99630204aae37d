#pragma once

#include <QString>

// One article found by an article search.
struct ProdutoPos {
    QString reference{};
    QString description{};
    QString salePrice{};  // as sent: decimal point or comma

    friend bool operator==(const ProdutoPos&, const ProdutoPos&) = default;
};
