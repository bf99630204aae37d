#pragma once

#include <QString>

#include "services/entities/entity_tax_id_status.h"

// What a tax-id check found. The name and the address are the trader's as VIES gives
// them (a value of dashes and dots only counts as none); empty for every other outcome.
struct EntityTaxIdResult {
    EntityTaxIdStatus status = EntityTaxIdStatus::empty;
    QString name;
    QString address;

    bool operator==(const EntityTaxIdResult& other) const = default;
};
