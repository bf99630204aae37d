/*
 * Couples a free text field with a calendar dialog and reports user changes through one signal.
 * Typing emits edited() directly, while the button runs pickDate(), which awaits the static pick()
 * and writes its result into the field. The text is not validated here, so text() can return
 * something that is not a date.
 */
#include "screens/workspace/finance/finance_date_field.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/workspace/finance/finance_icons.h"
#include "services/clock.h"
#include "widgets/date_picker_dialog.h"

FinanceDateField::FinanceDateField(const QString& label, const QString& tooltip, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setStyleSheet(QStringLiteral("color: #5F6B6E; font-size: 11px;"));
    layout->addWidget(caption);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    m_edit = new QLineEdit(this);
    m_edit->setAccessibleName(label);
    m_edit->setPlaceholderText(QStringLiteral("aaaa-mm-dd"));
    m_edit->setMinimumHeight(34);
    line->addWidget(m_edit, 1);
    m_pick = new QToolButton(this);
    m_pick->setIcon(FinanceIcons::calendar());
    m_pick->setToolTip(tooltip);
    m_pick->setAccessibleName(tooltip);
    m_pick->setAutoRaise(true);
    line->addWidget(m_pick);
    layout->addLayout(line);
    // textEdited fires for typing but not for QLineEdit::setText(), so a caller filling the field
    // through setText() does not trigger edited().
    connect(m_edit, &QLineEdit::textEdited, this, &FinanceDateField::edited);
    connect(m_pick, &QToolButton::clicked, this, [this] { pickDate(); });
}

QString FinanceDateField::text() const { return m_edit->text(); }

void FinanceDateField::setText(const QString& text) { m_edit->setText(text); }

QCoro::Task<void> FinanceDateField::pickDate() {
    QPointer<FinanceDateField> self(this);
    QCoro::Task<std::optional<QString>> picking = pick(this, m_edit->text());
    const std::optional<QString> picked = co_await picking;
    // The field may be gone once the dialog closes, so self is tested before m_edit is used. A
    // cancelled dialog leaves the text as it was and emits nothing.
    if (!self || !picked)
        co_return;
    m_edit->setText(*picked);
    // Emitted by hand because the setText() above does not raise textEdited.
    emit edited();
}

// `current` is taken by value so that the coroutine owns its copy across the await; `context` is
// not used after it.
QCoro::Task<std::optional<QString>> FinanceDateField::pick(QWidget* context, QString current) {
    // Surrounding spaces are ignored. An impossible date such as "2024-02-30" parses as invalid,
    // so the dialog starts at today's date from Clock.
    const QDate start = QDate::fromString(current.trimmed(), Qt::ISODate);
    QCoro::Task<std::optional<QDate>> picking =
        DatePickerDialog::pick(context ? context->window() : nullptr, start.isValid() ? start : Clock::currentDateTime().date(),
                               QDate(1900, 1, 1), QDate(2100, 1, 1));
    const std::optional<QDate> picked = co_await picking;
    if (!picked)
        co_return std::nullopt;
    co_return picked->toString(QStringLiteral("yyyy-MM-dd"));
}
