#pragma once

#include <QWidget>

class QBoxLayout;

// A row of filter blocks: side by side, aligned at their tops, from `breakpoint` px of
// width; below it stacked at full width, the gaps turned vertical.
class FinanceResponsiveRow : public QWidget {
    Q_OBJECT

public:
    explicit FinanceResponsiveRow(int breakpoint, QWidget* parent = nullptr);

    void addBlock(QWidget* block, int stretch = 0);
    void addGap(int size);
    bool isStacked() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_breakpoint;
    QBoxLayout* m_layout = nullptr;
};
