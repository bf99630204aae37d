#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// One article button of the till: from the layout (with the code of its family and its
// image), or made by the till for an article found by search or barcode (no family, no
// image).
struct ClassicArticle {
    QString code;  // the article reference
    QString description;
    QString categoryCode;
    std::optional<QUrl> imageUri;  // always https when present

    bool operator==(const ClassicArticle& other) const = default;
};
