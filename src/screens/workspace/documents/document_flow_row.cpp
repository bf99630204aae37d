#include "screens/workspace/documents/document_flow_row.h"

#include <QResizeEvent>

#include "widgets/workspace_flow_layout.h"

DocumentFlowRow::DocumentFlowRow(QWidget* parent) : QWidget(parent), m_flow(new WorkspaceFlowLayout(this)) {}

void DocumentFlowRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a settled width counts: while the form is laid out for the first time the row
    // may pass through widths that would stack every item.
    const int width = event->size().width();
    if (width < 200)
        return;
    const int needed = m_flow->heightForWidth(width);
    if (needed > 0 && needed != minimumHeight())
        setMinimumHeight(needed);
}
