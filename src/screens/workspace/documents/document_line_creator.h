#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "services/erp/documents/document_lookups.h"

class ClockTimer;
class DocumentFieldBinder;

// The inline line creator of the main tab: EAN, product with its search button,
// description, quantity, price, discount and VAT, "CRIAR LINHA" and "LIMPAR". Typing
// three characters or more in the product starts its search once the typing pauses
// (on the program's clock).
class DocumentLineCreator : public QWidget {
    Q_OBJECT

public:
    // The debounce of the product search.
    static constexpr int searchDelayMs = 300;

    // `lists` outlive the creator.
    DocumentLineCreator(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists, QWidget* parent = nullptr);

    // The buttons: disabled while busy; with a refusal (the document takes no line
    // change) disabled with it as their tooltip.
    void setLocked(bool busy, const QString& refusal);

signals:
    // The product text changed.
    void productEdited();
    // The search button was pressed.
    void searchRequested();
    // The typing in the product paused.
    void searchDue();
    void createRequested();
    void clearRequested();

private:
    QList<QWidget*> m_controls;
    ClockTimer* m_searchTimer = nullptr;
};
