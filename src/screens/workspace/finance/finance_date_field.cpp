#include "screens/workspace/finance/finance_date_field.h"

#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "screens/workspace/finance/finance_icons.h"
#include "services/clock.h"
#include "widgets/widget_await.h"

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
    connect(m_edit, &QLineEdit::textEdited, this, &FinanceDateField::edited);
    connect(m_pick, &QToolButton::clicked, this, [this] { pickDate(); });
}

QString FinanceDateField::text() const { return m_edit->text(); }

void FinanceDateField::setText(const QString& text) { m_edit->setText(text); }

QCoro::Task<void> FinanceDateField::pickDate() {
    QPointer<FinanceDateField> self(this);
    QCoro::Task<std::optional<QString>> picking = pick(this, m_edit->text());
    const std::optional<QString> picked = co_await picking;
    if (!self || !picked)
        co_return;
    m_edit->setText(*picked);
    emit edited();
}

QCoro::Task<std::optional<QString>> FinanceDateField::pick(QWidget* context, QString current) {
    auto* dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("datePicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Escolher data"));
    auto* layout = new QVBoxLayout(dialog);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(QDate(1900, 1, 1), QDate(2100, 1, 1));
    const QDate start = QDate::fromString(current.trimmed(), Qt::ISODate);
    calendar->setSelectedDate(start.isValid() ? start : Clock::currentDateTime().date());
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    QString picked;
    QObject::connect(dialog, &QDialog::accepted, dialog,
                     [&picked, calendar] { picked = calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd")); });
    QCoro::Task<std::optional<int>> waiting = WidgetAwait::finished(dialog);
    const std::optional<int> result = co_await waiting;
    if (!result || *result != QDialog::Accepted)
        co_return std::nullopt;
    co_return picked;
}
