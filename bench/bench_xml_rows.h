#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <QXmlStreamReader>
#include <utility>

// The bare baseline of the row readers: every element called `rowName` read as its
// children's (name, text) pairs, in order. The rows, or none when the XML is broken.
namespace BenchXmlRows {

using Rows = QList<QList<std::pair<QString, QString>>>;

inline Rows read(QXmlStreamReader& reader, QStringView rowName) {
    Rows rows;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != rowName)
            continue;
        QList<std::pair<QString, QString>> row;
        while (reader.readNextStartElement()) {
            const QString field = reader.name().toString();
            row.append({field, reader.readElementText()});
        }
        rows.append(std::move(row));
    }
    return reader.hasError() ? Rows() : rows;
}

}  // namespace BenchXmlRows
