#include "pos/services/till/pos_pedido_utils.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "pos/models/pos_money.h"
#include "services/decimal_text.h"

namespace {

DecimalText::Literal numberOf(const QString& text) {
    return DecimalText::read(text, DecimalText::Convention::Pos).value_or(DecimalText::Literal{});
}

bool isPositive(const DecimalText::Literal& number) { return !number.isZero() && !number.negative; }

// The detail text of a row: its parts split at line breaks and semicolons, trimmed,
// without empty parts and lone dashes, one a line.
QString cleanDetail(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed == u"-")
        return {};
    static const QRegularExpression separators(QStringLiteral("[\\r\\n;]+"));
    QStringList kept;
    for (const QString& part : trimmed.split(separators)) {
        const QString clean = part.trimmed();
        if (!clean.isEmpty() && clean != u"-")
            kept.append(clean);
    }
    return kept.join(u'\n');
}

// What a row that belongs to another line adds to its detail: its description (or its
// reference) and its own detail.
QString flavorText(const LinhaPos& row) {
    QString description = row.description.trimmed();
    if (description.isEmpty())
        description = row.reference.trimmed();
    const QString detail = cleanDetail(row.flavours);
    if (detail.isEmpty())
        return description;
    if (description.isEmpty())
        return detail;
    return description + u'\n' + detail;
}

// A whole number when the quantity is within 0.0000001 of one, else three decimals with a
// decimal comma.
QString formatQuantity(const DecimalText::Literal& quantity) {
    constexpr int kScale = 9;
    constexpr qint64 kOne = 1'000'000'000;
    constexpr qint64 kTolerance = 100;  // 0.0000001 in units of 10^-9
    if (const std::optional<qint64> units = DecimalText::toScaled(quantity, kScale)) {
        const qint64 whole = *units / kOne;
        const qint64 rest = *units % kOne;  // same sign as units
        const qint64 nearest = (rest >= kOne / 2) ? whole + 1 : (rest <= -kOne / 2) ? whole - 1 : whole;
        const qint64 difference = *units - nearest * kOne;
        if (difference > -kTolerance && difference < kTolerance)
            return QString::number(nearest);
    }
    return DecimalText::write(quantity, 3, u',');
}

struct Line {
    QString reference;
    QString description;
    DecimalText::Literal quantity;
    QString total;
    QStringList details;

    void addDetail(const QString& text) {
        if (!text.isEmpty() && !details.contains(text))
            details.append(text);
    }
};

}  // namespace

QList<LinhaUI> agruparLinhas(const QList<LinhaPos>& rows) {
    QList<Line> lines;
    lines.reserve(rows.size());
    QHash<QString, qsizetype> carrierOfNumber;  // line number -> the line that first carried it

    for (const LinhaPos& row : rows) {
        const QString number = row.lineNumber.trimmed();
        if (!number.isEmpty()) {
            if (const auto carrier = carrierOfNumber.constFind(number); carrier != carrierOfNumber.cend()) {
                lines[*carrier].addDetail(cleanDetail(flavorText(row)));
                continue;
            }
        } else if (!lines.isEmpty() && numberOf(row.unitValue).isZero() && numberOf(row.lineTotal).isZero()) {
            lines.last().addDetail(cleanDetail(flavorText(row)));
            continue;
        }
        Line line{row.reference, row.description, numberOf(row.quantity),
                  PosMoney::formatMoney(PosMoney::readMoney(row.lineTotal)), {}};
        line.addDetail(cleanDetail(row.flavours));
        if (!number.isEmpty())
            carrierOfNumber.insert(number, lines.size());
        lines.append(std::move(line));
    }

    QList<LinhaUI> shown;
    for (const Line& line : lines) {
        if (isPositive(line.quantity)) {
            shown.append(LinhaUI{line.reference, line.description, formatQuantity(line.quantity), line.total,
                                 line.details.join(u'\n')});
        }
    }
    return shown;
}

bool linhaContaParaParcial(const LinhaPos& line) {
    return isPositive(numberOf(line.quantity)) &&
           (!numberOf(line.unitValue).isZero() || !numberOf(line.lineTotal).isZero());
}
