/*
 * Holds the columns and rows of one table for Qt's views and makes each cell's text when a view
 * asks for it. The columns are set first, since setting them empties the rows; the rows are then
 * replaced whole or added at the end. Display and tooltip texts both go through tableValue, which
 * picks a field by the column's keys and formats it, leaving the stored rows as they were
 * received.
 */
#include "models/workspace_module_model.h"

#include <algorithm>
#include <QFont>
#include <utility>

#include "models/plain_tool_tip.h"
#include "services/decimal_text.h"
#include "services/pt_number_format.h"

WorkspaceModuleModel::WorkspaceModuleModel(QObject* parent) : QAbstractTableModel(parent) {}

void WorkspaceModuleModel::setColumns(int module, QList<WorkspaceTableColumn> columns) {
    beginResetModel();
    m_module = module;
    m_columns = std::move(columns);
    // Emptied within the same reset, so a view never sees the old rows under the new columns.
    m_rows.clear();
    endResetModel();
}

void WorkspaceModuleModel::setRows(QList<Row> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void WorkspaceModuleModel::appendRows(const QList<Row>& rows) {
    // An empty list would announce a range that ends before it begins, which Qt does not allow.
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    // The last row is inclusive: 3 rows added to 10 are announced as 10 to 12.
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(rows);
    endInsertRows();
}

// Shares the width left over after all preferred widths among the columns without a fixed width,
// in proportion to flex. Each share is taken from what remains, so rounding loses no pixel: 100
// spare over three columns of flex 1 gives 33, 33 and 34.
QList<int> WorkspaceTableColumn::fittedWidths(const QList<WorkspaceTableColumn>& columns, int target) {
    int fixed = 0;
    int flexTotal = 0;
    for (const WorkspaceTableColumn& column : columns) {
        fixed += column.preferredWidth();
        if (column.width <= 0)
            flexTotal += column.flex;
    }
    // A target below the sum of the preferred widths shrinks nothing; the columns then take more
    // than the target.
    int extra = std::max(0, target - fixed);
    int flexLeft = flexTotal;
    QList<int> widths;
    widths.reserve(columns.size());
    for (const WorkspaceTableColumn& column : columns) {
        int width = column.preferredWidth();
        // The check on flexLeft also keeps the division below from dividing by zero when the
        // flexible columns have flex 0.
        if (column.width <= 0 && flexLeft > 0) {
            const int share = extra * column.flex / flexLeft;
            width += share;
            extra -= share;
            flexLeft -= column.flex;
        }
        widths.append(width);
    }
    return widths;
}

// The module number has no effect on the text.
QString WorkspaceModuleModel::tableValue(int, const Row& row, const WorkspaceTableColumn& column) {
    return tableValue(row, column);
}

QString WorkspaceModuleModel::tableValue(const Row& row, const WorkspaceTableColumn& column) {
    // Here a field that is present but blank ends the search, whereas the loop further down passes
    // over blanks.
    if (column.firstPresent) {
        for (const QString& key : column.keys) {
            if (row.contains(key))
                return row.value(key).trimmed();
        }
        return {};
    }

    QString text;
    for (const QString& key : column.keys) {
        const QString value = row.value(key).trimmed();
        if (!value.isEmpty()) {
            text = value;
            break;
        }
    }

    if (column.shown == WorkspaceTableColumn::Shown::amount) {
        // The amounts come with a decimal point; they are shown exactly, never through a
        // floating-point value.
        const std::optional<DecimalText::Literal> number = DecimalText::parse(text, DecimalText::Syntax::Float);
        // A text that is no number, or is in exponent form such as "1e3", is shown as it came.
        if (!number || text.contains(u'e', Qt::CaseInsensitive))
            return text;
        // A zero amount leaves the cell empty, and so gives it no tooltip either.
        if (number->isZero())
            return {};
        return PtNumberFormat::format(*number, 2);
    }
    if (column.shown == WorkspaceTableColumn::Shown::typedAmount)
        return PtNumberFormat::amountText(text);
    if (column.shown == WorkspaceTableColumn::Shown::activeFlag) {
        // A blank or unknown flag reads as "Não"; "SIM" and "True" count as set because the case
        // is folded first.
        const QString flag = text.toLower();
        return flag == u"1" || flag == u"true" || flag == u"sim" ? QStringLiteral("Sim")
                                                                 : QStringLiteral("Não");
    }
    return text;
}

int WorkspaceModuleModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so any valid parent has no rows.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int WorkspaceModuleModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant WorkspaceModuleModel::data(const QModelIndex& index, int role) const {
    // Refuses indexes outside the current rows and columns, which the at() calls below rely on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const WorkspaceTableColumn& column = m_columns.at(index.column());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            const QString text = tableValue(m_rows.at(index.row()), column);
            if (role == Qt::ToolTipRole)
                return text.isEmpty() ? QVariant() : QVariant(plainToolTip(text));
            return text;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | (column.numeric ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::FontRole:
            if (column.emphasized) {
                // Only the weight is set, so the view's own font supplies the family and size.
                QFont font;
                font.setWeight(QFont::DemiBold);
                return font;
            }
            return {};
        default:
            return {};
    }
}

QVariant WorkspaceModuleModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Row headers go to the base class, which numbers them from 1 for display.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    const WorkspaceTableColumn& column = m_columns.at(section);
    switch (role) {
        case Qt::DisplayRole:
            return column.label;
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignVCenter | (column.numeric ? Qt::AlignRight : Qt::AlignLeft));
        case Qt::FontRole: {
            QFont font;
            font.setBold(true);
            return font;
        }
        default:
            return {};
    }
}
