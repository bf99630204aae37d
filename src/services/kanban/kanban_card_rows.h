#pragma once

#include <QList>
#include <QString>
#include <utility>

#include "services/kanban/kanban_service.h"
#include "services/row.h"

// How the card dialog and the board screen read the rows of the kanban requests: the
// columns of the card lists, the keys of their rows and the options of the lists.
namespace KanbanCardRows {

// The columns of a card list's table, each a row key with its caption (none for Maps).
using Columns = QList<std::pair<QString, QString>>;
const Columns& columns(KanbanCardList list);

// A row of the Users list: its user, and whether it names one that can be removed (not
// empty and not "All", which stands for everyone).
QString user(const Row& row);
bool isRemovableUser(const Row& row);

// A row of the Notes list: its id, its date and whether it holds the reaction ("Like"
// or "Dislike" is "1" or "true" in any case).
QString noteId(const Row& row);
QString date(const Row& row);
bool reacted(const Row& row, bool like);

// A row of the Files or Links list: the address it opens (HL, URL) and the key that
// removes it (Ficheiro, Link).
QString address(const Row& row, KanbanCardList list);
QString entryKey(const Row& row, KanbanCardList list);

// The place of the Maps list: the address of its first row, and its coordinates ("0"
// where the row has none).
struct MapPlace {
    QString address;
    QString latitude;
    QString longitude;
};
MapPlace mapPlace(const QList<Row>& rows);

// The lookup rows of kind "User", and whether `user` is one of them.
QList<Row> users(const QList<Row>& lookups);
bool hasUser(const QList<Row>& lookups, const QString& user);

// An option of a list: its code and its label ("Sem descrição" when empty).
QString optionCode(const Row& option);
QString optionLabel(const Row& option);
// The entries of a list of options in order, a later option of a code relabelling the
// earlier one.
QList<std::pair<QString, QString>> optionEntries(const QList<Row>& options);

// The options of a list field and the code to show as chosen.
struct Choice {
    QList<Row> options;
    QString selected;
};
// The field's options, with the chosen code ("Sem descrição") when none has it.
Choice listChoice(const QList<Row>& options, const QString& selected);
// The colours of a card; the chosen colour named as the list names it (case ignored), or
// added as "Cor atual" when none is.
Choice colourChoice(const QString& selected);

}  // namespace KanbanCardRows
