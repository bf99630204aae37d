/*
 * Shows four read-only values in two grid rows under a subtitle, each row an address and its date
 * with time. One index ties everything together: the order of `kLabels` is also the order of
 * `m_values` and of the texts built in `showValues`, and `shownValue` finds a field by the
 * position of its label. The fields stay blank until `showValues` first runs.
 */
#include "screens/workspace/documents/document_delivery_summary.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "models/plain_tool_tip.h"
#include "screens/workspace/documents/document_field_builder.h"
#include "services/erp/documents/document_complement.h"
#include "services/erp/documents/document_form_record.h"
#include "widgets/nv_value_list.h"

namespace {

// Even positions are addresses and odd ones dates with times; the constructor picks width and
// column by this parity.
const QStringList kLabels = {QStringLiteral("Morada de saída"), QStringLiteral("Data e hora de saída"),
                             QStringLiteral("Morada de entrega"), QStringLiteral("Data e hora de entrega")};

}  // namespace

DocumentDeliverySummary::DocumentDeliverySummary(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("documentDeliverySummary"));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DocumentPanelParts::subtitle(QStringLiteral("Saída e entrega"), this), 0, 0, 1, 2);
    for (int i = 0; i < kLabels.size(); ++i) {
        auto* box = new QWidget(this);
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(DocumentPanelParts::text(kLabels.at(i), box));
        auto* value = new QLineEdit(box);
        value->setObjectName(QStringLiteral("deliverySummary%1").arg(i));
        value->setReadOnly(true);
        value->setFixedWidth(nvFitWidth(this, i % 2 == 0 ? 400 : 210));
        column->addWidget(value);
        m_values.append(value);
        // Row 0 holds the subtitle. Index 3, for example, goes to row 1 + 3 / 2 = 2 and column 3 %
        // 2 = 1.
        layout->addWidget(box, 1 + i / 2, i % 2);
    }
}

void DocumentDeliverySummary::showValues(const DocumentFormRecord& record, const QList<LookupValue>& companyAddresses,
                                         const QList<LookupValue>& entityAddresses) {
    const QStringList values = {
        DocumentComplement::addressSummary(companyAddresses, record.loadingAddress()),
        DocumentComplement::dateTimeSummary(record.loadingDate(), record.loadingTime()),
        DocumentComplement::addressSummary(entityAddresses, record.deliveryAddress()),
        DocumentComplement::dateTimeSummary(record.deliveryDate(), record.deliveryTime())};
    for (int i = 0; i < m_values.size(); ++i) {
        const QString text = values.value(i).isEmpty() ? QStringLiteral("—") : values.value(i);
        m_values.at(i)->setText(text);
        m_values.at(i)->setToolTip(plainToolTip(text));
        // `setText` leaves the cursor at the end, so a text longer than the field would show its
        // tail instead of its start.
        m_values.at(i)->setCursorPosition(0);
    }
}

QString DocumentDeliverySummary::shownValue(const QString& label) const {
    const qsizetype index = kLabels.indexOf(label);
    // An empty result means an unknown label; an absent value reads as the dash.
    return index < 0 ? QString() : m_values.at(index)->text();
}
