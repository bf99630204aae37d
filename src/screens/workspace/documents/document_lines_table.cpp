/*
 * Shows the document's lines in a table whose height follows its rows and puts edit and delete
 * buttons into the last cells as widgets. The lines go to the model, and each model reset makes
 * placeActions build the buttons again, set the height and fit the columns. Busy state and lock
 * reason are kept here rather than in the buttons, so that newly built buttons can take them over
 * through refreshActions.
 */
#include "screens/workspace/documents/document_lines_table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "services/erp/documents/document_lines_model.h"

DocumentLinesTable::DocumentLinesTable(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentLines"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_model = new DocumentLinesModel(this);
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("documentLinesTable"));
    m_view->setModel(m_model);
    m_view->verticalHeader()->hide();
    m_view->setSelectionMode(QAbstractItemView::NoSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setFocusPolicy(Qt::NoFocus);
    m_view->setShowGrid(false);
    m_view->setStyleSheet(QStringLiteral("QTableView::item { border-bottom: 1px solid palette(midlight); }"));
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_view->verticalHeader()->setDefaultSectionSize(40);
    layout->addWidget(m_view);
    m_none = new QLabel(QStringLiteral("Nenhuma linha criada."), this);
    m_none->setObjectName(QStringLiteral("documentNoLines"));
    m_none->setTextFormat(Qt::PlainText);
    layout->addWidget(m_none);
    // Connected after setModel, so the view handles the reset first and drops its old cell
    // widgets; the other way round it would drop the buttons just placed.
    connect(m_model, &QAbstractItemModel::modelReset, this, &DocumentLinesTable::placeActions);
    placeActions();
}

void DocumentLinesTable::setLines(const QList<Row>& lines, const QList<LookupValue>& lineTypes,
                                  const QHash<QString, QString>& vatRates) {
    m_model->setLines(lines, lineTypes, vatRates);
}

void DocumentLinesTable::setBusy(bool busy) {
    if (busy == m_busy)
        return;
    m_busy = busy;
    refreshActions();
}

void DocumentLinesTable::setLocked(const QString& reason) {
    if (reason == m_lockReason)
        return;
    m_lockReason = reason;
    refreshActions();
}

// A button is enabled only when the form is not busy and there is no lock reason. The accessible
// name keeps the button's own tip, which is how the tooltip comes back once the reason is empty.
void DocumentLinesTable::refreshActions() {
    for (QToolButton* button : m_view->findChildren<QToolButton*>()) {
        button->setEnabled(!m_busy && m_lockReason.isEmpty());
        button->setToolTip(m_lockReason.isEmpty() ? button->accessibleName() : m_lockReason);
    }
}

void DocumentLinesTable::placeActions() {
    const int rows = m_model->rowCount();
    for (int row = 0; row < rows; ++row) {
        auto* cell = new QWidget;
        auto* buttons = new QHBoxLayout(cell);
        buttons->setContentsMargins(0, 0, 4, 0);
        buttons->addStretch();
        const auto action = [&](const QString& name, const QString& tip, QStyle::StandardPixmap icon) {
            auto* button = new QToolButton(cell);
            button->setObjectName(name);
            button->setToolTip(tip);
            button->setAccessibleName(tip);
            button->setIcon(style()->standardIcon(icon));
            button->setAutoRaise(true);
            buttons->addWidget(button);
            return button;
        };
        QToolButton* edit = action(QStringLiteral("editLine"), QStringLiteral("Editar linha"), QStyle::SP_FileDialogDetailedView);
        QToolButton* remove = action(QStringLiteral("deleteLine"), QStringLiteral("Eliminar linha"), QStyle::SP_TrashIcon);
        // The row number is captured by value and stays right only until the next reset, when the
        // buttons are built anew with their new rows.
        connect(edit, &QToolButton::clicked, this, [this, row] { emit editRequested(row); });
        connect(remove, &QToolButton::clicked, this, [this, row] { emit deleteRequested(row); });
        m_view->setIndexWidget(m_model->index(row, DocumentLinesModel::Actions), cell);
    }
    // New buttons start enabled, so the current busy state and lock are applied to them at once.
    refreshActions();
    m_none->setVisible(rows == 0);
    // Both scroll bars are off, so the height must hold everything: with 3 rows it is the heading,
    // 3 * 40 pixels and the frame above and below.
    const int height = m_view->horizontalHeader()->sizeHint().height() + rows * m_view->verticalHeader()->defaultSectionSize() +
                       2 * m_view->frameWidth();
    m_view->setFixedHeight(height);
    fitColumns();
}

void DocumentLinesTable::fitColumns() {
    int fixed = 0;
    int shares = 0;
    for (int column = 0; column < DocumentLinesModel::ColumnCount; ++column) {
        fixed += DocumentLinesModel::columnWidth(column);
        shares += DocumentLinesModel::columnShare(column);
    }
    // Columns without a share keep their own width and the rest is divided. With 600 pixels free
    // and shares of 2 and 4, the two columns get 200 and 400; with 60 free, 20 and 40 are both
    // raised to 60. The division is reached only for a column with a share, so the sum is not zero
    // there.
    const int free = std::max(0, m_view->viewport()->width() - fixed);
    for (int column = 0; column < DocumentLinesModel::ColumnCount; ++column) {
        const int share = DocumentLinesModel::columnShare(column);
        m_view->setColumnWidth(column, share ? std::max(60, free * share / shares) : DocumentLinesModel::columnWidth(column));
    }
}

void DocumentLinesTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumns();
}
