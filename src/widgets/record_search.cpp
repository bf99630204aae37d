/*
 * Wraps one search call so that its errors come back as text in the Outcome rather than as
 * exceptions in the awaiting coroutine.
 */
#include "widgets/record_search.h"

#include <QLatin1Char>
#include <utility>

#include "services/norvane_error_text.h"
#include "services/norvane_exception.h"

namespace RecordSearch {

QCoro::Task<Outcome> run(Function search, QString text, QString otherFailure) {
    Outcome outcome;
    try {
        if (!search) {
            throw std::bad_function_call();
        }
        // Called inside the try, so a throw before the task exists is handled like one raised
        // while awaiting.
        QCoro::Task<QList<Row>> request = search(std::move(text));
        outcome.rows = co_await request;
    } catch (const NorvaneException& error) {
        outcome.failure = NorvaneErrorText::localize(error.rawMessage(), error.code(), error.fromServer());
    } catch (...) {
        outcome.failure = std::move(otherFailure);
    }
    co_return outcome;
}

QString oneLine(QString text) {
    // Each character is replaced by itself, so a CR LF pair becomes two spaces.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

}  // namespace RecordSearch
