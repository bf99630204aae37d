#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "services/row.h"

class StandInBackOffice;

// The kanban boards of the stand-in: one board template ("PROJ", "Projetos") with three
// boards ("1" "Ideias", "2" "Em curso", "3" "Feito"), six cards with a data form that has
// a field of every type, and per card its users, notes, files, history, map address,
// links and the permissions of each user. Writes change what later reads return, each
// write is answered with "Confirmado" "1", and a write that the user's permissions on the
// card deny is answered with an error row ("Sem permissão ...", "Erro_Permissao").
//
//   "Kanban.Lookup"       rows of "Kind" "Template", "User" and "Priority".
//   "Kanban.Query"        "Cards" the template; "Open" "1" leaves out the cards that are
//                         done (progress 100); one row per board, its "Payload" the board
//                         as an object literal (bare keys, single quotes, trailing commas).
//   "Kanban.Move"         the card (query) to the board "State", refused when its board
//                         does not list that board in "dragTo" or "State.Change" is denied.
//   "Kanban.Create"       a new card (query = its id) on the first board; the same id
//                         again changes nothing and is confirmed again.
//   "Kanban.Read"         one row per field: "Payload" (JSON), "Stamp", "Descricao".
//   "Kanban.Save"         "Values" the change set; a field whose stamp is not the current
//                         one is refused ("Erro_Stamp"). Each saved field gets a new stamp.
//   "Kanban.Wait"         "Wait" "1" or "0".
//   "Kanban.Users", "User.Add", "User.Delete", "Kanban.Notes", "Note.Add", "Note.React",
//   "Kanban.Files", "File.Add", "File.Delete", "Kanban.History", "Kanban.Maps",
//   "Maps.Save", "Kanban.Links", "Link.Add", "Link.Delete", "Kanban.Permissions".
class StandInKanbanBoards {
public:
    // The card ids, in board order.
    QStringList cardIds() const;
    // The board a card stands on ("" for an unknown card).
    QString boardOf(const QString& cardId) const;
    // The current value of a card's field.
    QString fieldValue(const QString& cardId, const QString& bind) const;
    // The files of a card, with their "Conteudo" as sent (Base64) and "Tipo".
    QList<Row> files(const QString& cardId) const;
    QList<Row> notes(const QString& cardId) const;
    // Lets `user` do `permission` on the card (for example "State.Change"), or not.
    void setPermission(const QString& cardId, const QString& user, const QString& permission, bool allowed);

    struct Store;
    std::shared_ptr<Store> store;
};

// Installs the kanban actions; the returned handle reads and changes the board store.
StandInKanbanBoards installKanbanActions(StandInBackOffice& backOffice);
