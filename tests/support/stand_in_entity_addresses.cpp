/*
 * Keeps one set of address books per back office and answers an address query from the first book
 * that knows the entity. The first addBook creates the set and installs the handler; later calls
 * only fill the map, which the handler reads anew at each query.
 */
#include "stand_in_entity_addresses.h"

#include <QObject>
#include <QPointer>
#include <map>
#include <memory>

#include "stand_in_back_office.h"
#include "stand_in_entity_store.h"

namespace StandInEntityAddresses {

namespace {

// The books of one back office, living as its child so that they end with it.
class Books : public QObject {
public:
    // With no Q_OBJECT here, findChild cannot tell this type from another QObject, so addBook
    // relies on this name being unique among the direct children.
    explicit Books(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("standInAddressBooks")); }
    std::map<Book, Source> sources;
};

}  // namespace

void addBook(StandInBackOffice& backOffice, Book book, Source source) {
    auto* books = backOffice.findChild<Books*>(QStringLiteral("standInAddressBooks"), Qt::FindDirectChildrenOnly);
    if (!books) {
        books = new Books(&backOffice);
        const QPointer<Books> guard(books);
        backOffice.setActionHandler(QStringLiteral("Entity.Address.Query"),
                                    [guard](const StandInBackOffice::ActionCall& call) {
                                        // The entity travels as "Entidade" and as the query.
                                        QString entity = call.content.value(u"Entidade").trimmed();
                                        if (entity.isEmpty())
                                            entity = call.query.section(u'|', 0, 0).trimmed();
                                        // guard turns null once Books is destroyed; the reply then
                                        // has no rows.
                                        if (guard) {
                                            for (const auto& [kind, ask] : guard->sources) {
                                                // An empty list still ends the search; std::nullopt
                                                // alone passes the entity on to the next book.
                                                if (const std::optional<QList<Row>> found = ask(entity))
                                                    return ScriptedReply::withRows(*found);
                                            }
                                        }
                                        return ScriptedReply::withRows({});
                                    });
    }
    books->sources[book] = std::move(source);
}

void addSavedBook(StandInBackOffice& backOffice, std::shared_ptr<StandInEntityStore> store) {
    addBook(backOffice, Book::Saved, [store](const QString& entity) -> std::optional<QList<Row>> {
        const QString key = QStringLiteral("Address|") + entity;
        // value() gives an empty list for a missing key too, so contains() decides whether the
        // next book is asked.
        if (!store->subRecords.contains(key))
            return std::nullopt;
        return store->subRecords.value(key);
    });
}

}  // namespace StandInEntityAddresses
