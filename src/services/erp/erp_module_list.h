#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "services/norvane_exception.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;

// The list of a workspace module with the back office: whether a search reaches it, the
// request of one page, the rows and total an answer gives, and what a failure means.
namespace ErpModuleList {

// Whether the module loads its list with a blank search (home, documents, categories,
// current account, debt receipt); the others ask for a filter.
bool loadsWithoutFilter(int module);
// Whether a load of `module` with this filter is sent at all: the home always, the
// documents and categories always, the catalogue with a category, the others with a
// filter that is not blank.
bool sendsRequest(int module, const QString& filter, const QString& catalogCategory);
// A filter of only "%" (blanks around it aside) is refused before sending, outside home.
bool refusesFilter(int module, const QString& filter);

// One page of the module's list: the home as a query of `filter`, every other module as
// an execute of its action with `filter` as query (none for the categories) and `fields`.
QCoro::Task<QList<Row>> read(QPointer<NorvaneService> service, NorvaneSession session, int module,
                             QString filter, Row fields, int page);

// The list after an answer.
struct Page {
    QList<Row> added;  // the rows of this page the list shows
    QList<Row> shown;  // every row the list shows
    int total = 0;     // the count of results the list reports
};
// `added` are the answer's rows as the module shows them (for the documents: with their
// type descriptions, of the chosen type); `more` appends them to `previous`. The total is
// the first answer row's "Total" when it reads as a whole number, else the number of
// rows answered, else (no rows) the rows shown; `countShown` (a document type chosen)
// and the current account count the rows shown; the catalogue keeps at most 20 rows.
Page apply(int module, const QList<Row>& answer, QList<Row> added, const QList<Row>& previous, bool more,
           bool countShown);

// What a back-office failure of a load means for the list.
enum class Failure {
    SessionEnded,  // "SESSION_INVALID": the session-ended dialog, back to the login
    NotOffered,    // "ACTION_UNKNOWN" outside the current account: an empty list
    Shown,         // anything else: its text on the error card
};
Failure failureOf(int module, const NorvaneException& error);

}  // namespace ErpModuleList
