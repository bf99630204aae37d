#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include "models/lookup_value.h"
#include "services/row.h"

// The lines of the open document as the lines table shows them: "#", "Tipo",
// "Referência", "Descrição", "Qtd.", "Preço", "Desc.%", "IVA%", "Total" and a last,
// empty column for the row's actions. Numbers are shown in the pt_PT format (quantities
// with 3 decimals, the others with 2), an unreadable number as it is, a blank one as "—".
class DocumentLinesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Number, Type, Reference, Description, Quantity, Price, Discount, Vat, Total, Actions, ColumnCount };

    explicit DocumentLinesModel(QObject* parent = nullptr);

    // The fixed width of a column; 0 for the two that share the free width.
    static int columnWidth(int column);
    // The shares of the free width: "Referência" 2, "Descrição" 4, the others 0.
    static int columnShare(int column);

    // Replaces the lines (a reset only when something changed); "IVA%" shows the rate of
    // DocumentLines::rateText, so a line that carries only its VAT code shows its rate.
    void setLines(const QList<Row>& lines, const QList<LookupValue>& lineTypes,
                  const QHash<QString, QString>& vatRates = {});
    const QList<Row>& lines() const { return m_lines; }

    // The description of a line's type: "Tipo" (else "Tipo_Linha") trimmed, matched
    // ignoring case against the line types; "" when blank or not listed.
    static QString lineTypeDescription(const Row& line, const QList<LookupValue>& lineTypes);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<Row> m_lines;
    QList<LookupValue> m_lineTypes;
    QHash<QString, QString> m_vatRates;
};
