#pragma once

#include <QString>

// One ticket line, as the back office sends it: every field is text.
struct LinhaPos {
    QString lineNumber{};          // line number on the ticket
    QString documentLineNumber{};  // line number on the back-office document
    QString reference{};           // article reference
    QString description{};         // article description
    QString quantity{};            // decimal comma or point
    QString unitValue{};           // unit price
    QString lineTotal{};           // line total
    QString taxRate{};             // VAT rate
    QString flavours{};            // detail text: the options chosen for the article
    QString law{};                 // tax-exemption law text

    friend bool operator==(const LinhaPos&, const LinhaPos&) = default;
};
