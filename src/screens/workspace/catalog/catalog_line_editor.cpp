/*
 * Builds a dialog from a Setup and an optional row: an article button, number fields, check boxes
 * and, where asked for, a note. The widgets carry the row's keys as object names, so saving can
 * gather a Row without knowing what the fields mean. The caller's check judges that Row, and the
 * dialog finishes with the check's result, not with the raw input.
 */
#include "screens/workspace/catalog/catalog_line_editor.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "widgets/catalog_article_picker.h"
#include "widgets/norvane_theme.h"
#include "widgets/workspace_icons.h"

namespace {

constexpr int kNoteLimit = 200;

}  // namespace

CatalogLineEditor::CatalogLineEditor(Setup setup, const std::optional<Row>& row, CatalogSearch search, Check check,
                                     QWidget* parent)
    : CatalogEditorDialog(parent), m_setup(std::move(setup)), m_search(std::move(search)), m_check(std::move(check)) {
    setObjectName(QStringLiteral("lineEditor"));
    setWindowTitle(m_setup.title);
    setMinimumWidth(480);
    auto* layout = new QVBoxLayout(this);
    const Row line = row.value_or(Row());
    m_target = line.value(m_setup.targetKey);
    m_description = CatalogLineRules::description(line);

    m_article = new QPushButton(this);
    m_article->setObjectName(QStringLiteral("editorArticle"));
    m_article->setProperty("variant", QStringLiteral("outlined"));
    m_article->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Search, NorvaneTheme::primary()));
    m_article->setText(m_description.isEmpty() ? m_setup.chooseLabel : m_description);
    // The linked article of an existing line cannot change, since this button is the one way to a
    // new m_target.
    m_article->setEnabled(!row.has_value());
    connect(m_article, &QPushButton::clicked, this, [this] { pickArticle(); });
    layout->addWidget(m_article);

    for (const CatalogNumberField& field : m_setup.numbers) {
        layout->addWidget(new QLabel(field.label, this));
        // A key present in the row wins even when its value is empty; the initial text serves keys
        // the row lacks, as on a new line.
        auto* edit = new QLineEdit(line.contains(field.key) ? line.value(field.key) : field.initial, this);
        // save() uses this name as the key of the value, and matches it against the invalid fields
        // the check reports.
        edit->setObjectName(field.key);
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        layout->addWidget(edit);
        auto* error = new QLabel(this);
        error->setObjectName(field.key + QStringLiteral("Error"));
        error->setStyleSheet(QStringLiteral("color: #c62828;"));
        error->hide();
        layout->addWidget(error);
        m_numbers.append(edit);
        m_numberErrors.append(error);
    }
    for (int i = 0; i < m_setup.flags.size(); ++i) {
        auto* box = new QCheckBox(m_setup.flags.at(i), this);
        box->setObjectName(m_setup.flags.at(i));
        // value(i) gives false when flagValues is shorter than flags.
        box->setChecked(m_setup.flagValues.value(i));
        layout->addWidget(box);
        m_flags.append(box);
    }
    if (m_setup.note) {
        layout->addWidget(new QLabel(QStringLiteral("Observações"), this));
        m_note = new QPlainTextEdit(line.value(CatalogLineRules::noteKey()), this);
        m_note->setObjectName(CatalogLineRules::noteKey());
        m_note->setFixedHeight(m_note->fontMetrics().lineSpacing() * 4 + 16);
        connect(m_note, &QPlainTextEdit::textChanged, this, [this] {
            const QString text = m_note->toPlainText();
            // QPlainTextEdit has no maximum length of its own, so longer text is cut after the
            // change: of 205 pasted characters the first 200 stay. The blocker keeps setPlainText
            // from calling this handler again, and the cursor is moved because setting the text
            // puts it back at the start.
            if (text.size() <= kNoteLimit)
                return;
            QSignalBlocker block(m_note);
            m_note->setPlainText(text.left(kNoteLimit));
            m_note->moveCursor(QTextCursor::End);
        });
        layout->addWidget(m_note);
    }
    addFooter(layout, [this] { save(); });
}

QCoro::Task<void> CatalogLineEditor::pickArticle() {
    QPointer<CatalogLineEditor> self(this);
    QCoro::Task<std::optional<Row>> picking = showCatalogArticlePicker(this, m_search, m_setup.excludeReference);
    const std::optional<Row> chosen = co_await picking;
    // Leaving the picker without a choice keeps the article chosen before.
    if (!self || !chosen)
        co_return;
    m_target = CatalogLineRules::chosenReference(*chosen);
    m_description = CatalogLineRules::chosenDescription(*chosen);
    m_article->setText(m_description.isEmpty() ? m_setup.chooseLabel : m_description);
}

void CatalogLineEditor::save() {
    Row values;
    for (QLineEdit* edit : m_numbers)
        values.insert(edit->objectName(), edit->text());
    if (m_note)
        values.insert(CatalogLineRules::noteKey(), m_note->toPlainText());
    QList<bool> flags;
    for (QCheckBox* box : m_flags)
        flags.append(box->isChecked());
    // The number texts go to the check as typed; nothing is parsed here. Flags are passed by
    // position, in the order of Setup::flags.
    const CatalogLineCheck checked = m_check(m_target, values, flags);
    showError(checked.error);
    // Every number field is updated on each attempt, so a mark from the previous save disappears
    // once its field is valid.
    for (int i = 0; i < m_numbers.size(); ++i) {
        const bool invalid = checked.invalidFields.contains(m_numbers.at(i)->objectName());
        m_numberErrors.at(i)->setText(invalid ? QStringLiteral("Número inválido") : QString());
        m_numberErrors.at(i)->setVisible(invalid);
    }
    // Either kind of failure keeps the dialog open with the input intact.
    if (!checked.error.isEmpty() || !checked.invalidFields.isEmpty())
        return;
    finish(checked.result);
}
