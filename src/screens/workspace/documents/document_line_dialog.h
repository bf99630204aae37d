#pragma once

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QList>
#include <optional>

#include "models/lookup_value.h"
#include "services/row.h"

struct DocumentPanelField;
class DocumentTextField;
class NvValueList;

// "Editar linha": the fields of one line of the document, its VAT code and warehouse
// from their lists. "SALVAR" validates (reference and description required, quantity,
// price and discount by their number rules) and answers with the line; "VOLTAR" answers
// nothing. The description is read-only for a stock article that is not a service.
class DocumentLineDialog : public QDialog {
    Q_OBJECT

public:
    DocumentLineDialog(Row line, bool stockArticle, QList<LookupValue> vatRates, QList<LookupValue> warehouses,
                       QWidget* parent = nullptr);

    std::optional<Row> answer() const { return m_answer; }
    DocumentTextField* field(const QString& key) const { return m_fields.value(key); }

    // Opens the dialog over `parent` and answers with the saved line, or none.
    static QCoro::Task<std::optional<Row>> ask(QWidget* parent, Row line, bool stockArticle,
                                               QList<LookupValue> vatRates, QList<LookupValue> warehouses);

private:
    DocumentTextField* input(const DocumentPanelField& shown);
    void save();

    Row m_line;
    Row m_texts;
    QHash<QString, DocumentTextField*> m_fields;
    std::optional<Row> m_answer;
};
