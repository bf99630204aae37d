/*
 * Formats a rejected argument into one text, shared by what() and toString().
 */
#include "pos/services/errors/pos_argument_error.h"

#include <utility>

namespace {

QString describe(const QString& name, const QString& value, const QString& message) {
    return QStringLiteral("Invalid argument (%1): %2: \"%3\"").arg(name, message, value);
}

}  // namespace

// The base is initialised before the members, so describe() reads the three parameters before they
// are moved from.
PosArgumentError::PosArgumentError(QString name, QString value, QString message)
    : std::invalid_argument(describe(name, value, message).toStdString()),
      m_name(std::move(name)),
      m_value(std::move(value)),
      m_message(std::move(message)) {}

QString PosArgumentError::toString() const { return describe(m_name, m_value, m_message); }
