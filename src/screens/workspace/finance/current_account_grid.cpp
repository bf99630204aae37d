/*
 * Shows current account rows in two tables side by side: the left one scrolls sideways, the right
 * one keeps the last column and the action buttons in view. Both get the same rows in the same
 * order and fixed row and header heights, and stand in one outer scroll area, which keeps their
 * lines level as they move up and down. New rows go to both models first, then the columns are
 * fitted, the buttons rebuilt and the heights set. A resize of the left part repeats the fitting
 * and the heights.
 */
#include "screens/workspace/finance/current_account_grid.h"

#include <QEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTableView>
#include <algorithm>

#include "screens/workspace/finance/finance_row_actions.h"
#include "services/erp/erp_modules.h"
#include "services/finance/finance_document.h"

namespace {

// Alternate rows are the second, fourth and so on, so the first row gets the tinted background and
// the second the white one.
QString gridSheet() {
    return QStringLiteral(R"(
QTableView {
    border: none;
    background: #FFFFFF;
    alternate-background-color: #FFFFFF;
    gridline-color: transparent;
    outline: none;
    font-size: 12px;
}
QTableView::item { padding: 0 10px; border: none; }
QTableView::item:alternate { background: #FFFFFF; }
QTableView::item:!alternate { background: #F3F5F6; }
QHeaderView::section {
    background: #EAF1F3;
    border: none;
    border-bottom: 1px solid #D5DEE0;
    padding: 0 10px;
    font-size: 13px;
    font-weight: 700;
}
)");
}

// The grid's headings: each wraps onto a second line rather than being cut where its
// column is narrower than its label ("Data do movimento" in 150 px); a section may be
// aligned apart from its column.
class WrappedHeadings : public QIdentityProxyModel {
public:
    WrappedHeadings(QAbstractItemModel* source, QObject* parent) : QIdentityProxyModel(parent) {
        setSourceModel(source);
    }

    void align(int section, Qt::Alignment alignment) { m_alignments.insert(section, alignment); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::TextAlignmentRole)
            return QIdentityProxyModel::headerData(section, orientation, role);
        // An alignment set through align() wins, then the one the source model gives, then left
        // and vertically centred.
        Qt::Alignment alignment = m_alignments.value(section, Qt::AlignLeft | Qt::AlignVCenter);
        if (!m_alignments.contains(section)) {
            const QVariant given = QIdentityProxyModel::headerData(section, orientation, role);
            if (given.isValid())
                alignment = given.value<Qt::Alignment>();
        }
        // TextWordWrap is a text flag and not an alignment, so the two are joined as integers to
        // travel in the one value this role returns.
        return QVariant::fromValue(Qt::Alignment(int(alignment) | Qt::TextWordWrap));
    }

private:
    QHash<int, Qt::Alignment> m_alignments;
};

QTableView* gridPart(QWidget* parent, QAbstractItemModel* model) {
    auto* view = new QTableView(parent);
    // The view's model is this proxy, not the model passed in. Indexes for the view must therefore
    // come from view->model(); one made by the source model would not be valid in it.
    view->setModel(new WrappedHeadings(model, view));
    view->setStyleSheet(gridSheet());
    view->setAlternatingRowColors(true);
    view->setShowGrid(false);
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setFocusPolicy(Qt::NoFocus);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* lines = view->verticalHeader();
    lines->hide();
    // Fixed sections keep each row at rowHeight, which updateHeights relies on when it multiplies
    // it by the number of rows.
    lines->setSectionResizeMode(QHeaderView::Fixed);
    lines->setDefaultSectionSize(CurrentAccountGrid::rowHeight);
    QHeaderView* header = view->horizontalHeader();
    header->setFixedHeight(CurrentAccountGrid::headerHeight);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setStretchLastSection(false);
    // Fixed stops the user from dragging the columns; resizeSection from code still works, and
    // fitColumns uses it.
    header->setSectionResizeMode(QHeaderView::Fixed);
    // Shown whole on two lines, never elided (see WrappedHeadings).
    header->setTextElideMode(Qt::ElideNone);
    return view;
}

}  // namespace

CurrentAccountGrid::CurrentAccountGrid(QList<WorkspaceTableColumn> columns, RowAction onPrint, RowAction onStatus,
                                       QWidget* parent)
    : QWidget(parent), m_columns(std::move(columns)), m_onPrint(std::move(onPrint)), m_onStatus(std::move(onStatus)) {
    setObjectName(QStringLiteral("accountGrid"));
    QList<WorkspaceTableColumn> scrolling = m_columns;
    // At least one column is needed, as takeLast must not be called on an empty list. With columns
    // A, B, C and D, the left part shows A to C and the right part D and the actions.
    const WorkspaceTableColumn last = scrolling.takeLast();
    WorkspaceTableColumn actions;
    actions.label = QStringLiteral("Estado / imprimir");
    actions.width = FinanceRowActions::cellWidth;

    m_leftModel = new WorkspaceModuleModel(this);
    m_leftModel->setColumns(ErpModules::currentAccount, scrolling);
    m_rightModel = new WorkspaceModuleModel(this);
    m_rightModel->setColumns(ErpModules::currentAccount, {last, actions});

    // The two parts stand in one vertical scroll area, each as high as its rows.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("accountGridScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The content follows the width of the scroll area, so sideways scrolling is left to the left
    // part.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_left = gridPart(content, m_leftModel);
    m_left->setObjectName(QStringLiteral("accountGridScrolling"));
    // The part is made as high as its rows, so a vertical bar of its own is not needed; the outer
    // area scrolls both parts together.
    m_left->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_left->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    layout->addWidget(m_left, 1, Qt::AlignTop);
    m_right = gridPart(content, m_rightModel);
    m_right->setObjectName(QStringLiteral("accountGridPinned"));
    m_right->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_right->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_right->setFixedWidth(pinnedWidth);
    // The pinned headings are as wide as their columns: less room around them.
    m_right->setStyleSheet(gridSheet() + QStringLiteral("QHeaderView::section { padding: 0 4px; }"));
    m_right->horizontalHeader()->resizeSection(0, last.preferredWidth());
    m_right->horizontalHeader()->resizeSection(1, FinanceRowActions::cellWidth);
    // The cast holds because gridPart wraps each model in WrappedHeadings. Section 1 is the action
    // column.
    static_cast<WrappedHeadings*>(m_right->model())->align(1, Qt::AlignCenter);
    layout->addWidget(m_right, 0, Qt::AlignTop);
    layout->setAlignment(Qt::AlignTop);
    // The filter is installed once both parts exist, because a resize makes updateHeights touch
    // the right part as well.
    m_left->viewport()->installEventFilter(this);
    fitColumns();
    rebuildActions();
}

// A row out of range gives an invalid index, and with it nullptr.
QWidget* CurrentAccountGrid::actions(int row) const { return m_right->indexWidget(m_right->model()->index(row, 1)); }

void CurrentAccountGrid::setRows(const QList<Row>& rows) {
    // Equal rows leave the models alone, which avoids a reset and keeps the button widgets in
    // place.
    if (rows == m_rows)
        return;
    m_rows = rows;
    m_leftModel->setRows(rows);
    m_rightModel->setRows(rows);
    fitColumns();
    rebuildActions();
}

void CurrentAccountGrid::setPrinting(const QString& document) {
    if (document == m_printing)
        return;
    m_printing = document;
    rebuildActions();
}

void CurrentAccountGrid::rebuildActions() {
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row row = m_rows.at(i);
        // The row's number is trimmed but m_printing is not, so setPrinting has to be given the
        // number without outer spaces: "A12 " in a row matches "A12".
        const bool printing = !m_printing.isEmpty() && FinanceDocument::number(row).trimmed() == m_printing;
        std::function<void()> print;
        // While one document is printing, each row gets an empty print function, not just the row
        // concerned. The next setPrinting with an empty text gives them back their action.
        if (m_printing.isEmpty())
            print = [this, row] { m_onPrint(row); };
        // The view owns the widget and deletes the one it replaces. The callbacks hold their own
        // copy of the row, so they do not depend on m_rows, which setRows may replace.
        m_right->setIndexWidget(m_right->model()->index(i, 1),
                                new FinanceRowActions(row, printing, print, [this, row] { m_onStatus(row); }));
    }
    // Both parts are as high as their rows, the pinned part never scrolls sideways.
    updateHeights();
}

