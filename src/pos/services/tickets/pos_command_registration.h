#pragma once

#include <QString>

// The registration of an order card as a confirmed "POS.Command" reply states it: the
// customer's name and phone, trimmed, empty when the reply has none.
struct PosCommandRegistration {
    QString name;
    QString phone;

    bool operator==(const PosCommandRegistration& other) const = default;
};
