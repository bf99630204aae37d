#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "services/row.h"

class StandInBackOffice;
struct StandInEntityStore;

// "Entity.Address.Query" has one handler per back office: it asks the address books that
// the installed actions keep (the entities' saved addresses, the current accounts'
// customers, the document demo's made-up ones), in their order, and answers from the first
// that keeps the entity.
namespace StandInEntityAddresses {

// Books are asked in this order.
enum class Book { Saved = 0, Customers = 1, Demo = 2 };

// The addresses of `entity`, or nothing when the book does not keep that entity.
using Source = std::function<std::optional<QList<Row>>(const QString& entity)>;

// Adds a book (one per kind; a second of the same kind takes its place) and installs the
// handler when it is not there yet.
void addBook(StandInBackOffice& backOffice, Book book, Source source);
// The saved addresses of the entities of `store` (its "Address|<entity>" sub-records) as
// the first book.
void addSavedBook(StandInBackOffice& backOffice, std::shared_ptr<StandInEntityStore> store);

}  // namespace StandInEntityAddresses
