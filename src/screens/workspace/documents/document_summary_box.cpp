/*
 * Lays out three amounts and, below a line, a bold total in a two-column grid of fixed width, and
 * fills them from a DocumentFormRecord. The constructor adds each amount through amount(), which
 * appends at the end of the grid, so the order of those calls is the order on screen. The values
 * stay blank until the first showAmounts.
 */
#include "screens/workspace/documents/document_summary_box.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_numbers.h"

namespace {

QFrame* rule(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

DocumentSummaryBox::DocumentSummaryBox(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("summaryBox"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(rule(this), 0, 0, 1, 2);
    auto* title = new QLabel(QStringLiteral("Resumo"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 1, 0, 1, 2);
    m_debit = amount(QStringLiteral("Débito"), false);
    m_credit = amount(QStringLiteral("Crédito"), false);
    m_taxes = amount(QStringLiteral("Impostos"), false);
    grid->addWidget(rule(this), grid->rowCount(), 0, 1, 2);
    m_total = amount(QStringLiteral("Total"), true);
    setFixedWidth(280);
}

QLabel* DocumentSummaryBox::amount(const QString& label, bool bold) {
    auto* grid = static_cast<QGridLayout*>(layout());
    const int row = grid->rowCount();
    auto* name = new QLabel(label, this);
    auto* value = new QLabel(this);
    // The object name contains the visible label, as in "summary_Total", so rewording a label also
    // renames its value.
    value->setObjectName(QStringLiteral("summary_") + label);
    value->setTextFormat(Qt::PlainText);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (bold) {
        QFont font = value->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.1);
        value->setFont(font);
        name->setFont(font);
    }
    grid->addWidget(name, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

// The sums come ready from the record; nothing is added up here.
void DocumentSummaryBox::showAmounts(const DocumentFormRecord& record) {
    m_debit->setText(DocumentNumbers::shown(record.subTotal()));
    m_credit->setText(DocumentNumbers::shown(record.creditTotal()));
    m_taxes->setText(DocumentNumbers::shown(record.vatTotal()));
    m_total->setText(DocumentNumbers::shown(record.total()));
}

QString DocumentSummaryBox::debitText() const { return m_debit->text(); }
QString DocumentSummaryBox::creditText() const { return m_credit->text(); }
QString DocumentSummaryBox::taxesText() const { return m_taxes->text(); }
QString DocumentSummaryBox::totalText() const { return m_total->text(); }
