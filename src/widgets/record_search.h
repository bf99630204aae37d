#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "services/row.h"

// The back-office search behind the record pickers: one call of the caller's search
// function, its failure turned into the text the dialog shows.
namespace RecordSearch {

// Searches the back office for the trimmed text. It may throw NorvaneException or any
// other error. Its captures are kept alive until its task has finished, but a lambda
// that is itself a coroutine loses them at its first suspension: let it return the
// task of a member or free coroutine that takes its arguments by value.
using Function = std::function<QCoro::Task<QList<Row>>(QString text)>;

// The rows of an answered search, or the text of its failure.
struct Outcome {
    QList<Row> rows;
    std::optional<QString> failure;
};

// Runs `search` for `text`. A NorvaneException becomes its localized text, any other
// error (an empty function among them) `otherFailure`. `search` is held by the task, so
// it outlives a dialog closed while the search runs.
QCoro::Task<Outcome> run(Function search, QString text, QString otherFailure);

// `text` on one line: line breaks become spaces.
QString oneLine(QString text);

}  // namespace RecordSearch
