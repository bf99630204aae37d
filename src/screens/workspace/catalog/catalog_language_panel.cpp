/*
 * Extends the generic panel with the list of languages on offer. A full load reads the article's
 * rows and then the options, parks the options in m_fetchedOptions, and accepted() hands them to
 * the rules once the frame has taken the rows. The options then fill the new-language editor and
 * decide whether a line can be created at all.
 */
#include "screens/workspace/catalog/catalog_language_panel.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "screens/workspace/catalog/catalog_editor_dialog.h"
#include "services/erp/catalog/catalog_language_rules.h"
#include "widgets/nv_value_list.h"

namespace {

// "Nova língua": the language among the options and the description.
class CatalogLanguageEditor : public CatalogEditorDialog {
public:
    CatalogLanguageEditor(const QList<Row>& options, QWidget* parent) : CatalogEditorDialog(parent) {
        setObjectName(QStringLiteral("languageEditor"));
        setWindowTitle(QStringLiteral("Nova língua"));
        setFixedWidth(540);
        auto* layout = new QVBoxLayout(this);
        QList<NvValueEntry> entries;
        for (const Row& option : options) {
            const LookupValue offered = CatalogLanguageRules::option(option);
            entries.append(NvValueEntry{offered.code, offered.description});
        }
        // Nothing is selected at first, so m_code stays empty until the callback runs, and a save
        // without a choice reaches the check with an empty code.
        m_language = new NvValueList(decoration(QStringLiteral("Língua")), QVariant(), entries,
                                     [this](const QVariant& value) { m_code = value.toString(); }, this);
        m_language->setObjectName(QStringLiteral("editorLanguage"));
        layout->addWidget(m_language);
        m_description = new QLineEdit(this);
        m_description->setObjectName(CatalogLanguageRules::descriptionKey());
        m_description->setPlaceholderText(QStringLiteral("Descrição"));
        m_description->setMaxLength(100);
        layout->addWidget(m_description);
        addFooter(layout, [this] {
            const QString error = CatalogLanguageRules::check(m_code, m_description->text());
            showError(error);
            if (error.isEmpty())
                finish(CatalogLanguageRules::result(m_code, m_description->text()));
        });
    }

private:
    NvValueList* m_language = nullptr;
    QLineEdit* m_description = nullptr;
    QString m_code;
};

}  // namespace

CatalogLanguagePanel::CatalogLanguagePanel(QString reference, CatalogExecute execute, QWidget* parent)
    : CatalogPanelFrame(std::make_unique<CatalogLanguageRules>(), std::move(reference), std::move(execute), parent) {
    setObjectName(QStringLiteral("catalogLanguagePanel"));
    // Called here, after the base constructor, so that the virtual calls it leads to reach this
    // class's canCreate(), fetch() and accepted().
    start();
}

CatalogLanguageRules& CatalogLanguagePanel::languageRules() {
    // The cast holds because the constructor gives the frame a CatalogLanguageRules and this class
    // never replaces it.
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
    // A copy, because the second read needs it after a co_await, when the panel and its m_execute
    // may be gone.
    const CatalogExecute channel = m_execute;
    QCoro::Task<QList<Row>> reading = rules().load(channel, reference);
    const QList<Row> rows = co_await reading;
    std::optional<QList<Row>> options;
    if (full) {
        QCoro::Task<QList<Row>> offering = CatalogLanguageRules::readOptions(channel);
        options = co_await offering;
    }
    // With full false this stores an empty optional. If either read throws, this line is not
    // reached and the frame treats the whole load as failed.
    if (self)
        m_fetchedOptions = options;
    co_return rows;
}

void CatalogLanguagePanel::accepted() {
    // After a load that read no options the rules keep the earlier ones, so a reload following a
    // write does not empty the list.
    if (m_fetchedOptions)
        languageRules().setOptions(*m_fetchedOptions);
    m_fetchedOptions.reset();
}

QCoro::Task<std::optional<Row>> CatalogLanguagePanel::openEditor(std::optional<Row>) {
    // The row is ignored because this editor only adds.
    return CatalogEditorDialog::run(new CatalogLanguageEditor(options(), this));
}
