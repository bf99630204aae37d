#include "stand_in_values.h"

namespace StandInValues {

ScriptedReply failure(const QString& text, const QString& code) {
    return ScriptedReply::errorRow(Row{{QStringLiteral("Erro"), QStringLiteral("1")},
                                       {QStringLiteral("Mensagem"), text},
                                       {QStringLiteral("Codigo_Erro"), code}});
}

QString cents(qint64 value) {
    const qint64 magnitude = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3")
        .arg(value < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

qint64 centsOf(QString text) {
    text.remove(u' ');
    text.replace(u',', u'.');
    bool ok = false;
    const double value = text.toDouble(&ok);
    return ok ? qRound64(value * 100) : 0;
}

qint64 netOfGross(qint64 grossCents, int rate) {
    const qint64 numerator = grossCents * 100;
    const qint64 denominator = 100 + rate;
    const qint64 half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

}  // namespace StandInValues
