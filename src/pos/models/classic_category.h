#pragma once

#include <QString>

// One family of the till's ordering layout: the first grid of buttons.
struct ClassicCategory {
    QString code;
    QString description;

    bool operator==(const ClassicCategory& other) const = default;
};
