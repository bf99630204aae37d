#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include "services/row.h"

// One constant column of a workspace module list.
struct WorkspaceTableColumn {
    // The width of one flex share of a column without a width of its own.
    static constexpr int flexUnit = 180;

    QString label;
    QStringList keys;      // field names, tried in order
    int width = 0;         // logical pixels; 0: none, the column is flex × flexUnit wide
    int flex = 1;          // at least 1
    bool numeric = false;  // right-aligned number column
    // How a cell is read: the module tables take the first key whose trimmed value is not
    // empty; the customers and suppliers list takes the first key the row has, even an
    // empty one. Both show the value trimmed.
    bool firstPresent = false;
    bool emphasized = false;  // the text in a heavier weight (the entity name)

    // How a cell shows its text, once read and trimmed. The column tables of the modules
    // (ErpModules::columns) choose it: the current account's number columns are amounts,
    // the "Activo"/"Ativo" columns of the catalogue and the categories are flags.
    enum class Shown {
        asSent,      // as the back office sent it
        amount,      // a decimal number in the Portuguese format with two decimals, a zero
                     // as an empty cell and an unreadable text unchanged
        activeFlag,  // "Sim" for "1", "true" or "sim" (any case), "Não" for anything else
        typedAmount, // an amount that may be stored as it was typed ("1,25") beside the back
                     // office's own ("15.67"): both in the one form of the screen
    };
    Shown shown = Shown::asSent;

    int preferredWidth() const { return width > 0 ? width : flex * flexUnit; }

    // The widths of `columns` filling `target`: each its preferred width, and the room
    // beyond them shared by the columns without a width, by their flex.
    static QList<int> fittedWidths(const QList<WorkspaceTableColumn>& columns, int target);
};

// The rows of the selected workspace module under its column table. Pages are appended
// as they arrive (beginInsertRows), so a view keeps its scroll position and selection
// while "Carregar mais" brings the next page. Cell texts are worked out when a view asks
// for them, never ahead for all rows.
class WorkspaceModuleModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit WorkspaceModuleModel(QObject* parent = nullptr);

    // Replaces the columns (and the module whose cell rules apply) and drops the rows.
    void setColumns(int module, QList<WorkspaceTableColumn> columns);
    int module() const { return m_module; }
    const QList<WorkspaceTableColumn>& columns() const { return m_columns; }

    void setRows(QList<Row> rows);
    void appendRows(const QList<Row>& rows);
    const QList<Row>& rows() const { return m_rows; }
    const Row& rowAt(int row) const { return m_rows.at(row); }

    // The text of one cell of a row in `column`: the first key with a non-blank value,
    // trimmed ("" when none), or with firstPresent the first key the row has, trimmed;
    // then shown as the column's `shown` says.
    static QString tableValue(const Row& row, const WorkspaceTableColumn& column);
    // The same, for callers that name the module of the list: its rules come with its
    // columns.
    static QString tableValue(int module, const Row& row, const WorkspaceTableColumn& column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int m_module = -1;
    QList<WorkspaceTableColumn> m_columns;
    QList<Row> m_rows;
};
