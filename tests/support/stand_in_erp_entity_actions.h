#pragma once

#include <memory>

class StandInBackOffice;
struct StandInEntityStore;

// The made-up customers and suppliers (each with the address its record needs), the first
// customer with a contact and an address.
std::shared_ptr<StandInEntityStore> makeErpEntityStore();

// The customers and suppliers of the stand-in as a store that writes change: the entity
// list and reads ("Entity.Query", "Entity.Read") over the made-up entities and those
// created or changed since, the saves ("Entity.Create", "Entity.Update"), the look-ups of
// the entity form and its sub-records.
//
//   "Entity.<Kind>.Query"   the rows of the entity named by the query text, for the kinds
//                           Contact, Address, BrandModel, Related, Variable, File, Access
//                           and Price; "Entity.ContactMethod.Query" of "entity|contact".
//   "Entity.<Kind>.Create", ".Update", ".Delete" (a file: ".Upload", ".Delete")
//                           change the rows later reads answer and are confirmed by a row
//                           with "Confirmado" = "1". A new record gets the next code of its
//                           kind. Passwords of accesses are never kept nor answered.
//   "Lookup.*"              countries (PT, ES, BR), their states and cities, activities,
//                           entity types, price types, payment terms, VAT rates, zones,
//                           sellers, brands and models, variables with their values and
//                           contact types.
//
// Installed after installErpDemoActions() and installErpReadActions(), whose entity
// handlers it replaces. Each installation has a store of its own unless it is given one
// (the point of sale's customer actions may share it, see installPosEntityActions).
void installErpEntityActions(StandInBackOffice& backOffice,
                             std::shared_ptr<StandInEntityStore> store = makeErpEntityStore());
