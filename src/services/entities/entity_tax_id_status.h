#pragma once

// The outcome of a tax-id check (EntityTaxIdService::validate).
enum class EntityTaxIdStatus {
    empty,          // the tax id is blank
    invalid,        // the country's own rule rejects it
    unchecked,      // locally acceptable, and the country is not one VIES knows
    checked,        // a Portuguese generic number, or VIES says it is valid
    notRegistered,  // VIES says it is not valid
    unavailable,    // VIES gave no usable answer (time-out, transport, status, reply checks)
};
