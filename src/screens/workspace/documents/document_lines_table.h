#pragma once

#include <QHash>
#include <QList>
#include <QWidget>

#include "models/lookup_value.h"
#include "services/row.h"

class QLabel;
class QTableView;
class DocumentLinesModel;

// The lines table of the document form's main tab: the heading strip, one row per line
// with "Editar linha" and "Eliminar linha" at its end, or "Nenhuma linha criada." when
// there are none. "Referência" and "Descrição" share the free width 2 : 4. The table
// grows with its rows; the form scrolls.
class DocumentLinesTable : public QWidget {
    Q_OBJECT

public:
    explicit DocumentLinesTable(QWidget* parent = nullptr);

    void setLines(const QList<Row>& lines, const QList<LookupValue>& lineTypes, const QHash<QString, QString>& vatRates);
    // The row actions are disabled while the form is busy.
    void setBusy(bool busy);
    // Disabled too while the document refuses changes, with `reason` as their tooltip;
    // an empty reason enables them again.
    void setLocked(const QString& reason);

    QTableView* view() const { return m_view; }
    DocumentLinesModel* model() const { return m_model; }

signals:
    void editRequested(int row);
    void deleteRequested(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeActions();
    void refreshActions();
    void fitColumns();

    DocumentLinesModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_none = nullptr;
    bool m_busy = false;
    QString m_lockReason;
};
