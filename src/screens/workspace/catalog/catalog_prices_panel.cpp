/*
 * Builds the price editor and plugs it into the shared panel frame. The editor keeps one
 * CatalogPriceEntry as its working state: display() writes it to the widgets, read() takes the
 * texts back, and the type and the weekday chips reach it through their own handlers. The price
 * rules decide which fields are open for a type and turn the checked entry into the row that
 * finish() receives. Each request to edit gets a fresh editor, built on the rows the panel holds
 * at that moment.
 */
#include "screens/workspace/catalog/catalog_prices_panel.h"

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "screens/workspace/catalog/catalog_editor_dialog.h"
#include "services/erp/catalog/catalog_price_rules.h"

namespace {

// The price editor: the type, the six texts, the weekday chips and the line of the first
// failing check. "Gravar" closes it only when the checks pass.
class CatalogPriceEditor : public CatalogEditorDialog {
public:
    CatalogPriceEditor(const std::optional<Row>& row, const QList<Row>& rows, QWidget* parent)
        : CatalogEditorDialog(parent), m_row(row), m_rows(rows), m_entry(CatalogPriceRules::open(row)) {
        setObjectName(QStringLiteral("priceEditor"));
        setWindowTitle(row ? QStringLiteral("Alterar preço") : QStringLiteral("Novo preço"));
        // The width leaves 80 pixels of the parent's window free, within 280 to 780: a window of
        // 600 gives 520, one of 1000 gives 780, and without a parent the 860 gives 780.
        const int window = parent && parent->window() ? parent->window()->width() : 860;
        setFixedWidth(std::clamp(window - 80, 280, 780));
        auto* layout = new QVBoxLayout(this);
        auto* form = new QFormLayout;
        m_type = new QComboBox(this);
        m_type->setObjectName(CatalogPriceRules::typeKey());
        for (const CatalogPriceType& type : CatalogPriceRules::types())
            m_type->addItem(type.label, type.code);
        form->addRow(QStringLiteral("Tipo"), m_type);
        // m_edits is filled in the order of inputs(), and display() and read() address it by
        // position: start, end, price, discount, first date, last date. A change of that order or
        // count has to be made in all three places.
        for (const CatalogPriceInput& input : CatalogPriceRules::inputs()) {
            auto* edit = new QLineEdit(this);
            edit->setObjectName(input.key);
            if (input.date)
                edit->setPlaceholderText(QStringLiteral("AAAA-MM-DD"));
            form->addRow(input.label, edit);
            m_edits.append(edit);
        }
        layout->addLayout(form);
        layout->addWidget(new QLabel(QStringLiteral("Dias semana"), this));
        auto* chips = new QHBoxLayout;
        for (const CatalogPriceType& day : CatalogPriceRules::weekdays()) {
            auto* chip = new QPushButton(day.label, this);
            chip->setObjectName(QStringLiteral("day") + day.code);
            chip->setCheckable(true);
            chip->setProperty("variant", QStringLiteral("outlined"));
            // The code is captured by value because the loop's variable is gone when a chip is
            // clicked.
            connect(chip, &QPushButton::toggled, this, [this, code = day.code](bool on) {
                if (on)
                    m_entry.days.insert(code);
                else
                    m_entry.days.remove(code);
            });
            chips->addWidget(chip);
            m_chips.append(chip);
        }
        chips->addStretch(1);
        layout->addLayout(chips);
        addFooter(layout, [this] { save(); });

        // findData gives -1 for a type that is not in the list, which max turns into the first
        // entry. This only moves the combo; m_entry.type changes in the handler below.
        m_type->setCurrentIndex(std::max(0, m_type->findData(m_entry.type)));
        // activated fires for the user's choice and not for setCurrentIndex. read() must come
        // first, so that applyType starts from what has been typed and not from the values last
        // displayed.
        connect(m_type, &QComboBox::activated, this, [this](int index) {
            read();
            m_entry = CatalogPriceRules::applyType(m_entry, m_type->itemData(index).toString(), !m_row);
            showError(QString());
            display(m_entry);
        });
        display(m_entry);
    }

private:
    void display(const CatalogPriceEntry& entry) {
        const QString values[] = {entry.start,    entry.end,       entry.price,
                                  entry.discount, entry.dateStart, entry.dateEnd};
        for (int i = 0; i < 6; ++i)
            m_edits.at(i)->setText(values[i]);
        const bool isNew = !m_row;
        using Field = CatalogPriceRules::Field;
        m_type->setEnabled(CatalogPriceRules::editable(Field::Type, entry.type, isNew));
        m_edits.at(0)->setEnabled(CatalogPriceRules::editable(Field::Range, entry.type, isNew));
        m_edits.at(1)->setEnabled(CatalogPriceRules::editable(Field::Range, entry.type, isNew));
        m_edits.at(2)->setEnabled(CatalogPriceRules::editable(Field::Price, entry.type, isNew));
        m_edits.at(3)->setEnabled(CatalogPriceRules::editable(Field::Discount, entry.type, isNew));
        m_edits.at(4)->setEnabled(CatalogPriceRules::editable(Field::Dates, entry.type, isNew));
        m_edits.at(5)->setEnabled(CatalogPriceRules::editable(Field::Dates, entry.type, isNew));
        const bool days = CatalogPriceRules::editable(Field::Days, entry.type, isNew);
        // The callers pass m_entry itself, and setChecked can fire a chip's toggled handler, which
        // edits m_entry.days. The loop therefore reads from a copy, and the copy is put back at
        // the end. Chip i stands for weekdays()[i], as both were built in that order.
        const QSet<QString> chosen = entry.days;
        for (int i = 0; i < m_chips.size(); ++i) {
            m_chips.at(i)->setChecked(chosen.contains(CatalogPriceRules::weekdays().at(i).code));
            m_chips.at(i)->setEnabled(days);
        }
        m_entry.days = chosen;
    }

    // The type and the days are left out: their handlers have already written them to m_entry.
    void read() {
        m_entry.start = m_edits.at(0)->text();
        m_entry.end = m_edits.at(1)->text();
        m_entry.price = m_edits.at(2)->text();
        m_entry.discount = m_edits.at(3)->text();
        m_entry.dateStart = m_edits.at(4)->text();
        m_entry.dateEnd = m_edits.at(5)->text();
    }

    void save() {
        read();
        // The entry is checked against the row being changed and the panel's rows as they were
        // when the editor opened. An empty error clears the line and ends the editor; any other
        // text keeps it open.
        const CatalogPriceCheck checked = CatalogPriceRules::check(m_entry, m_row, m_rows);
        showError(checked.error);
        if (checked.error.isEmpty())
            finish(checked.result);
    }

    std::optional<Row> m_row;
    QList<Row> m_rows;
    CatalogPriceEntry m_entry;
    QComboBox* m_type = nullptr;
    QList<QLineEdit*> m_edits;
    QList<QPushButton*> m_chips;
};

}  // namespace

CatalogPricesPanel::CatalogPricesPanel(QString reference, CatalogExecute execute, QWidget* parent)
    : CatalogPanelFrame(std::make_unique<CatalogPriceRules>(), std::move(reference), std::move(execute), parent) {
    setObjectName(QStringLiteral("catalogPricesPanel"));
    // Called here and not in the frame's constructor, where virtual calls do not yet reach the
    // panel's overrides.
    start();
}

QCoro::Task<std::optional<Row>> CatalogPricesPanel::openEditor(std::optional<Row> row) {
    return CatalogEditorDialog::run(new CatalogPriceEditor(row, rows(), this));
}
