/*
 * Lays out the header of an open document in two columns and writes the record's texts into it.
 * The constructor builds the widgets once, taking each entry field from the DocumentFieldBinder
 * and making the labels itself. showRecord() then rewrites only the title, the customer's name and
 * the discounts, so it can run again whenever the record changes. The placed fields and the
 * company header are not touched by it and have to be filled separately.
 */
#include "screens/workspace/documents/document_header.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_company_header.h"
#include "screens/workspace/documents/document_field_binder.h"
#include "services/erp/documents/document_form_record.h"
#include "services/erp/documents/document_numbers.h"
#include "services/erp/documents/document_state.h"
#include "widgets/norvane_theme.h"
#include "widgets/nv_value_list.h"

namespace {

// Forces plain text because QLabel otherwise detects rich text by itself: a customer's name that
// happens to hold markup has to appear as typed.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Lifts both width limits before asking for expansion. A widget given a fixed width has its
// minimum and maximum set to the same value, and an Expanding policy alone cannot stretch it past
// that maximum.
void widen(QWidget* field, QSizePolicy::Policy vertical) {
    field->setMinimumWidth(0);
    field->setMaximumWidth(QWIDGETSIZE_MAX);
    field->setSizePolicy(QSizePolicy::Expanding, vertical);
}

}  // namespace

DocumentHeader::DocumentHeader(DocumentFieldBinder& fields, const DocumentLookups::Lists& lists,
                               const QList<LookupValue>* entityAddresses, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("documentHeader"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);

    const DocumentPanelLists panelLists{&lists, nullptr, entityAddresses};
    const DocumentPanelFields::Header header = DocumentPanelFields::header();
    auto* left = new QVBoxLayout;
    m_companyHeader = new DocumentCompanyHeader(this);
    left->addWidget(m_companyHeader);
    left->addWidget(fields.place(header.date, panelLists, true));
    left->addWidget(fields.place(header.dueDate, panelLists, true));
    left->addWidget(fields.place(header.seller, panelLists, true));
    left->addStretch();
    row->addLayout(left);
    row->addWidget(DocumentPanelParts::rule(this, true));

    auto* right = new QVBoxLayout;
    // The document's number and state.
    m_title = plainLabel(QString(), this);
    m_title->setObjectName(QStringLiteral("documentTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    // Scales the label's own font instead of setting a size, so a 10 pt base gives 11.5 pt here
    // and 15 pt for the customer's name.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_title->setFont(titleFont);
    right->addWidget(m_title);
    auto* caption = plainLabel(QStringLiteral("Cliente"), this);
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    caption->setPalette(palette);
    right->addWidget(caption);
    m_customerName = plainLabel(QString(), this);
    m_customerName->setObjectName(QStringLiteral("documentCustomer"));
    m_customerName->setWordWrap(true);
    QFont large = m_customerName->font();
    large.setBold(true);
    large.setPointSizeF(large.pointSizeF() * 1.5);
    m_customerName->setFont(large);
    right->addWidget(m_customerName);
    QWidget* address = fields.place(header.address, panelLists, true);
    widen(address, QSizePolicy::Fixed);
    right->addWidget(address);
    QWidget* reference = fields.place(header.reference, panelLists, true);
    // Maximum, unlike the Fixed of the address, lets the field shrink below its preferred height
    // when the column is short of room.
    widen(reference, QSizePolicy::Maximum);
    right->addWidget(reference);
    m_discounts = plainLabel(QString(), this);
    m_discounts->setObjectName(QStringLiteral("documentDiscounts"));
    right->addWidget(m_discounts);
    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(fields.place(header.type, panelLists, true));
    typeRow->addWidget(fields.place(header.series, panelLists, true));
    typeRow->addStretch();
    right->addLayout(typeRow);
    right->addStretch();
    // The stretch of 1 gives the spare width to this column; the left one was added with none.
    row->addLayout(right, 1);
}

void DocumentHeader::showRecord(const DocumentFormRecord& record) {
    m_title->setText(DocumentState::title(record.number(), record.state()));
    // Reads back the text just set, so it must follow setText(); a hidden label takes no room in
    // the column, where an empty one would leave a gap.
    m_title->setVisible(!m_title->text().isEmpty());
    const QString name = record.customerName().trimmed();
    m_customerName->setText(name.isEmpty() ? QStringLiteral("Selecione um cliente") : name);
    // A blank discount is answered here as "0,00%" and never reaches DocumentNumbers::shown();
    // other text goes through it and gets the percent sign appended.
    const auto percent = [](const QString& text) {
        return text.trimmed().isEmpty() ? QStringLiteral("0,00%") : DocumentNumbers::shown(text) + u'%';
    };
    m_discounts->setText(QStringLiteral("Desc. 1 ") + percent(record.generalDiscount1()) + QStringLiteral("   Desc. 2 ") +
                         percent(record.generalDiscount2()));
}
