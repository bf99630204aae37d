#include "screens/workspace/catalog/catalog_language_panel.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "services/erp/catalog/catalog_language_rules.h"
#include "widgets/nv_value_list.h"
#include "widgets/widget_await.h"

namespace {

// "Nova língua": the language among the options and the description.
class CatalogLanguageEditor : public QDialog {
public:
    CatalogLanguageEditor(const QList<Row>& options, QWidget* parent) : QDialog(parent) {
        setObjectName(QStringLiteral("languageEditor"));
        setWindowTitle(QStringLiteral("Nova língua"));
        setFixedWidth(540);
        auto* layout = new QVBoxLayout(this);
        QList<NvValueEntry> entries;
        for (const Row& option : options)
            entries.append(NvValueEntry{option.value(u"Codigo_Lingua"), option.value(u"Descricao")});
        m_language = new NvValueList(decoration(QStringLiteral("Língua")), QVariant(), entries,
                                     [this](const QVariant& value) { m_code = value.toString(); }, this);
        m_language->setObjectName(QStringLiteral("editorLanguage"));
        layout->addWidget(m_language);
        m_description = new QLineEdit(this);
        m_description->setObjectName(QStringLiteral("Descricao"));
        m_description->setPlaceholderText(QStringLiteral("Descrição"));
        m_description->setMaxLength(100);
        layout->addWidget(m_description);
        m_error = new QLabel(this);
        m_error->setObjectName(QStringLiteral("editorError"));
        m_error->setTextFormat(Qt::PlainText);
        m_error->setStyleSheet(QStringLiteral("color: #c62828;"));
        layout->addWidget(m_error);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* cancel = new QPushButton(QStringLiteral("Cancelar"), this);
        cancel->setObjectName(QStringLiteral("editorCancel"));
        cancel->setProperty("variant", QStringLiteral("text"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* save = new QPushButton(QStringLiteral("Gravar"), this);
        save->setObjectName(QStringLiteral("editorSave"));
        connect(save, &QPushButton::clicked, this, [this] {
            const QString error = CatalogLanguageRules::check(m_code, m_description->text());
            m_error->setText(error);
            if (!error.isEmpty())
                return;
            m_result = CatalogLanguageRules::result(m_code, m_description->text());
            accept();
        });
        buttons->addWidget(cancel);
        buttons->addWidget(save);
        layout->addLayout(buttons);
    }

    Row result() const { return m_result; }

private:
    NvValueList* m_language = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_error = nullptr;
    QString m_code;
    Row m_result;
};

}  // namespace

CatalogLanguagePanel::CatalogLanguagePanel(QString reference, CatalogExecute execute, QWidget* parent)
    : CatalogPanelFrame(std::make_unique<CatalogLanguageRules>(), std::move(reference), std::move(execute), parent) {
    setObjectName(QStringLiteral("catalogLanguagePanel"));
    start();
}

CatalogLanguageRules& CatalogLanguagePanel::languageRules() {
    return static_cast<CatalogLanguageRules&>(mutableRules());
}

const CatalogLanguageRules& CatalogLanguagePanel::languageRules() const {
    return static_cast<const CatalogLanguageRules&>(rules());
}

QList<Row> CatalogLanguagePanel::options() const { return languageRules().options(); }

bool CatalogLanguagePanel::canCreate() const { return !languageRules().options().isEmpty(); }

QCoro::Task<QList<Row>> CatalogLanguagePanel::fetch(QString reference, bool full) {
    // A member coroutine of the panel: the frame's load checks the panel after it.
    QPointer<CatalogLanguagePanel> self(this);
    const CatalogPanelRequest request = rules().loadRequest(reference);
    CatalogExecute execute = m_execute;
    QCoro::Task<QList<Row>> reading = execute(request.action, request.query, request.fields);
    const QList<Row> rows = co_await reading;
    std::optional<QList<Row>> options;
    if (full) {
        const CatalogPanelRequest asking = CatalogLanguageRules::optionsRequest();
        QCoro::Task<QList<Row>> offering = execute(asking.action, asking.query, asking.fields);
        options = co_await offering;
    }
    if (self)
        m_fetchedOptions = options;
    co_return rows;
}

void CatalogLanguagePanel::accepted() {
    if (m_fetchedOptions)
        languageRules().setOptions(*m_fetchedOptions);
    m_fetchedOptions.reset();
}

QCoro::Task<std::optional<Row>> CatalogLanguagePanel::openEditor(std::optional<Row>) {
    QPointer<CatalogLanguageEditor> editor = new CatalogLanguageEditor(options(), this);
    QCoro::Task<std::optional<int>> finished = WidgetAwait::finished(editor);
    const std::optional<int> answer = co_await finished;
    if (!editor)
        co_return std::nullopt;
    std::optional<Row> result;
    if (answer == QDialog::Accepted)
        result = editor->result();
    editor->deleteLater();
    co_return result;
}
