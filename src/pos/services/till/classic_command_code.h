#pragma once

#include <QString>
#include <optional>

// The order-card number in a typed text: the trimmed text when it is one to six ASCII
// digits (leading zeros kept), else none.
std::optional<QString> classicCommandCode(const QString& text);
