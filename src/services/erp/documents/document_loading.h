#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include "services/erp/documents/document_lookups.h"
#include "services/row.h"

// The reads of an open document: its header and lines read together, and one section of
// rows of a complementary tab. The form applies what they return.
namespace DocumentLoading {

struct Document {
    QList<Row> header;  // "Document.Read"
    QList<Row> lines;   // "Document.Line.Query"
};
// "Document.Read" and "Document.Line.Query" of the number, sent together; the first
// failure of either is raised once both have ended.
QCoro::Task<Document> read(DocumentLookups::Lookup lookup, QString number);
// The sections of rows that the complementary tabs show.
enum class Section { Taxes, Imports, Duplicates, Files, Seals, Payments };
// The name a section's failed load is shown under.
QString sectionName(Section section);
// The execute of a section: the number as query and {"Documento": number}.
QCoro::Task<QList<Row>> section(DocumentLookups::Execute execute, Section section, QString number);
// "Lookup.DocumentSeries" of the type.
QCoro::Task<QList<Row>> series(DocumentLookups::Lookup lookup, QString type);

}  // namespace DocumentLoading
