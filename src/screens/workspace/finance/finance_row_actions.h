#pragma once

#include <QWidget>
#include <functional>

#include "services/row.h"

class QToolButton;

// The action cell of a finance row, 136 px wide: for a real document with a status
// action, its status button ("Ver estado / anular") and its document button ("Ver
// documento (PDF)", a spinner while it prints); for any other row an empty cell.
class FinanceRowActions : public QWidget {
    Q_OBJECT

public:
    static constexpr int cellWidth = 136;

    // `onPrint` empty: printing is not offered now (another print runs).
    FinanceRowActions(const Row& row, bool printing, std::function<void()> onPrint, std::function<void()> onStatus,
                      QWidget* parent = nullptr);

    QToolButton* statusButton() const { return m_status; }
    QToolButton* documentButton() const { return m_document; }

private:
    QToolButton* m_status = nullptr;
    QToolButton* m_document = nullptr;
};
