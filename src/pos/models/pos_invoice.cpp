#include "pos/models/pos_invoice.h"

#include <QRegularExpression>
#include <algorithm>
#include <limits>

namespace {

constexpr qint64 maxCents = std::numeric_limits<qint64>::max();
constexpr qint64 minCents = std::numeric_limits<qint64>::min();

qint64 saturatingAdd(qint64 a, qint64 b) {
    if (b > 0 && a > maxCents - b)
        return maxCents;
    if (b < 0 && a < minCents - b)
        return minCents;
    return a + b;
}

QString centsText(qint64 cents) {
    const bool negative = cents < 0;
    // Magnitude as unsigned so that the smallest value does not overflow.
    const quint64 magnitude = negative ? quint64(0) - quint64(cents) : quint64(cents);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / 100) + u',';
    const quint64 fraction = magnitude % 100;
    if (fraction < 10)
        out += u'0';
    out += QString::number(fraction);
    return out;
}

}  // namespace

std::optional<QString> PosInvoice::cashChange() const {
    if (!payment)
        return std::nullopt;
    const qint64 totalCents = moneyCents(total);
    qint64 paid = 0;
    qint64 cash = 0;
    if (payment->paymentParts.isEmpty()) {
        paid = moneyCents(payment->paidAmount);
        cash = isCash(payment->type, payment->method) ? paid : 0;
    } else {
        for (const PosInvoicePaymentPart& part : payment->paymentParts) {
            const qint64 amount = moneyCents(part.amount);
            paid = saturatingAdd(paid, amount);
            if (isCash(part.type, part.method))
                cash = saturatingAdd(cash, amount);
        }
    }
    const qint64 over = saturatingAdd(paid, totalCents == minCents ? maxCents : -totalCents);
    if (over <= 0 || cash <= 0)
        return std::nullopt;
    return centsText(std::min(over, cash));
}

bool PosInvoice::isCash(const QString& type, const QString& method) {
    const QString t = type.trimmed().toUpper();
    if (t == u"N" || t == u"NUM" || t == u"CASH" || t == u"DINHEIRO")
        return true;
    const QString m = method.trimmed().toUpper();
    return m == u"DINHEIRO" || m == QStringLiteral("NUMER\u00c1RIO") || m == u"NUMERARIO" || m == u"CASH";
}

// Read from the decimal text itself, not through a double, so that an amount such as
// "1,005" rounds as written (101 cents) rather than as its nearest double (100.4999...).
qint64 PosInvoice::moneyCents(const QString& text) {
    QString s = text.trimmed();
    s.remove(u' ');
    if (s.contains(u',') && s.contains(u'.'))
        s.remove(u'.');
    s.replace(u',', u'.');

    static const QRegularExpression syntax(
        QStringLiteral("^([+-]?)([0-9]*)(?:\\.([0-9]*))?(?:[eE]([+-]?[0-9]+))?$"));
    const QRegularExpressionMatch match = syntax.match(s);
    if (!match.hasMatch())
        return 0;
    const QString integerDigits = match.captured(2);
    const QString fractionDigits = match.captured(3);
    if (integerDigits.isEmpty() && fractionDigits.isEmpty())
        return 0;
    const bool negative = match.captured(1) == u"-";

    // The number is digits × 10^(exponent − fraction length); in cents, two more.
    QString digits = integerDigits + fractionDigits;
    qsizetype firstNonZero = 0;
    while (firstNonZero < digits.size() && digits.at(firstNonZero) == u'0')
        ++firstNonZero;
    if (firstNonZero == digits.size())
        return 0;
    digits = digits.mid(firstNonZero);

    qint64 exponent = 0;
    const QString exponentText = match.captured(4);
    if (!exponentText.isEmpty()) {
        bool ok = false;
        exponent = exponentText.toLongLong(&ok);
        // Beyond 64 bits the number is far beyond any amount or far below a cent.
        if (!ok)
            return 0;
        exponent = std::clamp<qint64>(exponent, -1'000'000'000'000, 1'000'000'000'000);
    }
    const qint64 shift = exponent - fractionDigits.size() + 2;

    QString kept;
    bool roundUp = false;
    if (shift >= 0) {
        if (shift > 19)
            return 0;
        kept = digits + QString(qsizetype(shift), u'0');
    } else {
        const qint64 keep = digits.size() + shift;
        if (keep >= 0) {
            kept = digits.left(keep);
            roundUp = digits.at(keep) >= u'5';
        }
    }
    if (kept.size() > 19)
        return 0;
    quint64 magnitude = 0;
    for (QChar c : kept)
        magnitude = magnitude * 10 + quint64(c.unicode() - u'0');
    if (roundUp)
        ++magnitude;
    if (magnitude > quint64(maxCents))
        return 0;
    return negative ? -qint64(magnitude) : qint64(magnitude);
}
