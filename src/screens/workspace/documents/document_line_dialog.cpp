/*
 * Edits one document line in a modal-style question: ask() opens the dialog, waits for it to
 * finish and returns the changed row, or nothing when it was left. The constructor copies the
 * line's values into m_texts, and from then on the fields and the two value lists write their
 * edits there, leaving m_line as it came. save() validates the text fields and only then combines
 * m_line and m_texts into m_answer, which ask() picks up.
 */
#include "screens/workspace/documents/document_line_dialog.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "screens/workspace/documents/document_text_field.h"
#include "services/erp/documents/document_line_rules.h"
#include "services/erp/documents/document_lines.h"
#include "services/erp/documents/document_lookups.h"
#include "services/erp/documents/document_panel_fields.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"
#include "widgets/workspace_flow_layout.h"

namespace {

QList<NvValueEntry> entriesOf(const QList<LookupValue>& values) {
    QList<NvValueEntry> entries;
    for (const LookupValue& value : values)
        entries.append(NvValueEntry{value.code, value.description});
    return entries;
}

}  // namespace

DocumentLineDialog::DocumentLineDialog(Row line, bool stockArticle, QList<LookupValue> vatRates,
                                       QList<LookupValue> warehouses, QWidget* parent)
    : QDialog(parent), m_line(std::move(line)) {
    setObjectName(QStringLiteral("documentLineDialog"));
    setWindowTitle(QStringLiteral("Editar linha"));
    // The fields wrap: the dialog is wide enough for the description beside the reference.
    setMinimumSize(840, 440);
    // Must run before the first input(), which takes its starting text from m_texts. A key that
    // has no field in the dialog keeps the line's value through to dialogAnswer().
    for (const QString& key : DocumentLines::lineKeys())
        m_texts.insert(key, m_line.value(key));

    auto* layout = new QVBoxLayout(this);
    auto* body = new QWidget(this);
    auto* flow = new WorkspaceFlowLayout(body);
    const DocumentPanelFields::LineDialog fields = DocumentPanelFields::lineDialog();
    flow->addWidget(input(fields.number));
    flow->addWidget(input(fields.reference));
    // The article stays as the line has it: changing it is a new line.
    auto* article = new QPushButton(QStringLiteral("Artigo"), body);
    article->setObjectName(QStringLiteral("lineArticle"));
    article->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    article->setFixedWidth(120);
    article->setEnabled(false);
    flow->addWidget(article);
    DocumentTextField* description = input(fields.description);
    // Set after input() on purpose: stockArticle has the last word here, over the readOnly flag of
    // the field's description.
    description->setReadOnly(stockArticle);
    flow->addWidget(description);
    for (const DocumentPanelField& amount : fields.amounts) {
        DocumentTextField* field = input(amount);
        // Rules are matched to fields by key; an amount without a rule gets no number check here.
        // The validator copies the rule because it is called long after this loop has ended.
        for (const DocumentLineRules::NumberRule& rule : DocumentLineRules::numberRules()) {
            if (rule.name == amount.key)
                field->setValidator([rule](const QString& text) { return rule.error(text); });
        }
        flow->addWidget(field);
    }

    auto* vat = new NvValueList(body);
    vat->setObjectName(QStringLiteral("lineVat"));
    vat->setFieldDecoration(decoration(fields.vat.label));
    vat->setSearchable(false);
    vat->setFixedWidth(fields.vat.width);
    vat->setEntries(entriesOf(DocumentLineRules::vatEntries(m_line, vatRates)));
    const QString code = m_line.value(fields.vat.key).trimmed();
    // A blank code becomes an invalid QVariant, meaning nothing chosen, and not a search for an
    // entry whose code is empty. The callback below does the reverse and stores an invalid value
    // as an empty string.
    vat->setValue(code.isEmpty() ? QVariant() : QVariant(code));
    vat->setChangeCallback([this, key = fields.vat.key](const QVariant& value) {
        m_texts.insert(key, value.isValid() ? value.toString() : QString());
    });
    flow->addWidget(vat);

    auto* warehouse = new NvValueList(body);
    warehouse->setObjectName(QStringLiteral("lineWarehouse"));
    warehouse->setFieldDecoration(decoration(fields.warehouse.label));
    warehouse->setSearchable(false);
    warehouse->setFixedWidth(nvFitWidth(this, fields.warehouse.width, 170));
    const QString store = m_line.value(fields.warehouse.key).trimmed();
    warehouse->setEntries(entriesOf(DocumentLookups::withCurrent(warehouses, store)));
    warehouse->setValue(store.isEmpty() ? QVariant() : QVariant(store));
    // The key is copied into the callback because the local `fields` is gone once the constructor
    // returns.
    warehouse->setChangeCallback([this, key = fields.warehouse.key](const QVariant& value) {
        m_texts.insert(key, value.isValid() ? value.toString() : QString());
    });
    flow->addWidget(warehouse);
    flow->addWidget(input(fields.notes));
    layout->addWidget(body);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* back = new QPushButton(QStringLiteral("VOLTAR"), this);
    back->setObjectName(QStringLiteral("lineBack"));
    back->setProperty("variant", QStringLiteral("outlined"));
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(back);
    auto* save = new QPushButton(QStringLiteral("SALVAR"), this);
    save->setObjectName(QStringLiteral("lineSave"));
    // Push buttons in a QDialog are auto-default unless told otherwise; this keeps Enter in a text
    // field from picking SALVAR as the button to press.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &DocumentLineDialog::save);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

// Makes a text field from its description, fills it from m_texts and ties it back to the same key.
// Any kind other than Number is treated as Plain. The field is also entered in m_fields, the list
// save() validates, so a key must not be used for two fields: the later one would replace the
// earlier.
DocumentTextField* DocumentLineDialog::input(const DocumentPanelField& shown) {
    const DocumentTextField::Kind kind = shown.kind == DocumentPanelField::Kind::Number
                                             ? DocumentTextField::Kind::Number
                                             : DocumentTextField::Kind::Plain;
    auto* field = new DocumentTextField(shown.key, shown.label, shown.width, kind, shown.lines, this);
    field->setObjectName(QStringLiteral("line_") + shown.key);
    field->setText(m_texts.value(shown.key));
    if (shown.readOnly)
        field->setReadOnly(true);
    if (shown.required) {
        field->setValidator([](const QString& text) {
            return text.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Obrigatório")) : std::nullopt;
        });
    }
    connect(field, &DocumentTextField::edited, this,
            [this](const QString& edited, const QString& text) { m_texts.insert(edited, text); });
    m_fields.insert(shown.key, field);
    return field;
}

void DocumentLineDialog::save() {
    bool valid = true;
    // validate() stands on the left of && so that it runs for every field even after one has
    // failed. With the operands swapped, the first invalid field would keep the remaining ones
    // from being checked.
    for (DocumentTextField* field : std::as_const(m_fields))
        valid = field->validate() && valid;
    if (!valid)
        return;
    // The answer has to be ready before accept(), since ask() reads it once the dialog has
    // finished.
    m_answer = DocumentLineRules::dialogAnswer(m_line, m_texts);
    accept();
}

// The row and the lists are taken by value because the coroutine suspends, and references to a
// caller's temporaries could dangle by the time it resumes.
QCoro::Task<std::optional<Row>> DocumentLineDialog::ask(QWidget* parent, Row line, bool stockArticle,
                                                         QList<LookupValue> vatRates, QList<LookupValue> warehouses) {
    QPointer<DocumentLineDialog> dialog =
        new DocumentLineDialog(std::move(line), stockArticle, std::move(vatRates), std::move(warehouses), parent);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    // The parent may have destroyed the dialog during the wait; the QPointer is then null and the
    // question counts as unanswered.
    if (!dialog)
        co_return std::nullopt;
    // An empty result never equals Accepted, so it gives no answer, just as VOLTAR does. The row
    // is copied out before the dialog is scheduled for deletion.
    const std::optional<Row> answer = result == QDialog::Accepted ? dialog->answer() : std::nullopt;
    // Deletion waits for the event loop, as this coroutine may be resumed from within one of the
    // dialog's own signals.
    dialog->deleteLater();
    co_return answer;
}
