/*
 * Stores the message twice, as text and as the UTF-8 bytes that what() points into.
 */
#include "pos/services/output/thermal_printer_error.h"

#include <utility>

ThermalPrinterError::ThermalPrinterError(QString message)
    : m_message(std::move(message)), m_what(m_message.toUtf8()) {}

const char* ThermalPrinterError::what() const noexcept { return m_what.constData(); }
