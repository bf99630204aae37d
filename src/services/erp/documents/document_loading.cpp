/*
 * Reads an open document as two overlapping calls and hands back both results or one exception.
 * read() starts both through attempt(), which turns a failure into a value, and looks at the
 * outcomes only after awaiting both. The sections and the series are single calls passed straight
 * on, so their failures reach whoever awaits the task.
 */
#include "services/erp/documents/document_loading.h"

#include <exception>
#include <utility>

namespace DocumentLoading {

namespace {

struct Outcome {
    QList<Row> rows;
    std::exception_ptr failure;
};

// The parameters are copies because the coroutine may suspend after the caller's temporaries, such
// as the action text, are gone.
QCoro::Task<Outcome> attempt(DocumentLookups::Lookup lookup, QString action, QString number) {
    Outcome outcome;
    try {
        QCoro::Task<QList<Row>> reading = lookup(std::move(action), std::move(number));
        outcome.rows = co_await reading;
    } catch (...) {
        // Kept and raised once the other read has ended as well.
        outcome.failure = std::current_exception();
    }
    co_return outcome;
}

}  // namespace

QCoro::Task<Document> read(DocumentLookups::Lookup lookup, QString number) {
    QCoro::Task<Outcome> header = attempt(lookup, QStringLiteral("Document.Read"), number);
    // QCoro tasks start running when they are created, so this read is under way before the header
    // is awaited.
    QCoro::Task<Outcome> lines = attempt(lookup, QStringLiteral("Document.Line.Query"), number);
    Outcome headerOutcome = co_await header;
    Outcome linesOutcome = co_await lines;
    // If both reads failed, the header's exception is raised and the one of the lines is dropped.
    if (headerOutcome.failure)
        std::rethrow_exception(headerOutcome.failure);
    if (linesOutcome.failure)
        std::rethrow_exception(linesOutcome.failure);
    co_return Document{std::move(headerOutcome.rows), std::move(linesOutcome.rows)};
}

QString sectionName(Section section) {
    switch (section) {
    case Section::Taxes:
        return QStringLiteral("Document.Tax.Query");
    case Section::Imports:
        return QStringLiteral("Document.Import.Query");
    case Section::Duplicates:
        return QStringLiteral("Document.Duplicate.Query");
    case Section::Files:
        return QStringLiteral("Document.File.Query");
    case Section::Seals:
        return QStringLiteral("Document.Seal.Query");
    case Section::Payments:
        return QStringLiteral("Document.Payment.Query");
    }
    return {};
}

QCoro::Task<QList<Row>> section(DocumentLookups::Execute execute, Section section, QString number) {
    return execute(sectionName(section), number, Row{{QStringLiteral("Documento"), number}});
}

QCoro::Task<QList<Row>> series(DocumentLookups::Lookup lookup, QString type) {
    return lookup(QStringLiteral("Lookup.DocumentSeries"), type.trimmed());
}

}  // namespace DocumentLoading
