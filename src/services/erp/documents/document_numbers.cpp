#include "services/erp/documents/document_numbers.h"

#include <cmath>
#include <optional>

#include "models/decimal.h"
#include "services/pt_number_format.h"

namespace DocumentNumbers {

namespace {

std::optional<double> readNumber(QString text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

}  // namespace

double number(const QString& text) {
    // With a decimal comma, points group the thousands ("1.234,56").
    const bool decimalComma = text.contains(u',');
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace() || (decimalComma && c == u'.'))
            continue;
        compact.append(c == u',' ? QChar(u'.') : c);
    }
    return readNumber(compact).value_or(0.0);
}

QString money(double value) {
    const std::optional<Money> exact = std::isfinite(value) ? Money::fromDouble(value) : std::nullopt;
    return exact.value_or(Money()).toText(2, QLatin1Char(','));
}

QString shown(const QString& text, int decimals) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("—");
    QString pointed = trimmed;
    pointed.replace(u',', u'.');
    const std::optional<double> value = readNumber(pointed);
    return value ? PtNumberFormat::format(*value, decimals) : trimmed;
}

}  // namespace DocumentNumbers
