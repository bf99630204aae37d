#pragma once

#include <QString>

#include "services/format_exception.h"

// A POS reply, or XML text carried inside one, that is not a well-formed XML document
// with one root element. It is a format error, so screens show it as invalid input; the
// reader's own description and position stay available for logs and tests.
class PosXmlParseException : public FormatException {
public:
    PosXmlParseException(QString readerError, qint64 line, qint64 column);

    const QString& readerError() const { return m_readerError; }
    qint64 line() const { return m_line; }
    qint64 column() const { return m_column; }

private:
    QString m_readerError;
    qint64 m_line = 0;
    qint64 m_column = 0;
};
