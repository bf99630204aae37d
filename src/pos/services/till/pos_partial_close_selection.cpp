#include "pos/services/till/pos_partial_close_selection.h"

#include <algorithm>
#include <cmath>

#include "pos/models/pos_money.h"
#include "pos/services/till/pos_pedido_utils.h"

namespace {

constexpr double kTolerance = 0.000001;

}  // namespace

PosPartialCloseSelection::PosPartialCloseSelection(const QList<LinhaPos>& ticketLines) {
    for (const LinhaPos& line : ticketLines) {
        if (linhaContaParaParcial(line))
            m_lines.append(line);
    }
}

QString PosPartialCloseSelection::key(int row) const {
    const LinhaPos& line = m_lines.at(row);
    if (const QString number = line.documentLineNumber.trimmed(); !number.isEmpty())
        return QStringLiteral("d|") + number;
    if (const QString number = line.lineNumber.trimmed(); !number.isEmpty())
        return QStringLiteral("n|") + number;
    return QStringLiteral("r|") + QString::number(row);
}

double PosPartialCloseSelection::lineQuantity(int row) const { return PosMoney::parseMoney(m_lines.at(row).quantity); }

double PosPartialCloseSelection::chosen(int row) const { return m_chosen.value(key(row), 0.0); }

void PosPartialCloseSelection::change(int row, int step) {
    if (row < 0 || row >= m_lines.size())
        return;
    const double value = std::clamp(chosen(row) + step, 0.0, std::max(0.0, lineQuantity(row)));
    if (value > 0)
        m_chosen.insert(key(row), value);
    else
        m_chosen.remove(key(row));
}

QList<PosPartialCloseLine> PosPartialCloseSelection::selectedLines() const {
    QList<PosPartialCloseLine> selected;
    for (int row = 0; row < m_lines.size(); ++row) {
        if (const double quantity = chosen(row); quantity > 0)
            selected.append(PosPartialCloseLine::fromLinha(m_lines.at(row), quantity));
    }
    return selected;
}

double PosPartialCloseSelection::totalQuantity() const {
    double total = 0;
    for (int row = 0; row < m_lines.size(); ++row)
        total += lineQuantity(row);
    return total;
}

double PosPartialCloseSelection::chosenQuantity() const {
    double total = 0;
    for (int row = 0; row < m_lines.size(); ++row)
        total += chosen(row);
    return total;
}

Money PosPartialCloseSelection::chosenAmount() const {
    Money total;
    for (const PosPartialCloseLine& line : selectedLines()) {
        if (line.ticketQuantity > 0)
            total = total + PosMoney::readMoney(line.toLinhaPos().lineTotal);
    }
    return total;
}

Money PosPartialCloseSelection::openAmount() const {
    Money total;
    for (const LinhaPos& line : m_lines)
        total = total + PosMoney::readMoney(line.lineTotal);
    return total;
}

Money PosPartialCloseSelection::leftOpen() const {
    const Money left = openAmount() - chosenAmount();
    return left.isNegative() ? Money() : left;
}

bool PosPartialCloseSelection::mayContinue() const {
    const double chosenTotal = chosenQuantity();
    return chosenTotal > kTolerance && chosenTotal < totalQuantity() - kTolerance;
}

QString PosPartialCloseSelection::quantityText(double quantity) {
    if (std::isfinite(quantity) && quantity == std::floor(quantity))
        return QString::number(qint64(quantity));
    return QString::number(quantity, 'f', 3).replace(u'.', u',');
}

QString PosPartialCloseSelection::moneyText(Money amount) { return PosMoney::formatMoney(amount) + QStringLiteral(" €"); }
