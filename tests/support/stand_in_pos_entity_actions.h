#pragma once

#include <QList>
#include <QString>
#include <memory>

#include "services/row.h"

class StandInBackOffice;

// The customers of the point of sale in the stand-in: an entity store that starts with
// the customers and suppliers of the ERP demo data and keeps every change while the
// stand-in lives. NV actions, as the POS entity requests send them:
//
//   "Entity.Query"          the query in the code, name or tax number (case and accents
//                           ignored); rows with Entidade, Codigo, Nome, Contribuinte,
//                           Pais, Email; "Limite" a page (default 50), "Total" on each row.
//   "Entity.Read"           the whole record of the code given as query.
//   "Entity.Create"         a record from EntidadeFicha (Nome required): a new code
//                           C9001, C9002, ...; answers Confirmado "1" and the Entidade.
//   "Entity.Update"         the fields of EntidadeFicha over the record of the query code.
//   "Lookup.Country", "Lookup.Activity", "Lookup.EntityType", "Lookup.PriceType",
//   "Lookup.PaymentTerm", "Lookup.Vat", "Lookup.Seller"  small fixed lists;
//   "Lookup.State"          the states of the country in the query (PT, ES, BR);
//   "Lookup.City"           the cities of "country|state".
//   "Entity.Contact.Query" / "Entity.Address.Query"  the contacts / addresses of the
//                           entity in the query; "Ver_Marca_Modelo" and "Ver_Precos" its
//                           brands and prices.
//   "Criar_Contacto", "Alterar_Contacto", "Eliminar_Contacto" and the same for "Morada"
//   and "Maps"              change the sub-records of the entity in the query
//                           ("Contacto" / "Codigo_Morada" name the one changed).
//
// Scripts of the stand-in win over these handlers.
void installPosEntityActions(StandInBackOffice& backOffice);