void CurrentAccountGrid::updateHeights() {
    // The wanted widths are added up rather than the fitted ones, to compare what the columns ask
    // for with what the part has. Columns of 150, 100 and 200 ask for 450: in a part 400 wide the
    // bar's height is added, in one 500 wide it is not. Without rows the height is that of the
    // header plus 2.
    int columns = 0;
    for (const WorkspaceTableColumn& column : m_leftModel->columns())
        columns += column.preferredWidth();
    const int height = headerHeight + rowHeight * int(m_rows.size()) + 2;
    m_right->setFixedHeight(height);
    // Room for the sideways scroll bar only when the columns are wider than the part.
    const bool scrolls = columns > m_left->width();
    m_left->setFixedHeight(height + (scrolls ? m_left->horizontalScrollBar()->sizeHint().height() : 0));
}

bool CurrentAccountGrid::eventFilter(QObject* watched, QEvent* event) {
    // The viewport is watched because its width is what the columns are fitted to. Setting the
    // height here can raise another resize, but the height depends on the width and the row count,
    // so at an unchanged width it comes out the same and the exchange ends.
    if (watched == m_left->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
        updateHeights();
    }
    return QWidget::eventFilter(watched, event);
}

void CurrentAccountGrid::fitColumns() {
    // This covers the left part alone; the pinned columns keep the widths given in the
    // constructor.
    const QList<int> widths = WorkspaceTableColumn::fittedWidths(m_leftModel->columns(), m_left->viewport()->width());
    for (int i = 0; i < widths.size(); ++i)
        m_left->horizontalHeader()->resizeSection(i, widths.at(i));
}
