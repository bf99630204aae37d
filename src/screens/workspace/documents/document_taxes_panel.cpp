/*
 * Splits one list of tax rows over two tables with the same headings, external above internal,
 * with a text for a document without taxes. The constructor builds both halves with one lambda,
 * and showTaxes filters the same list once for each table. The two empty texts are kept in m_empty
 * and switched together.
 */
#include "screens/workspace/documents/document_taxes_panel.h"

#include <QLabel>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_field_builder.h"
#include "widgets/nv_value_list.h"
#include "screens/workspace/documents/document_rows_table.h"
#include "services/erp/documents/document_complement.h"

DocumentTaxesPanel::DocumentTaxesPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentTaxesPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const QStringList headings = {QStringLiteral("Imposto"), QStringLiteral("Incidência"), QStringLiteral("Taxa %"),
                                  QStringLiteral("Lei"),     QStringLiteral("Valor"),      QStringLiteral("Valor Arred.")};
    const auto table = [&](const QString& title, const QString& name) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(DocumentPanelParts::subtitle(title, box));
        // Column 3, "Lei", keeps the default alignment; the other columns listed hold amounts and
        // rates.
        auto* rows = new DocumentRowsTable(headings, {1, 2, 4, 5}, name, box);
        column->addWidget(rows);
        QLabel* empty = DocumentPanelParts::text(QStringLiteral("Sem impostos registados neste documento."), box,
                                                 name + QStringLiteral("Empty"));
        column->addWidget(empty);
        // Kept so that showTaxes can reach the label, whose object name is the table's name with
        // "Empty" added, as in "externalTaxesEmpty".
        m_empty.append(empty);
        layout->addWidget(box);
        return rows;
    };
    m_external = table(QStringLiteral("Impostos externos"), QStringLiteral("externalTaxes"));
    m_internal = table(QStringLiteral("Impostos internos / retenções / outros"), QStringLiteral("internalTaxes"));
}

void DocumentTaxesPanel::showTaxes(const QList<Row>& taxes, bool failed) {
    const auto cells = [&taxes](bool internal) {
        QList<QStringList> list;
        for (const Row& row : DocumentComplement::taxesOf(taxes, internal))
            list.append(DocumentComplement::taxCells(row));
        return list;
    };
    m_external->setCells(cells(false));
    m_internal->setCells(cells(true));
    // The test is on the whole list, not on each table: with two external taxes and no internal
    // one, neither text shows.
    for (QLabel* empty : std::as_const(m_empty))
        empty->setVisible(taxes.isEmpty() && !failed);
}
