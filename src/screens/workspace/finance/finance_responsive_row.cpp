/*
 * Flips one QBoxLayout between the two directions on each resize, so blocks and gaps keep the
 * order in which they were added.
 */
#include "screens/workspace/finance/finance_responsive_row.h"

#include <QBoxLayout>
#include <QResizeEvent>

FinanceResponsiveRow::FinanceResponsiveRow(int breakpoint, QWidget* parent)
    : QWidget(parent), m_breakpoint(breakpoint), m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
}

void FinanceResponsiveRow::addBlock(QWidget* block, int stretch) { m_layout->addWidget(block, stretch, Qt::AlignTop); }

void FinanceResponsiveRow::addGap(int size) { m_layout->addSpacing(size); }

bool FinanceResponsiveRow::isStacked() const { return m_layout->direction() == QBoxLayout::TopToBottom; }

void FinanceResponsiveRow::resizeEvent(QResizeEvent* event) {
    // A width equal to the breakpoint still counts as wide: with 760, 759 stacks and 760 does not.
    const bool stack = event->size().width() < m_breakpoint;
    m_layout->setDirection(stack ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Without an alignment a stacked block fills its cell. Gaps hold no widget and are passed
    // over.
    for (int i = 0; i < m_layout->count(); ++i) {
        if (QLayoutItem* item = m_layout->itemAt(i); item->widget())
            item->setAlignment(stack ? Qt::Alignment() : Qt::AlignTop);
    }
    QWidget::resizeEvent(event);
}
