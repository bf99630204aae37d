/*
 * Builds an edit dialog from a record: each key becomes a combo box or a line edit, and values()
 * reads the same keys back into a new record. save() and remove() both hand the task of their
 * callback to write(), which locks the buttons, waits, and then closes the dialog or shows the
 * failure. run() waits for the dialog to end and tells its caller whether the records may have
 * changed.
 */
#include "pos/screen/customers/pos_entity_tab_dialog.h"
#include "pos/screen/customers/pos_entity_failure_text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "pos/services/entities/pos_entity_form_record.h"
#include "pos/services/entities/pos_entity_tabs.h"
#include "pos/services/errors/pos_state_error.h"
#include "pos/services/errors/pos_write_unknown_error.h"
#include "widgets/busy_indicator.h"
#include "widgets/widget_await.h"

namespace {

// A task already done, so that save() has something awaitable to return when it writes nothing.
QCoro::Task<void> nothing() { co_return; }

// The list with the current code first when no entry has exactly that code.
QList<LookupValue> withExactCurrent(const QList<LookupValue>& values, const QString& text) {
    // Keeps a code that the list lacks: with PT and ES listed and " FR " stored, FR goes first,
    // described by its own code. Without it the combo box would find no match and values() would
    // return an empty text. The comparison is case-sensitive.
    const QString current = text.trimmed();
    if (current.isEmpty())
        return values;
    for (const LookupValue& value : values) {
        if (value.code == current)
            return values;
    }
    QList<LookupValue> made{{current, current}};
    made.append(values);
    return made;
}

}  // namespace

PosEntityTabDialog::PosEntityTabDialog(QString title, Row values, QHash<QString, QList<LookupValue>> lookups,
                                       bool canDelete, Callbacks callbacks, QWidget* parent)
    : QDialog(parent), m_values(std::move(values)), m_lookups(std::move(lookups)), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("posEntityTabDialog"));
    setWindowTitle(title);
    setFixedWidth(520);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    for (const auto& [key, text] : m_values) {
        QString label = key;
        label.replace(u'_', u' ');
        const bool readOnly = PosEntityTabs::isReadOnlyKey(key);
        const QList<LookupValue> list = withExactCurrent(m_lookups.value(key), text);
        // A read-only key, or one with neither entries nor a current code, gets a line edit even
        // when a look-up exists for it.
        if (m_lookups.contains(key) && !readOnly && !list.isEmpty()) {
            auto* combo = new QComboBox(this);
            combo->setObjectName(QStringLiteral("dialog_") + key);
            for (const LookupValue& value : list)
                combo->addItem(value.description, value.code);
            // Qt selects the first entry of a filled combo box by itself; -1 undoes that, so an
            // empty field is not saved with a code nobody chose.
            combo->setCurrentIndex(text.trimmed().isEmpty() ? -1 : combo->findData(text.trimmed()));
            m_combos.insert(key, combo);
            form->addRow(label, combo);
        } else {
            auto* edit = new QLineEdit(text, this);
            edit->setObjectName(QStringLiteral("dialog_") + key);
            edit->setReadOnly(readOnly);
            m_edits.insert(key, edit);
            form->addRow(label, edit);
        }
    }
    layout->addLayout(form);

    m_snack = new QLabel(this);
    m_snack->setObjectName(QStringLiteral("dialogSnack"));
    m_snack->setTextFormat(Qt::PlainText);
    m_snack->setWordWrap(true);
    m_snack->setStyleSheet(QStringLiteral("background: #323232; color: white; padding: 8px;"));
    m_snack->hide();
    layout->addWidget(m_snack);

    auto* buttons = new QHBoxLayout;
    if (canDelete) {
        m_delete = new QPushButton(QStringLiteral("Eliminar"), this);
        m_delete->setObjectName(QStringLiteral("dialogDelete"));
        connect(m_delete, &QPushButton::clicked, this, [this] { remove(); });
        buttons->addWidget(m_delete);
    }
    buttons->addStretch(1);
    m_close = new QPushButton(QStringLiteral("Fechar"), this);
    m_close->setObjectName(QStringLiteral("dialogClose"));
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    m_spinner = new BusyIndicator(this, 16);
    m_spinner->hide();
    m_save = new QPushButton(QStringLiteral("Salvar"), this);
    m_save->setObjectName(QStringLiteral("dialogSave"));
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(m_close);
    buttons->addWidget(m_spinner);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
}

