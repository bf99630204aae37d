#pragma once

#include <QString>

// The three brands of the product family; a till shows the one of its server.
enum class ClassicBrand { trelmo, dalvix, corvenly };

// The brand of a back-office server address: "corvenly" anywhere in it (any case, blanks
// around ignored) gives corvenly, else "dalvix" gives dalvix, else trelmo.
ClassicBrand classicBrandForServer(const QString& server);
