/*
 * Converts amounts between text and whole cents, splits VAT out of them, and builds the error row
 * and the fiscal QR text from such values.
 */
#include "stand_in_values.h"

namespace StandInValues {

ScriptedReply failure(const QString& text, const QString& code) {
    return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Mensagem"), text},
                                       {QStringLiteral("Codigo_Erro"), code}});
}

// The sign is written apart because -5 / 100 is 0 and would lose it: -5 gives "-0.05".
QString cents(qint64 value) {
    const qint64 magnitude = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// Rounding is needed because 0.29 * 100 is slightly below 29 as a double and would be cut to 28.
qint64 centsOf(QString text) {
    text.remove(u' ');
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? qRound64(value * 100) : 0;
}

// Adding half the denominator rounds the integer division: 80 at 13 % is (8000 + 56) / 113 = 71.
// Negative amounts are mirrored, so -80 gives -71.
qint64 netOfGross(qint64 grossCents, int rate) {
    const qint64 numerator = grossCents * 100;
    const qint64 denominator = 100 + rate;
    const qint64 half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

std::pair<qint64, qint64> totalsOf(const VatByRate& vat) {
    std::pair<qint64, qint64> totals{0, 0};
    for (const auto& [base, amount] : vat) {
        totals.first += base;
        totals.second += amount;
    }
    return totals;
}

QString fiscalQrText(const QString& customerVat, const QString& type, const QString& number, const VatByRate& vat) {
    const auto [net, taxes] = totalsOf(vat);
    // A rate missing from the map reads as zeros and is written "0.00". The first arg() call fills
    // places 1 to 9, the second the two left.
    return QStringLiteral("A:509999990*B:%1*C:PT*D:%2*E:N*F:20261220*G:%2 A/%3*H:JJ3K7T2M-%3*I1:PT*"
                          "I3:%4*I4:%5*I5:%6*I6:%7*I7:%8*I8:%9*N:%10*O:%11*Q:aB3x*R:1234")
        .arg(customerVat, type, number, cents(vat.value(6).first), cents(vat.value(6).second),
             cents(vat.value(13).first), cents(vat.value(13).second), cents(vat.value(23).first),
             cents(vat.value(23).second))
        .arg(cents(taxes), cents(net + taxes));
}

}  // namespace StandInValues
