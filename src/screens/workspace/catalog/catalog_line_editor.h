#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

#include "screens/workspace/catalog/catalog_editor_dialog.h"
#include "services/erp/catalog/catalog_industry_rules.h"
#include "services/erp/catalog/catalog_panel_rules.h"
#include "services/row.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The editor of one line that names another article: a bill-of-materials line or a
// component or compatible link. The article button (new lines only) opens the article
// picker; number fields show "Número inválido" under them; the checks and the result come
// from the panel's rules through `check`.
class CatalogLineEditor : public CatalogEditorDialog {
    Q_OBJECT

public:
    struct Setup {
        QString title;
        QString chooseLabel;            // the button's text while no article is chosen
        QString targetKey;              // the row's key of the linked article
        QList<CatalogNumberField> numbers;
        QStringList flags;              // "Fixo", "Apresenta"...: check boxes
        QList<bool> flagValues;
        bool note = false;              // one "Observações" text (compatible links)
        std::optional<QString> excludeReference;
    };
    // (target, values, flags) -> the check's outcome.
    using Check = std::function<CatalogLineCheck(const QString& target, const Row& values, const QList<bool>& flags)>;

    CatalogLineEditor(Setup setup, const std::optional<Row>& row, CatalogSearch search, Check check,
                      QWidget* parent);

    QString target() const { return m_target; }

private:
    QCoro::Task<void> pickArticle();
    void save();

    Setup m_setup;
    CatalogSearch m_search;
    Check m_check;
    QString m_target;
    QString m_description;
    QPushButton* m_article = nullptr;
    QList<QLineEdit*> m_numbers;
    QList<QLabel*> m_numberErrors;
    QList<QCheckBox*> m_flags;
    QPlainTextEdit* m_note = nullptr;
};
