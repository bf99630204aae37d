/*
 * Builds the whole cell in the constructor: the row's number and state, the printing flag and the
 * two callbacks decide which buttons exist and how they look. Nothing updates a cell afterwards,
 * so a change of state needs a new one. The accessors return null for a button that was not made.
 */
#include "screens/workspace/finance/finance_row_actions.h"

#include <QHBoxLayout>
#include <QToolButton>

#include "screens/workspace/finance/finance_icons.h"
#include "services/finance/finance_document.h"
#include "widgets/busy_indicator.h"

FinanceRowActions::FinanceRowActions(const Row& row, bool printing, std::function<void()> onPrint,
                                     std::function<void()> onStatus, QWidget* parent)
    : QWidget(parent) {
    setFixedWidth(cellWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 10, 0);
    layout->setSpacing(4);
    layout->addStretch(1);
    // The width is already fixed here, so an empty cell takes the same room as a full one.
    if (!onStatus || !FinanceDocument::hasDocumentNumber(FinanceDocument::number(row)))
        return;

    const bool system = FinanceDocument::isSystem(row);
    const bool cancelled = FinanceDocument::isCancelled(row);
    m_status = new QToolButton(this);
    m_status->setObjectName(QStringLiteral("statusButton"));
    m_status->setAutoRaise(true);
    m_status->setIconSize(QSize(15, 15));
    m_status->setIcon(system ? FinanceIcons::prohibition()
                             : cancelled ? FinanceIcons::cancelled() : FinanceIcons::active());
    // Repeats the icon's choice in the same order, system before cancelled; change both together.
    m_status->setProperty("image", system ? "prohibition" : cancelled ? "cancelled" : "active");
    m_status->setToolTip(QStringLiteral("Ver estado / anular"));
    connect(m_status, &QToolButton::clicked, this, [onStatus] { onStatus(); });
    layout->addWidget(m_status);

    // The spinner takes the document button's place, so m_document stays null.
    if (printing) {
        auto* spinner = new BusyIndicator(this);
        spinner->setObjectName(QStringLiteral("printSpinner"));
        spinner->setFixedSize(18, 18);
        layout->addWidget(spinner);
        return;
    }
    m_document = new QToolButton(this);
    m_document->setObjectName(QStringLiteral("documentButton"));
    m_document->setAutoRaise(true);
    m_document->setIconSize(QSize(15, 15));
    m_document->setIcon(system ? FinanceIcons::prohibition() : FinanceIcons::documentPdf());
    m_document->setProperty("image", system ? "prohibition" : "document-pdf");
    m_document->setToolTip(system ? QStringLiteral("Documento de sistema") : QStringLiteral("Ver documento (PDF)"));
    // Without onPrint the button is shown disabled and left unconnected, since calling an empty
    // std::function throws.
    m_document->setEnabled(!system && onPrint);
    if (onPrint)
        connect(m_document, &QToolButton::clicked, this, [onPrint] { onPrint(); });
    layout->addWidget(m_document);
}
