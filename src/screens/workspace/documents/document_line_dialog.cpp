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
    for (const QString& key : DocumentLines::lineKeys())
        m_texts.insert(key, m_line.value(key));

    auto* layout = new QVBoxLayout(this);
    auto* body = new QWidget(this);
    auto* flow = new WorkspaceFlowLayout(body);
    DocumentTextField* number = input(QStringLiteral("Linha"), QStringLiteral("Linha"), 90);
    number->setReadOnly(true);
    flow->addWidget(number);
    DocumentTextField* reference = input(QStringLiteral("Referencia"), QStringLiteral("Referência"), 170);
    reference->setReadOnly(true);
    reference->setValidator([](const QString& text) {
        return text.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Obrigatório")) : std::nullopt;
    });
    flow->addWidget(reference);
    // The article stays as the line has it: changing it is a new line.
    auto* article = new QPushButton(QStringLiteral("Artigo"), body);
    article->setObjectName(QStringLiteral("lineArticle"));
    article->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    article->setFixedWidth(120);
    article->setEnabled(false);
    flow->addWidget(article);
    DocumentTextField* description = input(QStringLiteral("Descricao"), QStringLiteral("Descrição"), 390);
    description->setReadOnly(stockArticle);
    description->setValidator([](const QString& text) {
        return text.trimmed().isEmpty() ? std::optional<QString>(QStringLiteral("Obrigatório")) : std::nullopt;
    });
    flow->addWidget(description);
    for (const DocumentLineRules::NumberRule& rule : DocumentLineRules::numberRules()) {
        const bool quantity = rule.name == u"Quantidade";
        if (rule.name == u"Preco")
            flow->addWidget(input(QStringLiteral("Unidade"), QStringLiteral("Un."), 90));
        DocumentTextField* field = input(rule.name,
                                         quantity                ? QStringLiteral("Qtd.")
                                         : rule.name == u"Preco" ? QStringLiteral("Preço")
                                                                 : QStringLiteral("Desc."),
                                         quantity ? 100 : rule.name == u"Preco" ? 110 : 90, true);
        field->setValidator([rule](const QString& text) { return rule.error(text); });
        flow->addWidget(field);
    }

    auto* vat = new NvValueList(body);
    vat->setObjectName(QStringLiteral("lineVat"));
    vat->setFieldDecoration(decoration(QStringLiteral("IVA")));
    vat->setSearchable(false);
    vat->setFixedWidth(160);
    vat->setEntries(entriesOf(DocumentLineRules::vatEntries(m_line, vatRates)));
    const QString code = m_line.value(u"IVA").trimmed();
    vat->setValue(code.isEmpty() ? QVariant() : QVariant(code));
    vat->setChangeCallback([this](const QVariant& value) {
        m_texts.insert(QStringLiteral("IVA"), value.isValid() ? value.toString() : QString());
    });
    flow->addWidget(vat);

    auto* warehouse = new NvValueList(body);
    warehouse->setObjectName(QStringLiteral("lineWarehouse"));
    warehouse->setFieldDecoration(decoration(QStringLiteral("Armazém")));
    warehouse->setSearchable(false);
    warehouse->setFixedWidth(nvFitWidth(this, 150, 170));
    const QString store = m_line.value(u"Armazem").trimmed();
    warehouse->setEntries(entriesOf(DocumentLookups::withCurrent(warehouses, store)));
    warehouse->setValue(store.isEmpty() ? QVariant() : QVariant(store));
    warehouse->setChangeCallback([this](const QVariant& value) {
        m_texts.insert(QStringLiteral("Armazem"), value.isValid() ? value.toString() : QString());
    });
    flow->addWidget(warehouse);
    flow->addWidget(input(QStringLiteral("Observacoes"), QStringLiteral("Observações"), 760, false, 3));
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
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &DocumentLineDialog::save);
    buttons->addWidget(save);
    layout->addLayout(buttons);
}

DocumentTextField* DocumentLineDialog::input(const QString& key, const QString& label, int width, bool number,
                                             int lines) {
    auto* field = new DocumentTextField(
        key, label, width, number ? DocumentTextField::Kind::Number : DocumentTextField::Kind::Plain, lines, this);
    field->setObjectName(QStringLiteral("line_") + key);
    field->setText(m_texts.value(key));
    connect(field, &DocumentTextField::edited, this,
            [this](const QString& edited, const QString& text) { m_texts.insert(edited, text); });
    m_fields.insert(key, field);
    return field;
}

void DocumentLineDialog::save() {
    bool valid = true;
    for (DocumentTextField* field : std::as_const(m_fields))
        valid = field->validate() && valid;
    if (!valid)
        return;
    m_answer = DocumentLineRules::dialogAnswer(m_line, m_texts);
    accept();
}

QCoro::Task<std::optional<Row>> DocumentLineDialog::ask(QWidget* parent, Row line, bool stockArticle,
                                                         QList<LookupValue> vatRates, QList<LookupValue> warehouses) {
    QPointer<DocumentLineDialog> dialog =
        new DocumentLineDialog(std::move(line), stockArticle, std::move(vatRates), std::move(warehouses), parent);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await finished;
    if (!dialog)
        co_return std::nullopt;
    const std::optional<Row> answer = result == QDialog::Accepted ? dialog->answer() : std::nullopt;
    dialog->deleteLater();
    co_return answer;
}
