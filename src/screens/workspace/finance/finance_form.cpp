/*
 * Builds the caption label and the caption-over-field box for the finance forms.
 */
#include "screens/workspace/finance/finance_form.h"

#include <QLabel>
#include <QVBoxLayout>

namespace FinanceForm {

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #5F6B6E; font-size: 11px; font-weight: 600;"));
    return label;
}

// Adding `field` to the layout makes the returned box its parent, so deleting the box deletes the
// field too.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(caption(label, box));
    layout->addWidget(field);
    return box;
}

}  // namespace FinanceForm
