#pragma once

#include <QString>

#include "services/base/format_exception.h"
#include "services/base/logged_failure.h"

// A POS reply, or XML text carried inside one, that is not a well-formed XML document
// with one root element. It is a format error, so screens show it as invalid input; the
// reader's own description and position stay available for logs and tests.
class PosXmlParseException : public FormatException, public LoggedFailure {
public:
    PosXmlParseException(QString readerError, qint64 line, qint64 column);

    const QString& readerError() const { return m_readerError; }
    qint64 line() const { return m_line; }
    qint64 column() const { return m_column; }
    // The position, with the reader's description as the detail.
    QString logKind() const override;
    QString logDetail() const override { return m_readerError; }

private:
    QString m_readerError;
    qint64 m_line = 0;
    qint64 m_column = 0;
};
