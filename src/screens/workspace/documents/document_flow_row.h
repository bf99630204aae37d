#pragma once

#include <QWidget>

class WorkspaceFlowLayout;

// A wrapping row of fields and buttons that keeps its minimum height at the height its
// items need at its width, so that a tall panel grows the form (and its scroll area)
// instead of clipping its rows.
class DocumentFlowRow : public QWidget {
    Q_OBJECT

public:
    explicit DocumentFlowRow(QWidget* parent = nullptr);

    WorkspaceFlowLayout* flow() const { return m_flow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    WorkspaceFlowLayout* m_flow = nullptr;
};
