#pragma once

#include <QList>
#include <QWidget>

#include "models/lookup_value.h"

class DocumentFormRecord;
class QLineEdit;

// The read-only "Saída e entrega" of the "DOCUMENTOS" tab: the two addresses by their
// descriptions and the two dates with their times.
class DocumentDeliverySummary : public QWidget {
    Q_OBJECT

public:
    explicit DocumentDeliverySummary(QWidget* parent = nullptr);

    void showValues(const DocumentFormRecord& record, const QList<LookupValue>& companyAddresses,
                    const QList<LookupValue>& entityAddresses);
    // The value shown under a label ("—" for none).
    QString shownValue(const QString& label) const;

private:
    QList<QLineEdit*> m_values;
};
