#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include "services/row.h"

// The customers and suppliers that the stand-in's entity actions read and change, with
// their sub-records. One store may serve both the workspace's actions
// (installErpEntityActions) and the point of sale's (installPosEntityActions): a customer
// created through one is then read and changed through the other.
struct StandInEntityStore {
    QList<Row> entities;
    // "<kind>|<entity>" -> rows, for the kinds Contact, Address, BrandModel, Related,
    // Variable, File, Access and Price; "ContactMethod|<entity>|<contact>" -> rows.
    QHash<QString, QList<Row>> subRecords;
    int lastSubRecord = 0;        // the code of the last sub-record made here
    int lastTillCustomer = 9000;  // the point of sale numbers its new customers C9001, ...

    // The code of an entity row: its "Codigo", else its "Entidade".
    static QString codeOf(const Row& row);
    // The entity of a code (case ignored); none for a blank code.
    Row* find(const QString& code);
};
