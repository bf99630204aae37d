/*
 * Builds the user's message from the reader's text and position, and keeps the parts for the log.
 */
#include "pos/services/errors/pos_xml_parse_exception.h"

#include <utility>

// The base uses readerError before it is moved into its member. The last arg() puts it in, so a
// "%1" inside the reader's text is not replaced.
PosXmlParseException::PosXmlParseException(QString readerError, qint64 line, qint64 column)
    : FormatException(QStringLiteral("Resposta XML inválida (linha %1, coluna %2): %3")
                          .arg(line)
                          .arg(column)
                          .arg(readerError)),
      m_readerError(std::move(readerError)),
      m_line(line),
      m_column(column) {}

QString PosXmlParseException::logKind() const {
    return QStringLiteral("unreadable XML at line %1, column %2").arg(m_line).arg(m_column);
}