PosEntityTabDialog::~PosEntityTabDialog() = default;

QCoro::Task<bool> PosEntityTabDialog::run() {
    QPointer<PosEntityTabDialog> self(this);
    QCoro::Task<std::optional<int>> finishing = WidgetAwait::finished(this);
    const std::optional<int> code = co_await finishing;
    if (!self)
        co_return false;
    // True only after a write that succeeded or whose outcome is unknown. The dialog then deletes
    // itself, so the caller must not use it after this task.
    const bool changed = code == QDialog::Accepted && m_changed;
    deleteLater();
    co_return changed;
}

Row PosEntityTabDialog::values() const {
    Row record;
    for (const auto& [key, text] : m_values) {
        // A combo box gives the code and not the description on show; without a selection it gives
        // an empty text.
        if (QComboBox* combo = m_combos.value(key))
            record.insert(key, combo->currentIndex() < 0 ? QString() : combo->currentData().toString());
        else
            record.insert(key, m_edits.value(key)->text());
    }
    return record;
}

void PosEntityTabDialog::setBusy(bool busy) {
    m_busy = busy;
    for (QPushButton* button : {m_delete, m_close, m_save}) {
        // m_delete is null when the dialog was built without canDelete.
        if (button)
            button->setEnabled(!busy);
    }
    for (QComboBox* combo : std::as_const(m_combos))
        combo->setEnabled(!busy);
    m_spinner->setVisible(busy);
}

void PosEntityTabDialog::showSnack(const QString& text) {
    m_lastSnack = text;
    m_snack->setText(text);
    m_snack->show();
}

QCoro::Task<void> PosEntityTabDialog::save() {
    if (m_busy || !m_callbacks.onSave)
        return nothing();
    // The fields are read here, before any wait, so the callback gets the record as it stood at
    // the press.
    return write(m_callbacks.onSave(values()));
}

QCoro::Task<void> PosEntityTabDialog::remove() {
    QPointer<PosEntityTabDialog> self(this);
    if (m_busy || !m_callbacks.onDelete)
        co_return;
    // A deletion cannot be undone: ask first.
    auto* ask = new QMessageBox(QMessageBox::Question, windowTitle(), QStringLiteral("Eliminar registo?"),
                                QMessageBox::Yes | QMessageBox::No, this);
    ask->setObjectName(QStringLiteral("confirmDelete"));
    ask->button(QMessageBox::Yes)->setText(QStringLiteral("Eliminar"));
    ask->button(QMessageBox::No)->setText(QStringLiteral("Cancelar"));
    QCoro::Task<std::optional<int>> asking = WidgetAwait::finished(ask);
    const std::optional<int> answer = co_await asking;
    // The question box is a child of this dialog and goes with it, so it may not be touched either
    // in that case.
    if (!self)
        co_return;
    ask->deleteLater();
    // m_busy is checked again because other events run while the question is open.
    if (answer != QMessageBox::Yes || m_busy)
        co_return;
    QCoro::Task<void> deleting = write(m_callbacks.onDelete());
    co_await deleting;
}

QCoro::Task<void> PosEntityTabDialog::write(QCoro::Task<void> writing) {
    QPointer<PosEntityTabDialog> self(this);
    setBusy(true);
    // The failure is kept aside so that unlocking the buttons and writeEnded() happen on one path
    // for success and failure alike.
    std::exception_ptr failure;
    try {
        co_await std::move(writing);
    } catch (const std::exception&) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    setBusy(false);
    emit writeEnded();
    if (failure) {
        try {
            // Thrown again to sort it by type; the more specific handler has to come first, or the
            // general one would take an unknown outcome as a plain failure.
            std::rethrow_exception(failure);
        } catch (const PosWriteUnknownError& unknown) {
            // Pressing again here could write it twice: the tab is read first.
            emit writeOutcomeUnknown(unknown.toString());
            // Counted as a change, so run() returns true although the write may not have gone
            // through.
            m_changed = true;
            accept();
            co_return;
        } catch (const std::exception&) {
            // The dialog stays open with the typed values, and the buttons work again for another
            // try.
            showSnack(posEntityFailureText(failure));
            co_return;
        }
    }
    m_changed = true;
    accept();
}
