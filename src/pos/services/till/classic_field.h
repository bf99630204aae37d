#pragma once

// The fields of the till's keypad, in their order.
enum class ClassicField {
    quantity,
    value,     // the unit price
    discount,  // a percentage
    reference, // an article reference or barcode
};
